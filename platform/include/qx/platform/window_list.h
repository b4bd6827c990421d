#pragma once

#include "qx/platform/process.h"

#include <cstdint>
#include <string>
#include <vector>

// Top-level windows of the X display, read with plain xcb (no Qt), for the
// programs that only look at other programs' windows.
namespace qx::platform {

struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool covers(const WindowRect& other) const
    {
        return x <= other.x && y <= other.y && x + width >= other.x + other.width
            && y + height >= other.y + other.height;
    }
    bool operator==(const WindowRect&) const = default;
};

struct TopLevelWindow {
    std::uint32_t id = 0;
    ProcessId processId = 0; // _NET_WM_PID, else the X client's own (X-Resource); 0 when unknown
    std::string title; // UTF-8 from _NET_WM_NAME, else WM_NAME by its type; no control characters
    std::string instanceName; // WM_CLASS, first part
    std::string className; // WM_CLASS, second part
    bool mapped = false; // viewable on the screen
    bool owned = false; // WM_TRANSIENT_FOR names an owner
    std::uint32_t owner = 0; // the window it names; 0 for none
    bool hidden = false; // minimised: _NET_WM_STATE_HIDDEN or WM_STATE iconic
    bool transparent = false; // _NET_WM_WINDOW_OPACITY of 0
    // The client area in root coordinates, and _NET_FRAME_EXTENTS around it
    // as the window holds them (left, right, top, bottom; 0 without any).
    // Any client may set them on its own window, so they are unchecked.
    WindowRect client;
    std::uint32_t frameExtents[4] = {0, 0, 0, 0};
};

struct ChildWindow {
    std::uint32_t id = 0;
    WindowRect rect; // root coordinates
    bool mapped = false;
    std::string className; // WM_CLASS, second part
};

// The client windows of the display's first screen, front to back: the
// window manager's stacking list when one runs, else the root's children.
// Unmapped windows are left out unless `includeUnmapped`. Empty when no
// display can be opened.
std::vector<TopLevelWindow> listTopLevelWindows(bool includeUnmapped = false);

// Every descendant of a window, parents before their children. Empty when
// the window or the display is gone.
std::vector<ChildWindow> listChildWindows(std::uint32_t window);

} // namespace qx::platform
