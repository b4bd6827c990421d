#pragma once

// The tile grid arithmetic of the annotation canvas: which tiles a view needs
// and in which order they are drawn.

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>

namespace qx::capture {

// The tiles (columns and rows, inclusive) that cover the viewport within the
// picture, grown by a ring of k tiles and kept inside the grid; empty when the
// viewport misses the picture.
QRect visibleTileRange(const QRectF& viewport, const QSize& pictureSize, int tileSize, int ring);

// The indices of the range's tiles in a grid of the given columns, nearest to
// the centre first (equal distances by index), at most limit of them.
QList<int> tileOrder(const QRect& range, int columns, int tileSize, const QPointF& centre, int limit);

} // namespace qx::capture
