#pragma once

#include "qx/platform/backend.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace qx::platform::x11 {

// A connection to the display named by DISPLAY, its default screen's number
// in `*screenNumber` when given; null without a usable display, and always
// under the Null back end, which never connects.
inline xcb_connection_t* connect(int* screenNumber)
{
    if (nullBackend())
        return nullptr;
    xcb_connection_t* c = xcb_connect(nullptr, screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    return c;
}

// Connects to the display named by DISPLAY and finds its default screen's
// root window. `*connection` is set either way (xcb_disconnect it; it may be
// null); false without a usable display.
inline bool connectToDisplay(xcb_connection_t** connection, xcb_window_t* root)
{
    int screenNumber = 0;
    *connection = connect(&screenNumber);
    if (!*connection)
        return false;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(*connection));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return false;
    *root = it.data->root;
    return true;
}

// The atom of that name; XCB_ATOM_NONE when the server has none and
// `onlyIfExists` is set, or when the request fails.
inline xcb_atom_t internAtom(xcb_connection_t* c, const char* name, bool onlyIfExists = true)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, onlyIfExists, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// Waits until the server has handled every request sent before on `c`.
inline void roundTrip(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

} // namespace qx::platform::x11
