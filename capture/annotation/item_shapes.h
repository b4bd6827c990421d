#pragma once

// Item geometry in picture pixels: rectangles, arrow and line outlines, pen
// paths, brush masks, stroke sampling and simplification.

#include "capture/annotation/annotation_records.h"

#include <QImage>
#include <QLineF>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>

#include <optional>
#include <utility>

namespace qx::capture::annot {

QList<QPointF> alignedPoints(const Item& item);
QRect itemRect(const Item& item);
QList<QPointF> rectPoints(const QRect& rect);
Item translatedItem(const Item& item, const QPoint& offset);

// A cached arrow outline relative to its item origin; the subpath polygons are
// filled on first use by hit testing.
struct ArrowOutlineEntry {
    QPainterPath path;
    mutable QList<QPolygonF> polygons;
    mutable bool polygonsReady = false;
};

// The cached entry and the origin it is relative to.
std::pair<const ArrowOutlineEntry*, QPoint> cachedArrowOutline(const Item& item, double dpr);
QPainterPath arrowOutline(const Item& item, double dpr);
// A rectangle holding the arrow's outline; a dashed or dotted shaft is taken
// as solid, so no dash is made.
QRectF arrowBounds(const Item& item, double dpr);
// `clip` (null: none) bounds the stroked shaft, and the hollow border of a
// straight arrow, to what comes near it.
QPainterPath buildArrowOutline(const Item& item, double dpr, const QRectF& clip = QRectF());
std::pair<QPolygonF, QPolygonF> straightArrowPolygons(const Item& item, double dpr);
QPolygonF insetTriangle(const QPolygonF& triangle, double distance);
void orientPolygon(QPolygonF& polygon);

QPainterPath lineCenterPath(const Item& item);
QList<QLineF> endBarSegments(const Item& item, double dpr);
// `clip` (null: none) bounds the stroke to what comes near it.
QPainterPath lineOutline(const Item& item, double dpr, const QRectF& clip = QRectF());
void applyLineStyle(QPainterPathStroker& stroker, LineStyle style);
// The outline the stroker makes of `centre`, only where it comes near `clip`
// (null: everywhere). The flattened centre line is cut into runs of the
// parts of its edges near the clip; each run is stroked with the dash pattern
// advanced by the length before it, so dashes and dots fall where they would
// on the whole line, and the work stays bounded by what can be seen.
QPainterPath visibleStroke(const QPainterPath& centre, const QPainterPathStroker& stroker, const QRectF& clip);
// The same of centre lines already flattened into polylines.
QPainterPath visibleStroke(const QList<QPolygonF>& centre, const QPainterPathStroker& stroker, const QRectF& clip);
// Sets the stroker to `width` with round caps and round joins.
void setRoundStroke(QPainterPathStroker& stroker, double width);
QPainterPath smoothPenPath(const QList<QPointF>& points);
// The outline the round stroker makes of the smoothed pen path through
// `points`, only where it comes near `clip` (null: everywhere): its curves
// are stroked in runs of those whose control points come near the clip, so
// the pixels there are those of the whole stroke.
QPainterPath visiblePenStroke(const QList<QPointF>& points, const QPainterPathStroker& stroker, const QRectF& clip);
QPainterPath freehandSpotlightPath(const Item& item);
QImage brushMask(const Item& item);
// The brush mask of the part of the item's rectangle inside `area` (mask
// pixel (0, 0) is that part's top-left), pixel for pixel the same as the
// whole mask; a null image when the item misses the area.
QImage brushMask(const Item& item, const QRect& area);
// The polygon cut to the rectangle (one side at a time); the vertices the
// cut makes lie on the rectangle's sides, snapped to the 1/64-pixel grid.
QPolygonF clippedPolygon(QPolygonF polygon, const QRectF& clip);

// Resamples a stroke at an even spacing while it is drawn, the anchor trailing
// the pointer on a string of length lag.
class StrokeSampler {
public:
    StrokeSampler(const QPointF& first, double lag, double spacing);
    void add(QList<QPointF>& points, const QPointF& pointer);

private:
    QPointF anchor;
    double lag;
    double spacing;
    double remaining;
    int tail = 0;
};

QList<QPointF> simplifyPolyline(const QList<QPointF>& points, double tolerance);
std::optional<QRgb> parseHexColor(const QString& text);
void clearGeometryCaches();

// Distance from p to the segment a-b (the parameter clamped; a zero-length
// segment measures to a).
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b);

} // namespace qx::capture::annot
