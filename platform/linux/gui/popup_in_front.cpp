/*
 * Tells whether the topmost window that counts on the screen is a popup from outside the
 * application's own connection. Requests for the attributes and geometry of the root's children go
 * out in one batch, then the replies are walked from the top of the stack down, and the first
 * window that passes the filter decides. With no connection, no tree or no window passing, the
 * answer is false.
 */
#include "qx/platform/popup_in_front.h"

#include "../x11/display_connection.h"
#include "../x11/managed_client.h"
#include "app_connection.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace qx::platform {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Made by the application's own connection, as every Qt window of it is.
bool ofThisConnection(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The server gives each client its own id range. With base 0x2600000 and mask 0x1fffff, window
    // 0x2600007 reduces to the base and is ours; 0x2800007 reduces to 0x2800000 and is not.
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

} // namespace

bool popupInFront()
{
    xcb_connection_t* c = appConnection();
    if (!c)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    if (!tree)
        return false;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    attributes.reserve(std::size_t(count));
    geometries.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // Sending everything before waiting for the first reply spares a round trip per window.
        attributes.push_back(xcb_get_window_attributes(c, children[i]));
        geometries.push_back(xcb_get_geometry(c, children[i]));
    }
    const xcb_atom_t wmState = x11::internAtom(c, "WM_STATE");
    // The stack's top comes last; every reply is taken.
    bool popup = false;
    bool decided = false;
    for (int i = count - 1; i >= 0; --i) {
        Reply<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, attributes[std::size_t(i)], nullptr), &std::free);
        Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(c, geometries[std::size_t(i)], nullptr), &std::free);
        // Once decided, the loop runs on only to collect the remaining replies, which would
        // otherwise stay queued in the connection. A window destroyed since the tree query has
        // null replies and is passed over.
        if (decided || !a || !g || a->map_state != XCB_MAP_STATE_VIEWABLE || a->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT
            || g->width < 2 || g->height < 2 || ofThisConnection(c, children[i]))
            continue;
        // Override-redirect (a program's menu), or a window of the manager's
        // own that frames no client (its root menu).
        popup = a->override_redirect != 0
            || (wmState != XCB_ATOM_NONE && x11::managedClientIn(c, children[i], wmState, 3) == XCB_WINDOW_NONE);
        decided = true;
    }
    return popup;
}

} // namespace qx::platform
