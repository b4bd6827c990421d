#pragma once

#include "tests/host/plugin_process.h"
#include "tests/host/temp_folder.h"

#include <memory>
#include <string>
#include <vector>

namespace qx::testhost {

// A private system bus (dbus-daemon) with logind's mock from python3-dbusmock
// on it; programs reach it through DBUS_SYSTEM_BUS_ADDRESS = address().
// Ended when destroyed.
class MockLogind {
public:
    MockLogind();
    ~MockLogind();

    // False when a program is not installed or the mock did not come up.
    bool running() const { return running_; }
    std::string address() const { return "unix:path=" + socket_; }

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
    TempFolder folder_;
    std::string socket_;
    std::unique_ptr<PluginProcess> bus_;
    std::unique_ptr<PluginProcess> mock_;
    bool running_ = false;
};

} // namespace qx::testhost
