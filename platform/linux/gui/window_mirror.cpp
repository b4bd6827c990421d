/*
 * Copies a window's own pixels from the X server, even where other windows cover it, by having the
 * Composite extension keep its contents in an off-screen pixmap. follow() and open() each make a
 * connection, check the extension, redirect the window and give the connection to the new mirror.
 * read() and readArea() then name the window's current pixmap, fetch a part of it and free that
 * name again. The redirection is held until the destructor undoes it, before the connection
 * closes.
 */
#include "qx/platform/window_mirror.h"

#include "../x11/display_connection.h"
#include "../x11/shared_image.h"

#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace qx::platform {

namespace {

// The Composite requests this mirror sends, written from the extension's
// protocol (no client library of it is at hand): the major opcode is the
// server's, the minor ones are the protocol's.
xcb_extension_t compositeExtension{"Composite", 0};
constexpr std::uint8_t queryVersion = 0;
constexpr std::uint8_t redirectWindow = 1;
constexpr std::uint8_t unredirectWindow = 3;
constexpr std::uint8_t nameWindowPixmap = 6;
// With automatic redirection the server itself goes on painting the window to the screen, so the
// user sees no difference.
constexpr std::uint8_t redirectAutomatic = 0;

// The request structs are sent byte for byte, so the order and size of their fields must stay:
// here 1 + 1 + 2 + 4 + 4 = 12 bytes. major and length stay 0 because xcb_send_request fills them
// in.
struct VersionRequest {
    std::uint8_t major = 0;
    std::uint8_t minor = queryVersion;
    std::uint16_t length = 0;
    std::uint32_t clientMajor = 0;
    std::uint32_t clientMinor = 4;
};
// Laid over the reply as received: the fields and the trailing pad add up to 32 bytes, the size of
// an X reply without extra data.
struct VersionReply {
    std::uint8_t responseType;
    std::uint8_t pad0;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t majorVersion;
    std::uint32_t minorVersion;
    std::uint8_t pad1[16];
};
// Serves both redirecting and unredirecting, which share this layout; redirect() sets minor. The
// pad brings the size to 12, as requests are counted in units of four bytes.
struct RedirectRequest {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint16_t length = 0;
    std::uint32_t window = 0;
    std::uint8_t update = redirectAutomatic;
    std::uint8_t pad[3] = {0, 0, 0};
};
struct NamePixmapRequest {
    std::uint8_t major = 0;
    std::uint8_t minor = nameWindowPixmap;
    std::uint16_t length = 0;
    std::uint32_t window = 0;
    std::uint32_t pixmap = 0;
};

// xcb_send_request may use the two entries in front of the vector it is given, so the request sits
// at index 2 and parts + 2 is passed. Entry 3 is the place for padding, empty because each request
// here is 12 bytes long. Returns the sequence number with which the caller waits for the reply or
// the error.
template <typename Request> unsigned send(xcb_connection_t* c, Request& request, bool isVoid, int flags)
{
    iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof(request);
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    xcb_protocol_request_t info{2, &compositeExtension, request.minor, std::uint8_t(isVoid)};
    return xcb_send_request(c, flags, parts + 2, &info);
}

bool compositeUsable(xcb_connection_t* c)
{
    // This data belongs to the connection and must not be freed here.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &compositeExtension);
    if (!extension || !extension->present)
        return false;
    VersionRequest request;
    const unsigned sequence = send(c, request, false, XCB_REQUEST_CHECKED);
    xcb_generic_error_t* error = nullptr;
    auto* reply = static_cast<VersionReply*>(xcb_wait_for_reply(c, sequence, &error));
    std::free(error);
    // Naming a window's pixmap needs version 0.2: 0.1 is refused, 0.2 and 1.0 pass.
    const bool usable = reply && (reply->majorVersion > 0 || reply->minorVersion >= 2);
    std::free(reply);
    return usable;
}

// Waits for the server's verdict, so true means the request took effect. minor is redirectWindow
// or unredirectWindow.
bool redirect(xcb_connection_t* c, xcb_window_t window, std::uint8_t minor)
{
    RedirectRequest request;
    request.minor = minor;
    request.window = window;
    const unsigned sequence = send(c, request, true, XCB_REQUEST_CHECKED);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_void_cookie_t{sequence});
    std::free(error);
    return error == nullptr;
}

