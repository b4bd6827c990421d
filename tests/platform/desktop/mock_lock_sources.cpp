#include "tests/platform/desktop/mock_lock_sources.h"

#include <systemd/sd-bus.h>

#include <unistd.h>

namespace qx::testhost {

namespace {

constexpr char mockInterface[] = "org.freedesktop.DBus.Mock";

} // namespace

MockActiveScreenSaver::MockActiveScreenSaver(
    const std::string& service, const std::string& object, bool active, int stallSeconds)
    : mock_("quillet-active-screen-saver", {"--session", service, object, service}, "DBUS_SESSION_BUS_ADDRESS", service)
    , service_(service)
    , object_(object)
{
    running_ = mock_.running() && setActive(active, stallSeconds);
}

bool MockActiveScreenSaver::setActive(bool active, int stallSeconds) const
{
    BusConnection bus(address());
    const std::string answer = (stallSeconds ? "import time; time.sleep(" + std::to_string(stallSeconds) + "); " : "")
        + "ret = " + (active ? "True" : "False");
    return bus.get()
        && sd_bus_call_method(bus.get(), service_.c_str(), object_.c_str(), mockInterface, "AddMethod", nullptr,
               nullptr, "sssss", service_.c_str(), "GetActive", "", "b", answer.c_str())
        >= 0;
}

namespace {

constexpr char logindService[] = "org.freedesktop.login1";
constexpr char logindObject[] = "/org/freedesktop/login1";

} // namespace

bool addLogindSession(const MockLogind& logind, bool locked, bool byPid, int stallSeconds)
{
    const std::string id = byPid ? "c7" : "auto";
    const std::string session = "/org/freedesktop/login1/session/" + id;
    BusConnection bus(logind.address());
    if (!bus.get()
        || sd_bus_call_method(bus.get(), logindService, logindObject, mockInterface, "AddSession", nullptr, nullptr,
               "ssusb", id.c_str(), "seat0", std::uint32_t(::getuid()), "person", 1)
            < 0)
        return false;
    const std::string answer = (stallSeconds ? "import time; time.sleep(" + std::to_string(stallSeconds) + "); " : "")
        + "ret = '" + session + "'";
    if (byPid
        && sd_bus_call_method(bus.get(), logindService, logindObject, mockInterface, "AddMethod", nullptr, nullptr,
               "sssss", "org.freedesktop.login1.Manager", "GetSessionByPID", "u", "o", answer.c_str())
            < 0)
        return false;
    return sd_bus_call_method(bus.get(), logindService, session.c_str(), "org.freedesktop.login1.Session",
               "SetLockedHint", nullptr, nullptr, "b", int(locked))
        >= 0;
}

} // namespace qx::testhost
