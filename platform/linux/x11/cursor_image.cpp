/*
 * Reads the pointer's picture, name and position over a connection of its own. open() gives a
 * reader only when the display answers and has the XFixes extension; current() and position() then
 * each make one blocking round trip over that connection, which closes with the reader.
 */
#include "qx/platform/cursor_image.h"

#include "platform/linux/x11/display_connection.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

namespace qx::platform::cursor {

struct CursorReader::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    ~State()
    {
        if (connection)
            xcb_disconnect(connection);
    }
};

CursorReader::CursorReader()
    : state_(std::make_unique<State>())
{
}

CursorReader::~CursorReader() = default;

std::unique_ptr<CursorReader> CursorReader::open()
{
    std::unique_ptr<CursorReader> reader(new CursorReader);
    State& s = *reader->state_;
    if (!x11::connectToDisplay(&s.connection, &s.root))
        return nullptr;
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(s.connection, &xcb_xfixes_id);
    if (!ext || !ext->present)
        return nullptr;
    // XFixes expects a client to state its version before it uses the extension; the version that
    // comes back is not looked at.
    xcb_xfixes_query_version_reply_t* version
        = xcb_xfixes_query_version_reply(s.connection, xcb_xfixes_query_version(s.connection, 4, 0), nullptr);
    if (!version)
        return nullptr;
    std::free(version);
    return reader;
}

bool CursorReader::current(CursorImage* image)
{
    xcb_connection_t* c = state_->connection;
    xcb_xfixes_get_cursor_image_and_name_reply_t* reply
        = xcb_xfixes_get_cursor_image_and_name_reply(c, xcb_xfixes_get_cursor_image_and_name(c), nullptr);
    if (!reply)
        return false;
    const std::size_t pixels = static_cast<std::size_t>(reply->width) * reply->height;
    // An empty picture or one with fewer pixels than width times height is refused before `image`
    // is touched, so the caller's earlier picture survives.
    if (pixels == 0
        || static_cast<std::size_t>(xcb_xfixes_get_cursor_image_and_name_cursor_image_length(reply)) < pixels) {
        std::free(reply);
        return false;
    }
    // A serial of 0 becomes 1, so a filled image never carries 0.
    image->serial = reply->cursor_serial ? reply->cursor_serial : 1;
    image->width = reply->width;
    image->height = reply->height;
    image->hotX = reply->xhot;
    image->hotY = reply->yhot;
    const std::uint32_t* argb = xcb_xfixes_get_cursor_image_and_name_cursor_image(reply);
    image->argb.assign(argb, argb + pixels);
    // The name is not null-terminated in the reply, hence the explicit length.
    image->name.assign(xcb_xfixes_get_cursor_image_and_name_name(reply),
        static_cast<std::size_t>(xcb_xfixes_get_cursor_image_and_name_name_length(reply)));
    std::free(reply);
    return true;
}

bool CursorReader::position(int* x, int* y)
{
    xcb_connection_t* c = state_->connection;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, state_->root), nullptr);
    if (!reply)
        return false;
    // False also when the pointer is on another screen; x and y are written even then.
    const bool onScreen = reply->same_screen;
    *x = reply->root_x;
    *y = reply->root_y;
    std::free(reply);
    return onScreen;
}

} // namespace qx::platform::cursor
