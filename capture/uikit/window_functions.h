#pragma once

#include <QtCore/QPoint>

#include <QtCore/QString>

#include <cstdint>

class QWindow;

// Window styling beyond what Qt offers: frameless style, backdrops, corners,
// shadows, dark title bars and menus, cloaking and bringing a window to the
// front. Materials, corners and title-bar colours go to the platform layer,
// which accepts them without effect on this desktop.
namespace qx::win {

enum BringResult : std::uint8_t { AlreadyInFront = 0, Brought = 1, BroughtAfterInput = 2, NotBrought = 3 };

using NativeHandle = std::uintptr_t; // an X window id

void styleFramelessWindow(QWindow* window, bool backdrop);
// 0: the system's shadow and edge; 1: none; 2: none and never rounded.
void setShadow(QWindow* window, int kind);
// 0 rounded, 1 small rounded.
void setCornerStyle(QWindow* window, int style);
// Answers whether the switch changed; on a change every styled window gets its corners again.
bool setRoundedCorners(bool on);
bool roundedCorners();
// Kind 0: windows the system rounds; kind 1: windows rounded while the switch is on.
bool roundedCornersFor(int kind);
void setBackdropMode(int mode);
int backdropMode();
bool systemBackdropAvailable();
bool transparencyEnabled();
bool isWindows11();
void setDarkTitleBar(QWindow* window, bool dark);
void syncDarkTitleBarOnShow(QWindow* window);
void setDarkMenus(bool dark);
// Asks compositors not to animate the window's opening and closing.
void disableTransitions(QWindow* window);
// A cloaked window stays mapped but shows nothing.
void cloak(QWindow* window, bool on);
bool drawsActive(QWindow* window, bool active);
// Shows, raises and activates the window; unless skipShellEsc, a shell host or
// shell pop-up in front is first closed with Esc. Logs when it stays behind.
BringResult bringToFront(QWindow* window, bool skipShellEsc = false);
// Injects Esc down and up; answers the number of events injected.
int sendEscape();
bool modifierKeyDown();
// The window's stacking band: 0 no window, 1 ordinary windows, 2 the desktop
// shell's panels, menus, tips and notifications, which stay above them.
int windowBand(NativeHandle handle);
// "<class> (<program>)" for log lines; "no window" for none.
QString describeWindow(NativeHandle handle);
// The window belongs to one of the shell's Start and search hosts.
bool isShellHostWindow(NativeHandle handle);
// A shown pop-up of the shell's explorer process, not its task bar.
bool isExplorerFlyout(NativeHandle handle);
// Gives the native window the application's icon in a big and a small size for
// a DPI (0: the window's), unless the QWindow has an icon of its own.
void setWindowIcon(QWindow* window, NativeHandle handle, int dpi);
// Moves the window onto the screen at the point, at its available area's top-left, when it is on another one.
void moveToScreenAt(QWindow* window, QPoint point);
// Calls off a move the window asked the window manager for (startSystemMove)
// whose button release reached the window itself: the manager took the move
// too late and would move the window with the button up and hold the keyboard.
void cancelSystemMove(QWindow* window);

// The frameless styling and the dark title bar as applied to the current
// native window, without recording them (the style keeper's reapplication).
void applyFrameless(QWindow* window, bool backdrop);
void applyDarkTitleBar(QWindow* window, bool dark);

} // namespace qx::win
