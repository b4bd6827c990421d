/*
 * Gives tests a screen saver and logind sessions whose lock state they choose. Each helper opens
 * its own connection to the mock's bus, sends its call and returns false if either fails. Methods
 * are defined by handing python3-dbusmock a few lines of Python, which it runs on each call and
 * whose variable ret becomes the answer.
 */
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
    // running() turns true only once GetActive is in place, so a test that checks it can rely on
    // an answer.
    running_ = mock_.running() && setActive(active, stallSeconds);
}

bool MockActiveScreenSaver::setActive(bool active, int stallSeconds) const
{
    BusConnection bus(address());
    // With active true and a stall of 5 this gives "import time; time.sleep(5); ret = True".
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

namespace {

std::string sessionPath(const std::string& id)
{
    return "/org/freedesktop/login1/session/" + id;
}

} // namespace

bool addLogindSession(const MockLogind& logind, const std::string& id, bool locked)
{
    BusConnection bus(logind.address());
    // The session has to be added before its hint is set, since setLockedHint calls the object
    // that AddSession creates.
    return bus.get()
        && sd_bus_call_method(bus.get(), logindService, logindObject, mockInterface, "AddSession", nullptr, nullptr,
               "ssusb", id.c_str(), "seat0", std::uint32_t(::getuid()), "person", 1)
        >= 0
        && setLockedHint(logind, id, locked);
}

bool setLockedHint(const MockLogind& logind, const std::string& id, bool locked)
{
    BusConnection bus(logind.address());
    return bus.get()
        && sd_bus_call_method(bus.get(), logindService, sessionPath(id).c_str(), "org.freedesktop.login1.Session",
               "SetLockedHint", nullptr, nullptr, "b", int(locked))
        >= 0;
}

bool answerSessionByPid(const MockLogind& logind, const std::string& id, std::uint32_t pid, int stallSeconds)
{
    // Newlines part the statements here because Python allows no if after a semicolon. The sleep
    // comes first, so a refusal is delayed as well.
    std::string answer = stallSeconds ? "import time; time.sleep(" + std::to_string(stallSeconds) + ")\n" : "";
    // For pid 42 the code raises logind's error unless args[0], the pid asked for, is 42. With pid
    // 0 the check is left out and every process gets the session.
    if (pid)
        answer += "if args[0] != " + std::to_string(pid)
            + ": raise dbus.exceptions.DBusException('no session', name='org.freedesktop.login1.NoSessionForPID')\n";
    answer += "ret = '" + sessionPath(id) + "'";
    BusConnection bus(logind.address());
    return bus.get()
        && sd_bus_call_method(bus.get(), logindService, logindObject, mockInterface, "AddMethod", nullptr, nullptr,
               "sssss", "org.freedesktop.login1.Manager", "GetSessionByPID", "u", "o", answer.c_str())
        >= 0;
}

} // namespace qx::testhost
