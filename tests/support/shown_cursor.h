#pragma once

// The pointer's picture as the X server shows it, through XFixes.

#include <QtGui/QRgb>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>

namespace qx::testsupport {

// The colour in the middle of the pointer's picture now; 0 when it cannot be read.
inline QRgb cursorMiddle(xcb_connection_t* c)
{
    std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    auto* cursor = xcb_xfixes_get_cursor_image_reply(c, xcb_xfixes_get_cursor_image(c), nullptr);
    const QRgb colour = cursor
        ? xcb_xfixes_get_cursor_image_cursor_image(cursor)[cursor->height / 2 * cursor->width + cursor->width / 2]
        : 0;
    std::free(cursor);
    return colour;
}

} // namespace qx::testsupport
