#pragma once

class QWindow;

// Windows that cover a whole monitor above everything else for a screen
// capture: placed by the program itself (no window manager), hidden from
// view without being unmapped, and holding the keyboard while they are up.
namespace qx::platform::overlay {

// Marks a window, before its native window is made, to bypass the window
// manager (override-redirect), so it stands above panels and full-screen
// windows. Each time it is shown it draws one frame for being mapped, not two
// (Qt's expose of the map and the X server's).
void prepare(QWindow* window);

// Cloaks (empty bounding and input shape: nothing drawn, nothing hit) or
// uncloaks the window; with `input` false only its bounding shape changes.
// The request travels on the application's own connection, so it takes
// effect before any later map or draw of the window.
// False without an X display or a native window.
bool cloak(QWindow* window, bool on, bool input = true);

// Under a compositing manager: veils (fully transparent through
// _NET_WM_WINDOW_OPACITY, empty input shape: nothing shown, nothing hit) or
// unveils the window. Unlike a cloak it keeps the window's drawing, which
// still reaches the compositor, so unveiling shows the last frame drawn at
// once. Without a compositor the opacity does nothing: cloak instead.
// False without an X display or a native window.
bool veil(QWindow* window, bool on);

// A compositing manager runs on the display's default screen (it owns the
// _NET_WM_CM_S<n> selection). Without one a mapped window that has not drawn
// yet shows what was on the screen beneath it, as if it were cloaked.
bool compositing();

// One attempt to grab the keyboard for the window; true when the server
// granted it. Callers retry while another client holds the keyboard.
bool grabKeyboard(QWindow* window);
// Lets the keyboard go again (nothing when it was not held).
void releaseKeyboard();

// Places the window's native window at `x`, `y` with the device size
// `width` × `height` and raises it above its siblings.
void placeOnTop(QWindow* window, int x, int y, int width, int height);

// Moves the pointer to a desktop pixel (the user's own pointer, not input).
void warpPointer(int x, int y);
// Tells the window under the pointer where the pointer is (a motion event)
// without moving it: a pointer the user is moving is never sent back.
void nudgePointer();

// The pointer's base size in device pixels: Xcursor.size of the root's
// resources, else XCURSOR_SIZE, else 32.
int cursorBaseSize();

} // namespace qx::platform::overlay
