/*
 * Asks the X server which windows a process shows, where they are, and which window has the
 * keyboard or lies under the pointer. The basic listing walks the root's children and matches them
 * by process id; the class filter, the overlay checks and the diagnostic text build on it, and a
 * second listing adds windows that a window manager has put into frames. Every query opens and
 * closes its own connection, so no state is shared between calls and each result is a snapshot
 * that may be out of date at once.
 */
#include "plugin_windows.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// xcb hands out replies from malloc, so they go back through free and not delete.
struct Free {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, Free>;

// The 0 after the connection lets the server create a missing atom, so an unused name still gives
// a valid one. A failed reply gives XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Returns the raw bytes, inner zeros included. The length counts 4-byte units, so at most 4096 * 4
// = 16384 bytes are read. A property that is missing or of another type yields an empty string.
std::string property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, name, type, 0, 4096), nullptr));
    if (!reply)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
        std::size_t(xcb_get_property_value_length(reply.get())));
}

} // namespace

bool overlayTakesThePointer(pid_t pid)
{
    const std::vector<PluginWindow> windows = pluginWindows(pid);
    return std::any_of(
        windows.begin(), windows.end(), [](const PluginWindow& w) { return w.width >= 1920 && w.takesInput; });
}

// Looks before it checks the time, so there is one look even when the limit is zero. There is no
// pause in the loop: the pace is that of meanwhile, which runs between two looks.
bool overlayTookThePointer(pid_t pid, std::chrono::milliseconds within, const std::function<void()>& meanwhile)
{
    const auto deadline = std::chrono::steady_clock::now() + within;
    for (;;) {
        if (overlayTakesThePointer(pid))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        meanwhile();
    }
}

std::vector<PluginWindow> pluginWindows(pid_t pid)
{
    std::vector<PluginWindow> windows;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns an object even when it fails, and that has to be released too. The
    // caller gets an empty list, the same as for a process without windows.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return windows;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const xcb_atom_t nameAtom = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    // Covers direct children of the root alone. A window inside a window manager's frame is not
    // among them; shownPluginWindows finds those.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    const int count = tree ? xcb_query_tree_children_length(tree.get()) : 0;
    const xcb_window_t* children = tree ? xcb_query_tree_children(tree.get()) : nullptr;
    for (int i = 0; i < count; ++i) {
        const xcb_window_t window = children[i];
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        // A window can vanish between the tree query and this one. Its reply is then null and it
        // is skipped like an unmapped window.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        const std::string owner = property(c, window, pidAtom, XCB_ATOM_CARDINAL);
        std::uint32_t ownerPid = 0;
        // The process id is a single 32-bit value. Any other size means that the property is
        // missing or malformed, and the copy below needs exactly four bytes.
        if (owner.size() != 4)
            continue;
        std::memcpy(&ownerPid, owner.data(), 4);
        if (ownerPid != std::uint32_t(pid))
            continue;
        PluginWindow found;
        found.id = window;
        const std::string wmClass = property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        // WM_CLASS holds two strings with a zero after each. From "a\0Quillet.Pin\0" the instance
        // is "a", and the class is read from after the first zero up to the next.
        found.instance = wmClass.substr(0, wmClass.find('\0'));
        if (const std::size_t at = wmClass.find('\0'); at != std::string::npos)
            found.className = std::string(wmClass.c_str() + at + 1);
        found.title = property(c, window, nameAtom, utf8);
        if (Reply<xcb_get_geometry_reply_t> geometry{xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr)}) {
            // These are coordinates relative to the parent, which is the root here, so they are
            // screen positions without translation.
            found.x = geometry->x;
            found.y = geometry->y;
            found.width = geometry->width;
            found.height = geometry->height;
        }
        // An input shape without rectangles lets clicks through to what lies below; a window that
        // never set one reports its own outline.
        if (Reply<xcb_shape_get_rectangles_reply_t> input{
                xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), nullptr)})
            found.takesInput = xcb_shape_get_rectangles_rectangles_length(input.get()) > 0;
        windows.push_back(std::move(found));
    }
    xcb_disconnect(c);
    return windows;
}

