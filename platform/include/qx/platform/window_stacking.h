#pragma once

#include "qx/platform/window.h"

// Keeping our own windows on top and in front: above other windows without
// moving or activating them, activation on request, and click-through.
namespace qx::platform {

// Puts the window in the above layer (_NET_WM_STATE_ABOVE) and raises it to
// the top of its layer; never moves, sizes or activates it. False without a display.
bool keepAbove(WindowId window);

// Whether a window manager that follows EWMH runs on the display.
bool windowManagerRunning();

// Whether the window is in the above layer (_NET_WM_STATE_ABOVE).
bool isKeptAbove(WindowId window);

// Asks the window manager to activate the window (_NET_ACTIVE_WINDOW); with no
// window manager running, gives it the input focus. False without a display.
bool activateWindow(WindowId window);

// Restacks `window` just above `sibling` (each taken as the child of the root
// that holds it): directly for an unmanaged window, through the window manager
// (_NET_RESTACK_WINDOW) for a managed one. False without a display.
bool stackJustAbove(WindowId window, WindowId sibling);

// Restacks the unmanaged (override-redirect) `window` just below the child of
// the root that holds `sibling`, unless it lies below it already. False
// without a display or when nothing was moved.
bool stackBelowIfAbove(WindowId window, WindowId sibling);

// Whether the child of the root that holds the window lies above every other
// viewable window a manager stacks (only unmanaged, override-redirect windows
// may lie over it). False without a display.
bool aboveEveryManagedWindow(WindowId window);

// Asks the window manager to show its window menu for the window at the root
// point (_GTK_SHOW_WINDOW_MENU); false when the manager does not offer one.
bool showWindowManagerMenu(WindowId window, int x, int y);

// Asks the window manager to move or size the window with the keyboard, as a
// window menu's Move and Size do (_NET_WM_MOVERESIZE); false without a manager.
bool startKeyboardMoveResize(WindowId window, bool resize);

// An empty input shape lets every click through to the windows beneath; off
// restores the window's whole area. False without a display or XFixes.
bool setInputPassThrough(WindowId window, bool through);

} // namespace qx::platform
