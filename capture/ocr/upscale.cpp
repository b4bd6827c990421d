/*
 * Chooses an enlargement towards a target width: 800 for 1200 gives 1.5, but for 900 stays 1.
 */
#include "capture/ocr/upscale.h"

#include <algorithm>

namespace qx::capture {

double upscaleFor(QSize size, double scale, int target)
{
    if (size.isEmpty() || scale >= 1.5)
        return 1.0;
    const double boost = std::min(double(target) / size.width(), 2.0);
    return boost >= 1.25 ? boost : 1.0;
}

} // namespace qx::capture
