#pragma once

// Polygons turned into the share of each pixel they cover by accumulating
// signed areas along the rows: the work is the rows each edge crosses, so
// thousands of edges across one row cost no more each than a few.

#include <QImage>
#include <QList>
#include <QPolygonF>

#include <utility>
#include <vector>

namespace qx::capture::annot {

// An 8-bit mask of `size` (Format_Alpha8, 0 to 255) of the polygons moved by
// `offset`, filled by the rule; a null image when it cannot be made.
QImage coverageMask(const QList<QPolygonF>& polygons, const QPointF& offset, Qt::FillRule rule, QSize size);

// The share of each pixel of a mask that lies within a radius of any of the
// segments drawn into it, by the distance of the pixel's centre to the
// nearest (a ramp one pixel wide across the edge): a round-capped stroke of
// them as coverage, where it overlaps itself counted once, however many pile
// up on a row. Mask pixel (0, 0) is at `origin`.
class StrokeMask {
public:
    StrokeMask(QSize size, const QPointF& origin, double radius);
    void segment(QPointF a, QPointF b);
    // Format_Alpha8; null when it cannot be made.
    QImage image() const;

private:
    QSize size_;
    QPointF origin_;
    double radius_;
    std::vector<uchar> cover_;
    // Each row's widest run known to be wholly covered, to skip the
    // segments that fall inside it.
    std::vector<std::pair<int, int>> full_;
};

} // namespace qx::capture::annot
