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
// The numbers a document's badges show, worked out again only when its
// items or series change.
class ShownNumbers {
public:
    const QHash<std::uint32_t, int>& of(const Document& document);

private:
    // Shares the document's list: any change to it then makes a new one.
    QList<Item> items_;
    QList<Series> series_;
    QHash<std::uint32_t, int> values_;
    bool known_ = false;
};

QRectF itemBoundsFor(const Item& item, double dpr, int number, NumberFormat format);
// A rectangle holding every pixel the item draws and every point that hits
// it, found with less work than its bounds: a badge without a note is
// measured without laying out its number, and strokes and outlines by
// their points. Null for an item that has no area.
QRect itemReach(const Item& item, double dpr, int number, NumberFormat format);
// `numbers` (the badges' numbers, by id) saves working them out.
std::optional<std::uint32_t> itemAt(const Document& document, const QPointF& point, double tolerance,
    const QHash<std::uint32_t, int>* numbers = nullptr);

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
