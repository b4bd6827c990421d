/*
 * Answers questions about X11 windows, monitors, the pointer grab and the cursor by asking the
 * server on one connection shared by the process. The public functions fetch it through display()
 * and check ok() before sending requests; the helpers in the unnamed namespace assume a usable
 * connection. A request about a window that has gone yields a null reply, which becomes 0, false
 * or an empty result instead of an error code. Top-level lookups build on each other:
 * windowAtPoint() walks the list from listTopLevelWindows(), and foregroundWindow() falls back on
 * topLevelOf() when the window manager gives no usable answer.
 */
#include "qx/platform/window.h"

#include "qx/platform/window_list.h"

#include "client_process.h"
#include "display_connection.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace qx::platform {

namespace {

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

// The caller owns an xcb reply and frees it. A null reply passes through, so callers test the
// returned pointer.
template <typename Reply> ReplyPtr<Reply> own(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

// One connection for the process, opened on first use; xcb is thread-safe.
struct Display {
    xcb_connection_t* c = nullptr;
    // Stays 0 when DISPLAY is unset, the connection fails or the screen is not found; ok() relies
    // on that.
    xcb_window_t root = 0;
    bool xfixes = false;

    Display()
    {
        if (!std::getenv("DISPLAY"))
            return;
        int screenNumber = 0;
        c = x11::connect(&screenNumber);
        if (!c)
            return;
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (screens.rem)
            root = screens.data->root;
        // Presence is checked before the first XFixes request, because xcb shuts down the whole
        // connection when asked to send a request of an extension the server lacks.
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (extension && extension->present) {
            auto version = own(xcb_xfixes_query_version_reply(
                c, xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
            // The version exchange is required: the server refuses other XFixes requests from a
            // client that has not made it. Version 1 already has the cursor image that
            // cursorHidden() reads.
            xfixes = version && version->major_version >= 1;
        }
    }
    ~Display()
    {
        if (c)
            xcb_disconnect(c);
    }
    bool ok() const { return root != 0; }

    xcb_atom_t atom(const char* name)
    {
        // Held across the round trip too, so two threads asking for the same new name do not both
        // add it.
        std::lock_guard lock(mutex);
        for (const auto& [known, value] : atoms) {
            if (known == name)
                return value;
        }
        // The 1 means only if it exists: the atom is looked up, not created. XCB_ATOM_NONE is not
        // cached, since another client, for instance a window manager started later, may still
        // create the name.
        auto reply
            = own(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(strlen(name)), name), nullptr));
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        if (value != XCB_ATOM_NONE)
            atoms.emplace_back(name, value);
        return value;
    }

    // Guards atoms only; the other members do not change after construction.
    std::mutex mutex;
    std::vector<std::pair<std::string, xcb_atom_t>> atoms;
};

// The connection, with the errors of requests about windows that are gone
// (queued as events nobody reads) dropped.
Display& display()
{
    static Display instance;
    // Events of any kind are thrown away here, so code that waits for events cannot share this
    // connection.
    if (instance.ok()) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(instance.c))
            std::free(event);
    }
    return instance;
}

// The length counts 32-bit units, not bytes or items: 1 reads a single id, 1024 reads up to 4096
// bytes. A property of another type than requested comes back without data.
ReplyPtr<xcb_get_property_reply_t> property(
    Display& d, xcb_window_t w, xcb_atom_t name, xcb_atom_t type, uint32_t length)
{
    if (name == XCB_ATOM_NONE)
        return own<xcb_get_property_reply_t>(nullptr);
    return own(xcb_get_property_reply(d.c, xcb_get_property(d.c, 0, w, name, type, 0, length), nullptr));
}

template <typename T> std::vector<T> values(const xcb_get_property_reply_t* reply, uint8_t format)
{
    // An absent property has format 0 and so ends up here as well; callers see one empty vector
    // for gone, unset and wrongly formatted.
    if (!reply || reply->format != format)
        return {};
    const auto* data = static_cast<const T*>(xcb_get_property_value(reply));
    // The length is in bytes: three atoms give 12, and 12 / 4 is 3 elements. T must be as wide as
    // the format, so 32 goes with a 4-byte type.
    return std::vector<T>(data, data + xcb_get_property_value_length(reply) / int(sizeof(T)));
}

std::optional<WindowRect> rootRect(Display& d, xcb_window_t w)
{
    auto geometry = own(xcb_get_geometry_reply(d.c, xcb_get_geometry(d.c, w), nullptr));
    if (!geometry)
        return std::nullopt;
    // The geometry's own x and y are relative to the parent, which may be a window manager's
    // frame. Translating the window's corner (0, 0) to the root gives screen coordinates.
    auto place = own(xcb_translate_coordinates_reply(d.c, xcb_translate_coordinates(d.c, w, d.root, 0, 0), nullptr));
    if (!place)
        return std::nullopt;
    return WindowRect{place->dst_x, place->dst_y, geometry->width, geometry->height};
}

