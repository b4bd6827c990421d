#include "tests/platform/desktop/mock_logind.h"

#include <systemd/sd-bus.h>

#include <csignal>
#include <filesystem>
#include <thread>

namespace qx::testhost {

namespace {

constexpr char busProgram[] = "/usr/bin/dbus-daemon";
constexpr char python[] = "/usr/bin/python3";
constexpr char service[] = "org.freedesktop.login1";
constexpr char object[] = "/org/freedesktop/login1";
constexpr char manager[] = "org.freedesktop.login1.Manager";

// A client connection to the private bus, closed when destroyed.
class Connection {
public:
    explicit Connection(const std::string& address)
    {
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0
            || sd_bus_start(bus_) < 0)
            bus_ = sd_bus_flush_close_unref(bus_);
    }
    ~Connection() { sd_bus_flush_close_unref(bus_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sd_bus* get() const { return bus_; }

private:
    sd_bus* bus_ = nullptr;
};

bool logindOnBus(const std::string& address)
{
    Connection bus(address);
    if (!bus.get())
        return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    const int called = sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", service);
    if (called >= 0)
        sd_bus_message_read(reply, "b", &owned);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return owned;
}

} // namespace

MockLogind::MockLogind()
    : folder_("quillet-logind")
    , socket_(folder_ / "system_bus_socket")
{
    if (!std::filesystem::exists(busProgram) || !std::filesystem::exists(python))
        return;
    PluginProcess::Options bus;
    bus.program = busProgram;
    bus.arguments = {"--session", "--nofork", "--nopidfile", "--address=" + address()};
    bus_ = std::make_unique<PluginProcess>(bus);
    bool listening = false;
    for (int i = 0; i < 500 && !listening; ++i) {
        listening = std::filesystem::exists(socket_);
        if (!listening && bus_->waitExit(std::chrono::milliseconds(20)))
            return;
    }
    if (!listening)
        return;
    PluginProcess::Options mock;
    mock.program = python;
    mock.arguments = {"-m", "dbusmock", "--system", "--template", "logind"};
    mock.environment = {{"DBUS_SYSTEM_BUS_ADDRESS", address()}};
    mock.unset = {"DBUS_SESSION_BUS_ADDRESS"};
    mock_ = std::make_unique<PluginProcess>(mock);
    // The mock is there once it owns logind's name on the bus.
    for (int i = 0; i < 500 && !running_; ++i) {
        running_ = logindOnBus(address());
        if (!running_ && mock_->waitExit(std::chrono::milliseconds(20)))
            return;
    }
}

MockLogind::~MockLogind()
{
    if (mock_)
        mock_->kill(SIGTERM);
    if (bus_)
        bus_->kill(SIGTERM);
}

std::vector<MockLogind::Inhibitor> MockLogind::inhibitors() const
{
    std::vector<Inhibitor> locks;
    Connection bus(address());
    if (!bus.get())
        return locks;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus.get(), service, object, manager, "ListInhibitors", &error, &reply, "") >= 0
        && sd_bus_message_enter_container(reply, 'a', "(ssssuu)") >= 0) {
        const char *what, *who, *why, *mode;
        std::uint32_t uid, pid;
        while (sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid) > 0)
            locks.push_back({what, who, why, mode});
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return locks;
}

bool MockLogind::waitInhibitors(std::size_t count) const
{
    const auto deadline = Clock::now() + 10s;
    while (inhibitors().size() != count) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

bool MockLogind::setProperty(const std::string& name, const std::string& value) const
{
    Connection bus(address());
    if (!bus.get())
        return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int called = sd_bus_call_method(bus.get(), service, object, "org.freedesktop.DBus.Properties", "Set", &error,
        nullptr, "ssv", manager, name.c_str(), "s", value.c_str());
    if (called < 0) {
        sd_bus_error_free(&error);
        called = sd_bus_call_method(bus.get(), service, object, "org.freedesktop.DBus.Mock", "AddProperty", &error,
            nullptr, "ssv", manager, name.c_str(), "s", value.c_str());
    }
    sd_bus_error_free(&error);
    return called >= 0;
}

} // namespace qx::testhost
