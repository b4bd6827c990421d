#pragma once

#include "tests/platform/desktop/dbus_mock.h"

#include <cstddef>
#include <string>

namespace qx::testhost {

// A private session bus with a mock of the session's screen saver
// (org.freedesktop.ScreenSaver: Inhibit answers cookie 7, UnInhibit) from
// python3-dbusmock; programs reach it through DBUS_SESSION_BUS_ADDRESS = address().
class MockScreenSaver {
public:
    MockScreenSaver();

    bool running() const { return running_; }
    std::string address() const { return mock_.address(); }

    // The calls of `method` so far, with their first argument when it is a number.
    std::vector<long long> calls(const std::string& method) const;
    // Waits until `method` was called `count` times; false after 10 s.
    bool waitCalls(const std::string& method, std::size_t count) const;

private:
    DbusMock mock_;
    bool running_ = false;
};

} // namespace qx::testhost
