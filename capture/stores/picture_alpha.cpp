/*
 * Reads the alpha of a premultiplied copy and stops after the row in which both kinds of pixel
 * have been seen, so a mixed picture may be settled early while a uniform one is read to the end.
 */
#include "capture/stores/picture_alpha.h"

namespace qx::capture {

QImage dropOpaqueAlpha(const QImage& picture)
{
    if (picture.isNull())
        return picture;
    if (!picture.hasAlphaChannel())
        return picture.format() == QImage::Format_RGB32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const QImage premultiplied = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    bool belowFull = false;
    bool aboveZero = false;
    for (int y = 0; y < premultiplied.height() && !(belowFull && aboveZero); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x) {
            const int alpha = qAlpha(row[x]);
            // A single pixel of alpha 128 sets both flags.
            belowFull = belowFull || alpha < 255;
            aboveZero = aboveZero || alpha > 0;
        }
    }
    return belowFull && aboveZero ? premultiplied : premultiplied.convertToFormat(QImage::Format_RGB32);
}

} // namespace qx::capture
