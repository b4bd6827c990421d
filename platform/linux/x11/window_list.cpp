/*
 * Lists the top-level windows of the X screen, topmost first, or the descendants of one window,
 * level by level. Each call opens its own connection and closes it on return. Requests for a whole
 * batch of windows are sent first and kept as cookies, and the replies are collected in a second
 * pass, so waiting time does not grow with every property of every window. Windows may disappear
 * between the passes; their null attribute reply drops them from the result.
 */
#include "qx/platform/window_list.h"

#include "client_process.h"
#include "display_connection.h"
#include "window_text.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>

namespace qx::platform {

namespace {

struct Connection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;

    Connection()
    {
        int screenNumber = 0;
        connection = x11::connect(&screenNumber);
        if (!connection)
            return;
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (screens.rem)
            root = screens.data->root;
    }
    ~Connection() { xcb_disconnect(connection); }
    // Covers both a failed connection and a missing screen, since root is set only after both
    // succeeded.
    bool ok() const { return root != 0; }
};

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPtr<Reply> own(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

std::string propertyText(xcb_get_property_reply_t* reply)
{
    if (!reply || reply->format != 8)
        return {};
    // The value is not zero-terminated, so its length is passed along. Zero bytes inside are kept,
    // and classPart() needs them to split the text.
    return std::string(static_cast<const char*>(xcb_get_property_value(reply)),
        static_cast<size_t>(xcb_get_property_value_length(reply)));
}

std::vector<xcb_window_t> stackingList(xcb_connection_t* c, xcb_window_t root, xcb_atom_t list)
{
    std::vector<xcb_window_t> windows;
    // Without the atom no window manager has published a list. The empty result makes
    // listTopLevelWindows() use the root's children instead.
    if (list == XCB_ATOM_NONE)
        return windows;
    // The length is in 32-bit units, so 1 << 20 allows 1048576 window ids in one reply.
    auto reply
        = own(xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 1 << 20), nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_WINDOW)
        return windows;
    auto* ids = static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes and an id takes 4: a value of 40 bytes holds 10 windows.
    windows.assign(ids, ids + xcb_get_property_value_length(reply.get()) / 4);
    return windows;
}

std::vector<xcb_window_t> rootChildren(xcb_connection_t* c, xcb_window_t root)
{
    auto reply = own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!reply)
        return {};
    auto* ids = xcb_query_tree_children(reply.get());
    // Copied because the ids live inside the reply, which is freed on return. The server lists
    // children from bottom to top. listChildWindows() uses this for its start window as well, not
    // only for a root.
    return std::vector<xcb_window_t>(ids, ids + xcb_query_tree_children_length(reply.get()));
}

std::vector<std::uint32_t> cardinals(xcb_get_property_reply_t* reply)
{
    // Checks the width but not the type, so it also reads the atoms of the window state and the
    // words of WM_STATE.
    if (!reply || reply->format != 32)
        return {};
    auto* values = static_cast<std::uint32_t*>(xcb_get_property_value(reply));
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply) / 4);
}

std::string classPart(const std::string& classes, bool second)
{
    // For "xterm\0XTerm\0" split is 5, the first part is "xterm" and the rest up to its own zero
    // is "XTerm". Text without a zero byte is all first part, and the second is empty.
    const auto split = classes.find('\0');
    if (!second)
        return classes.substr(0, split);
    if (split == std::string::npos)
        return {};
    const std::string rest = classes.substr(split + 1);
    return rest.substr(0, rest.find('\0'));
}

// The window's area in root coordinates; empty when it is gone.
struct PendingRect {
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;

    // Only sends the two requests. take() waits for the replies and must be called once, as a
    // cookie's reply can be fetched a single time.
    PendingRect(xcb_connection_t* c, xcb_window_t w, xcb_window_t root)
        : geometry(xcb_get_geometry(c, w))
        , origin(xcb_translate_coordinates(c, w, root, 0, 0))
    {
    }

    WindowRect take(xcb_connection_t* c) const
    {
        // Both replies are fetched before either is tested, so none stays queued in the connection
        // when the other failed.
        auto g = own(xcb_get_geometry_reply(c, geometry, nullptr));
        auto o = own(xcb_translate_coordinates_reply(c, origin, nullptr));
        if (!g || !o)
            return {};
        return {o->dst_x, o->dst_y, g->width, g->height};
    }
};

} // namespace

