#include "kept_out_windows.h"

#include "display_connection.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

namespace qx::platform::grab {

namespace {

// What the kept-out places are filled with: a flat dark grey.
constexpr std::uint8_t fillGrey = 0x2B;

} // namespace

KeptOutWindows::KeptOutWindows(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window)
    : connection_(connection)
    , root_(root)
    , window_(window)
{
    transientFor_ = x11::internAtom(connection_, "WM_TRANSIENT_FOR");
    // Only this connection's masks change: other clients' selections stay as they are.
    const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootMask);
    const std::uint32_t windowMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, window_, XCB_CW_EVENT_MASK, &windowMask);
    findTopLevel();
    // Tips shown before the recording began.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            consider(children[i]);
        std::free(tree);
    }
}

void KeptOutWindows::findTopLevel()
{
    topLevel_ = window_;
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_tree_reply_t* tree
            = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, topLevel_), nullptr);
        if (!tree)
            return;
        const xcb_window_t parent = tree->parent;
        std::free(tree);
        if (parent == root_ || parent == XCB_NONE)
            return;
        topLevel_ = parent;
    }
}

void KeptOutWindows::consider(xcb_window_t mapped)
{
    if (mapped == topLevel_ || std::find(tips_.begin(), tips_.end(), mapped) != tips_.end())
        return;
    xcb_get_window_attributes_reply_t* attributes
        = xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, mapped), nullptr);
    const bool candidate = attributes && attributes->override_redirect;
    std::free(attributes);
    if (!candidate)
        return;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, mapped, transientFor_, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (property && xcb_get_property_value_length(property) == 4
        && *static_cast<const xcb_window_t*>(xcb_get_property_value(property)) == window_)
        tips_.push_back(mapped);
    std::free(property);
}

void KeptOutWindows::takeEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
        switch (event->response_type & 0x7F) {
        case XCB_MAP_NOTIFY:
            consider(reinterpret_cast<xcb_map_notify_event_t*>(event)->window);
            break;
        case XCB_DESTROY_NOTIFY: {
            const xcb_window_t gone = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
            tips_.erase(std::remove(tips_.begin(), tips_.end(), gone), tips_.end());
            break;
        }
        case XCB_REPARENT_NOTIFY:
            if (reinterpret_cast<xcb_reparent_notify_event_t*>(event)->window == window_)
                findTopLevel();
            break;
        default:
            break;
        }
        std::free(event);
    }
}

void KeptOutWindows::ask()
{
    takeEvents();
    const auto question = [this](xcb_window_t w) {
        questions_.push_back({w, xcb_get_window_attributes(connection_, w), xcb_get_geometry(connection_, w)});
    };
    question(topLevel_);
    for (xcb_window_t tip : tips_)
        question(tip);
}

std::vector<screen::Rect> KeptOutWindows::answer()
{
    std::map<xcb_window_t, screen::Rect> places;
    for (const Question& q : questions_) {
        xcb_get_window_attributes_reply_t* attributes
            = xcb_get_window_attributes_reply(connection_, q.attributes, nullptr);
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection_, q.geometry, nullptr);
        if (attributes && geometry && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            // A top-level window's place is on the root; its border is part of it.
            const int border = geometry->border_width;
            const screen::Rect place{
                geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border};
            const auto found = places.find(q.window);
            if (found == places.end()) {
                places.emplace(q.window, place);
            } else {
                screen::Rect& both = found->second;
                const int right = std::max(both.x + both.width, place.x + place.width);
                const int bottom = std::max(both.y + both.height, place.y + place.height);
                both.x = std::min(both.x, place.x);
                both.y = std::min(both.y, place.y);
                both.width = right - both.x;
                both.height = bottom - both.y;
            }
        }
        std::free(attributes);
        std::free(geometry);
    }
    questions_.clear();
    std::vector<screen::Rect> result;
    for (const auto& [window, place] : places)
        result.push_back(place);
    return result;
}

bool KeptOutWindows::keepsOut(xcb_window_t window) const
{
    return window == topLevel_ || std::find(tips_.begin(), tips_.end(), window) != tips_.end();
}

void KeptOutWindows::fill(
    std::uint8_t* bgra, int width, int height, const screen::Rect& origin, const std::vector<screen::Rect>& rectangles)
{
    for (const screen::Rect& r : rectangles) {
        const int left = std::max(0, r.x - origin.x);
        const int top = std::max(0, r.y - origin.y);
        const int right = std::min(width, r.x + r.width - origin.x);
        const int bottom = std::min(height, r.y + r.height - origin.y);
        for (int y = top; y < bottom; ++y) {
            std::uint8_t* line = bgra + (static_cast<std::size_t>(y) * width + left) * 4;
            for (int x = left; x < right; ++x, line += 4) {
                line[0] = line[1] = line[2] = fillGrey;
                line[3] = 0xFF;
            }
        }
    }
}

} // namespace qx::platform::grab
