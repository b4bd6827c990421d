#pragma once

#include <cstddef>
#include <string>

namespace qx::testhost {

// A small tmpfs mounted over a folder of the test's own for as long as the
// object lives (the tests run as root): a disk to fill up and free again.
class SmallDisk {
public:
    // Mounts a tmpfs of `bytes` over `folder`, which must exist and be empty.
    SmallDisk(const std::string& folder, std::size_t bytes);
    // Unmounts, lazily while a program still holds files there.
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    // False when the mount was refused (then the test has nothing to fill).
    bool mounted() const { return mounted_; }
    // Fills the disk with one file until a write fails, then gives back
    // `room` bytes of it in whole pages.
    void fill(std::size_t room = 0);
    // Removes what fill() wrote.
    void release();

private:
    std::string folder_;
    bool mounted_ = false;
};

} // namespace qx::testhost
