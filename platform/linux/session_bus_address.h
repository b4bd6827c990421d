#pragma once

#include <string>

namespace qx::platform::detail {

// The session bus's address as the desktop gives it (DBUS_SESSION_BUS_ADDRESS,
// else the socket $XDG_RUNTIME_DIR/bus); empty without one, so that no bus is
// ever launched for a program that has none.
std::string sessionBusAddress();

} // namespace qx::platform::detail
