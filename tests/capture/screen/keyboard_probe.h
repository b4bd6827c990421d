#pragma once

#include <xcb/xcb.h>

#include <cstdlib>

// Whether another client holds the keyboard, asked the only way X allows: a
// grab of the root window from the test's own connection. A grab that
// succeeds is given back, and the round trip makes sure the server has done
// so before anyone else asks, so the probe never keeps the keyboard from the
// client it is watching.
inline bool keyboardHeldElsewhere(xcb_connection_t* c, xcb_window_t root)
{
    auto* reply = xcb_grab_keyboard_reply(
        c, xcb_grab_keyboard(c, 1, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
    const bool held = reply && reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (reply && reply->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    std::free(reply);
    return held;
}
