/*
 * Picks a per-user folder for runtime files, makes it when needed and turns plain names into paths
 * inside it. runtimePath checks the name and then asks runtimeFolder, which makes or reuses the
 * folder and has checkFolder verify its owner and mode on every call. An empty string signals
 * failure, and the reason goes to the optional error pointer.
 */
#include "qx/platform/runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qx::platform {

namespace {

void setError(ErrorCode* out, ErrorCode code)
{
    if (out)
        *out = code;
}

bool isFolder(const char* path)
{
    struct stat st { };
    return path && path[0] == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The first usable source wins: QX_PLATFORM_ROOT=/a gives /a/runtime, XDG_RUNTIME_DIR naming an
// existing folder /run/x gives /run/x/quillet, else it is /tmp/quillet- and the uid. mkdir in
// runtimeFolder makes just the last level, so the parent must exist.
std::string folderPath()
{
    if (const char* root = std::getenv("QX_PLATFORM_ROOT"); root && root[0] == '/')
        return std::string(root) + "/runtime";
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); isFolder(xdg))
        return std::string(xdg) + "/quillet";
    return "/tmp/quillet-" + std::to_string(::getuid());
}

// Opens the folder itself (never a symlink to one) and checks it is ours and 0700.
ErrorCode checkFolder(const std::string& path, bool created)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ELOOP || errno == ENOTDIR ? error::accessDenied : lastError();
    struct stat st { };
    ErrorCode result = error::success;
    if (::fstat(fd, &st) != 0)
        result = lastError();
    else if (st.st_uid != ::getuid())
        result = error::accessDenied;
    else if ((st.st_mode & 07777) != 0700) {
        // A folder made just now may carry the umask's bits; anything else is refused.
        if (!created || ::fchmod(fd, 0700) != 0)
            result = error::accessDenied;
    }
    ::close(fd);
    return result;
}

} // namespace

bool isRuntimeName(std::string_view name)
{
    // A separator, an embedded null or two dots in a row are refused, so a name stays one entry of
    // the folder: a..b fails, a.b passes.
    return !name.empty() && name != "." && name.find('/') == std::string_view::npos
        && name.find("..") == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

std::string runtimeFolder(ErrorCode* errorOut)
{
    const std::string path = folderPath();
    bool created = false;
    if (::mkdir(path.c_str(), 0700) == 0)
        created = true;
    else if (errno != EEXIST) {
        setError(errorOut, lastError());
        return {};
    }
    if (const ErrorCode code = checkFolder(path, created); code != error::success) {
        setError(errorOut, code);
        return {};
    }
    setError(errorOut, error::success);
    return path;
}

std::string runtimePath(std::string_view name, ErrorCode* errorOut)
{
    if (!isRuntimeName(name)) {
        setError(errorOut, error::invalidName);
        return {};
    }
    std::string folder = runtimeFolder(errorOut);
    if (folder.empty())
        return {};
    return folder + "/" + std::string(name);
}

} // namespace qx::platform
