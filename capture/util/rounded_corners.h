#pragma once

// Rounded corners on a finished shot.

#include <QImage>

namespace qx::capture {

// The radius after `current` in the steps 6, 12, 20; 0 after the last.
int nextCornerRadius(int current);

// The picture with its corners cut at the radius (at most 64 and half the
// picture's sides), in straight-alpha ARGB32; unchanged for a radius of 0.
QImage roundCorners(QImage picture, int radius);

} // namespace qx::capture
