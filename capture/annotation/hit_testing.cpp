/*
 * Answers the geometric questions asked of annotation items: how far they extend, which one lies
 * under a point, and where their handles are and what dragging one does. itemAt walks the document
 * from the top down and asks Item::hits of each item, while itemReach gives a cheap rectangle and
 * itemBoundsFor a measured one. A number badge's size depends on the number it shows, so numbers
 * are either passed in or worked out by DocumentBounds and ShownNumbers, which keep them between
 * calls. The handle indexes dragHandle takes are the positions in the list handlePoints returns,
 * so the two must change together.
 */
#include "capture/annotation/hit_testing.h"

#include "capture/annotation/item_shapes.h"
#include "capture/annotation/text_layout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace qx::capture::annot {

namespace {

// Widths of zero or less count as 1, so an item with an unset width still has a stroke that can be
// measured and hit.
int effectiveWidth(const Item& item)
{
    return std::max(1, item.style.width);
}

QRectF polygonBounds(const QList<QPointF>& points)
{
    return QPolygonF(points).boundingRect();
}

QRectF grown(const QRectF& r, double by)
{
    return r.adjusted(-by, -by, by, by);
}

// Bounds of the centre line and end bars, grown by half the stroke plus 1 for antialiasing. A pen
// dot of width 4 at (10.5, 10.5) grows by 3 and spans 7.5 to 13.5 both ways.
QRectF lineLikeBounds(const Item& item, double dpr)
{
    const QList<QPointF> p = alignedPoints(item);
    if (p.isEmpty())
        return {};
    QRectF base;
    if (item.kind == Kind::Line) {
        // A line whose first two points coincide has no direction yet and so no bounds.
        if (p.size() < 2 || item.points[0] == item.points[1])
            return {};
        // The path's bounding rectangle follows the curve itself, so a Bezier line's control
        // points don't widen it.
        base = lineCenterPath(item).boundingRect();
    } else {
        base = polygonBounds(p);
    }
    // A bar may run either way along its normal, so its rectangle is normalised before it is
    // united.
    for (const QLineF& bar : endBarSegments(item, dpr))
        base |= QRectF(bar.p1(), bar.p2()).normalized();
    return grown(base, effectiveWidth(item) / 2.0 + 1);
}

// Unites the box, the laid-out text and the ink, because glyphs can reach beyond their layout
// rectangle. An item without a point or text has null bounds.
QRectF textBounds(const Item& item)
{
    if (item.points.isEmpty() || item.text.isEmpty())
        return {};
    const TextBoxLayout layout = textBoxLayout(item);
    QRectF r = QRectF(layout.boxRect) | QRectF(layout.textRect);
    if (!layout.ink.isEmpty())
        r |= grown(layout.ink, 2);
    return grown(r, 1);
}

// Lays out the whole badge, which badgeReach avoids. The arrow and the note join in only when the
// item has them.
QRectF numberBounds(const Item& item, double dpr, int number, NumberFormat format)
{
    if (item.points.isEmpty())
        return {};
    const BadgeLayout b = badgeLayout(item, number, dpr, format);
    QRectF r = b.badge;
    if (const auto arrow = numberArrow(item, b.badge))
        r |= arrowBounds(*arrow, dpr);
    if (!b.textInk.isEmpty())
        r |= grown(b.textInk, 2);
    if (!b.noteRect.isEmpty()) {
        r |= QRectF(b.noteRect);
        if (!b.noteInk.isEmpty())
            r |= grown(b.noteInk, 2);
    }
    return grown(r, 1);
}

bool insideGrown(const QPointF& p, const QRect& r, double by)
{
    return grown(QRectF(r), by).contains(p);
}

// `whenZero` gives a direction when the difference is zero, so a snapped resize level with the
// anchor still knows which way to grow.
int sign(int v, int whenZero)
{
    return v > 0 ? 1 : v < 0 ? -1 : whenZero;
}

// The badge of a number without a note, with its text and arrow, from the
// badge's size rules and the widest a character of its label can be.
QRectF badgeReach(const Item& item, double dpr, int number, NumberFormat format)
{
    const int px = std::max(1, item.style.fontPx);
    // The height follows from the font size alone: 20 px gives 31. With a label bound of 30 the
    // half width is then max(31, 12 + 30) / 2 + 20 = 41, the added font size being slack on each
    // side.
    const double h = std::round(1.5 * px) + 1;
    const double label = advanceBound(badgeText(number, format), px, item.style.bold);
    const double halfWidth = std::max(h, 0.6 * h + label) / 2 + px;
    const QPointF c(std::floor(item.points[0].x()) + 0.5, std::floor(item.points[0].y()) + 0.5);
    QRectF r(c.x() - halfWidth, c.y() - h / 2 - px, 2 * halfWidth, h + 2 * px);
    if (item.points.size() >= 2) {
        // The arrow's head is at most 16 wide and max(12 dpr, 64) long.
        const double head = 1.2 * std::max(12 * dpr, 64.0) + 16;
        // Normalised, as the arrow may point up or left. At dpr 1 the margin is 1.2 * 64 + 16 =
        // 92.8 on every side, enough for the head whichever way it turns.
        r |= grown(QRectF(c, item.points[1]).normalized(), head);
    }
    return grown(r, 3);
}

QRectF polylineReach(const Item& item, double by)
{
    if (item.points.isEmpty())
        return {};
    return grown(polygonBounds(item.points), by);
}

} // namespace

