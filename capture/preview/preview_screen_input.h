#pragma once

#include "qx/platform/synthetic_input.h"

#include <QtCore/QPointF>

#include <cstdint>

class QWindow;

// Real input through the X server's input stream, for checks whose windows
// sit on a screen: what the window sees comes through the whole system.
namespace qx::captureplugin::preview {

// A window point (logical pixels) as a root-window pixel.
platform::ScreenPoint screenPoint(const QWindow* window, QPointF point);

// Each injects its events, then processes events until the window's
// thread has seen them; false when the server refused them.
bool screenClick(const QWindow* window, QPointF point);
bool screenDrag(const QWindow* window, QPointF from, QPointF to, int steps = 8);
// Types the key of an X keysym ("a" is 0x61) into the focused window.
bool screenKey(std::uint32_t keysym);

} // namespace qx::captureplugin::preview
