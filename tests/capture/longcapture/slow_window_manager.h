#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <thread>

// A window manager slow as a busy one, on a connection and a thread of its
// own. It frames each window it maps at once, as reparenting managers do:
// the frame is made 1×1 at the root's corner with the window in it, and
// moved where the window asked and given its size only `delay` later. Moves
// a program asks for are carried out `delay` after they came. It draws
// nothing and stacks nothing, and tells a window of no move of its frame,
// but with `tellsFramedPlace` of where the frame first stands.
class SlowWindowManager {
public:
    explicit SlowWindowManager(std::chrono::milliseconds delay, bool tellsFramedPlace = false);
    ~SlowWindowManager();
    SlowWindowManager(const SlowWindowManager&) = delete;
    SlowWindowManager& operator=(const SlowWindowManager&) = delete;

    // False when another manager holds the root window's redirection.
    bool manages() const { return manages_; }

private:
    void serve();

    std::chrono::milliseconds delay_;
    bool tellsFramedPlace_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool manages_ = false;
    std::thread thread_;
    std::atomic_bool stop_{false};
};