// Each kind takes the cheapest measure that still holds its pixels: box kinds use their rectangle,
// strokes the box of their points grown by a margin. The result may be larger than the item but
// must not be smaller, since callers may skip the item outside it.
QRect itemReach(const Item& item, double dpr, int number, NumberFormat format)
{
    const double w = effectiveWidth(item);
    // Heads and end bars are at most max(12 dpr, 4 w) long; points move by
    // half a pixel when aligned.
    const double head = 1.2 * std::max(12 * dpr, 4 * w) + w + 2;
    QRectF r;
    switch (item.kind) {
    case Kind::Arrow:
    case Kind::Line:
        r = item.points.size() >= 2 ? polylineReach(item, head) : QRectF();
        break;
    case Kind::Pen:
        r = polylineReach(item, w / 2 + 3);
        break;
    case Kind::Marker:
        // Line and freehand markers are strokes; only the rectangle mode has a box to measure.
        if (item.style.markerMode != MarkerMode::Rectangle)
            r = polylineReach(item, w / 2 + 3);
        else if (const QRect box = itemRect(item); !box.isEmpty())
            r = grown(QRectF(box), 2);
        break;
    case Kind::Text:
        r = textBounds(item);
        if (!r.isEmpty())
            r = grown(r, item.effectiveTextStroke() + 3);
        break;
    case Kind::Number:
        if (item.points.isEmpty())
            return {};
        // A note's size depends on how its text is laid out, so only a badge without one can take
        // the estimate. A note of nothing but spaces counts as none.
        r = item.text.trimmed().isEmpty() ? badgeReach(item, dpr, number, format)
                                          : grown(numberBounds(item, dpr, number, format), 3);
        break;
    case Kind::Rect:
    case Kind::Ellipse:
    case Kind::Redact:
    case Kind::Spotlight:
        if (const QRect box = itemRect(item); !box.isEmpty())
            r = grown(QRectF(box), 2);
        break;
    }
    // toAlignedRect rounds outwards, so a pixel that is only partly covered stays inside the
    // result.
    return r.isEmpty() ? QRect() : r.toAlignedRect();
}

// Box kinds need no allowance for their stroke, because Item::hits takes the outline to lie inside
// itemRect. `number` and `format` matter to number items only.
QRectF itemBoundsFor(const Item& item, double dpr, int number, NumberFormat format)
{
    switch (item.kind) {
    case Kind::Arrow: {
        const QRectF bounds = arrowBounds(item, dpr);
        return bounds.isEmpty() ? QRectF() : grown(bounds, 1);
    }
    case Kind::Line:
    case Kind::Pen:
        return lineLikeBounds(item, dpr);
    case Kind::Marker:
        return item.style.markerMode == MarkerMode::Rectangle ? QRectF(itemRect(item)) : lineLikeBounds(item, dpr);
    case Kind::Text:
        return textBounds(item);
    case Kind::Number:
        return numberBounds(item, dpr, number, format);
    case Kind::Rect:
    case Kind::Ellipse:
    case Kind::Redact:
    case Kind::Spotlight:
        return QRectF(itemRect(item));
    }
    return {};
}

// Makes a DocumentBounds for this one call, so each number item asked about numbers the document
// afresh. Use one DocumentBounds for a loop over many items.
QRectF itemBounds(const Document& document, const Item& item)
{
    return DocumentBounds(document)(item);
}

