#pragma once

#include "qx/platform/window.h"

#include <optional>

// A window's own outline on the X display (the shape extension's bounding
// shape), the counterpart of a window region.
namespace qx::platform {

// The box of the window's bounding shape, relative to the window; nullopt
// when the window is not shaped (it is its rectangle), is gone, or there is
// no display.
std::optional<WindowRect> windowShapeBox(WindowId window);

} // namespace qx::platform
