#pragma once

// What a capture hands its session to hover over: the window rectangles
// front to back and the callbacks that give their parts. Any callback may be
// empty.

#include <QPoint>
#include <QRect>

#include <cstddef>
#include <functional>
#include <vector>

namespace qx::capture {

struct HoverSources {
    std::vector<QRect> windows; // desktop pixels, topmost first
    std::function<std::vector<QRect>(std::size_t index)> children;
    std::function<void(std::size_t index, QPoint global)> askUia;
    std::function<std::vector<QRect>(const QRect& global, QPoint point)> elements;
};

// A place on the screens of a capture: a screen index (-1 none, 1000 the
// whole desktop) and a rectangle in that screen's pixels.
struct ScreenRect {
    int screen = -1;
    QRect rect;
    bool operator==(const ScreenRect&) const = default;
};

} // namespace qx::capture
