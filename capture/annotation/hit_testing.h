#pragma once

// Bounds, hit testing, handles, snapping and the stacking bands of items.

#include "capture/annotation/annotation_records.h"

#include <QHash>
#include <QRectF>

#include <optional>
#include <utility>

namespace qx::capture::annot {

QRectF itemBounds(const Document& document, const Item& item);

// Bounds of many items of one document that does not change meanwhile: the
// badges are numbered once, on the first number item.
class DocumentBounds {
public:
    explicit DocumentBounds(const Document& document)
        : document_(document)
    {
    }
    QRectF operator()(const Item& item);
    // The value and format a number item shows; 1 and Arabic for other kinds.
    std::pair<int, NumberFormat> numberOf(const Item& item);

private:
    const Document& document_;
    std::optional<QHash<std::uint32_t, int>> numbers_;
};
QRectF itemBoundsFor(const Item& item, double dpr, int number, NumberFormat format);
std::optional<std::uint32_t> itemAt(const Document& document, const QPointF& point, double tolerance);

double distanceToPolyline(const QPointF& point, const QList<QPointF>& points);
bool ellipseHits(const QPointF& point, const QRectF& rect, double strokeWidth, double tolerance, bool filled);
bool arrowOutlineHits(const Item& arrow, double dpr, const QPointF& point, double tolerance);

QList<QPointF> handlePoints(const Item& item);
Item dragHandle(const Item& item, int index, const QPointF& point, bool snap);
QPointF snapAngle(const QPointF& anchor, const QPointF& point);
QPointF pixelCenter(const QPointF& point);
QPoint floorPoint(const QPointF& point);
QRect spanRect(const QPoint& a, const QPoint& b);

int firstAboveRedactions(const Document& document);
QList<QRect> redactionRects(const Document& document);
QList<Item> redactionItems(const Document& document);

} // namespace qx::capture::annot
