/*
 * Finds the processes that manage the default X screen: the window manager and the compositing
 * manager. screenManagerProcesses collects up to three windows that stand for them, the owners of
 * two per-screen selections and the manager's check window, and asks for the process behind each.
 * The answer is complete or absent: an empty list means that no such window was found, no value
 * that the question could not be answered.
 */
#include "qx/platform/screen_managers.h"

#include "client_process.h"
#include "display_connection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

namespace qx::platform {

namespace {

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_window_t selectionOwner(xcb_connection_t* c, const std::string& selection)
{
    const xcb_atom_t atom = x11::internAtom(c, selection.c_str());
    if (atom == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    ReplyPtr<xcb_get_selection_owner_reply_t> reply(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom), nullptr), &std::free);
    return reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
}

xcb_window_t checkWindowOf(xcb_connection_t* c, xcb_window_t window, xcb_atom_t check)
{
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, check, XCB_ATOM_WINDOW, 0, 1), nullptr), &std::free);
    // An unset property or one of another type carries no value, so the length is checked before
    // the window id is read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return XCB_WINDOW_NONE;
    return *static_cast<xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// The running window manager's check window: the root names it and it names
// itself (a window left by a manager that ended is gone or names nothing).
xcb_window_t managerCheckWindow(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = x11::internAtom(c, "_NET_SUPPORTING_WM_CHECK");
    if (check == XCB_ATOM_NONE)
        return XCB_WINDOW_NONE;
    const xcb_window_t window = checkWindowOf(c, root, check);
    return window != XCB_WINDOW_NONE && checkWindowOf(c, window, check) == window ? window
                                                                                  : xcb_window_t(XCB_WINDOW_NONE);
}

} // namespace

std::optional<std::vector<ProcessId>> screenManagerProcesses()
{
    if (!std::getenv("DISPLAY"))
        return std::nullopt;
    int screen = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screen);
    // xcb_connect returns an object even when it fails, and that too must go through
    // xcb_disconnect; the owner does so on every return.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(c, &xcb_disconnect);
    if (xcb_connection_has_error(c))
        return std::nullopt;
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The connection gives the default screen as a number, and the setup data offers only an
    // iterator, so it steps there.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return std::nullopt;
    // The selection names end in the screen number, as in WM_S0 for screen 0.
    const std::string number = std::to_string(screen);
    const xcb_window_t windows[] = {selectionOwner(c, "WM_S" + number), selectionOwner(c, "_NET_WM_CM_S" + number),
        managerCheckWindow(c, it.data->root)};
    std::vector<ProcessId> managers;
    for (xcb_window_t window : windows) {
        if (window == XCB_WINDOW_NONE)
            continue;
        // One window whose process is unknown voids the whole answer, so a caller never takes a
        // partial list for a full one.
        const ProcessId id = x11::ClientProcessQuery(c, window).take();
        if (id == 0)
            return std::nullopt;
        // One process often holds several of these roles; it is listed once.
        if (std::find(managers.begin(), managers.end(), id) == managers.end())
            managers.push_back(id);
    }
    return managers;
}

} // namespace qx::platform