std::pair<int, NumberFormat> DocumentBounds::numberOf(const Item& item)
{
    if (item.kind != Kind::Number)
        return {1, NumberFormat::Arabic};
    // Filled on the first number item and not refreshed, so documents without badges never pay for
    // it and the document must not change while this object is in use.
    if (!numbers_)
        numbers_ = numberValues(document_);
    return {numbers_->value(item.id, 1), document_.seriesFormat(item.series)};
}

QRectF DocumentBounds::operator()(const Item& item)
{
    const auto [number, format] = numberOf(item);
    return itemBoundsFor(item, document_.dpr, number, format);
}

// Holding a copy of the item list makes the pointer comparison sound: the lists share their data
// until one is changed, and the change then detaches it to a new address. The old address can't be
// reused while this copy keeps it alive. The returned reference is to values_, whose contents the
// next call may replace.
const QHash<std::uint32_t, int>& ShownNumbers::of(const Document& document)
{
    if (!known_ || items_.constData() != document.items.constData() || items_.size() != document.items.size()
        || series_ != document.series) {
        items_ = document.items;
        series_ = document.series;
        values_ = numberValues(document);
        known_ = true;
    }
    return values_;
}

// Later items are drawn over earlier ones, so the search runs backwards and the first hit is the
// topmost. The point is moved to the centre of its pixel, so every position within a pixel gives
// the same answer.
std::optional<std::uint32_t> itemAt(
    const Document& document, const QPointF& point, double tolerance, const QHash<std::uint32_t, int>* numbers)
{
    const QPointF p = pixelCenter(point);
    DocumentBounds numbering(document);
    for (qsizetype i = document.items.size() - 1; i >= 0; --i) {
        const Item& item = document.items[i];
        // Without `numbers` the badges are numbered only once the search meets a number item.
        const auto [number, format] = numbers
            ? std::pair{numbers->value(item.id, 1), document.seriesFormat(item.series)}
            : numbering.numberOf(item);
        if (item.hits(p, tolerance, document.dpr, number, format))
            return item.id;
    }
    return std::nullopt;
}

