#pragma once

#include <chrono>

namespace qx::platform {

// Whether there is a session bus (DBUS_SESSION_BUS_ADDRESS, or the user bus
// at $XDG_RUNTIME_DIR/bus) that took the connection and gave no answer to one
// question within `within`, the connection's set-up included, or whose queue
// of connections is full. No bus, or one that refuses the connection, is not
// stalled: its clients fail at once.
bool sessionBusStalls(std::chrono::milliseconds within);

// Points DBUS_SESSION_BUS_ADDRESS at an address that every D-Bus client of
// the process fails to reach at once. Unsetting it would not do: libdbus
// would then try to start a bus through the X server. Call it before any
// other thread runs.
void divertSessionBus();

} // namespace qx::platform
