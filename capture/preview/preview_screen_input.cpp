#include "capture/preview/preview_screen_input.h"

#include "capture/preview/preview_harness.h"

#include <QtGui/QWindow>

#include <cmath>

namespace qx::captureplugin::preview {

namespace {

// The server has the events once a call returns; a few slices of event
// processing let the window's own thread take them.
bool delivered(platform::ErrorCode code)
{
    pump(60);
    return code == platform::error::success;
}

} // namespace

platform::ScreenPoint screenPoint(const QWindow* window, QPointF point)
{
    const QPointF global = window->mapToGlobal(point) * window->devicePixelRatio();
    return {static_cast<int>(std::lround(global.x())), static_cast<int>(std::lround(global.y()))};
}

bool screenClick(const QWindow* window, QPointF point)
{
    return delivered(platform::click(screenPoint(window, point)));
}

bool screenDrag(const QWindow* window, QPointF from, QPointF to, int steps)
{
    return delivered(
        platform::drag(screenPoint(window, from), screenPoint(window, to), platform::PointerButton::Left, steps));
}

bool screenKey(std::uint32_t keysym)
{
    return delivered(platform::tapKeysym(keysym));
}

} // namespace qx::captureplugin::preview