bool Item::hits(const QPointF& p, double tolerance, double dpr, int number, NumberFormat format) const
{
    const int w = effectiveWidth(*this);
    // The stroke's half width plus the tolerance: width 6 and tolerance 4 hit up to 7 from the
    // centre line.
    const double band = w / 2.0 + tolerance;
    switch (kind) {
    case Kind::Rect: {
        const QRect r = itemRect(*this);
        if (!insideGrown(p, r, tolerance))
            return false;
        // The stroke runs inwards from the rectangle, so an unfilled one is a band. With x from 0
        // to 100, width 4 and tolerance 3, the band reaches from -3 to 7 and from 93 to 103. A
        // rectangle only 12 wide leaves no valid inner part and is hit all over.
        const QRectF inner = grown(QRectF(r), -(w + tolerance));
        return style.fill != Fill::None || !inner.isValid() || !inner.contains(p);
    }
    case Kind::Ellipse:
        return ellipseHits(p, QRectF(itemRect(*this)), w, tolerance, style.fill != Fill::None);
    case Kind::Arrow: {
        // A plain straight arrow is tested against its head and centre line without building an
        // outline. The line style is not looked at here, so the gaps of a dashed straight arrow
        // hit too.
        if (!style.hollowArrow && style.lineMode != LineMode::Bezier && !isPolylineArrow()) {
            const auto [head, shaft] = straightArrowPolygons(*this, dpr);
            // The head is empty only when both ends coincide, and then there is nothing to hit.
            if (head.isEmpty())
                return false;
            const QList<QPointF> a = alignedPoints(*this);
            return head.containsPoint(p, Qt::OddEvenFill) || segmentDistance(p, a[0], a[1]) <= band;
        }
        return arrowOutlineHits(*this, dpr, p, tolerance);
    }
    case Kind::Line: {
        // toSubpathPolygons flattens curves, so Bezier lines take the same distance test as
        // polylines.
        for (const QPolygonF& polygon : lineCenterPath(*this).toSubpathPolygons()) {
            if (distanceToPolyline(p, polygon) <= band)
                return true;
        }
        for (const QLineF& bar : endBarSegments(*this, dpr)) {
            if (segmentDistance(p, bar.p1(), bar.p2()) <= band)
                return true;
        }
        return false;
    }
    case Kind::Pen:
        // Measured to the straight lines between the recorded points, not to the smoothed curve.
        return distanceToPolyline(p, alignedPoints(*this)) <= band;
    case Kind::Marker:
        if (style.markerMode == MarkerMode::Rectangle)
            return insideGrown(p, itemRect(*this), tolerance);
        return distanceToPolyline(p, alignedPoints(*this)) <= band;
    case Kind::Text:
        // The whole box answers, not just the letters, so a click between two glyphs still selects
        // the text.
        return !text.isEmpty() && insideGrown(p, textBoxLayout(*this).boxRect, effectiveTextStroke() + tolerance);
    case Kind::Number: {
        // Most badges lie far from the point: they are passed by without
        // laying out their numbers.
        if (!points.isEmpty() && text.trimmed().isEmpty()
            && !grown(badgeReach(*this, dpr, number, format), tolerance).contains(p))
            return false;
        const BadgeLayout b = badgeLayout(*this, number, dpr, format);
        // The badge and the note are tested as they stand; the tolerance applies to the arrow
        // alone.
        if (b.badge.contains(p) || (!b.noteRect.isEmpty() && QRectF(b.noteRect).contains(p)))
            return true;
        const auto arrow = numberArrow(*this, b.badge);
        return arrow && arrowOutlineHits(*arrow, dpr, p, tolerance);
    }
    case Kind::Redact:
        // Uses the raw points rather than the aligned ones, as the brush mask is painted from the
        // raw points too.
        if (isBrushRedaction())
            return distanceToPolyline(p, points) <= band;
        return QRectF(itemRect(*this)).contains(p);
    case Kind::Spotlight: {
        if (style.spotlightShape == SpotlightShape::Freehand) {
            // The winding rule counts loops of a self-crossing stroke as inside, as
            // freehandSpotlightPath fills them. With fewer than three points there is no area and
            // only the distance to the stroke counts.
            if (points.size() > 2 && QPolygonF(points).containsPoint(p, Qt::WindingFill))
                return true;
            return distanceToPolyline(p, points) <= tolerance;
        }
        if (style.spotlightShape == SpotlightShape::Ellipse)
            return ellipseHits(p, QRectF(itemRect(*this)), 1, tolerance, true);
        return insideGrown(p, itemRect(*this), tolerance);
    }
    }
    return false;
}

// An empty list is infinitely far away, so callers can compare with a band without a special case.
// The list is taken as open: to measure a closed ring, repeat its first point at the end.
double distanceToPolyline(const QPointF& point, const QList<QPointF>& points)
{
    if (points.isEmpty())
        return std::numeric_limits<double>::infinity();
    if (points.size() == 1)
        return std::hypot(point.x() - points[0].x(), point.y() - points[0].y());
    double best = std::numeric_limits<double>::infinity();
    for (qsizetype i = 1; i < points.size(); ++i)
        best = std::min(best, segmentDistance(point, points[i - 1], points[i]));
    return best;
}

// `a` is the stroke width, measured inwards from the ellipse. With radii 50 and 30, `a` 4 and
// tolerance 2, the band lies between the ellipses of radii 52 and 32 and of 44 and 24: a point 46
// right of the centre hits, one 40 right misses unless filled.
bool ellipseHits(const QPointF& p, const QRectF& r, double a, double tolerance, bool filled)
{
    const double rx = r.width() / 2, ry = r.height() / 2;
    if (rx <= 0 || ry <= 0)
        return false;
    const QPointF d = p - r.center();
    const auto sq = [](double v) { return v * v; };
    if (sq(d.y()) / sq(ry + tolerance) + sq(d.x()) / sq(rx + tolerance) > 1)
        return false;
    if (filled)
        return true;
    const double irx = rx - a - tolerance, iry = ry - a - tolerance;
    // The stroke and tolerance leave no hole, so whatever passed the outer test is a hit.
    if (irx <= 0 || iry <= 0)
        return true;
    return sq(d.y()) / sq(iry) + sq(d.x()) / sq(irx) > 1;
}

