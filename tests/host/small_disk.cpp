/*
 * Gives tests a disk that really runs out of space: the constructor mounts a size-limited tmpfs,
 * fill() stuffs it with a single filler file, and release() or the destructor undoes that.
 */
#include "tests/host/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace qx::testhost {

namespace {

constexpr std::size_t page = 4096;

std::string fillerOf(const std::string& folder)
{
    return folder + "/.filler";
}

} // namespace

SmallDisk::SmallDisk(const std::string& folder, std::size_t bytes)
    : folder_(folder)
{
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk()
{
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
}

void SmallDisk::fill(std::size_t room)
{
    const std::string filler = fillerOf(folder_);
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::vector<char> block(page, 'x');
    while (::write(fd, block.data(), block.size()) > 0 || errno == EINTR)
        ;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    // Room is rounded up to whole pages: with a filler of 1048576 bytes and room 5000, two pages
    // (8192) go back and 1040384 bytes stay. Room beyond the filler's size empties it.
    const off_t kept = size / off_t(page) * off_t(page) - off_t((room + page - 1) / page * page);
    if (::ftruncate(fd, kept > 0 ? kept : 0) != 0)
        ::unlink(filler.c_str());
    ::close(fd);
}

void SmallDisk::release()
{
    ::unlink(fillerOf(folder_).c_str());
}

} // namespace qx::testhost
