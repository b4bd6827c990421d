#include "qx/platform/overlay_window.h"

#include "../x11/display_connection.h"
#include "app_connection.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qx::platform::overlay {

namespace {

// The first number of "name:" in an X resource text; 0 when absent.
int resourceNumber(const std::string& text, const std::string& name)
{
    const std::string key = name + ":";
    for (std::size_t line = 0; line < text.size();) {
        std::size_t end = text.find('\n', line);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(line, key.size(), key) == 0)
            return std::atoi(text.substr(line + key.size(), end - line - key.size()).c_str());
        line = end + 1;
    }
    return 0;
}

// Qt answers the map of a window with an expose of the whole window, and the
// X server's own Expose of that map follows; each has the scene graph draw a
// whole frame while the GUI thread waits for it. For an overlay, the server's
// Expose events that the map itself made (they carry the map's sequence
// number) are dropped: Qt has exposed all of the window already.
class MapExposes : public QAbstractNativeEventFilter {
public:
    void add(QWindow* window)
    {
        // Installing again only moves the filter to the front.
        qGuiApp->installNativeEventFilter(this);
        windows_.push_back(window);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            if (isOverlay(map->window))
                mapped_[map->window] = map->sequence;
            return false;
        }
        if (type != XCB_EXPOSE)
            return false;
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        const auto found = mapped_.find(expose->window);
        if (found == mapped_.end() || found->second != expose->sequence)
            return false;
        if (expose->count == 0)
            mapped_.erase(found);
        return true;
    }

private:
    bool isOverlay(xcb_window_t id)
    {
        std::erase_if(windows_, [](const QPointer<QWindow>& w) { return w.isNull(); });
        return std::any_of(windows_.begin(), windows_.end(),
            [id](const QPointer<QWindow>& w) { return w->handle() && xcb_window_t(w->winId()) == id; });
    }

    std::vector<QPointer<QWindow>> windows_;
    std::map<xcb_window_t, std::uint16_t> mapped_;
};

} // namespace

void prepare(QWindow* window)
{
    if (!window || !qGuiApp)
        return;
    window->setFlags(window->flags() | Qt::BypassWindowManagerHint);
    static MapExposes exposes;
    exposes.add(window);
}

bool cloak(QWindow* window, bool on, bool input)
{
    xcb_connection_t* c = appConnection();
    if (!c || !window)
        return false;
    const auto id = xcb_window_t(window->winId());
    if (on) {
        xcb_shape_rectangles(
            c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 0, nullptr);
        if (input)
            xcb_shape_rectangles(
                c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 0, nullptr);
    } else {
        // A mask of None gives the window back its whole area.
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, id, 0, 0, XCB_NONE);
        if (input)
            xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
        // A round trip: input that follows the reveal already finds the window.
        x11::roundTrip(c);
        return true;
    }
    xcb_flush(c);
    return true;
}

bool veil(QWindow* window, bool on)
{
    xcb_connection_t* c = appConnection();
    if (!c || !window)
        return false;
    const auto id = xcb_window_t(window->winId());
    static const xcb_atom_t opacity = x11::internAtom(c, "_NET_WM_WINDOW_OPACITY", false);
    if (on) {
        const std::uint32_t transparent = 0;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, opacity, XCB_ATOM_CARDINAL, 32, 1, &transparent);
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, id, 0, 0, 0, nullptr);
        xcb_flush(c);
        return true;
    }
    // No opacity is full opacity.
    xcb_delete_property(c, id, opacity);
    xcb_shape_mask(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, id, 0, 0, XCB_NONE);
    // A round trip: input that follows the reveal already finds the window.
    x11::roundTrip(c);
    return true;
}

bool compositing()
{
    xcb_connection_t* c = appConnection();
    if (!c)
        return false;
    // The screen the display's name picks, as the connection was made.
    int screen = 0;
    char* host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screen) == 0)
        screen = 0;
    std::free(host);
    const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.c_str()), nullptr), &std::free);
    if (!atom)
        return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr), &std::free);
    return owner && owner->owner != XCB_NONE;
}

bool grabKeyboard(QWindow* window)
{
    xcb_connection_t* c = appConnection();
    if (!c || !window)
        return false;
    const auto cookie = xcb_grab_keyboard(
        c, 1, xcb_window_t(window->winId()), XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> reply(
        xcb_grab_keyboard_reply(c, cookie, nullptr), &std::free);
    return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
}

void releaseKeyboard()
{
    xcb_connection_t* c = appConnection();
    if (!c)
        return;
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
}

void placeOnTop(QWindow* window, int x, int y, int width, int height)
{
    xcb_connection_t* c = appConnection();
    if (!c || !window || width <= 0 || height <= 0)
        return;
    const std::uint32_t values[]
        = {std::uint32_t(x), std::uint32_t(y), std::uint32_t(width), std::uint32_t(height), XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, xcb_window_t(window->winId()),
        XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT
            | XCB_CONFIG_WINDOW_STACK_MODE,
        values);
    xcb_flush(c);
}

void warpPointer(int x, int y)
{
    xcb_connection_t* c = appConnection();
    if (!c)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, std::int16_t(x), std::int16_t(y));
    xcb_flush(c);
}

void nudgePointer()
{
    xcb_connection_t* c = appConnection();
    if (!c)
        return;
    // A move by nothing from wherever the pointer is: the server still reports the motion.
    xcb_warp_pointer(c, XCB_NONE, XCB_NONE, 0, 0, 0, 0, 0, 0);
    xcb_flush(c);
}

int cursorBaseSize()
{
    if (xcb_connection_t* c = appConnection()) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(
                c, xcb_get_property(c, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 65536), nullptr),
            &std::free);
        if (reply && reply->format == 8) {
            const std::string text(static_cast<const char*>(xcb_get_property_value(reply.get())),
                std::size_t(xcb_get_property_value_length(reply.get())));
            if (const int size = resourceNumber(text, "Xcursor.size"); size > 0)
                return size;
        }
    }
    if (const char* env = std::getenv("XCURSOR_SIZE")) {
        if (const int size = std::atoi(env); size > 0)
            return size;
    }
    return 32;
}

} // namespace qx::platform::overlay