// Tests run from cheap to dear: the box, then the path's inside, then the distance to its edges.
// The edges come through a callable, so the path is flattened only when the first two leave the
// answer open.
bool arrowOutlineHits(const Item& arrow, double dpr, const QPointF& p, double tolerance)
{
    // distanceToPolyline doesn't join the last point to the first, so each ring has its first
    // point repeated. A ring already closed just gains an edge of no length.
    const auto closedRings = [](QList<QPolygonF> rings) {
        for (QPolygonF& ring : rings) {
            if (!ring.isEmpty())
                ring.append(ring.first());
        }
        return rings;
    };
    const auto hits = [&](const QPainterPath& path, const QPointF& q, const auto& rings) {
        if (!grown(path.controlPointRect(), tolerance).contains(q))
            return false;
        if (path.contains(q))
            return true;
        if (tolerance <= 0)
            return false;
        const QList<QPolygonF>& polygons = rings();
        return std::any_of(polygons.begin(), polygons.end(),
            [&](const QPolygonF& ring) { return distanceToPolyline(q, ring) <= tolerance; });
    };
    if (arrow.style.lineStyle != LineStyle::Solid) {
        // Dashes are made only near the point: a long dotted shaft costs no more than a short one.
        const QPoint origin = QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
        // Flooring leaves a fraction below 1 in the point, which the extra 1 covers. Tolerance 4
        // gives a clip from -5 to 5 around the origin.
        const double reach = std::ceil(tolerance) + 1;
        const QPainterPath near
            = buildArrowOutline(translatedItem(arrow, -origin), dpr, QRectF(-reach, -reach, 2 * reach, 2 * reach));
        // Declared out here because the callable returns a reference to it, which must outlive the
        // call.
        QList<QPolygonF> polygons;
        return hits(near, p - QPointF(origin), [&]() -> const QList<QPolygonF>& {
            polygons = closedRings(near.toSubpathPolygons());
            return polygons;
        });
    }
    const auto [cached, origin] = cachedArrowOutline(arrow, dpr);
    const ArrowOutlineEntry* entry = cached;
    return hits(entry->path, p - QPointF(origin), [&]() -> const QList<QPolygonF>& {
        // The rings are kept in the cache entry, so further tests of the same arrow don't flatten
        // its path again.
        if (!entry->polygonsReady) {
            entry->polygons = closedRings(entry->path.toSubpathPolygons());
            entry->polygonsReady = true;
        }
        return entry->polygons;
    });
}

// Box handles go clockwise from the top-left corner: even indexes are corners, odd ones the
// middles of sides. dragHandle relies on this order.
QList<QPointF> handlePoints(const Item& item)
{
    if (item.hasBoxHandles()) {
        const QRect r = itemRect(item);
        // Taken as x plus width because QRect::right() is one pixel less, which would put the
        // handles inside the edge.
        const double right = r.x() + r.width(), bottom = r.y() + r.height();
        const double mx = (r.x() + right) / 2, my = (r.y() + bottom) / 2;
        return {QPointF(r.x(), r.y()), QPointF(mx, r.y()), QPointF(right, r.y()), QPointF(right, my),
            QPointF(right, bottom), QPointF(mx, bottom), QPointF(r.x(), bottom), QPointF(r.x(), my)};
    }
    if (item.hasPointHandles() && item.points.size() >= 2)
        return item.points;
    // A badge has one handle, its arrow's target: index 0 here stands for points[1].
    if (item.kind == Kind::Number && item.points.size() >= 2)
        return {item.points[1]};
    return {};
}

