#pragma once

#include "qx/platform/process.h"

#include <cstdint>
#include <string>
#include <vector>

// Top-level windows of the X display, read with plain xcb (no Qt), for the
// programs that only look at other programs' windows.
namespace qx::platform {

struct TopLevelWindow {
    std::uint32_t id = 0;
    ProcessId processId = 0; // _NET_WM_PID; 0 when the window names none
    std::string title; // _NET_WM_NAME, else WM_NAME
    std::string instanceName; // WM_CLASS, first part
    std::string className; // WM_CLASS, second part
    bool mapped = false; // viewable on the screen
    bool owned = false; // WM_TRANSIENT_FOR names an owner
};

// The client windows of the display's first screen, front to back: the
// window manager's stacking list when one runs, else the root's children.
// Unmapped windows are left out unless `includeUnmapped`. Empty when no
// display can be opened.
std::vector<TopLevelWindow> listTopLevelWindows(bool includeUnmapped = false);

} // namespace qx::platform
