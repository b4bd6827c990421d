#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qx::platform::detail {

// One inotify descriptor over a few folders: readable after something in
// them changed. Shared by the file-backed stand-ins' change watches.
class InotifyWatch {
public:
    InotifyWatch();
    ~InotifyWatch();
    InotifyWatch(const InotifyWatch&) = delete;
    InotifyWatch& operator=(const InotifyWatch&) = delete;

    bool valid() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // Watches `folder` for the events of `mask`; false with errno set.
    bool add(const std::string& folder, std::uint32_t mask);

    struct Event {
        std::string folder;
        std::string name; // empty for an event of the folder itself
        std::uint32_t mask = 0;
    };
    // Every pending event, without blocking. `lost` is set when a watched
    // folder went away (its watch ended).
    std::vector<Event> drain(bool* lost = nullptr);

private:
    int fd_ = -1;
    std::vector<std::pair<int, std::string>> folders_;
};

} // namespace qx::platform::detail