std::vector<PluginWindow> pluginWindows(pid_t pid, const std::string& className)
{
    std::vector<PluginWindow> windows;
    for (PluginWindow& window : pluginWindows(pid))
        if (window.className == className)
            windows.push_back(std::move(window));
    return windows;
}

// Starts from the root's children and adds the clients that the window manager lists in
// _NET_CLIENT_LIST. Without such a list the property is empty and the first result stands.
std::vector<PluginWindow> shownPluginWindows(pid_t pid)
{
    std::vector<PluginWindow> windows = pluginWindows(pid);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return windows;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const std::string clients = property(c, root, atom(c, "_NET_CLIENT_LIST"), XCB_ATOM_WINDOW);
    const xcb_atom_t pidAtom = atom(c, "_NET_WM_PID");
    const xcb_atom_t nameAtom = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING");
    // The list is packed 32-bit ids: 12 bytes give three windows, at offsets 0, 4 and 8. A
    // trailing piece shorter than an id is left alone.
    for (std::size_t at = 0; at + 4 <= clients.size(); at += 4) {
        xcb_window_t window = 0;
        std::memcpy(&window, clients.data() + at, 4);
        const std::string owner = property(c, window, pidAtom, XCB_ATOM_CARDINAL);
        std::uint32_t ownerPid = 0;
        // The copy runs only when the size is 4, and the comma then hands the comparison to the
        // condition.
        if (owner.size() != 4 || (std::memcpy(&ownerPid, owner.data(), 4), ownerPid != std::uint32_t(pid)))
            continue;
        // A client without a frame is a child of the root as well and is already in the list.
        if (std::any_of(windows.begin(), windows.end(), [&](const PluginWindow& w) { return w.id == window; }))
            continue;
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
        // Inside a frame the geometry's x and y are relative to that frame, so the window's own
        // corner 0,0 is translated to the root.
        Reply<xcb_translate_coordinates_reply_t> place(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, root, 0, 0), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || !geometry || !place)
            continue;
        PluginWindow found;
        found.id = window;
        const std::string wmClass = property(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
        if (const std::size_t zero = wmClass.find('\0'); zero != std::string::npos)
            found.className = std::string(wmClass.c_str() + zero + 1);
        found.title = property(c, window, nameAtom, utf8);
        found.x = place->dst_x;
        found.y = place->dst_y;
        found.width = geometry->width;
        found.height = geometry->height;
        windows.push_back(found);
    }
    xcb_disconnect(c);
    return windows;
}

std::uint32_t inputFocus()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    // 0 stands for a failed query, and is also what X reports when no window has the focus.
    const std::uint32_t window = focus ? focus->focus : 0;
    xcb_disconnect(c);
    return window;
}

pid_t focusOwner()
{
    const std::uint32_t focus = inputFocus();
    // 0 and 1 are X's None and PointerRoot, not windows, so there is no property to read.
    if (focus <= 1)
        return 0;
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const std::string pid = property(c, focus, atom(c, "_NET_WM_PID"), XCB_ATOM_CARDINAL);
    xcb_disconnect(c);
    // Stays 0 when the focused window itself carries no process id; its parents are not searched.
    std::uint32_t owner = 0;
    if (pid.size() == sizeof owner)
        std::memcpy(&owner, pid.data(), sizeof owner);
    return pid_t(owner);
}

// One line of text for failure messages. The child is the root's direct child under the pointer,
// so for a framed window it names the frame, and 0 means bare root.
std::string pointerAndWindows(pid_t pid)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    Reply<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
    std::string text = pointer ? "the pointer at " + std::to_string(pointer->root_x) + "," + std::to_string(pointer->root_y)
            + " over top-level window " + std::to_string(pointer->child)
                               : std::string("no pointer");
    xcb_disconnect(c);
    text += ", the focus on " + std::to_string(inputFocus()) + "; the plug-in's windows:";
    for (const PluginWindow& w : pluginWindows(pid))
        text += " [" + std::to_string(w.id) + " " + w.className + " " + std::to_string(w.x) + "," + std::to_string(w.y)
            + " " + std::to_string(w.width) + "x" + std::to_string(w.height) + (w.takesInput ? "" : " no input") + "]";
    return text + "\n";
}
