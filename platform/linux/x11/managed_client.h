#pragma once

#include <xcb/xcb.h>

namespace qx::platform::x11 {

// The client window `window` is or holds: a window the manager manages
// carries WM_STATE (`wmState`), on itself or on a window inside the frame the
// manager put it in, looked for `depth` levels down, topmost first.
// XCB_WINDOW_NONE when there is none.
xcb_window_t managedClientIn(xcb_connection_t* c, xcb_window_t window, xcb_atom_t wmState, int depth);

} // namespace qx::platform::x11
