#pragma once

#include <QRect>

#include <optional>

class QWindow;

namespace qx::capture {

namespace recording {
class EdgeWindows;
}

// Where the X server has a window now, in physical desktop pixels: the
// rectangle of its top-level window (the manager's frame when it has one);
// nullopt when it cannot be read.
std::optional<QRect> windowRect(const QWindow* window);

// QUILLET_TEST_LEFT_OUT_BLACK is set (read once a process): the program's
// windows over a region show black in its frames instead of being left out.
bool leftOutBlack();

// Gives `window` the display affinity that keeps it out of the pictures of
// `region` while it lies on the region, its rectangle grown by `margin96`
// (96-dpi pixels, the reach of a shadow around it): left out when `on` and on
// the region (black with QUILLET_TEST_LEFT_OUT_BLACK when the rectangle itself
// meets the region), none otherwise. While the X server does not yet have the
// window where it was asked to go (askedPosition) at Qt's size, both places
// count and it returns false: the affinity must be given again once it has.
// Qt's own idea of the place is not used: a window manager can leave it behind.
bool keepOutOfCapture(QWindow* window, QRect region, bool on, int margin96);

// The same for the mapped strips around a region (all of them when `on` is
// false), with no margin: a strip lies on the region only where the region
// touches the monitor's border and the strip was pushed onto it.
void keepEdgesOutOfCapture(const recording::EdgeWindows* edges, QRect region, bool on);

} // namespace qx::capture
