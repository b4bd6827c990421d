#pragma once

#include "qx/platform/window.h"

#include <QImage>
#include <QRect>

#include <functional>
#include <optional>
#include <vector>

class QObject;
class QWindow;

// Translucent windows blend only where a compositing manager runs. Without
// one, a window is cut to what it draws (the X shape extension's bounding
// shape from the picture's alpha), so the desktop shows around it.
namespace qx::platform {

// Whether a compositing manager runs on the display's first screen
// (_NET_WM_CM_S0 has an owner); false without a display.
bool compositorRunning();

// The drawn part of a picture (alpha at least half) as rectangles in its
// pixels, row bands merged while they repeat. Pictures of four bytes a pixel
// with alpha are read as they are, others converted first.
std::vector<QRect> drawnShape(const QImage& picture);

// Sets the window's bounding shape to the rectangles (device pixels from its
// top-left), or gives it back its whole area for nullopt. False when the
// window has no native window yet or there is no display.
bool setBoundingShape(QWindow& window, const std::optional<std::vector<QRect>>& shape);
// The same for a native window of the application's own connection; safe
// from any thread (a render thread cuts its window before the frame shows).
bool setBoundingShape(WindowId window, const std::optional<std::vector<QRect>>& shape);

// Calls `changed` with the new state whenever a compositing manager starts or
// ends, while `owner` lives: looked at once a second while any owner is
// followed, and told as well when compositorRunning() finds a change in
// between. A later call for an owner already followed does nothing.
void followCompositor(QObject& owner, std::function<void(bool composited)> changed);

// Asks the window to paint again whenever a compositing manager starts or
// ends, so it can cut itself again or become whole.
void followCompositor(QWindow& window);

} // namespace qx::platform
