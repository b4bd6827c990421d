#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <initializer_list>
#include <utility>

// The pointer moved and its buttons pressed through XTest, as a user does;
// each call returns once the server has taken it.
namespace xpointer {

inline void send(uint8_t type, uint8_t detail, int x = 0, int y = 0)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_test_fake_input(
        c, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE, int16_t(x), int16_t(y), 0);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

} // namespace xpointer

inline void movePointer(int x, int y)
{
    xpointer::send(XCB_MOTION_NOTIFY, 0, x, y);
}

inline void pressLeft(bool down)
{
    xpointer::send(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, 1);
}

// A drag with the left button, from the first point through the others.
inline void dragLeft(std::initializer_list<std::pair<int, int>> points)
{
    auto at = points.begin();
    movePointer(at->first, at->second);
    pressLeft(true);
    while (++at != points.end())
        movePointer(at->first, at->second);
    pressLeft(false);
}