bool viewable(Display& d, xcb_window_t w)
{
    auto attributes = own(xcb_get_window_attributes_reply(d.c, xcb_get_window_attributes(d.c, w), nullptr));
    // Viewable requires all ancestors to be mapped as well; a mapped window inside an unmapped
    // parent gives false.
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

WindowType typeOf(Display& d, xcb_window_t w)
{
    static constexpr std::pair<const char*, WindowType> names[] = {
        {"_NET_WM_WINDOW_TYPE_NORMAL", WindowType::Normal},
        {"_NET_WM_WINDOW_TYPE_DESKTOP", WindowType::Desktop},
        {"_NET_WM_WINDOW_TYPE_DOCK", WindowType::Dock},
        {"_NET_WM_WINDOW_TYPE_TOOLBAR", WindowType::Toolbar},
        {"_NET_WM_WINDOW_TYPE_MENU", WindowType::Menu},
        {"_NET_WM_WINDOW_TYPE_UTILITY", WindowType::Utility},
        {"_NET_WM_WINDOW_TYPE_SPLASH", WindowType::Splash},
        {"_NET_WM_WINDOW_TYPE_DIALOG", WindowType::Dialog},
        {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", WindowType::DropdownMenu},
        {"_NET_WM_WINDOW_TYPE_POPUP_MENU", WindowType::PopupMenu},
        {"_NET_WM_WINDOW_TYPE_TOOLTIP", WindowType::Tooltip},
        {"_NET_WM_WINDOW_TYPE_NOTIFICATION", WindowType::Notification},
        {"_NET_WM_WINDOW_TYPE_COMBO", WindowType::Combo},
        {"_NET_WM_WINDOW_TYPE_DND", WindowType::Dnd},
    };
    auto reply = property(d, w, d.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32);
    // A window may list several types in order of preference. Looping over its list first lets its
    // earliest known type win: an unknown type followed by DIALOG gives Dialog. No property or no
    // match gives Normal.
    for (xcb_atom_t named : values<xcb_atom_t>(reply.get(), 32)) {
        for (const auto& [name, type] : names) {
            if (d.atom(name) == named)
                return type;
        }
    }
    return WindowType::Normal;
}

// A window manager that announced itself and has ended: its check window is
// gone, and what it left on the root (the active window) is stale.
bool managerEnded(Display& d)
{
    auto check = property(d, d.root, d.atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 1);
    const std::vector<xcb_window_t> ids = values<xcb_window_t>(check.get(), 32);
    // The geometry request serves only to see whether the check window still exists. Without an
    // announcement the list is empty and the answer is false, so the active window is then used as
    // it stands.
    return !ids.empty() && !own(xcb_get_geometry_reply(d.c, xcb_get_geometry(d.c, ids.front()), nullptr));
}

} // namespace

WindowId rootWindow()
{
    Display& d = display();
    return d.ok() ? d.root : 0;
}

WindowId foregroundWindow()
{
    Display& d = display();
    if (!d.ok())
        return 0;
    auto active = property(d, d.root, d.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 1);
    const std::vector<xcb_window_t> ids = values<xcb_window_t>(active.get(), 32);
    // An entry of 0, meaning that no window is active, is returned as it is and does not lead to
    // the focus query.
    if (!ids.empty() && !managerEnded(d))
        return ids.front();
    auto focus = own(xcb_get_input_focus_reply(d.c, xcb_get_input_focus(d.c), nullptr));
    // PointerRoot is a special value and not a window id, so it must not reach topLevelOf().
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == d.root)
        return 0;
    // The focus often sits on an inner window, so the climb finds the child of the root that
    // contains it.
    return topLevelOf(focus->focus);
}

WindowId windowAtPoint(int x, int y)
{
    if (!rootWindow())
        return 0;
    Display& d = display();
    // The list runs from top to bottom, so the first rectangle containing the point belongs to the
    // uppermost window. Reversing that order would return covered windows.
    for (const TopLevelWindow& window : listTopLevelWindows()) {
        if (const std::optional<WindowRect> rect = rootRect(d, window.id); rect && rect->contains(x, y))
            return window.id;
    }
    return 0;
}

