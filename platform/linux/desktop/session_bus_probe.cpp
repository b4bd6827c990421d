#include "qx/platform/session_bus_probe.h"

#include "platform/linux/desktop/bus_questions.h"

#include <cerrno>
#include <cstdlib>

namespace qx::platform {

namespace {

// Nothing can be made under a character device: the connect fails at once (ENOTDIR).
constexpr char unreachableBus[] = "unix:path=/dev/null/session-bus";

} // namespace

bool sessionBusStalls(std::chrono::milliseconds within)
{
    detail::BusQuestions bus(detail::BusQuestions::Bus::session, within);
    bus.ask("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId", false, "");
    // EAGAIN: the socket's queue of connections is full, the bus taking none
    // of them; a client that connects blocking (libdbus) would wait for good.
    return bus.failure() == -ETIMEDOUT || bus.failure() == -EAGAIN;
}

void divertSessionBus()
{
    ::setenv("DBUS_SESSION_BUS_ADDRESS", unreachableBus, 1);
}

} // namespace qx::platform
