#pragma once

#include "tests/platform/desktop/dbus_mock.h"

#include <string>
#include <vector>

namespace qx::testhost {

// A private system bus (dbus-daemon) with logind's mock from python3-dbusmock
// on it; programs reach it through DBUS_SYSTEM_BUS_ADDRESS = address().
// Ended when destroyed.
class MockLogind {
public:
    MockLogind();

    // False when a program is not installed or the mock did not come up.
    bool running() const { return mock_.running(); }
    std::string address() const { return mock_.address(); }

    struct Inhibitor {
        std::string what, who, why, mode;
    };
    // The locks the mock holds now.
    std::vector<Inhibitor> inhibitors() const;
    // Waits until the mock holds `count` locks; false after 10 s.
    bool waitInhibitors(std::size_t count) const;
    // Adds or replaces a string property of the manager object.
    bool setProperty(const std::string& name, const std::string& value) const;

private:
    DbusMock mock_;
};

} // namespace qx::testhost
