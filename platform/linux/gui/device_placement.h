#pragma once

#include <QRect>

class QWindow;

namespace qx::platform::surface {

// Puts a top-level window on exactly the desktop pixels it is given. Qt places
// a window where it scales its logical geometry to (position from the screen's
// origin, size on its own, each rounded); at a fractional scale some desktop
// pixels are no whole logical pixel's. A shown window is placed with one
// configure: Qt's own where its rounding lands on the pixels, so that Qt never
// sends a second one that differs; otherwise the exact pixels on Qt's
// connection, and Qt learns them from the server's notify. A hidden one is
// put there before it is mapped.
class DevicePlacement {
public:
    // Takes `rect` (desktop pixels) as the window's geometry: given to Qt as
    // the logical geometry to make it at while the window is not made, placed
    // while it is.
    void setGeometry(QWindow& window, const QRect& rect);
    // Right after the window is made at the logical geometry given to Qt,
    // before it is mapped: put on the asked pixels where Qt's rounding missed.
    void made(QWindow& window);
    // The window stands somewhere else now (a window manager moved it).
    void forget() { placed_ = QRect(); }
    // Where Qt scales the logical geometry given to it to, in desktop pixels:
    // where a hidden window stands for a moment before its exact place.
    QPoint qtTopLeft() const { return qtTopLeft_; }

private:
    void choose(const QWindow& window, const QRect& rect);
    void place(QWindow& window);

    QRect device_; // the geometry asked for, in desktop pixels
    QRect placed_; // the geometry the server was last asked for
    QRect logical_; // the logical geometry given to Qt for `device_`
    QPoint qtTopLeft_;
    bool exact_ = false; // Qt scales `logical_` to exactly `device_`
};

} // namespace qx::platform::surface
