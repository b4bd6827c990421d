/*
 * Wraps the C library and Linux calls that qx needs for environment variables, its own location,
 * file tests and whole-file reads. Failures come back as plain values and not as reported errors,
 * so callers test the result. The helpers build on one another: the program's folder is cut from
 * the path behind /proc/self/exe, and the existence test is the kind test compared with Missing.
 * No state is kept between calls.
 */
#include "cli/environment.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace qx::cli {

std::string envValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool envPresent(const char* name)
{
    return std::getenv(name) != nullptr;
}

std::string modulePath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        // readlink cuts a long target without an error and adds no final NUL, so a completely
        // filled buffer may hold only part of the path. Only a length below the buffer's size is
        // taken as whole; a target of exactly PATH_MAX bytes goes round once more with twice the
        // room.
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length <= 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::string programFolder()
{
    return folderOf(modulePath());
}

std::string folderOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // "/usr/bin/qx" gives "/usr/bin", but for "/qx" the text before the slash is empty, so the
    // root is named outright.
    return slash == 0 ? "/" : path.substr(0, slash);
}

PathKind pathKind(const std::string& path)
{
    struct stat info { };
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return PathKind::Missing;
    // stat follows links, so a link to a folder is a Folder and a dangling link was Missing above.
    // Anything else that exists counts as File, a FIFO or a device included.
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::File;
}

bool pathExists(const std::string& path)
{
    return pathKind(path) != PathKind::Missing;
}

bool readFileBytes(const std::string& path, std::string& bytes, std::uint64_t limit)
{
    // Without blocking, so a FIFO or a device at the path cannot hold qx up.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat info { };
    // The test is made on the open descriptor and not on the path, so the file that was checked is
    // the one that is read, even if the path is replaced meanwhile. When it fails, `bytes` keeps
    // its old content, so callers must go by the result.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) <= limit;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            std::size_t piece = std::min<std::size_t>(bytes.size() - done, 1048576);
            ssize_t got = ::read(fd, bytes.data() + done, piece);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                ok = false;
                break;
            }
            // The file shrank after its size was taken: what was read so far counts as the whole,
            // and the resize below drops the unfilled rest.
            if (got == 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        bytes.resize(ok ? done : 0);
    }
    ::close(fd);
    return ok;
}

std::string fullPath(std::string_view typed)
{
    std::string path(typed);
    if (path.empty() || path[0] != '/') {
        std::vector<char> cwd(PATH_MAX);
        if (!::getcwd(cwd.data(), cwd.size()))
            return path;
        path = std::string(cwd.data()) + (path.empty() ? "" : "/" + path);
    }
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t slash = path.find('/', pos);
        std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        // Steps are removed in the text alone, without looking at links, and ".." at the root is
        // dropped. Typed in /home/a, "../b//./c" becomes "/home/a/../b//./c" and ends as
        // "/home/b/c".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    std::string result;
    for (const std::string& part : parts)
        result += "/" + part;
    return result.empty() ? "/" : result;
}

std::string win32ErrorText(platform::ErrorCode code)
{
    std::string text = platform::userErrorText(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    while (text.size() >= 3 && text.ends_with("\xE3\x80\x82"))
        text.resize(text.size() - 3);
    // Also reached when the stripping above left nothing of the text.
    if (text.empty())
        return "error " + std::to_string(code);
    return text;
}

} // namespace qx::cli
