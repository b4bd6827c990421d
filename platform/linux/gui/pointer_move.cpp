/*
 * Asks the window manager to carry out an interactive move of a window, by sending a
 * _NET_WM_MOVERESIZE client message to the root. The message goes out only if the manager lists
 * that atom in _NET_SUPPORTED. False therefore means nothing was sent, while true means the
 * request was written out, not that the manager acted on it.
 */
#include "qx/platform/pointer_move.h"

#include "../x11/display_connection.h"
#include "app_connection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace qx::platform {

namespace {

// The running manager lists the atom in _NET_SUPPORTED.
bool managerSupports(xcb_connection_t* c, xcb_window_t root, xcb_atom_t wanted)
{
    const xcb_atom_t supported = x11::internAtom(c, "_NET_SUPPORTED");
    if (supported == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE)
        return false;
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> list(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr),
        &std::free);
    // A property that is not set still gets a reply, with format 0, so this also covers a manager
    // without a list.
    if (!list || list->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(list.get()));
    // The length is in bytes: 40 bytes give 10 atoms.
    const int count = xcb_get_property_value_length(list.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == wanted)
            return true;
    return false;
}

} // namespace

bool startWindowManagerMove(WindowId window, int x, int y, unsigned button)
{
    xcb_connection_t* c = appConnection();
    if (!c || window == 0)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const xcb_atom_t moveResize = x11::internAtom(c, "_NET_WM_MOVERESIZE");
    if (!managerSupports(c, root, moveResize))
        return false;
    constexpr std::uint32_t move = 8, sourceApplication = 1;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = moveResize;
    message.data.data32[0] = static_cast<std::uint32_t>(x);
    message.data.data32[1] = static_cast<std::uint32_t>(y);
    message.data.data32[2] = move;
    message.data.data32[3] = button;
    message.data.data32[4] = sourceApplication;
    // The pressed button leaves this client holding the pointer grab, and the manager needs that
    // grab to follow the drag, so it is released before the message goes out.
    xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&message));
    xcb_flush(c);
    return true;
}

} // namespace qx::platform
