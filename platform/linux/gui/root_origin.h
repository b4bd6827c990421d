#pragma once

#include <QPoint>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

namespace qx::platform {

// Where `window`'s inside (within its border) stands on the root, as the
// server has it; none when the window is gone.
inline std::optional<QPoint> rootOrigin(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* reply
        = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    const QPoint at(reply->dst_x, reply->dst_y);
    std::free(reply);
    return at;
}

} // namespace qx::platform
