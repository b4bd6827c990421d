#pragma once

#include <QImage>
#include <QRect>

#include <optional>
#include <vector>

class QWindow;

// Translucent windows blend only where a compositing manager runs. Without
// one, a window is cut to what it draws (the X shape extension's bounding
// shape from the picture's alpha), so the desktop shows around it.
namespace qx::platform {

// Whether a compositing manager runs on the display's first screen
// (_NET_WM_CM_S0 has an owner); false without a display.
bool compositorRunning();

// The drawn part of a premultiplied picture (alpha at least half) as
// rectangles in its pixels, row bands merged while they repeat.
std::vector<QRect> drawnShape(const QImage& picture);

// Sets the window's bounding shape to the rectangles (device pixels from its
// top-left), or gives it back its whole area for nullopt. False when the
// window has no native window yet or there is no display.
bool setBoundingShape(QWindow& window, const std::optional<std::vector<QRect>>& shape);

// Asks the window to paint again whenever a compositing manager starts or
// ends (looked at once a second while any followed window lives), so it can
// cut itself again or become whole.
void followCompositor(QWindow& window);

} // namespace qx::platform