std::vector<TopLevelWindow> listTopLevelWindows(bool includeUnmapped)
{
    std::vector<TopLevelWindow> result;
    if (!std::getenv("DISPLAY"))
        return result;
    Connection display;
    if (!display.ok())
        return result;
    xcb_connection_t* c = display.connection;
    const xcb_atom_t netStacking = x11::internAtom(c, "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t netPid = x11::internAtom(c, "_NET_WM_PID");
    const xcb_atom_t netName = x11::internAtom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = x11::internAtom(c, "UTF8_STRING");
    const x11::TitleReader titles(c);
    const xcb_atom_t netState = x11::internAtom(c, "_NET_WM_STATE");
    const xcb_atom_t netHidden = x11::internAtom(c, "_NET_WM_STATE_HIDDEN");
    const xcb_atom_t netExtents = x11::internAtom(c, "_NET_FRAME_EXTENTS");
    const xcb_atom_t netOpacity = x11::internAtom(c, "_NET_WM_WINDOW_OPACITY");
    const xcb_atom_t wmState = x11::internAtom(c, "WM_STATE");

    // Bottom to top in both lists; windows the manager does not list (its own
    // frames, withdrawn windows) come from the root's children.
    std::vector<xcb_window_t> order = stackingList(c, display.root, netStacking);
    // Remembers whether the window manager supplied a list, because order may gain other windows
    // below.
    const bool managed = !order.empty();
    std::unordered_set<xcb_window_t> unlisted;
    // With a manager's list at hand, the root's children are needed only when unmapped windows are
    // wanted.
    if (!managed || includeUnmapped) {
        std::unordered_set<xcb_window_t> listed(order.begin(), order.end());
        std::vector<xcb_window_t> extra;
        for (xcb_window_t child : rootChildren(c, display.root)) {
            if (!listed.count(child))
                extra.push_back(child);
        }
        unlisted.insert(extra.begin(), extra.end());
        // Unlisted windows go below the listed ones. With A, B listed and X, Y extra the order
        // becomes X, Y, A, B, and after the reversal B, A, Y, X.
        order.insert(order.begin(), extra.begin(), extra.end());
    }
    // Callers get the topmost window first; windowAtPoint() depends on this to pick the uppermost
    // match.
    std::reverse(order.begin(), order.end());

    // Filled by position further down, so the order of these members must match the order of the
    // requests in push_back.
    struct Pending {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t pid, netTitle, title, windowClass, transient, state, iconic, extents, opacity;
        PendingRect rect;
    };
    std::vector<Pending> pending;
    pending.reserve(order.size());
    for (xcb_window_t w : order) {
        pending.push_back({xcb_get_window_attributes(c, w), xcb_get_property(c, 0, w, netPid, XCB_ATOM_CARDINAL, 0, 1),
            xcb_get_property(c, 0, w, netName, utf8, 0, 4096),
            xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
            xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024),
            xcb_get_property(c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
            xcb_get_property(c, 0, w, netState, XCB_ATOM_ATOM, 0, 64),
            xcb_get_property(c, 0, w, wmState, wmState, 0, 2),
            xcb_get_property(c, 0, w, netExtents, XCB_ATOM_CARDINAL, 0, 4),
            xcb_get_property(c, 0, w, netOpacity, XCB_ATOM_CARDINAL, 0, 1), PendingRect(c, w, display.root)});
    }
    for (size_t i = 0; i < order.size(); ++i) {
        const Pending& p = pending[i];
        // All replies of a window are collected before the first continue, so skipped windows
        // leave no replies waiting in the connection.
        auto attributes = own(xcb_get_window_attributes_reply(c, p.attributes, nullptr));
        auto pid = own(xcb_get_property_reply(c, p.pid, nullptr));
        auto netTitle = own(xcb_get_property_reply(c, p.netTitle, nullptr));
        auto title = own(xcb_get_property_reply(c, p.title, nullptr));
        auto windowClass = own(xcb_get_property_reply(c, p.windowClass, nullptr));
        auto transient = own(xcb_get_property_reply(c, p.transient, nullptr));
        auto state = own(xcb_get_property_reply(c, p.state, nullptr));
        auto iconic = own(xcb_get_property_reply(c, p.iconic, nullptr));
        auto extents = own(xcb_get_property_reply(c, p.extents, nullptr));
        auto opacity = own(xcb_get_property_reply(c, p.opacity, nullptr));
        const WindowRect client = p.rect.take(c);
        // Override-redirect windows, typically menus and tooltips, bypass the window manager and
        // are not listed. A null reply means the window is gone.
        if (!attributes || attributes->override_redirect)
            continue;
        TopLevelWindow window;
        window.id = order[i];
        window.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (!window.mapped && !includeUnmapped)
            continue;
        // A mapped window the manager does not list is one of its frames.
        if (window.mapped && managed && unlisted.count(window.id))
            continue;
        // The length test matters because an unset property still gives a reply, only without
        // data. processId then keeps its initial value, and a 0 is looked up at the end.
        if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4)
            window.processId = *static_cast<std::uint32_t*>(xcb_get_property_value(pid.get()));
        window.title = titles.title(netTitle.get(), title.get());
        const std::string classes = propertyText(windowClass.get());
        window.instanceName = classPart(classes, false);
        window.className = classPart(classes, true);
        const std::vector<std::uint32_t> states = cardinals(state.get());
        const std::vector<std::uint32_t> wm = cardinals(iconic.get());
        // Either source is enough: the window manager's hidden state or the older WM_STATE.
        window.hidden = std::find(states.begin(), states.end(), netHidden) != states.end()
            || (!wm.empty() && wm[0] == 3); // IconicState
        const std::vector<std::uint32_t> alpha = cardinals(opacity.get());
        // Only an opacity of exactly 0 counts as transparent. Without the property the window is
        // taken as opaque.
        window.transparent = !alpha.empty() && alpha[0] == 0;
        window.client = client;
        const std::vector<std::uint32_t> frame = cardinals(extents.get());
        // Copies at most the four values requested. A shorter property fills only the first
        // entries, and an absent one changes nothing.
        std::copy_n(frame.begin(), std::min<std::size_t>(frame.size(), 4), window.frameExtents);
        if (transient && transient->format == 32 && xcb_get_property_value_length(transient.get()) >= 4)
            window.owner = *static_cast<xcb_window_t*>(xcb_get_property_value(transient.get()));
        // Tells a window with an owner from one whose transient property is absent or names no
        // window.
        window.owned = window.owner != XCB_WINDOW_NONE;
        result.push_back(std::move(window));
    }
    // Windows that name no process are asked of the X server in one round.
    std::vector<std::pair<TopLevelWindow*, x11::ClientProcessQuery>> unnamed;
    // The pointers into result stay valid because nothing is added to it from here on. All queries
    // are created before the first take(), which is what lets them share one round.
    for (TopLevelWindow& window : result) {
        if (window.processId == 0)
            unnamed.emplace_back(&window, x11::ClientProcessQuery(c, window.id));
    }
    for (auto& [window, query] : unnamed)
        window->processId = query.take();
    return result;
}

