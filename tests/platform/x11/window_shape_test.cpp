/*
 * Checks that a plain window and id 0 give no shape box, while a shaped one gives its box in
 * window coordinates: {4, 6, 50, 40}, without the window's own offset of (200, 10).
 */
#include "qx/platform/window_shape.h"
#include "test_windows.h"

#include <xcb/shape.h>

#include <gtest/gtest.h>

using namespace qx::platform;

TEST(WindowShape, ABoxOnlyForAShapedWindow)
{
    TestWindows windows;
    const xcb_window_t plain = windows.make(10, 10, 120, 80);
    EXPECT_FALSE(windowShapeBox(plain));
    const xcb_window_t shaped = windows.make(200, 10, 120, 80);
    const xcb_rectangle_t part{4, 6, 50, 40};
    xcb_shape_rectangles(windows.connection(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
        shaped, 0, 0, 1, &part);
    // windowShapeBox is not handed this connection, so the server must have applied the shape
    // before it asks.
    std::free(xcb_get_input_focus_reply(windows.connection(), xcb_get_input_focus(windows.connection()), nullptr));
    EXPECT_EQ(windowShapeBox(shaped), (WindowRect{4, 6, 50, 40}));
    EXPECT_FALSE(windowShapeBox(0));
}
