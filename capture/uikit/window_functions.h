#pragma once

#include <QtCore/QPoint>

#include <cstdint>

class QWindow;

// Window styling beyond what Qt offers: frameless style, backdrops, corners,
// shadows, dark title bars and menus, cloaking and bringing a window to the
// front. Materials, corners and title-bar colours go to the platform layer,
// which accepts them without effect on this desktop.
namespace qx::win {

enum BringResult : std::uint8_t { AlreadyInFront = 0, Brought = 1, BroughtAfterInput = 2, NotBrought = 3 };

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
// A cloaked window stays mapped but shows nothing.
void cloak(QWindow* window, bool on);
bool drawsActive(QWindow* window, bool active);
BringResult bringToFront(QWindow* window);
bool modifierKeyDown();
// Moves the window onto the screen at the point, at its available area's top-left, when it is on another one.
void moveToScreenAt(QWindow* window, QPoint point);

} // namespace qx::win
