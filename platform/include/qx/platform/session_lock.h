#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qx::platform {

// Tells whether the session was locked when a key was pressed. The X screen
// saver is followed from the watch's making on: the press that wakes it ends
// it before anyone can ask.
class SessionLockWatch {
public:
    SessionLockWatch();
    ~SessionLockWatch();
    SessionLockWatch(const SessionLockWatch&) = delete;
    SessionLockWatch& operator=(const SessionLockWatch&) = delete;

    // What says the session is locked or its screen saver on: "logind" (the
    // LockedHint of this process's session), "org.freedesktop.ScreenSaver"
    // or "org.gnome.ScreenSaver" (GetActive on the session bus, no service
    // started for it) or "X screen saver" (on now, or put off at `since` or
    // later: X server time, the first key of a press's chord going down), the
    // first of them that does; none when none does. A source that fails or
    // gives no answer in `callTimeout` a call says nothing. Blocks: never on
    // the GUI thread; one caller at a time.
    std::optional<std::string> lockedSince(std::uint32_t since, std::chrono::milliseconds callTimeout);

private:
    struct XScreenSaver;
    std::unique_ptr<XScreenSaver> x_;
};

} // namespace qx::platform