// The window's pixmap under a new id, or 0 when the server refused it (a
// window that is not mapped has none).
xcb_pixmap_t namePixmap(xcb_connection_t* c, xcb_window_t window)
{
    NamePixmapRequest request;
    request.window = window;
    request.pixmap = xcb_generate_id(c);
    const unsigned sequence = send(c, request, true, XCB_REQUEST_CHECKED);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_void_cookie_t{sequence});
    if (error) {
        std::free(error);
        return 0;
    }
    // The caller owns this id and has to free it with xcb_free_pixmap.
    return request.pixmap;
}

// A window's outer rectangle (its border included) on the root, when it is mapped.
struct Place {
    WindowRect outer;
    bool viewable = false;
};

std::optional<Place> placeOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t window)
{
    // The three requests go out before the first reply is awaited, which costs one round trip
    // instead of three.
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto translateCookie = xcb_translate_coordinates(c, window, root, 0, 0);
    const auto attributesCookie = xcb_get_window_attributes(c, window);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, geometryCookie, nullptr);
    xcb_translate_coordinates_reply_t* translated = xcb_translate_coordinates_reply(c, translateCookie, nullptr);
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c, attributesCookie, nullptr);
    std::optional<Place> place;
    // A window that is gone leaves replies null, and the result stays empty.
    if (geometry && translated && attributes) {
        // The translated point is the corner inside the border. With that corner at 105,205, a
        // border of 5 and a size of 100 x 50, the outer rectangle is 100,200 with 110 x 60.
        const int border = geometry->border_width;
        place = Place{{translated->dst_x - border, translated->dst_y - border, geometry->width + 2 * border,
                          geometry->height + 2 * border},
            attributes->map_state == XCB_MAP_STATE_VIEWABLE};
    }
    std::free(geometry);
    std::free(translated);
    std::free(attributes);
    return place;
}

} // namespace

struct WindowMirror::Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::optional<x11::SharedImage> shared;

    ~Connection()
    {
        // The shared image was built on this connection, so it has to go before the disconnect.
        shared.reset();
        if (c)
            xcb_disconnect(c);
    }
    // Errors of unchecked requests arrive as events nobody else reads.
    void dropEvents() const
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c))
            std::free(event);
    }
};

// Attaches to a window that is already viewable and leaves its contents alone. On an early return
// the local Connection closes whatever was opened.
std::unique_ptr<WindowMirror> WindowMirror::follow(WindowId window)
{
    if (!window || !std::getenv("DISPLAY"))
        return nullptr;
    auto connection = std::make_unique<Connection>();
    if (!x11::connectToDisplay(&connection->c, &connection->root) || !compositeUsable(connection->c))
        return nullptr;
    const std::optional<Place> place = placeOf(connection->c, connection->root, window);
    if (!place || !place->viewable || !redirect(connection->c, window, redirectWindow))
        return nullptr;
    std::unique_ptr<WindowMirror> mirror(new WindowMirror);
    mirror->window_ = window;
    // The size is noted once, and read() checks against it; readArea() asks for the current place
    // instead.
    mirror->width_ = place->outer.width;
    mirror->height_ = place->outer.height;
    connection->shared.emplace(connection->c);
    mirror->connection_ = std::move(connection);
    return mirror;
}

// Unlike follow(), accepts a window that is not mapped yet, and covers its old contents with the
// stale colour.
std::unique_ptr<WindowMirror> WindowMirror::open(WindowId window, QRgb stale)
{
    if (!window || !std::getenv("DISPLAY"))
        return nullptr;
    auto connection = std::make_unique<Connection>();
    if (!x11::connectToDisplay(&connection->c, &connection->root) || !compositeUsable(connection->c))
        return nullptr;
    xcb_connection_t* c = connection->c;
    const std::optional<Place> place = placeOf(c, connection->root, window);
    if (!place || !redirect(c, window, redirectWindow))
        return nullptr;
    std::unique_ptr<WindowMirror> mirror(new WindowMirror);
    mirror->window_ = window;
    mirror->width_ = place->outer.width;
    mirror->height_ = place->outer.height;
    // The new pixmap starts as a copy of the screen; paint it over and let
    // the owner draw its window again.
    const xcb_gcontext_t gc = xcb_generate_id(c);
    // Keeps red, green and blue only: 0xFF102030 becomes 0x102030.
    const std::uint32_t foreground = stale & 0xFFFFFFu;
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, &foreground);
    const xcb_rectangle_t all{0, 0, std::uint16_t(place->outer.width), std::uint16_t(place->outer.height)};
    xcb_poly_fill_rectangle(c, window, gc, 1, &all);
    xcb_free_gc(c, gc);
    // Zero width and height reach to the window's far edges; the 1 asks for Expose events, which
    // tell the owner to draw again.
    xcb_clear_area(c, 1, window, 0, 0, 0, 0);
    x11::roundTrip(c);
    connection->shared.emplace(c);
    mirror->connection_ = std::move(connection);
    return mirror;
}

