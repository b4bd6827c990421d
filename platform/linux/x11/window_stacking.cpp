/*
 * Raises, restacks and activates windows, starts the window manager's own menu or keyboard moves,
 * lets clicks pass through, and reports on stacking. The public functions share one Connection,
 * whose constructor interns the atoms once. With a manager running, raising and activating go as
 * client messages to the root for the manager to carry out; without one the server is asked
 * directly. Requests are queued and flushed before returning, so true from a changing function
 * means that the request was sent, not that it took effect. After a failed connection root stays 0
 * and the functions return false.
 */
#include "qx/platform/window_stacking.h"

#include "display_connection.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace qx::platform {

namespace {

// Ties a malloc'd xcb reply to free, so early returns release it; a null reply is held as well and
// tests as false.
template <typename Reply> std::unique_ptr<Reply, decltype(&std::free)> own(Reply* reply)
{
    return {reply, &std::free};
}

// One connection for these requests, opened on first use; xcb is thread-safe.
struct Connection {
    xcb_connection_t* c = nullptr;
    // 0 marks a failed connection; ok() tests this alone.
    xcb_window_t root = 0;
    xcb_atom_t state = 0;
    xcb_atom_t above = 0;
    xcb_atom_t active = 0;
    xcb_atom_t restack = 0;
    xcb_atom_t check = 0;
    xcb_atom_t supported = 0;
    xcb_atom_t windowMenu = 0;
    xcb_atom_t moveResize = 0;
    // Set when XFixes answers with version 2 or later, which setInputPassThrough needs for its
    // regions.
    bool xfixes = false;

    Connection()
    {
        // Without DISPLAY no connection is tried. On failure root is cleared whatever
        // connectToDisplay stored there, and c is left to the destructor.
        if (!std::getenv("DISPLAY") || !x11::connectToDisplay(&c, &root)) {
            root = 0;
            return;
        }
        state = atom("_NET_WM_STATE");
        above = atom("_NET_WM_STATE_ABOVE");
        active = atom("_NET_ACTIVE_WINDOW");
        restack = atom("_NET_RESTACK_WINDOW");
        check = atom("_NET_SUPPORTING_WM_CHECK");
        supported = atom("_NET_SUPPORTED");
        windowMenu = atom("_GTK_SHOW_WINDOW_MENU");
        moveResize = atom("_NET_WM_MOVERESIZE");
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xfixes_id);
        if (extension && extension->present) {
            // XFixes expects a client to ask for the version before it sends other requests of the
            // extension.
            auto version = own(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 2, 0), nullptr));
            xfixes = version && version->major_version >= 2;
        }
    }
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
    bool ok() const { return root != 0; }

    // Waits for the server's answer, one round trip a name. The 0 is only_if_exists, so a missing
    // atom is created and XCB_ATOM_NONE means that the request failed.
    xcb_atom_t atom(const char* name)
    {
        auto reply = own(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // A window manager that follows EWMH is running.
    bool managed()
    {
        // Asked again at each call, so a manager that sets the property later is noticed. One
        // 32-bit unit is requested, hence the test for 4 bytes.
        auto reply
            = own(xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
        return reply && xcb_get_property_value_length(reply.get()) >= 4;
    }

    // The running manager lists the atom among what it supports.
    bool supports(xcb_atom_t wanted)
    {
        // The 4096 counts 32-bit units, so up to 4096 atoms are read; the reply's length is in
        // bytes and is divided by 4 below.
        auto reply
            = own(xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
        if (!reply || !managed())
            return false;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        return std::find(atoms, atoms + count, wanted) != atoms + count;
    }

    // The meaning of d0 to d2 depends on `type`; data32[3] and data32[4] stay 0 from the
    // value-initialised event. Nothing is flushed here, callers do that.
    void sendToRoot(xcb_window_t window, xcb_atom_t type, uint32_t d0, uint32_t d1, uint32_t d2)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        event.data.data32[0] = d0;
        event.data.data32[1] = d1;
        event.data.data32[2] = d2;
        // A window manager selects substructure redirect on the root, so this mask is what brings
        // the message to it.
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&event));
    }
};