std::vector<ChildWindow> listChildWindows(std::uint32_t window)
{
    std::vector<ChildWindow> result;
    if (!std::getenv("DISPLAY") || window == 0)
        return result;
    Connection display;
    if (!display.ok())
        return result;
    xcb_connection_t* c = display.connection;
    // Breadth first, one round of requests per level.
    std::vector<xcb_window_t> level = rootChildren(c, window);
    // Ends when a level has no children left. The start window itself is not part of the result.
    while (!level.empty()) {
        struct Pending {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_property_cookie_t windowClass;
            PendingRect rect;
            xcb_query_tree_cookie_t tree;
        };
        std::vector<Pending> pending;
        pending.reserve(level.size());
        for (xcb_window_t w : level)
            pending.push_back({xcb_get_window_attributes(c, w),
                xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024), PendingRect(c, w, display.root),
                xcb_query_tree(c, w)});
        std::vector<xcb_window_t> next;
        for (std::size_t i = 0; i < level.size(); ++i) {
            // As above, the four replies are fetched before the test, so a vanished window leaves
            // nothing unread.
            auto attributes = own(xcb_get_window_attributes_reply(c, pending[i].attributes, nullptr));
            auto windowClass = own(xcb_get_property_reply(c, pending[i].windowClass, nullptr));
            const WindowRect rect = pending[i].rect.take(c);
            auto tree = own(xcb_query_tree_reply(c, pending[i].tree, nullptr));
            // A window that has gone is left out together with whatever was below it.
            if (!attributes)
                continue;
            // Unmapped children are included and marked by the flag. Parents come before their
            // children, since a whole level is stored before the next one is requested.
            result.push_back({level[i], rect, attributes->map_state == XCB_MAP_STATE_VIEWABLE,
                classPart(propertyText(windowClass.get()), true)});
            if (tree) {
                auto* ids = xcb_query_tree_children(tree.get());
                // Copied into next before tree frees the reply that holds the ids.
                next.insert(next.end(), ids, ids + xcb_query_tree_children_length(tree.get()));
            }
        }
        level = std::move(next);
    }
    return result;
}

} // namespace qx::platform
