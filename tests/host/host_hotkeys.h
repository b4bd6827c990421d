#pragma once

// The host's own hotkeys for a plug-in started with the "hostHotkeys"
// capability: the keys the plug-in asks for with the tool "register_hotkeys"
// are grabbed on the X server's root window (for every combination of Caps
// and Num Lock), and each press of one is sent to the plug-in as the
// notification "hotkey" {key} with the key's text as the plug-in wrote it.
// While such a key is down the server keeps the keyboard with the host's grab.

#include "tests/host/stand_in_host.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <xcb/xcb.h>

namespace qx::testhost {

class HostHotkeys {
public:
    // Answers the host's "register_hotkeys" from now on. Made after the host
    // and ended before it; without an X display every key fails (error 1409).
    explicit HostHotkeys(StandInHost& host);
    ~HostHotkeys();
    HostHotkeys(const HostHotkeys&) = delete;
    HostHotkeys& operator=(const HostHotkeys&) = delete;

    // Waits until the host holds the key (its text as the plug-in wrote it).
    bool waitHeld(const std::string& key, std::chrono::milliseconds timeout = 10s);
    // The texts of the keys sent to the plug-in so far, in order.
    std::vector<std::string> sent() const;

private:
    struct Key {
        xcb_keycode_t keycode = 0;
        std::uint16_t modifiers = 0;
    };

    ToolAnswer registerKeys(const json::Value& arguments);
    bool parse(const std::string& text, Key* key) const;
    void ungrabAll();
    // 's' ends the reader, 'w' has it look at the connection's queue again.
    void wakeReader(char why);
    void readEvents();
    void pressed(const xcb_key_press_event_t& event);

    StandInHost& host_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    int wake_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, Key> held_;
    std::set<xcb_keycode_t> down_;
    std::map<xcb_keycode_t, xcb_timestamp_t> lastRelease_;
    std::vector<std::string> sent_;
    std::thread reader_;
};

} // namespace qx::testhost
