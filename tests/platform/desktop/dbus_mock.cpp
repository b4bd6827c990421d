/*
 * Starts a private dbus-daemon on a socket in a temporary folder and, for DbusMock, a
 * python3-dbusmock process connected to it. Both constructors wait until the thing they started is
 * usable or has exited, and leave their flag false on failure instead of throwing, so callers must
 * check it.
 */
#include "tests/platform/desktop/dbus_mock.h"

#include <systemd/sd-bus.h>

#include <csignal>
#include <filesystem>

namespace qx::testhost {

namespace {

constexpr char busProgram[] = "/usr/bin/dbus-daemon";
constexpr char python[] = "/usr/bin/python3";

// Opens a connection of its own for each question; a bus that cannot be reached or a failed call
// counts as not owned.
bool nameOwned(const std::string& address, const std::string& name)
{
    BusConnection bus(address);
    if (!bus.get())
        return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int owned = 0;
    const int called = sd_bus_call_method(bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
        "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", name.c_str());
    if (called >= 0)
        sd_bus_message_read(reply, "b", &owned);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return owned;
}

} // namespace

BusConnection::BusConnection(const std::string& address)
{
    // Being a bus client makes the connection say Hello, which the daemon requires first. On
    // failure the unref call returns null, which is what get() then reports.
    if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address.c_str()) < 0 || sd_bus_set_bus_client(bus_, 1) < 0
        || sd_bus_start(bus_) < 0)
        bus_ = sd_bus_flush_close_unref(bus_);
}

BusConnection::~BusConnection()
{
    sd_bus_flush_close_unref(bus_);
}

PrivateBus::PrivateBus(const std::string& folderName, const std::map<std::string, std::string>& environment)
    : folder_(folderName)
    , socket_(folder_ / "bus_socket")
{
    if (!std::filesystem::exists(busProgram))
        return;
    PluginProcess::Options bus;
    bus.program = busProgram;
    bus.arguments = {"--session", "--nofork", "--nopidfile", "--address=" + address()};
    bus.environment = environment;
    bus_ = std::make_unique<PluginProcess>(bus);
    // Waiting up to 20 ms for the daemon's exit doubles as the pause between looks, so 500 rounds
    // take about 10 s, while an early exit ends the wait at once.
    for (int i = 0; i < 500 && !listening_; ++i) {
        listening_ = std::filesystem::exists(socket_);
        if (!listening_ && ended(std::chrono::milliseconds(20)))
            return;
    }
}

PrivateBus::~PrivateBus()
{
    if (bus_)
        bus_->kill(SIGTERM);
}

DbusMock::DbusMock(const std::string& folderName, std::vector<std::string> mockArguments,
    const std::string& addressVariable, const std::string& service)
    : bus_(folderName)
{
    if (!bus_.listening() || !std::filesystem::exists(python))
        return;
    PluginProcess::Options mock;
    mock.program = python;
    mock.arguments = {"-m", "dbusmock"};
    mock.arguments.insert(mock.arguments.end(), mockArguments.begin(), mockArguments.end());
    mock.environment = {{addressVariable, address()}};
    // Removes the other bus's variable, so the mock cannot reach a real bus through it.
    mock.unset
        = {addressVariable == "DBUS_SESSION_BUS_ADDRESS" ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS"};
    mock_ = std::make_unique<PluginProcess>(mock);
    for (int i = 0; i < 500 && !running_; ++i) {
        running_ = nameOwned(address(), service);
        if (!running_ && mock_->waitExit(std::chrono::milliseconds(20)))
            return;
    }
}

DbusMock::~DbusMock()
{
    // The mock is signalled here, before the members are destroyed and its bus goes down.
    if (mock_)
        mock_->kill(SIGTERM);
}

} // namespace qx::testhost
