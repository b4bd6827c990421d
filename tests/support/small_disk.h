#pragma once

// A tmpfs of a few hundred KiB mounted over an empty folder of the test's own
// (we run as root), to see what a full disk does; unmounted when it goes.

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace qx::testsupport {

class SmallDisk {
public:
    SmallDisk(std::string folder, const std::string& size)
        : folder_(std::move(folder))
    {
        mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, ("mode=0700,size=" + size).c_str()) == 0;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }

    // Takes every block that is left with a file of its own; true when the disk is full.
    bool fill()
    {
        const int fd = ::open(filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::vector<char> block(4096, 'x');
        ssize_t written = 0;
        while ((written = ::write(fd, block.data(), block.size())) > 0) { }
        const bool full = written < 0 && errno == ENOSPC;
        ::close(fd);
        return full;
    }
    // Gives the blocks back.
    void empty() { ::unlink(filler().c_str()); }

private:
    std::string filler() const { return folder_ + "/.filler"; }

    std::string folder_;
    bool mounted_ = false;
};

} // namespace qx::testsupport
