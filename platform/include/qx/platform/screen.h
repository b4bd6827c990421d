#pragma once

#include <string>
#include <vector>

// The monitors of the X display named by DISPLAY: where each lies on the
// desktop, the part of it that panels and docks leave free, and the scale the
// desktop asks programs to draw at.
namespace qx::platform::screen {

// A rectangle in desktop pixels; right and bottom edges are exclusive.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;

    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool contains(int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    bool contains(const Rect& r) const
    {
        return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
    }
    bool intersects(const Rect& r) const
    {
        return r.x < x + width && x < r.x + r.width && r.y < y + height && y < r.y + r.height;
    }
    Rect intersected(const Rect& r) const;
    bool operator==(const Rect&) const = default;
};

struct Monitor {
    std::string name; // the RandR monitor's name ("screen" for a server without monitors)
    Rect rect;
    // rect less the panels and docks: their struts when the window manager
    // lists windows with struts, else its _NET_WORKAREA, else rect itself.
    Rect workArea;
    bool primary = false;
    int dpi = 96; // the desktop's Xft.dpi when set (X has one for all monitors)
    double scale() const { return dpi / 96.0; }
};

// The monitors in the server's order; the whole screen as one monitor when
// the server lists none. Empty without a display.
std::vector<Monitor> monitors();

enum class Fallback { none, primary, nearest };

// The monitor holding the point: its index in `list`. A point off every
// monitor gives -1, the primary one (else the first) or the nearest one, as
// `fallback` says; -1 for an empty list.
int monitorAt(const std::vector<Monitor>& list, int x, int y, Fallback fallback);

// The monitor with the name; -1 when none has it.
int monitorNamed(const std::vector<Monitor>& list, const std::string& name);

} // namespace qx::platform::screen