Connection& connection()
{
    // Built at the first call, which C++ guards against concurrent callers. A failed attempt is
    // kept too and not repeated.
    static Connection instance;
    return instance;
}

constexpr uint32_t stateAdd = 1;
constexpr uint32_t sourcePager = 2; // the request comes from a tool acting for the user

} // namespace

// Sends the state request with or without a manager, then raises the window by the route that
// fits.
bool keepAbove(WindowId window)
{
    Connection& x = connection();
    if (!x.ok() || window == 0)
        return false;
    x.sendToRoot(window, x.state, stateAdd, x.above, 0);
    // A window manager raises a window asked for by a tool acting for the
    // user; a raise request of the window's own may be refused as stealing.
    if (x.managed()) {
        // No sibling is named, so the window is to go above the whole stack.
        x.sendToRoot(window, x.restack, sourcePager, XCB_NONE, XCB_STACK_MODE_ABOVE);
    } else {
        const uint32_t mode = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(x.c, window, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    }
    xcb_flush(x.c);
    return true;
}

bool windowManagerRunning()
{
    Connection& x = connection();
    return x.ok() && x.managed();
}

// Looks for the atom in the window's own state list, of which up to 64 entries are read. A missing
// property gives a count of 0 and so false.
bool isKeptAbove(WindowId window)
{
    Connection& x = connection();
    if (!x.ok() || window == 0)
        return false;
    auto reply
        = own(xcb_get_property_reply(x.c, xcb_get_property(x.c, 0, window, x.state, XCB_ATOM_ATOM, 0, 64), nullptr));
    if (!reply)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == x.above)
            return true;
    return false;
}

// The manager's message carries the source, the time and 0 for the requester's own active window.
// Without a manager the focus is set directly and falls back to the parent if the window stops
// being viewable.
bool activateWindow(WindowId window)
{
    Connection& x = connection();
    if (!x.ok() || window == 0)
        return false;
    if (x.managed())
        x.sendToRoot(window, x.active, sourcePager, XCB_CURRENT_TIME, 0);
    else
        xcb_set_input_focus(x.c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    xcb_flush(x.c);
    return true;
}

namespace {

// Whether the window is override-redirect, so no manager stacks it.
bool unmanaged(Connection& x, xcb_window_t window)
{
    // No reply, as for a window already gone, counts as not override-redirect.
    auto attributes = own(xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, window), nullptr));
    return attributes && attributes->override_redirect;
}

// The root's children from the bottom up.
std::vector<xcb_window_t> stackingOrder(Connection& x)
{
    // A failed query gives an empty list, in which the callers then find no window.
    auto tree = own(xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.root), nullptr));
    if (!tree)
        return {};
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

} // namespace

