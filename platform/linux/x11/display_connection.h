#pragma once

#include <xcb/xcb.h>

namespace qx::platform::x11 {

// Connects to the display named by DISPLAY and finds its default screen's
// root window. `*connection` is set either way (xcb_disconnect it); false
// without a usable display.
inline bool connectToDisplay(xcb_connection_t** connection, xcb_window_t* root)
{
    int screenNumber = 0;
    *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(*connection))
        return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(*connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return false;
    *root = it.data->root;
    return true;
}

} // namespace qx::platform::x11
