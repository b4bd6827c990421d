#pragma once

// Scratch folders and files for the updater's tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace qx::update::test {

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A log's texts without their time prefix; each line is checked for its
// prefix and its CR LF ending.
inline std::vector<std::string> logTexts(const std::filesystem::path& file)
{
    std::vector<std::string> texts;
    const std::string content = readFile(file);
    static const std::regex prefix(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d $)");
    for (std::size_t at = 0; at < content.size();) {
        const std::size_t end = content.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "line without CR LF";
        if (end == std::string::npos)
            break;
        const std::string line = content.substr(at, end - at);
        EXPECT_TRUE(std::regex_match(line.substr(0, 20), prefix)) << line;
        texts.push_back(line.substr(20));
        at = end + 2;
    }
    return texts;
}

// A fresh folder under /tmp, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/qx-update-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace qx::update::test
