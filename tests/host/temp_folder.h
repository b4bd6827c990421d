#pragma once

#include <string>

namespace qx::testhost {

// A private folder under $TMPDIR (else /tmp), removed with all it holds.
class TempFolder {
public:
    explicit TempFolder(const std::string& stem = "quillet-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// A stand-in for the host's folder, as the launchers require it: it holds
// the Qt core library (a link to the one this build uses) and "fonts".
class HostFolder : public TempFolder {
public:
    HostFolder();
};

// The folder of the built programs ($QUILLET_BIN_DIR); throws without it.
std::string binDir();
// binDir() + "/" + program
std::string binPath(const std::string& program);

// Writes a file whole, making its folders first.
void writeFile(const std::string& path, const std::string& contents);
std::string readFile(const std::string& path);

} // namespace qx::testhost
