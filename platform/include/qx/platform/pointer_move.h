#pragma once

#include "qx/platform/window.h"

// Moving one of our own windows with the pointer through the window manager,
// as a press on a title bar does.
namespace qx::platform {

// Hands the move of `window` to the window manager (_NET_WM_MOVERESIZE) while
// `button` is down, counting from the root point (x, y) in desktop pixels
// where the button went down: the window then follows the pointer from that
// point, so the way the pointer went before the move started is kept. The
// application lets its own pointer grab go first, on its own connection, so
// the manager reads the request after it. False without a display or a
// manager that moves windows so.
bool startWindowManagerMove(WindowId window, int x, int y, unsigned button);

} // namespace qx::platform