// Returns a changed copy and leaves `item` alone. An index the item has no handle for gives the
// item back unchanged.
Item dragHandle(const Item& item, int index, const QPointF& point, bool snap)
{
    Item out = item;
    if (item.hasBoxHandles() && index >= 0 && index <= 7) {
        const QRect r = itemRect(item);
        int left = r.x(), top = r.y();
        // From here on right and bottom are the last pixels inside, and 1 is added back when the
        // points are written. A box at x 10, 20 wide, has right 29; dragging handle 3 to pixel 34
        // gives points at 10 and 35.
        int right = r.x() + std::max(0, r.width() - 1), bottom = r.y() + std::max(0, r.height() - 1);
        const int px = int(std::floor(point.x())), py = int(std::floor(point.y()));
        const bool movesLeft = index == 0 || index == 6 || index == 7;
        const bool movesRight = index == 2 || index == 3 || index == 4;
        const bool movesTop = index == 0 || index == 1 || index == 2;
        const bool movesBottom = index == 4 || index == 5 || index == 6;
        // The side opposite the dragged one stays put. The minimum and maximum below let the
        // pointer cross it, which flips the box rather than giving it a negative size.
        const int ax = movesLeft ? right : left;
        const int ay = movesTop ? bottom : top;
        // Snapping a corner makes a square by the longer distance. From an anchor at (10, 10) to
        // pixel (40, 25) the distance is 30, so both axes span 10 to 40, which is 31 pixels.
        if (snap && index % 2 == 0) {
            const int s = std::max(std::abs(px - ax), std::abs(py - ay));
            const int sx = sign(px - ax, movesRight ? 1 : -1);
            const int sy = sign(py - ay, movesBottom ? 1 : -1);
            left = std::min(ax, ax + s * sx);
            right = std::max(ax, ax + s * sx);
            top = std::min(ay, ay + s * sy);
            bottom = std::max(ay, ay + s * sy);
        } else {
            if (movesLeft || movesRight) {
                left = std::min(px, ax);
                right = std::max(px, ax);
            }
            if (movesTop || movesBottom) {
                top = std::min(py, ay);
                bottom = std::max(py, ay);
            }
        }
        out.points = {QPointF(left, top), QPointF(right + 1, bottom + 1)};
        return out;
    }
    if (item.hasPointHandles() && item.points.size() >= 2 && index >= 0 && index < item.points.size()) {
        QPointF q = pixelCenter(point);
        // Angles are taken from the previous point, or from the second point when the first is
        // dragged.
        if (snap)
            q = snapAngle(item.points[index == 0 ? 1 : index - 1], q);
        // The points are stored as start, end and two control points, so the control point of end
        // 0 or 1 is at index 2 or 3. It moves by the same amount, keeping the curve's shape at
        // that end.
        if (supportsLineMode(item.kind) && item.style.lineMode == LineMode::Bezier && item.points.size() == 4
            && index <= 1)
            out.points[index + 2] += q - item.points[index];
        out.points[index] = q;
        return out;
    }
    if (item.kind == Kind::Number && index == 0 && item.points.size() >= 2) {
        const QPointF q = pixelCenter(point);
        out.points[1] = snap ? snapAngle(item.points[0], q) : q;
        return out;
    }
    // Index 1 extends a freehand stroke instead of moving a point. With snapping the stroke so far
    // is replaced by one straight line from its first point; without it a repeated position is not
    // added twice.
    if (item.isFreehand() && index == 1) {
        const QPointF q = pixelCenter(point);
        if (out.points.isEmpty())
            out.points = {q};
        else if (snap)
            out.points = {item.points[0], snapAngle(item.points[0], q)};
        else if (out.points.last() != q)
            out.points.append(q);
    }
    return out;
}

QPointF snapAngle(const QPointF& anchor, const QPointF& point)
{
    const QPointF d = point - anchor;
    const double length = std::hypot(d.x(), d.y());
    if (length == 0)
        return anchor;
    const double step = std::numbers::pi / 12;
    const double theta = std::round(std::atan2(d.y(), d.x()) / step) * step;
    return anchor + QPointF(std::lround(length * std::cos(theta)), std::lround(length * std::sin(theta)));
}

// Floors rather than truncates, so negative coordinates work too: -0.3 becomes -0.5.
QPointF pixelCenter(const QPointF& p)
{
    return QPointF(std::floor(p.x()) + 0.5, std::floor(p.y()) + 0.5);
}

QPoint floorPoint(const QPointF& p)
{
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}

// Both corner pixels are included: equal points give a rectangle of one pixel, not an empty one.
QRect spanRect(const QPoint& a, const QPoint& b)
{
    return QRect(
        QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())), QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

// The index at which ordinary items begin, past the redactions and the spotlights directly after
// them. It equals the item count when there are none above.
int firstAboveRedactions(const Document& document)
{
    int i = document.redactionCount();
    while (i < document.items.size() && document.items[i].kind == Kind::Spotlight)
        ++i;
    return i;
}

// In document order. A brush redaction contributes its whole bounding rectangle, not just the
// pixels it paints.
QList<QRect> redactionRects(const Document& document)
{
    QList<QRect> rects;
    for (const Item& item : document.items) {
        if (item.kind == Kind::Redact)
            rects.append(itemRect(item));
    }
    return rects;
}

QList<Item> redactionItems(const Document& document)
{
    QList<Item> items;
    for (const Item& item : document.items) {
        if (item.kind == Kind::Redact)
            items.append(item);
    }
    return items;
}

} // namespace qx::capture::annot