WindowId windowHitAt(int x, int y)
{
    Display& d = display();
    if (!d.ok())
        return 0;
    // Translating from the root to itself leaves the point unchanged; the useful part is the child
    // the server reports, the root's mapped child at that point. Under a reparenting window
    // manager this is the frame, not the client window, and over bare root it is 0.
    auto reply = own(xcb_translate_coordinates_reply(
        d.c, xcb_translate_coordinates(d.c, d.root, d.root, int16_t(x), int16_t(y)), nullptr));
    return reply ? reply->child : 0;
}

WindowId deepestChildAt(WindowId window, int x, int y)
{
    Display& d = display();
    if (!d.ok() || window == 0)
        return 0;
    const std::optional<WindowRect> outer = rootRect(d, window);
    // A point outside the window gives 0, whereas a point inside with no child under it gives the
    // window itself.
    if (!outer || !outer->contains(x, y))
        return 0;
    xcb_window_t current = window;
    // Each step asks the server for the mapped child of `current` under the point.
    for (int depth = 0; depth < 64; ++depth) {
        auto reply = own(xcb_translate_coordinates_reply(
            d.c, xcb_translate_coordinates(d.c, d.root, current, int16_t(x), int16_t(y)), nullptr));
        // Also taken when current vanishes during the descent; the last window found is then
        // returned.
        if (!reply || reply->child == XCB_NONE)
            break;
        current = reply->child;
    }
    return current;
}

WindowId topLevelOf(WindowId window)
{
    Display& d = display();
    if (!d.ok() || window == 0 || window == d.root)
        return 0;
    xcb_window_t current = window;
    // Each level costs a round trip, and the bound keeps the climb finite if the tree changes
    // meanwhile. For button, panel, frame, root the frame is returned, as its parent is the root.
    for (int depth = 0; depth < 64; ++depth) {
        auto tree = own(xcb_query_tree_reply(d.c, xcb_query_tree(d.c, current), nullptr));
        if (!tree)
            return 0;
        if (tree->parent == d.root)
            return current;
        // Only a root window has no parent, so the climb ended at the root of another screen.
        if (tree->parent == XCB_NONE)
            return 0;
        current = tree->parent;
    }
    return 0;
}

std::optional<WindowFacts> windowFacts(WindowId window)
{
    Display& d = display();
    if (!d.ok() || window == 0)
        return std::nullopt;
    // Decides whether the window exists. Later requests may fail one by one, and each then merely
    // leaves its own facts unfilled.
    const std::optional<WindowRect> rect = rootRect(d, window);
    if (!rect)
        return std::nullopt;
    WindowFacts facts;
    facts.id = window;
    facts.rect = *rect;
    facts.mapped = viewable(d, window);
    facts.type = typeOf(d, window);
    auto pid = property(d, window, d.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 1);
    // The property is set by the client and may be absent; the X server is then asked which
    // process owns the window.
    if (const auto ids = values<std::uint32_t>(pid.get(), 32); !ids.empty())
        facts.processId = ids.front();
    else
        facts.processId = x11::ClientProcessQuery(d.c, window).take();
    auto classes = property(d, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 1024);
    if (classes && classes->format == 8) {
        const std::string text(static_cast<const char*>(xcb_get_property_value(classes.get())),
            size_t(xcb_get_property_value_length(classes.get())));
        // The property holds two strings, each ended by a zero byte. In "editor\0Editor\0" split
        // is 6 and the next zero is at 13, so the class takes 13 - 6 - 1 = 6 characters. If the
        // last zero is missing, the count is huge and substr stops at the end of the text.
        const size_t split = text.find('\0');
        facts.instanceName = text.substr(0, split);
        if (split != std::string::npos)
            facts.className = text.substr(split + 1, text.find('\0', split + 1) - split - 1);
    }
    auto state = property(d, window, d.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 64);
    bool vertical = false, horizontal = false;
    for (xcb_atom_t named : values<xcb_atom_t>(state.get(), 32)) {
        vertical |= named == d.atom("_NET_WM_STATE_MAXIMIZED_VERT");
        horizontal |= named == d.atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        // Combined with |= because WM_STATE below is a second source; either one is enough to make
        // the window minimized.
        facts.minimized |= named == d.atom("_NET_WM_STATE_HIDDEN");
        facts.fullScreenState |= named == d.atom("_NET_WM_STATE_FULLSCREEN");
    }
    // A window maximized in one direction only does not count.
    facts.maximized = vertical && horizontal;
    const xcb_atom_t wmState = d.atom("WM_STATE");
    // The atom is passed twice because WM_STATE is both the property's name and its type.
    auto iconic = property(d, window, wmState, wmState, 2);
    if (const auto words = values<std::uint32_t>(iconic.get(), 32); !words.empty())
        facts.minimized |= words.front() == 3; // IconicState
    auto bypass = property(d, window, d.atom("_NET_WM_BYPASS_COMPOSITOR"), XCB_ATOM_CARDINAL, 1);
    // Only 1 asks for the compositor to be bypassed; 2 asks for the opposite, so a test for
    // non-zero would be wrong.
    if (const auto words = values<std::uint32_t>(bypass.get(), 32); !words.empty())
        facts.bypassCompositor = words.front() == 1;
    return facts;
}

