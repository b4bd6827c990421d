/*
 * Searches a window and its descendants, depth first, for the one that carries the manager's state
 * property.
 */
#include "managed_client.h"

#include <cstdlib>
#include <memory>

namespace qx::platform::x11 {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

xcb_window_t managedClientIn(xcb_connection_t* c, xcb_window_t window, xcb_atom_t wmState, int depth)
{
    // Asks for zero bytes of any type: the reply's type alone tells whether the property is set.
    const Reply<xcb_get_property_reply_t> state(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, wmState, XCB_ATOM_ANY, 0, 0), nullptr), &std::free);
    if (state && state->type != XCB_ATOM_NONE)
        return window;
    if (depth <= 0)
        return XCB_WINDOW_NONE;
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
    if (!tree)
        return XCB_WINDOW_NONE;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    // The server lists children from bottom to top, so the walk runs backwards; a topmost child's
    // whole subtree is searched before its next sibling.
    for (int i = xcb_query_tree_children_length(tree.get()) - 1; i >= 0; --i)
        if (const xcb_window_t client = managedClientIn(c, children[i], wmState, depth - 1); client != XCB_WINDOW_NONE)
            return client;
    return XCB_WINDOW_NONE;
}

} // namespace qx::platform::x11