WindowMirror::~WindowMirror()
{
    if (connection_ && connection_->c) {
        // The connection is still open here, since members are destroyed only after this body. The
        // result is ignored: the window may be gone already.
        redirect(connection_->c, window_, unredirectWindow);
        connection_->dropEvents();
    }
}

// Takes coordinates from the outer corner of the window, border included, as the pixmap does.
// Returns a null image when the area does not fit, the pixmap cannot be named or the server sends
// too little.
QImage WindowMirror::read(const WindowRect& source)
{
    xcb_connection_t* c = connection_->c;
    // An empty source stands for the whole window.
    const WindowRect area = source.width > 0 && source.height > 0 ? source : WindowRect{0, 0, width_, height_};
    // With a width_ of 200, x = 150 and width = 50 just fit; a width of 51 is refused.
    if (area.x < 0 || area.y < 0 || area.x + area.width > width_ || area.y + area.height > height_)
        return {};
    const xcb_pixmap_t pixmap = namePixmap(c, window_);
    if (!pixmap)
        return {};
    QImage picture;
    xcb_get_image_reply_t* image = xcb_get_image_reply(c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, std::int16_t(area.x), std::int16_t(area.y),
            std::uint16_t(area.width), std::uint16_t(area.height), ~0u),
        nullptr);
    // Four bytes a pixel are expected: 100 x 50 needs 20000. A 16-bit window delivers about half
    // of that and so gives no picture.
    const std::size_t bytes = std::size_t(area.width) * std::size_t(area.height) * 4;
    if (image && xcb_get_image_data_length(image) >= 0 && std::size_t(xcb_get_image_data_length(image)) >= bytes) {
        picture = QImage(area.width, area.height, QImage::Format_RGB32);
        const std::uint8_t* data = xcb_get_image_data(image);
        for (int y = 0; y < area.height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            std::memcpy(row, data + std::size_t(y) * area.width * 4, std::size_t(area.width) * 4);
            // The fourth byte carries no meaning in a 24-bit window, while Format_RGB32 expects it
            // to be 0xFF.
            for (int x = 0; x < area.width; ++x)
                row[x] |= 0xFF000000u;
        }
    }
    std::free(image);
    xcb_free_pixmap(c, pixmap);
    connection_->dropEvents();
    return picture;
}

// Takes area in root coordinates and looks the window up afresh, so it keeps working after a move
// or a resize. bgra must have room for width * height * 4 bytes; it is left untouched when the
// result is false.
bool WindowMirror::readArea(const WindowRect& area, std::uint8_t* bgra, bool opaque)
{
    xcb_connection_t* c = connection_->c;
    connection_->dropEvents();
    const std::optional<Place> place = placeOf(c, connection_->root, window_);
    if (!place || !place->viewable || !place->outer.covers(area) || area.width < 1 || area.height < 1)
        return false;
    // A pixmap is named for each read: the server gives a window a new one
    // when it is resized or mapped again.
    const xcb_pixmap_t pixmap = namePixmap(c, window_);
    if (!pixmap)
        return false;
    // From root to pixmap coordinates: with the outer edge at 100, an area starting at 130 begins
    // at column 30.
    const int x = area.x - place->outer.x;
    const int y = area.y - place->outer.y;
    const std::size_t bytes = std::size_t(area.width) * std::size_t(area.height) * 4;
    bool copied = false;
    // Shared memory is tried first; if it cannot be reserved or filled, the pixels come through
    // the connection in a reply.
    if (connection_->shared->reserve(bytes) && connection_->shared->get(pixmap, x, y, area.width, area.height)) {
        std::memcpy(bgra, connection_->shared->data(), bytes);
        copied = true;
    } else {
        xcb_get_image_reply_t* image = xcb_get_image_reply(c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, std::int16_t(x), std::int16_t(y),
                std::uint16_t(area.width), std::uint16_t(area.height), ~0u),
            nullptr);
        if (image && xcb_get_image_data_length(image) >= 0 && std::size_t(xcb_get_image_data_length(image)) >= bytes) {
            std::memcpy(bgra, xcb_get_image_data(image), bytes);
            copied = true;
        }
        std::free(image);
    }
    xcb_free_pixmap(c, pixmap);
    if (!copied)
        return false;
    // Alpha is every fourth byte from index 3. Without opaque the loop ends at once and the
    // server's bytes stay as they came.
    for (std::size_t i = 3; opaque && i < bytes; i += 4)
        bgra[i] = 0xFF;
    return true;
}

} // namespace qx::platform
