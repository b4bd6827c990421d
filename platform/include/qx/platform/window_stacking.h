#pragma once

#include "qx/platform/window.h"

// Keeping our own windows on top and in front: above other windows without
// moving or activating them, activation on request, and click-through.
namespace qx::platform {

// Puts the window in the above layer (_NET_WM_STATE_ABOVE) and raises it to
// the top of its layer; never moves, sizes or activates it. False without a display.
bool keepAbove(WindowId window);

// Whether the window is in the above layer (_NET_WM_STATE_ABOVE).
bool isKeptAbove(WindowId window);

// Asks the window manager to activate the window (_NET_ACTIVE_WINDOW); with no
// window manager running, gives it the input focus. False without a display.
bool activateWindow(WindowId window);

// An empty input shape lets every click through to the windows beneath; off
// restores the window's whole area. False without a display or XFixes.
bool setInputPassThrough(WindowId window, bool through);

} // namespace qx::platform
