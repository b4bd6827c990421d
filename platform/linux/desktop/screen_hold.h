#pragma once

#include <memory>
#include <string>

typedef struct xcb_connection_t xcb_connection_t;

namespace qx::platform::detail {

class BusQuestions;

// Keeps the screen on while it lives: an inhibition of the session's screen
// saver (org.freedesktop.ScreenSaver) on a session bus connection kept open,
// else the X screen saver suspended on an X connection kept open. Both
// end with their connection, so a process that dies gives them back.
class ScreenHold {
public:
    // None when neither serves.
    static std::unique_ptr<ScreenHold> take(const std::string& reason);
    ~ScreenHold();
    ScreenHold(const ScreenHold&) = delete;
    ScreenHold& operator=(const ScreenHold&) = delete;

private:
    ScreenHold() = default;
    std::unique_ptr<BusQuestions> bus_;
    unsigned cookie_ = 0;
    xcb_connection_t* x_ = nullptr;
};

} // namespace qx::platform::detail
