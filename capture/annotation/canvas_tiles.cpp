/*
 * Works out which square tiles of a picture a viewport touches, and the order to draw them in.
 * visibleTileRange gives an inclusive range of columns and rows, which tileOrder takes and
 * flattens to row-major indices; both must be given the same tile size.
 */
#include "capture/annotation/canvas_tiles.h"

#include <algorithm>
#include <cmath>

namespace qx::capture {

QRect visibleTileRange(const QRectF& viewport, const QSize& pictureSize, int tileSize, int ring)
{
    if (pictureSize.isEmpty() || tileSize <= 0)
        return {};
    const QRectF in = viewport.intersected(QRectF(QPointF(0, 0), QSizeF(pictureSize)));
    if (in.isEmpty())
        return {};
    const int columns = (pictureSize.width() + tileSize - 1) / tileSize;
    const int rows = (pictureSize.height() + tileSize - 1) / tileSize;
    const double s = tileSize;
    int left = int(std::floor(in.left() / s));
    int top = int(std::floor(in.top() / s));
    // The right edge is exclusive: a view from 300 to 512 with tiles of 256 ends in column
    // ceil(2.0) - 1 = 1, not in column 2, which it only touches. The ring is added before the
    // clamp to the last column.
    const int right = std::min(std::max(left, int(std::ceil(in.right() / s)) - 1) + ring, columns - 1);
    const int bottom = std::min(std::max(top, int(std::ceil(in.bottom() / s)) - 1) + ring, rows - 1);
    left = std::max(0, left - ring);
    top = std::max(0, top - ring);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

QList<int> tileOrder(const QRect& range, int columns, int tileSize, const QPointF& centre, int limit)
{
    if (range.isEmpty() || columns <= 0 || limit <= 0)
        return {};
    struct Keyed {
        double key;
        int index;
    };
    std::vector<Keyed> tiles;
    tiles.reserve(size_t(range.width()) * size_t(range.height()));
    for (int j = range.top(); j <= range.bottom(); ++j) {
        for (int i = range.left(); i <= range.right(); ++i) {
            const double dx = (i + 0.5) * tileSize - centre.x();
            const double dy = (j + 0.5) * tileSize - centre.y();
            tiles.push_back({dx * dx + dy * dy, j * columns + i});
        }
    }
    const size_t count = std::min(tiles.size(), size_t(limit));
    const auto before
        = [](const Keyed& a, const Keyed& b) { return a.key != b.key ? a.key < b.key : a.index < b.index; };
    // Only the first `count` places are put in order. Squared distances rank as distances do, and
    // the index breaks ties so that the order is the same each time.
    std::partial_sort(tiles.begin(), tiles.begin() + qsizetype(count), tiles.end(), before);
    QList<int> order;
    order.reserve(qsizetype(count));
    for (size_t k = 0; k < count; ++k)
        order.append(tiles[k].index);
    return order;
}

} // namespace qx::capture
