#pragma once

#include "qx/platform/window.h"

#include <QtGui/QImage>

#include <memory>

// Another client's live view of a window, as a separate program shows one:
// through the Composite extension the window is redirected (automatically,
// so the screen goes on showing it) and its pixmap read.
namespace qx::platform {

class WindowMirror {
public:
    // Redirects `window` on a display connection of its own, paints its pixmap
    // over with `stale` and asks its owner to draw it again (an Expose), so
    // that what is read later is the owner's drawing, not a copy of the screen.
    // Null without a display or the extension (0.2 or later).
    static std::unique_ptr<WindowMirror> open(WindowId window, QRgb stale = qRgb(255, 0, 255));
    ~WindowMirror(); // undoes the redirection
    WindowMirror(const WindowMirror&) = delete;
    WindowMirror& operator=(const WindowMirror&) = delete;

    // The window's pixmap as it is now, cut to `source` (window pixels); the
    // whole pixmap for an empty rectangle; null when it cannot be read.
    QImage read(const WindowRect& source = {}) const;
    // The pixmap's size.
    int width() const { return width_; }
    int height() const { return height_; }

private:
    WindowMirror() = default;
    struct Connection;
    std::unique_ptr<Connection> connection_;
    WindowId window_ = 0;
    int width_ = 0;
    int height_ = 0;
};

} // namespace qx::platform
