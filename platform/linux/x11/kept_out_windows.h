#pragma once

#include "qx/platform/screen.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace qx::platform::grab {

// A window of ours kept out of screen copies: its top-level window (the
// manager's frame when it has one) and the override-redirect windows that are
// transient for it (its tool tips), wherever they are at the time of a copy.
// Works on the grabber's own connection: map events on the root tell it of
// new tips, geometry read before and after a copy tells it where they were.
class KeptOutWindows {
public:
    KeptOutWindows(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window);

    // Asks where the windows are; sent before and after the copy request.
    void ask();
    // Takes the events and answers of the asks so far and returns, for each
    // window viewable in either of them, the rectangle that holds both places.
    std::vector<screen::Rect> answer();

    // Whether `window`, a child of the root, is one of the kept-out windows.
    bool keepsOut(xcb_window_t window) const;

    // Fills each rectangle, moved by -`origin`, inside the width x height copy.
    static void fill(std::uint8_t* bgra, int width, int height, const screen::Rect& origin,
        const std::vector<screen::Rect>& rectangles);

private:
    struct Question {
        xcb_window_t window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
    };
    void takeEvents();
    void findTopLevel();
    void consider(xcb_window_t mapped);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_window_t window_;
    xcb_window_t topLevel_ = 0;
    xcb_atom_t transientFor_ = 0;
    std::vector<xcb_window_t> tips_;
    std::vector<Question> questions_;
};

} // namespace qx::platform::grab
