#pragma once

#include "qx/platform/window.h"

#include <QString>

// What the capture needs to know of the window the user works in.
namespace qx::winfo {

// How another program's foreground window behaves; all false and empty
// unless found.
struct ForegroundInfo {
    QString program; // the image file name of the window's process
    bool fullScreen = false; // neither maximised nor minimised, and covers its whole monitor
    bool exclusiveFullScreen = false; // full screen and asks to bypass the compositor
    bool cursorHidden = false; // the cursor picture is fully transparent
    bool cursorClipped = false; // X11 does not tell; always false
    bool mouseCaptured = false; // another client holds the pointer grabbed
};

ForegroundInfo foregroundInfo();

// The desktop window: the root or a window of the desktop type.
bool isDesktopWindow(platform::WindowId window);

// The image name of the process that owns the window (_NET_WM_PID).
QString processNameOfWindow(platform::WindowId window);

// The window's process runs at a higher integrity level than this one, or
// that cannot be ruled out.
bool windowIntegrity(platform::WindowId window);

} // namespace qx::winfo
