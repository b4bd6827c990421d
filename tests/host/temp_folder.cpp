/*
 * Makes and removes the folders tests work in, finds the built programs through the environment,
 * and reads and writes whole files.
 */
#include "tests/host/temp_folder.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace qx::testhost {

TempFolder::TempFolder(const std::string& stem)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + stem + "-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, NUL-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot make a temporary folder from " + pattern);
    path_ = buffer.data();
}

// Removes children before their folder (FTW_DEPTH) and does not follow links (FTW_PHYS), so the Qt
// core library behind a HostFolder's link stays untouched.
TempFolder::~TempFolder()
{
    ::nftw(
        path_.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

HostFolder::HostFolder()
    : TempFolder("quillet-host")
{
    if (::symlink(QUILLET_QT_CORE_FILE, (*this / "libQt6Core.so.6").c_str()) != 0)
        throw std::runtime_error("cannot link the Qt core library into " + path());
    ::mkdir((*this / "fonts").c_str(), 0700);
}

std::string binDir()
{
    const char* dir = std::getenv("QUILLET_BIN_DIR");
    if (!dir || !*dir)
        throw std::runtime_error("QUILLET_BIN_DIR is not set");
    return dir;
}

std::string binPath(const std::string& program)
{
    return binDir() + "/" + program;
}

void writeFile(const std::string& path, const std::string& contents)
{
    // A bare name or a file right under the root has no folder to make: "/a" has its slash at 0.
    if (const std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0)
        std::filesystem::create_directories(path.substr(0, slash));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as empty, with no error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace qx::testhost
