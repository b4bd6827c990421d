/*
 * Runs logind's mock on a private system bus and lets tests read its inhibitor locks and set its
 * manager properties. Every call opens a connection of its own, so the object keeps no state
 * besides the mock.
 */
#include "tests/platform/desktop/mock_logind.h"

#include <systemd/sd-bus.h>

#include <thread>

namespace qx::testhost {

namespace {

constexpr char service[] = "org.freedesktop.login1";
constexpr char object[] = "/org/freedesktop/login1";
constexpr char manager[] = "org.freedesktop.login1.Manager";

} // namespace

MockLogind::MockLogind()
    : mock_("quillet-logind", {"--system", "--template", "logind"}, "DBUS_SYSTEM_BUS_ADDRESS", service)
{
}

std::vector<MockLogind::Inhibitor> MockLogind::inhibitors() const
{
    std::vector<Inhibitor> locks;
    BusConnection bus(address());
    // A bus that cannot be reached gives an empty list, the same as no locks.
    if (!bus.get())
        return locks;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    if (sd_bus_call_method(bus.get(), service, object, manager, "ListInhibitors", &error, &reply, "") >= 0
        && sd_bus_message_enter_container(reply, 'a', "(ssssuu)") >= 0) {
        const char *what, *who, *why, *mode;
        std::uint32_t uid, pid;
        // The strings point into the reply, so they are copied into the list before the reply is
        // released below.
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
    // Waits for the exact number, because a lock goes some time after its holder lets go of it.
    while (inhibitors().size() != count) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

bool MockLogind::setProperty(const std::string& name, const std::string& value) const
{
    BusConnection bus(address());
    if (!bus.get())
        return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    int called = sd_bus_call_method(bus.get(), service, object, "org.freedesktop.DBus.Properties", "Set", &error,
        nullptr, "ssv", manager, name.c_str(), "s", value.c_str());
    // Set fails for a property the mock does not have yet; it is then added with the value. The
    // error is freed in between because sd-bus expects an empty one to fill.
    if (called < 0) {
        sd_bus_error_free(&error);
        called = sd_bus_call_method(bus.get(), service, object, "org.freedesktop.DBus.Mock", "AddProperty", &error,
            nullptr, "ssv", manager, name.c_str(), "s", value.c_str());
    }
    sd_bus_error_free(&error);
    return called >= 0;
}

} // namespace qx::testhost
