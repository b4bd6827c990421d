#pragma once

#include <cmath>

namespace qx::capture {

// Lengths that scale with the display are rounded half away from zero.
inline int roundAway(double value)
{
    return int(std::lround(value));
}

} // namespace qx::capture