std::vector<WindowRect> monitorRects()
{
    Display& d = display();
    std::vector<WindowRect> rects;
    if (!d.ok())
        return rects;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(d.c, &xcb_randr_id);
    if (randr && randr->present) {
        // The 1 limits the reply to active monitors.
        auto monitors = own(xcb_randr_get_monitors_reply(d.c, xcb_randr_get_monitors(d.c, d.root, 1), nullptr));
        if (monitors) {
            for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
                 xcb_randr_monitor_info_next(&it))
                rects.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
        }
    }
    // Without RandR, or with an empty answer, the whole root window stands in as a single monitor.
    if (rects.empty()) {
        if (const std::optional<WindowRect> whole = rootRect(d, d.root))
            rects.push_back(*whole);
    }
    return rects;
}

std::optional<WindowRect> nearestMonitor(const WindowRect& rect)
{
    const std::vector<WindowRect> monitors = monitorRects();
    if (monitors.empty())
        return std::nullopt;
    auto overlap = [&](const WindowRect& m) {
        // Both sides must be positive before multiplying, since two negative ones would give a
        // positive area. A 400 by 300 window at x = 1800 across two monitors 1920 wide overlaps
        // them by 120 * 300 = 36000 and 280 * 300 = 84000, so the second wins.
        const long long w = std::min(m.x + m.width, rect.x + rect.width) - std::max(m.x, rect.x);
        const long long h = std::min(m.y + m.height, rect.y + rect.height) - std::max(m.y, rect.y);
        return w > 0 && h > 0 ? w * h : 0;
    };
    auto distance = [&](const WindowRect& m) {
        const long long cx = rect.x + rect.width / 2, cy = rect.y + rect.height / 2;
        // Distance from the window's centre to the nearest pixel of the monitor, 0 inside its
        // span. For a monitor covering x 0 to 1919, a centre at 2000 is 2000 - 1919 = 81 away. The
        // squared sum is enough for comparing.
        const long long dx = cx < m.x ? m.x - cx : (cx >= m.x + m.width ? cx - (m.x + m.width - 1) : 0);
        const long long dy = cy < m.y ? m.y - cy : (cy >= m.y + m.height ? cy - (m.y + m.height - 1) : 0);
        return dx * dx + dy * dy;
    };
    const WindowRect* best = &monitors.front();
    for (const WindowRect& m : monitors) {
        // Distance counts only while neither monitor overlaps the window. The comparisons are
        // strict, so on a tie the earlier monitor stays.
        if (overlap(m) > overlap(*best) || (overlap(*best) == 0 && overlap(m) == 0 && distance(m) < distance(*best)))
            best = &m;
    }
    return *best;
}

bool pointerGrabbedElsewhere()
{
    Display& d = display();
    if (!d.ok())
        return false;
    // The server has no query for a grab, so one is attempted. The event mask is 0 and both modes
    // are asynchronous, so a short success freezes no input. A grab this process holds through
    // another connection counts as elsewhere too.
    auto grab = own(xcb_grab_pointer_reply(d.c,
        xcb_grab_pointer(
            d.c, 0, d.root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    if (!grab)
        return false;
    if (grab->status == XCB_GRAB_STATUS_SUCCESS) {
        // A round trip: the grab is gone before anyone else asks for one.
        xcb_ungrab_pointer(d.c, XCB_CURRENT_TIME);
        x11::roundTrip(d.c);
        return false;
    }
    // Other failures, such as a window that is not viewable, say nothing about a foreign grab and
    // give false.
    return grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED || grab->status == XCB_GRAB_STATUS_FROZEN;
}

bool cursorHidden()
{
    Display& d = display();
    if (!d.ok() || !d.xfixes)
        return false;
    auto image = own(xcb_xfixes_get_cursor_image_reply(d.c, xcb_xfixes_get_cursor_image(d.c), nullptr));
    if (!image)
        return false;
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image.get());
    const int count = xcb_xfixes_get_cursor_image_cursor_image_length(image.get());
    // The top byte of a pixel is its alpha, so 0x00FFFFFF counts as invisible. An image without
    // pixels also counts as hidden, because all_of is true for an empty range.
    return std::all_of(pixels, pixels + count, [](uint32_t argb) { return (argb >> 24) == 0; });
}

} // namespace qx::platform
