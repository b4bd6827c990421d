#include "qx/platform/temp_mapping.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace qx::platform {

namespace {

std::string temporaryFolder()
{
    const char* dir = std::getenv("TMPDIR");
    return dir && *dir ? std::string(dir) : std::string("/tmp");
}

std::string randomName()
{
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string name;
    for (int i = 0; i < 32; ++i)
        name += "0123456789abcdef"[digit(device)];
    return name;
}

// An unnamed file, else a named one that is unlinked by the caller; -1 on failure.
int openPrivateFile(std::string_view namePrefix, std::string* unlinkPath)
{
    const std::string folder = temporaryFolder();
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    const std::string path = folder + "/" + std::string(namePrefix) + randomName() + ".tmp";
    fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        *unlinkPath = path;
    return fd;
}

} // namespace

void* mapTemporaryFile(std::uint64_t bytes, std::string_view namePrefix, ErrorCode* error)
{
    *error = error::success;
    if (bytes == 0) {
        *error = error::invalidParameter;
        return nullptr;
    }
    std::string unlinkPath;
    const int fd = openPrivateFile(namePrefix, &unlinkPath);
    if (fd < 0) {
        *error = lastError();
        return nullptr;
    }
    // The blocks are reserved before the mapping: a full file system fails here
    // instead of raising SIGBUS at the first write to a page it cannot back.
    void* view = MAP_FAILED;
    const int reserved = ::posix_fallocate(fd, 0, off_t(bytes));
    if (reserved == 0)
        view = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    else
        errno = reserved;
    const ErrorCode failure = view == MAP_FAILED ? lastError() : error::success;
    if (!unlinkPath.empty())
        ::unlink(unlinkPath.c_str());
    ::close(fd);
    if (view == MAP_FAILED) {
        *error = failure;
        return nullptr;
    }
    return view;
}

void unmapTemporaryFile(void* view, std::uint64_t bytes)
{
    if (view)
        ::munmap(view, bytes);
}

} // namespace qx::platform