// X stacks siblings against each other, and a client inside a manager's frame is no sibling of
// another client, so the direct route works on the top levels. False when either top level is 0 or
// both are the same.
bool stackJustAbove(WindowId window, WindowId sibling)
{
    Connection& x = connection();
    const WindowId top = topLevelOf(window);
    const WindowId below = topLevelOf(sibling);
    if (!x.ok() || top == 0 || below == 0 || top == below)
        return false;
    if (unmanaged(x, top) || !x.managed()) {
        // X reads the values in the order of the mask bits, lowest first: the sibling, then the
        // mode. Swapped, the mode would be taken for a window id.
        const uint32_t values[] = {below, XCB_STACK_MODE_ABOVE};
        xcb_configure_window(x.c, top, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else {
        // The manager takes the client windows and stacks their frames.
        x.sendToRoot(window, x.restack, sourcePager, sibling, XCB_STACK_MODE_ABOVE);
    }
    xcb_flush(x.c);
    return true;
}

// Leaves a window that is already below the sibling where it is, as restacking would lift it.
// `window` itself must be a child of the root; inside a frame it is not found and gives false.
// With A, S, B, W from the bottom up, W at 3 is above S at 1 and moves just below it, while A at 0
// gives false.
bool stackBelowIfAbove(WindowId window, WindowId sibling)
{
    Connection& x = connection();
    const WindowId above = topLevelOf(sibling);
    if (!x.ok() || window == 0 || above == 0 || window == above)
        return false;
    const std::vector<xcb_window_t> order = stackingOrder(x);
    const auto at = std::find(order.begin(), order.end(), window);
    const auto reference = std::find(order.begin(), order.end(), above);
    if (at == order.end() || reference == order.end() || at < reference)
        return false;
    const uint32_t values[] = {above, XCB_STACK_MODE_BELOW};
    xcb_configure_window(x.c, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    xcb_flush(x.c);
    return true;
}

// Windows above that are not viewable or are override-redirect do not count against the result.
bool aboveEveryManagedWindow(WindowId window)
{
    Connection& x = connection();
    const WindowId top = topLevelOf(window);
    if (!x.ok() || top == 0)
        return false;
    const std::vector<xcb_window_t> order = stackingOrder(x);
    const auto at = std::find(order.begin(), order.end(), top);
    if (at == order.end())
        return false;
    std::vector<xcb_get_window_attributes_cookie_t> asked;
    // All requests go out before the first reply is read, so a long stack costs about one round
    // trip instead of one a window.
    for (auto above = at + 1; above != order.end(); ++above)
        asked.push_back(xcb_get_window_attributes(x.c, *above));
    bool topmost = true;
    // Runs on after topmost turns false, because xcb would keep the replies of uncollected
    // cookies. A window gone since the tree was read gives no attributes and is passed over.
    for (const xcb_get_window_attributes_cookie_t cookie : asked) {
        auto attributes = own(xcb_get_window_attributes_reply(x.c, cookie, nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect)
            topmost = false;
    }
    return topmost;
}

// Negative coordinates keep their bits in the cast: -5 is sent as 4294967291, which reads as -5
// again when taken as signed.
bool showWindowManagerMenu(WindowId window, int x, int y)
{
    Connection& x11 = connection();
    if (!x11.ok() || window == 0 || !x11.supports(x11.windowMenu))
        return false;
    // The core pointer's device: 0 lets the manager take the one it has.
    x11.sendToRoot(window, x11.windowMenu, 0, uint32_t(x), uint32_t(y));
    xcb_flush(x11.c);
    return true;
}

bool startKeyboardMoveResize(WindowId window, bool resize)
{
    Connection& x = connection();
    if (!x.ok() || window == 0 || !x.supports(x.moveResize))
        return false;
    // Directions of _NET_WM_MOVERESIZE. The direction is the message's third value, after a root
    // position that stays 0, 0 here.
    constexpr uint32_t sizeKeyboard = 9, moveKeyboard = 10;
    x.sendToRoot(window, x.moveResize, 0, 0, resize ? sizeKeyboard : moveKeyboard);
    xcb_flush(x.c);
    return true;
}

// An empty region as input shape leaves no point that takes the pointer; XCB_NONE removes the
// shape, so the window takes input over its normal area again.
bool setInputPassThrough(WindowId window, bool through)
{
    Connection& x = connection();
    if (!x.ok() || !x.xfixes || window == 0)
        return false;
    constexpr uint8_t inputShape = 2; // ShapeInput of the shape extension
    const xcb_xfixes_region_t region = through ? xcb_generate_id(x.c) : XCB_NONE;
    if (through)
        xcb_xfixes_create_region(x.c, region, 0, nullptr);
    // The window manager's frame around the window takes clicks as well.
    const WindowId frame = topLevelOf(window);
    // The server copies the region into the shape, so the same region can serve the frame too and
    // be destroyed right after.
    xcb_xfixes_set_window_shape_region(x.c, window, inputShape, 0, 0, region);
    if (frame != 0 && frame != window)
        xcb_xfixes_set_window_shape_region(x.c, frame, inputShape, 0, 0, region);
    if (through)
        xcb_xfixes_destroy_region(x.c, region);
    xcb_flush(x.c);
    return true;
}

} // namespace qx::platform
