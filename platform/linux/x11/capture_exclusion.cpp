/*
 * Stores a window's display affinity as a 32-bit property on the X window itself, so other clients
 * of the display can read it. Setting and reading one window share a connection that is opened on
 * first use. WindowPlaces has its own connection and samples many windows at once: it climbs from
 * each to its top-level ancestor, then asks for geometry, map state and affinity in one batch.
 * Windows that cannot be resolved are left out.
 */
#include "qx/platform/capture_exclusion.h"

#include "display_connection.h"

#include <cstdlib>
#include <mutex>

namespace qx::platform {

namespace {

constexpr char affinityName[] = "_QUILLET_DISPLAY_AFFINITY";

// One connection for the process's affinity calls; xcb is thread-safe.
struct AffinityDisplay {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t property = XCB_ATOM_NONE;

    AffinityDisplay()
    {
        if (!std::getenv("DISPLAY"))
            return;
        // The atom is created if missing, so a reader that starts before the writer still gets the
        // same atom. On failure `property` stays XCB_ATOM_NONE, which is what ok() tests.
        if (x11::connectToDisplay(&c, &root))
            property = x11::internAtom(c, affinityName, false);
    }
    ~AffinityDisplay()
    {
        if (c)
            xcb_disconnect(c);
    }
    bool ok() const { return property != XCB_ATOM_NONE; }
};

AffinityDisplay& affinityDisplay()
{
    static AffinityDisplay display;
    return display;
}

std::uint32_t affinityOf(const xcb_get_property_reply_t* reply)
{
    // An absent property comes back with format 0 and one of another type with no value bytes;
    // both count as affinity::none, as does a failed request. The length is in bytes, so 4 is one
    // 32-bit value.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply) < 4)
        return affinity::none;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(const_cast<xcb_get_property_reply_t*>(reply)));
}

} // namespace

bool setDisplayAffinity(WindowId window, std::uint32_t value)
{
    AffinityDisplay& d = affinityDisplay();
    if (!d.ok() || window == 0)
        return false;
    // The check waits for the server's verdict, so a window that no longer exists gives false
    // here. affinity::none deletes the property instead of storing it, and deleting an absent one
    // is no error.
    xcb_generic_error_t* error = xcb_request_check(d.c,
        value == affinity::none ? xcb_delete_property_checked(d.c, window, d.property)
                                : xcb_change_property_checked(
                                    d.c, XCB_PROP_MODE_REPLACE, window, d.property, XCB_ATOM_CARDINAL, 32, 1, &value));
    std::free(error);
    return error == nullptr;
}

std::optional<std::uint32_t> displayAffinity(WindowId window)
{
    AffinityDisplay& d = affinityDisplay();
    if (!d.ok() || window == 0)
        return std::nullopt;
    xcb_generic_error_t* error = nullptr;
    xcb_get_property_reply_t* reply
        = xcb_get_property_reply(d.c, xcb_get_property(d.c, 0, window, d.property, XCB_ATOM_CARDINAL, 0, 1), &error);
    std::free(error);
    if (!reply)
        return std::nullopt;
    const std::uint32_t value = affinityOf(reply);
    std::free(reply);
    return value;
}

struct WindowPlaces::State {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t property = XCB_ATOM_NONE;

    ~State()
    {
        if (c)
            xcb_disconnect(c);
    }
};

std::unique_ptr<WindowPlaces> WindowPlaces::open()
{
    if (!std::getenv("DISPLAY"))
        return nullptr;
    auto state = std::make_unique<State>();
    if (!x11::connectToDisplay(&state->c, &state->root))
        return nullptr;
    state->property = x11::internAtom(state->c, affinityName, false);
    std::unique_ptr<WindowPlaces> places(new WindowPlaces);
    places->state_ = std::move(state);
    return places;
}

WindowPlaces::~WindowPlaces() = default;

std::vector<WindowPlaces::Place> WindowPlaces::sample(const std::vector<WindowId>& windows)
{
    xcb_connection_t* c = state_->c;
    // The top-level window of each: up the parents, one round of requests a level.
    std::vector<xcb_window_t> top(windows.begin(), windows.end());
    std::vector<bool> settled(windows.size(), false);
    // With a client inside a window manager's frame, round one moves `top` to the frame and round
    // two finds the root above it and settles. A window not settled after eight rounds is dropped
    // below.
    for (int level = 0; level < 8; ++level) {
        std::vector<xcb_query_tree_cookie_t> trees;
        // Settled and lost windows ask about the root, only to keep `trees` index for index with
        // `top`.
        for (std::size_t i = 0; i < top.size(); ++i)
            trees.push_back(xcb_query_tree(c, settled[i] || top[i] == 0 ? state_->root : top[i]));
        bool open = false;
        for (std::size_t i = 0; i < top.size(); ++i) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, trees[i], nullptr);
            if (!settled[i] && top[i] != 0) {
                if (!tree || tree->parent == XCB_NONE)
                    top[i] = 0;
                else if (tree->parent == state_->root)
                    settled[i] = true;
                else
                    top[i] = tree->parent;
                open = open || (!settled[i] && top[i] != 0);
            }
            std::free(tree);
        }
        if (!open)
            break;
    }
    struct Pending {
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t place;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t affinity;
    };
    std::vector<Pending> pending;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        const xcb_window_t asked = settled[i] ? top[i] : state_->root;
        // Geometry comes from the top-level window, but map state and affinity from the window
        // that was passed in.
        pending.push_back({xcb_get_geometry(c, asked), xcb_translate_coordinates(c, asked, state_->root, 0, 0),
            xcb_get_window_attributes(c, windows[i]),
            xcb_get_property(c, 0, windows[i], state_->property, XCB_ATOM_CARDINAL, 0, 1)});
    }
    std::vector<Place> places;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, pending[i].geometry, nullptr);
        xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(c, pending[i].place, nullptr);
        xcb_get_window_attributes_reply_t* attributes
            = xcb_get_window_attributes_reply(c, pending[i].attributes, nullptr);
        xcb_get_property_reply_t* affinity = xcb_get_property_reply(c, pending[i].affinity, nullptr);
        if (settled[i] && geometry && place && attributes) {
            // Translating (0, 0) gives the corner inside the border, so the border is taken off:
            // at 12 with border 2 and width 100 the place starts at 10 and is 104 wide.
            const int border = geometry->border_width;
            places.push_back({windows[i],
                {place->dst_x - border, place->dst_y - border, geometry->width + 2 * border,
                    geometry->height + 2 * border},
                attributes->map_state == XCB_MAP_STATE_VIEWABLE, affinityOf(affinity)});
        }
        std::free(geometry);
        std::free(place);
        std::free(attributes);
        std::free(affinity);
    }
    // Errors of requests about windows that went meanwhile arrive as events.
    while (xcb_generic_event_t* event = xcb_poll_for_event(c))
        std::free(event);
    return places;
}

} // namespace qx::platform
