/*
 * Asks the X server for a window's bounding shape extents over a connection opened for this one
 * call; the result is empty when connecting fails, the window is 0, no reply comes or the window
 * has no bounding shape set.
 */
#include "qx/platform/window_shape.h"

#include "display_connection.h"

#include <xcb/shape.h>

#include <cstdlib>

namespace qx::platform {

std::optional<WindowRect> windowShapeBox(WindowId window)
{
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::optional<WindowRect> box;
    if (x11::connectToDisplay(&c, &root) && window) {
        if (xcb_shape_query_extents_reply_t* extents
            = xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, window), nullptr)) {
            if (extents->bounding_shaped)
                box = WindowRect{extents->bounding_shape_extents_x, extents->bounding_shape_extents_y,
                    extents->bounding_shape_extents_width, extents->bounding_shape_extents_height};
            std::free(extents);
        }
    }
    xcb_disconnect(c);
    return box;
}

} // namespace qx::platform
