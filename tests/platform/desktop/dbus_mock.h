#pragma once

#include "tests/host/plugin_process.h"
#include "tests/host/temp_folder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

typedef struct sd_bus sd_bus;

namespace qx::testhost {

// A client connection to a bus, closed when destroyed; get() is null when
// the bus cannot be reached.
class BusConnection {
public:
    explicit BusConnection(const std::string& address);
    ~BusConnection();
    BusConnection(const BusConnection&) = delete;
    BusConnection& operator=(const BusConnection&) = delete;
    sd_bus* get() const { return bus_; }

private:
    sd_bus* bus_ = nullptr;
};

// A private bus (dbus-daemon), up once it listens. The services it starts on
// demand get `environment` on top of this process's. Ended when destroyed.
class PrivateBus {
public:
    explicit PrivateBus(const std::string& folderName, const std::map<std::string, std::string>& environment = {});
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // False when dbus-daemon is not installed or did not come up.
    bool listening() const { return listening_; }
    std::string address() const { return "unix:path=" + socket_; }

private:
    bool ended(std::chrono::milliseconds wait) { return bus_ && bus_->waitExit(wait).has_value(); }

    TempFolder folder_;
    std::string socket_;
    std::unique_ptr<PluginProcess> bus_;
    bool listening_ = false;
};

// A private bus with one python3-dbusmock service on it, up once the
// service owns its name. Ended when destroyed.
class DbusMock {
public:
    // `mockArguments` follow "python3 -m dbusmock"; the mock reaches the bus
    // through `addressVariable` (DBUS_SYSTEM_BUS_ADDRESS or DBUS_SESSION_BUS_ADDRESS).
    DbusMock(const std::string& folderName, std::vector<std::string> mockArguments, const std::string& addressVariable,
        const std::string& service);
    ~DbusMock();

    // False when a program is not installed or the mock did not come up.
    bool running() const { return running_; }
    std::string address() const { return bus_.address(); }

private:
    PrivateBus bus_;
    std::unique_ptr<PluginProcess> mock_;
    bool running_ = false;
};

} // namespace qx::testhost
