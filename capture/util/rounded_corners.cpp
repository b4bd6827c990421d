/*
 * Picks the next corner radius and rounds a picture by scaling down the alpha in its four corner
 * squares.
 */
#include "capture/util/rounded_corners.h"

#include <algorithm>
#include <cmath>

namespace qx::capture {

int nextCornerRadius(int current)
{
    for (const int step : {6, 12, 20}) {
        if (step > current)
            return step;
    }
    return 0;
}

QImage roundCorners(QImage picture, int radius)
{
    const int w = picture.width();
    const int h = picture.height();
    // Half of each side keeps the corner squares apart, so no pixel fades twice; a null picture
    // gives 0.
    const int r = std::min({radius, 64, w / 2, h / 2});
    if (r <= 0)
        return picture;
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull())
        return {};
    const auto fade = [&](int x, int y, double coverage) {
        QRgb& p = reinterpret_cast<QRgb*>(out.scanLine(y))[x];
        p = qRgba(qRed(p), qGreen(p), qBlue(p), int(std::lround(qAlpha(p) * coverage)));
    };
    for (int j = 0; j < r; ++j) {
        for (int k = 0; k < r; ++k) {
            const double d = std::hypot(k + 0.5 - r, j + 0.5 - r);
            // The edge fades over one pixel around the arc: with r = 6, pixel (1, 1) has d = 6.36
            // and keeps 0.14 of its alpha, (0, 0) none.
            const double coverage = std::clamp(0.5 - (d - r), 0.0, 1.0);
            if (coverage >= 1)
                continue;
            fade(k, j, coverage);
            fade(w - 1 - k, j, coverage);
            fade(k, h - 1 - j, coverage);
            fade(w - 1 - k, h - 1 - j, coverage);
        }
    }
    return out;
}

} // namespace qx::capture
