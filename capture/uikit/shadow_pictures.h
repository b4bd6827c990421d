#pragma once

#include <QtCore/QMargins>
#include <QtCore/QRectF>
#include <QtGui/QColor>
#include <QtGui/QImage>

// Shadow pictures drawn once on the CPU and shown as a nine-patch, so that
// every scene graph renderer draws them alike.
namespace qx::uikit {

// A picture laid over `area` (item units). When the area is wide (or tall)
// enough, the picture holds only its edges: the first border.left() columns
// and the last border.right() are the area's edges, the one between stands
// for its middle; rows likewise. Otherwise it covers the whole area that way.
struct ShadowPicture {
    QImage image; // premultiplied ARGB, device pixels
    QRectF area;
    QMargins border; // in image pixels
};

// A blurred rectangle around an item of `size`: the glow reaches `glowRadius`
// past the item, with corners `cornerRadius` round; `spread` (0..1) makes more
// of it full strength. The profile of each direction is a smooth step over
// (1 - spread)^2 * glowRadius + 2 * cornerRadius, the glow's strength the square
// of their product.
ShadowPicture boxGlowPicture(QSizeF size, qreal glowRadius, qreal cornerRadius, qreal spread, QColor color, qreal dpr);

// The shadow of an opaque rounded rectangle of `size` with corners `cornerRadius`
// round: its coverage blurred over `blurRadius` with `samples` taps (both per
// logical pixel, scaled by `dpr`) as the Gaussian blur of Qt's graphical
// effects reads them, coloured `color` and moved down by `offsetY`.
ShadowPicture boxShadowPicture(
    QSizeF size, qreal cornerRadius, qreal blurRadius, int samples, qreal offsetY, QColor color, qreal dpr);

} // namespace qx::uikit
