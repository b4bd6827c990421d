#pragma once

#include <QSize>

namespace qx::capture {

// How much to enlarge a picture before reading it: small pictures from
// low-DPI screens are read at up to twice their size.
double upscaleFor(QSize size, double scale, int target);

} // namespace qx::capture
