#include "kill/file_description.h"

#include "plugin-sdk/quillet.h"
#include "qx/platform/files.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace qx::kill {

namespace {

namespace platform = qx::platform;

// Entries with every translation of their names stay far below this.
constexpr std::uint64_t entryLimit = 1 << 20;
constexpr std::chrono::milliseconds entryReadLimit{1000};

std::vector<std::string> split(const std::string& list)
{
    std::vector<std::string> parts;
    std::stringstream stream(list);
    for (std::string part; std::getline(stream, part, ':');) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The program an entry starts: TryExec, else the first word of Exec.
std::string programOf(const std::string& tryExec, const std::string& exec)
{
    std::string program = tryExec;
    if (program.empty()) {
        if (!exec.empty() && exec.front() == '"')
            program = exec.substr(1, exec.find('"', 1) - 1);
        else
            program = exec.substr(0, exec.find(' '));
    }
    if (program.empty())
        return {};
    if (program.front() == '/')
        return resolved(program);
    const char* path = std::getenv("PATH");
    for (const auto& folder : split(path ? path : "/usr/local/bin:/usr/bin:/bin")) {
        std::string found = resolved(folder + "/" + program);
        if (!found.empty())
            return found;
    }
    return {};
}

// An entry's bytes as desktops read them: through links (a user's link to
// an entry of theirs, the entries package managers export as links) to a
// regular file only, never waiting on a FIFO or a device, and size-capped.
std::optional<std::string> entryText(const std::string& file)
{
    const std::string target = resolved(file);
    if (target.empty())
        return std::nullopt;
    std::uint64_t size = 0;
    const platform::FileHandle entry = platform::openRegularFile(target, entryLimit, &size);
    if (!entry.isValid())
        return std::nullopt;
    std::string bytes(size, '\0');
    std::uint64_t read = 0;
    if (platform::readUpTo(entry.get(), bytes.data(), size, &read, entryReadLimit) != platform::error::success)
        return std::nullopt;
    bytes.resize(read);
    return bytes;
}

void readEntry(const std::string& file, std::unordered_map<std::string, std::string>& names)
{
    const std::optional<std::string> text = entryText(file);
    if (!text)
        return;
    std::istringstream in(*text);
    std::string name, exec, tryExec;
    bool inMain = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.front() == '[') {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain)
            continue;
        if (line.rfind("Name=", 0) == 0)
            name = quillet::trim(line.substr(5));
        else if (line.rfind("Exec=", 0) == 0)
            exec = quillet::trim(line.substr(5));
        else if (line.rfind("TryExec=", 0) == 0)
            tryExec = quillet::trim(line.substr(8));
    }
    if (name.empty())
        return;
    std::string program = programOf(tryExec, exec);
    if (!program.empty())
        names.emplace(program, name);
}

const std::unordered_map<std::string, std::string>& launcherNames()
{
    static const auto names = [] {
        std::unordered_map<std::string, std::string> map;
        std::vector<std::string> folders;
        const char* home = std::getenv("HOME");
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        if (dataHome && *dataHome)
            folders.push_back(dataHome);
        else if (home && *home)
            folders.push_back(std::string(home) + "/.local/share");
        const char* dataDirs = std::getenv("XDG_DATA_DIRS");
        for (const auto& folder : split(dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share"))
            folders.push_back(folder);
        for (const auto& folder : folders) {
            std::string applications = folder + "/applications";
            DIR* dir = ::opendir(applications.c_str());
            if (!dir)
                continue;
            while (dirent* entry = ::readdir(dir)) {
                std::string file = entry->d_name;
                if (file.size() > 8 && file.ends_with(".desktop"))
                    readEntry(applications + "/" + file, map);
            }
            ::closedir(dir);
        }
        return map;
    }();
    return names;
}

} // namespace

std::wstring fileDescription(const std::wstring& path)
{
    if (path.empty())
        return {};
    const auto& names = launcherNames();
    std::string file = quillet::toUtf8(path);
    auto found = names.find(file);
    if (found == names.end()) {
        std::string real = resolved(file);
        found = real.empty() ? names.end() : names.find(real);
    }
    return found == names.end() ? std::wstring() : quillet::fromUtf8(found->second);
}

} // namespace qx::kill
