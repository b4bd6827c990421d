#pragma once

#include "qx/platform/process.h"
#include "qx/platform/window_list.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Facts about other programs' windows on the X display, read with plain xcb:
// which window is in front, which one is under a point, whose it is and what
// kind of window it is. Every function answers "none" (0, empty, false) when
// no display can be opened or the window is gone.
namespace qx::platform {

using WindowId = std::uint32_t;

// _NET_WM_WINDOW_TYPE, the first type the window names that is known here.
enum class WindowType {
    Normal,
    Desktop,
    Dock,
    Toolbar,
    Menu,
    Utility,
    Splash,
    Dialog,
    DropdownMenu,
    PopupMenu,
    Tooltip,
    Notification,
    Combo,
    Dnd,
};

struct WindowFacts {
    WindowId id = 0;
    ProcessId processId = 0; // _NET_WM_PID, else the X client's own (X-Resource); 0 when unknown
    std::string instanceName; // WM_CLASS, first part
    std::string className; // WM_CLASS, second part
    WindowType type = WindowType::Normal;
    WindowRect rect; // the window's area in root coordinates (physical pixels)
    bool mapped = false;
    bool maximized = false; // _NET_WM_STATE maximised both ways
    bool minimized = false; // _NET_WM_STATE_HIDDEN or WM_STATE iconic
    bool fullScreenState = false; // _NET_WM_STATE_FULLSCREEN
    bool bypassCompositor = false; // _NET_WM_BYPASS_COMPOSITOR = 1: the program asks to own the screen
};

// The window manager's active window (_NET_ACTIVE_WINDOW; not once the
// manager has ended), else the window with the input focus when it is a
// child of the root; 0 for none.
WindowId foregroundWindow();

// The front-most mapped top-level window that contains the root point; 0 for none.
WindowId windowAtPoint(int x, int y);

// The child of the root that a click at the root point reaches, as the display
// server hit-tests it (pop-ups and overlays included, shapes respected); 0 for none.
WindowId windowHitAt(int x, int y);

// The innermost mapped window under the root point inside `window` (the
// window itself when no child is there); 0 when the point is outside it.
WindowId deepestChildAt(WindowId window, int x, int y);

// The child of the root that holds `window` (the window itself for a top-level one); 0 for none.
WindowId topLevelOf(WindowId window);

std::optional<WindowFacts> windowFacts(WindowId window);

// The root window of the display's first screen; 0 without a display.
WindowId rootWindow();

// The monitors' areas (RandR), else the whole root.
std::vector<WindowRect> monitorRects();
// The monitor that shares the most area with `rect`, else the one nearest to its centre.
std::optional<WindowRect> nearestMonitor(const WindowRect& rect);

// Another client holds an active pointer grab (a program that has captured or
// confined the mouse). Found by trying a grab, which is released at once.
bool pointerGrabbedElsewhere();

// The current cursor picture is fully transparent (XFixes): the program under
// the pointer hides the cursor.
bool cursorHidden();

} // namespace qx::platform
