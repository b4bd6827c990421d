#pragma once

#include "qx/platform/window.h"

#include <QtGui/QImage>

#include <cstdint>
#include <memory>

// Another client's live view of a window, as a separate program shows one:
// through the Composite extension the window is redirected (automatically,
// so the screen goes on showing it) and its pixmap read. The pixmap holds
// the window's own drawing only: windows in front of it are not in it.
namespace qx::platform {

class WindowMirror {
public:
    // Redirects `window` on a display connection of its own, paints its pixmap
    // over with `stale` and asks its owner to draw it again (an Expose), so
    // that what is read later is the owner's drawing, not a copy of the screen.
    // Null without a display or the extension (0.2 or later).
    static std::unique_ptr<WindowMirror> open(WindowId window, QRgb stale = qRgb(255, 0, 255));
    // Redirects `window` and leaves its pixels as they are, for reading what
    // its owner draws while it stays on the screen. Null as for open, and
    // when the window is not a mapped window.
    static std::unique_ptr<WindowMirror> follow(WindowId window);
    ~WindowMirror(); // undoes the redirection
    WindowMirror(const WindowMirror&) = delete;
    WindowMirror& operator=(const WindowMirror&) = delete;

    // The window's pixmap as it is now, cut to `source` (pixmap pixels, the
    // border included); the whole pixmap for an empty rectangle; null when
    // it cannot be read.
    QImage read(const WindowRect& source = {});
    // Copies the root rectangle `area` out of the window's pixmap into
    // `bgra` (rows of area.width × 4 bytes), opaque, or with the window's
    // own (premultiplied) alpha unless `opaque`. False when the window is
    // gone or not mapped, or no longer covers the whole of `area`.
    bool readArea(const WindowRect& area, std::uint8_t* bgra, bool opaque = true);
    // The pixmap's size when it was opened.
    int width() const { return width_; }
    int height() const { return height_; }
    WindowId window() const { return window_; }

private:
    WindowMirror() = default;
    struct Connection;
    std::unique_ptr<Connection> connection_;
    WindowId window_ = 0;
    int width_ = 0;
    int height_ = 0;
};

} // namespace qx::platform
