#pragma once

// Small drawing rules shared by the pin's windows: the pin, its pills and the key card.

#include <QImage>

#include <cmath>

namespace qx::capture {

// Lengths that scale with the display are rounded half away from zero.
inline int roundAway(double value)
{
    return int(std::lround(value));
}

// The premultiplied picture as a window shows it with a constant alpha of 0 to 255.
QImage withConstantAlpha(const QImage& picture, int alpha);

} // namespace qx::capture
