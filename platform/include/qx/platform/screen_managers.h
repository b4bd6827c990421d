#pragma once

#include "qx/platform/process.h"

#include <optional>
#include <vector>

namespace qx::platform {

// The processes that manage the X display's screen: its window manager and
// its compositing manager, as the X clients that own the WM_S<n> and
// _NET_WM_CM_S<n> selections or made the window manager's check window, told
// by the X-Resource extension (which a client cannot forge). Empty when no
// manager runs; nothing when no display answers or a manager's process
// cannot be told.
std::optional<std::vector<ProcessId>> screenManagerProcesses();

} // namespace qx::platform
