/*
 * Turns an item's points and style into the shapes that are drawn and tested: pixel rectangles,
 * arrow and line outlines, clipped strokes and brush masks. Most outlines start from
 * alignedPoints, which puts even-width strokes on pixel edges, and straight and stroked arrows
 * then take separate routes chosen in buildArrowOutline. Arrow outlines and the latest brush mask
 * are cached per thread, so they need no lock, but pointers into the cache must not be passed on
 * or kept. A clip rectangle, where one is taken, limits work to the part near it, and a null clip
 * means the whole shape. Pointer sampling, polyline simplification and colour parsing are here as
 * well.
 */
#include "capture/annotation/item_shapes.h"

#include "capture/annotation/text_layout.h"

#include <QHash>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

namespace qx::capture::annot {

namespace {

int effectiveWidth(const Item& item)
{
    return std::max(1, item.style.width);
}

double length(const QPointF& v)
{
    return std::hypot(v.x(), v.y());
}

// The parameters [from, to] of the part of segment a-b inside `r` (clipped
// one side at a time); none when it misses.
std::optional<std::pair<double, double>> partInside(const QPointF& a, const QPointF& b, const QRectF& r)
{
    // Each side limits the parameter range in turn: `towards` is how far the segment moves towards
    // the side, `room` how far its start is from it. From (0, 0) to (10, 0) against x from 4 to 8,
    // the left side gives 0.4 and the right 0.8, so the part is [0.4, 0.8].
    const QPointF d = b - a;
    const double towards[] = {-d.x(), d.x(), -d.y(), d.y()};
    const double room[] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    double from = 0, to = 1;
    for (int side = 0; side < 4; ++side) {
        // A segment parallel to the side never crosses it: it is either wholly beyond it or not
        // limited by it.
        if (towards[side] == 0) {
            if (room[side] < 0)
                return std::nullopt;
        } else if (const double t = room[side] / towards[side]; towards[side] < 0) {
            from = std::max(from, t);
        } else {
            to = std::min(to, t);
        }
    }
    // Equal values pass, so a segment that only touches a corner still counts.
    if (from > to)
        return std::nullopt;
    return std::pair{from, to};
}

// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int roundAway(double v)
{
    return static_cast<int>(std::lround(v));
}

// Rounds to the nearest 64th: 0.51 becomes 33/64, or 0.515625.
double snap64(double v)
{
    return std::floor(64 * v + 0.5) / 64;
}

// Whether the rectangles overlap or touch; unlike QRectF::intersects, a
// rectangle of no width or height counts.
bool meets(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

QPainterPath closedPolygon(const QPolygonF& polygon)
{
    QPainterPath path;
    if (polygon.isEmpty())
        return path;
    path.moveTo(polygon[0]);
    for (qsizetype i = 1; i < polygon.size(); ++i)
        path.lineTo(polygon[i]);
    path.closeSubpath();
    return path;
}

// `d` must be of length 1. The base lies `u` behind the tip and is 0.9 u wide, so `u` 40 gives a
// base of 36. Orienting it matters because the head overlaps the shaft under the winding rule,
// where opposite directions would cancel out.
QPolygonF headTriangle(const QPointF& tip, const QPointF& d, double u)
{
    const QPointF n(-d.y(), d.x());
    QPolygonF head{tip, tip - u * d + 0.45 * u * n, tip - u * d - 0.45 * u * n};
    orientPolygon(head);
    return head;
}

// At dpr 1 a width of 2 gives 12 and a width of 5 gives 20. An arrow shorter than that is all
// head, so the length is capped at the total.
double headLength(double total, double dpr, int w)
{
    return std::min(total, std::max(12 * dpr, 4.0 * w));
}

// The first vector of the list longer than 1e-12, normalised.
std::optional<QPointF> firstDirection(std::initializer_list<QPointF> candidates)
{
    for (const QPointF& v : candidates) {
        const double l = length(v);
        if (l > 1e-12)
            return v / l;
    }
    return std::nullopt;
}

// The points are start, end, first control and second control, in that order. With any other count
// the item is treated as a polyline.
bool isBezier4(const Item& item)
{
    return supportsLineMode(item.kind) && item.style.lineMode == LineMode::Bezier && item.points.size() == 4;
}

// The direction from the last earlier point that differs from the tip.
std::optional<QPointF> endDirection(const QList<QPointF>& p)
{
    // Points repeated at the end have no direction, so the search goes back to the first that
    // differs; none is returned when all coincide.
    const QPointF tip = p.last();
    for (qsizetype i = p.size() - 2; i >= 0; --i) {
        if (p[i] != tip)
            return firstDirection({tip - p[i]});
    }
    return std::nullopt;
}

std::optional<QPointF> startDirection(const QList<QPointF>& p)
{
    for (qsizetype i = 1; i < p.size(); ++i) {
        if (p[i] != p[0])
            return firstDirection({p[i] - p[0]});
    }
    return std::nullopt;
}

// The centre path cut at an arc length.
QPainterPath cutPath(const Item& item, const QList<QPointF>& p, const QPainterPath& center, double at)
{
    QPainterPath cut;
    if (isBezier4(item)) {
        // Splits the cubic at parameter t by repeated interpolation. The first part has the
        // control points `a` and `ab` and ends at `m`, so it follows the original curve exactly.
        const double t = center.percentAtLength(at);
        const QPointF p0 = p[0], c1 = p[2], c2 = p[3], p3 = p[1];
        const QPointF a = p0 + (c1 - p0) * t;
        const QPointF b = c1 + (c2 - c1) * t;
        const QPointF c = c2 + (p3 - c2) * t;
        const QPointF ab = a + (b - a) * t;
        const QPointF bc = b + (c - b) * t;
        const QPointF m = ab + (bc - ab) * t;
        cut.moveTo(p0);
        cut.cubicTo(a, ab, m);
        return cut;
    }
    cut.moveTo(p[0]);
    // Walks the segments up to the one that holds the cut. With segments of 30 and 40 and a cut at
    // 50, the second is entered with 20 left and cut at t = 0.5.
    double walked = 0;
    for (qsizetype i = 1; i < p.size(); ++i) {
        const double seg = length(p[i] - p[i - 1]);
        if (walked + seg >= at) {
            const double t = seg > 0 ? (at - walked) / seg : 0;
            cut.lineTo(p[i - 1] + (p[i] - p[i - 1]) * t);
            return cut;
        }
        cut.lineTo(p[i]);
        walked += seg;
    }
    return cut;
}

// `style` counts only when `dashed` is set; otherwise the stroke is solid whatever the item says.
QPainterPath strokeOf(
    const QPainterPath& path, double width, LineStyle style, bool dashed, const QRectF& clip = QRectF())
{
    QPainterPathStroker stroker;
    setRoundStroke(stroker, width);
    if (dashed)
        applyLineStyle(stroker, style);
    return visibleStroke(path, stroker, clip);
}

QPainterPath polygonArrow(const Item& item, double dpr, const QRectF& clip)
{
    const auto [head, shaft] = straightArrowPolygons(item, dpr);
    // A fifth of the width in whole pixels, at least 1: width 12 gives 2.
    const int border = std::max(item.style.width / 5, 1);
    // A hollow arrow's border is cut out of its outline by path operations,
    // which lose the hole on a very long shaft: they see only the part near
    // the clip, cut far enough out that the border along the cut lies
    // beyond it.
    const bool cut = item.style.hollowArrow && !clip.isNull();
    const double margin = 2.0 * border + 2;
    const QRectF near = clip.adjusted(-margin, -margin, margin, margin);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QPolygonF& polygon : {head, shaft}) {
        const QPolygonF kept = cut && !polygon.isEmpty() ? clippedPolygon(polygon, near) : polygon;
        // Clipping can leave a polygon with too few points to enclose an area.
        if (kept.size() > 2)
            path.addPath(closedPolygon(kept));
    }
    if (item.style.hollowArrow && !path.isEmpty()) {
        // Merges head and shaft into one outline first; otherwise the border would also run along
        // the seam where they overlap.
        const QPainterPath simple = path.simplified();
        QPainterPathStroker stroker;
        // The stroke is centred on the outline, so half of it lies outside. Intersecting with the
        // shape keeps the inner half, which is `border` wide.
        stroker.setWidth(2.0 * border);
        stroker.setJoinStyle(Qt::RoundJoin);
        path = simple.intersected(stroker.createStroke(simple));
    }
    return path;
}

// For arrows that are curved, bent or dashed: strokes the centre path, cut short, and unites it
// with the head. No length or no direction at the tip gives an empty path.
QPainterPath strokedArrow(const Item& item, double dpr, const QRectF& clip)
{
    const QList<QPointF> p = alignedPoints(item);
    const QPainterPath center = lineCenterPath(item);
    const double total = center.length();
    if (total <= 0)
        return {};
    QPointF tip;
    std::optional<QPointF> d;
    if (isBezier4(item)) {
        const QList<QPointF>& raw = item.points;
        tip = p[1];
        // The head follows the curve's tangent at its end. Should the nearest control point
        // coincide with the end, the next one back is tried, then the start.
        d = firstDirection({raw[1] - raw[3], raw[1] - raw[2], raw[1] - raw[0]});
    } else {
        tip = p.last();
        d = endDirection(p);
    }
    if (!d)
        return {};
    const int w = effectiveWidth(item);
    const double u = headLength(total, dpr, w);
    const QPolygonF head = headTriangle(tip, *d, u);
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    outline.addPath(closedPolygon(head));
    QPainterPath shaft;
    // The shaft ends 0.55 u before the tip, well inside the head, whose base is `u` back, so its
    // round cap doesn't show. With a total of 100 and `u` 20 it stops at 89. An arrow no longer
    // than its head has no shaft.
    if (total > u) {
        shaft = cutPath(item, p, center, total - 0.55 * u);
        outline = outline.united(strokeOf(shaft, w, item.style.lineStyle, true, clip));
    }
    if (!item.style.hollowArrow)
        return outline;
    const int border = std::max(item.style.width / 5, 1);
    QPainterPath inner;
    const QPolygonF inset = insetTriangle(head, border);
    if (!inset.isEmpty())
        inner.addPath(closedPolygon(inset));
    // Only a solid shaft is hollowed; dashes stay filled. Width 12 has a border of 2 and so a core
    // of 8. The core ends inside the head as the shaft does, so its hole runs into the head's.
    if (item.style.lineStyle == LineStyle::Solid && !shaft.isEmpty() && item.style.width - 2 * border > 0) {
        const QPainterPath core = strokeOf(shaft, item.style.width - 2 * border, LineStyle::Solid, false, clip);
        inner = inner.isEmpty() ? core : inner.united(core);
    }
    if (inner.isEmpty())
        return outline;
    // The difference is an outer contour with hole contours: only even-odd keeps the holes open.
    QPainterPath hollow = outline.subtracted(inner);
    hollow.setFillRule(Qt::OddEvenFill);
    return hollow;
}

// Two generations approximate a least-recently-used cache: when `current` is full it becomes
// `previous`, and whatever was not used since the last such change is dropped.
struct ArrowCache {
    QHash<QByteArray, std::shared_ptr<ArrowOutlineEntry>> current;
    QHash<QByteArray, std::shared_ptr<ArrowOutlineEntry>> previous;
};

thread_local ArrowCache arrowCache;

// Remembers one mask, the last made, so a stroke being painted can be extended rather than
// redrawn. `width` is the style's raw width, `rect` is where the mask lies, and a null mask means
// nothing is kept.
struct BrushCache {
    QList<QPointF> points;
    int width = 0;
    std::optional<QRect> area; // none: the whole item
    QRect rect;
    QImage mask;
};

thread_local BrushCache brushCache;

// Floors the first point, so its fraction of a pixel stays in the shape and outlines differ only
// by whole-pixel moves.
QPoint itemOrigin(const Item& item)
{
    if (item.points.isEmpty())
        return {};
    return QPoint(int(std::floor(item.points[0].x())), int(std::floor(item.points[0].y())));
}

// Builds the key from raw bytes, with points relative to the origin: an arrow moved by whole
// pixels keeps its key. A first point at 10.5 gives 0.5, and so does one at 17.5. A new style
// field that alters the outline has to be added here, or an outdated outline would be returned.
QByteArray arrowKey(const Item& item, const QPoint& origin, double dpr)
{
    QByteArray key;
    const auto put = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(item.style.width);
    put(item.style.lineMode);
    put(item.style.lineStyle);
    put(item.style.hollowArrow);
    put(dpr);
    for (const QPointF& p : item.points) {
        put(p.x() - origin.x());
        put(p.y() - origin.y());
    }
    return key;
}

// Whether the centre of pixel (x, y) lies within the radius of segment a-b
// (ab = b - a, len2 its squared length).
bool covers(const QPointF& a, const QPointF& ab, double len2, double r2, int x, int y)
{
    const QPointF c(x + 0.5, y + 0.5);
    // A segment of no length is a dot, and t stays 0 rather than dividing by zero. The clamp turns
    // the distance to an endless line into the distance to the segment, which gives the round
    // ends.
    double t = len2 > 0 ? QPointF::dotProduct(c - a, ab) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + ab * t - c;
    return QPointF::dotProduct(q, q) <= r2;
}

// Sets to 255 the pixels of `r` (image pixel (0, 0) is r's top-left)
// whose centres lie within the radius of segment a-b, in the segment's box
// grown by `grow`. The pixels a row holds form one run (the disc swept along
// the segment is convex): it is found from the column nearest the segment by
// a search on either side, so a wide brush costs its rows, not its area.
void rasteriseSegment(QImage& image, const QRect& r, const QPointF& a, const QPointF& b, double radius, int grow)
{
    const QRect box = QRect(QPoint(int(std::floor(std::min(a.x(), b.x()))), int(std::floor(std::min(a.y(), b.y())))),
        QPoint(int(std::floor(std::max(a.x(), b.x()))), int(std::floor(std::max(a.y(), b.y())))))
                          .adjusted(-grow, -grow, grow, grow)
                          .intersected(r);
    if (box.isEmpty())
        return;
    const double r2 = radius * radius;
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    for (int y = box.top(); y <= box.bottom(); ++y) {
        // The centre line's x nearest the segment: where the segment crosses
        // the row, else at its end nearer the row.
        const double cy = y + 0.5;
        double nearest;
        // Every x along a level segment is equally near, so the middle is taken; this also keeps
        // the division by ab.y() below from meeting zero.
        if (a.y() == b.y())
            nearest = (a.x() + b.x()) / 2;
        else if ((a.y() - cy) * (b.y() - cy) <= 0)
            nearest = a.x() + ab.x() * (cy - a.y()) / ab.y();
        else
            nearest = std::abs(a.y() - cy) < std::abs(b.y() - cy) ? a.x() : b.x();
        // This column's centre lies at or left of `nearest` and the next one's to the right, so
        // trying both finds a covered pixel beside it. For 7.2 these are columns 6 and 7, with
        // centres at 6.5 and 7.5.
        const int column = int(std::clamp(std::floor(nearest - 0.5), double(box.left()), double(box.right())));
        std::optional<int> covered;
        for (const int x : {column, column + 1}) {
            if (x <= box.right() && covers(a, ab, len2, r2, x, y)) {
                covered = x;
                break;
            }
        }
        if (!covered)
            continue;
        const int inside = *covered;
        // Coverage changes once between the box's left edge and `inside`, so halving finds the
        // edge of the run.
        int low = box.left(), high = inside; // the first covered column lies in [low, high]
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (covers(a, ab, len2, r2, mid, y))
                high = mid;
            else
                low = mid + 1;
        }
        const int first = low;
        low = inside;
        high = box.right(); // the last covered column lies in [low, high]
        while (low < high) {
            // Rounds up, unlike the search above. With two columns left, rounding down would test
            // `low` again and never finish.
            const int mid = high - (high - low) / 2;
            if (covers(a, ab, len2, r2, mid, y))
                low = mid;
            else
                high = mid - 1;
        }
        // Both ends are included, hence the 1. Segments that overlap write the same value, so the
        // joints of a stroke don't show.
        std::memset(image.scanLine(y - r.top()) + (first - r.left()), 255, std::size_t(low - first + 1));
    }
}

// The brush mask over `rect` (the item's rectangle, or the part of it a
// caller asked for), extended from the thread's cached mask when that was
// made for the same width and area from the first points of this stroke.
QImage brushMaskOver(const Item& item, const QRect& rect, const std::optional<QRect>& area)
{
    const int w = effectiveWidth(item);
    // The radius is exact, while `grow` is rounded up to whole pixels: width 5 gives 2.5 and 3.
    // itemRect grows by the same amount, so the rectangle holds the whole stroke.
    const double radius = w / 2.0;
    const int grow = (w + 1) / 2;
    BrushCache& cache = brushCache;
    const QList<QPointF>& p = item.points;
    // The same stroke again: the image is returned sharing its data, without painting anything.
    if (!cache.mask.isNull() && cache.width == item.style.width && cache.area == area && cache.points == p)
        return cache.mask;
    QImage image(rect.size(), QImage::Format_Grayscale8);
    if (image.isNull())
        return image;
    image.fill(0);
    const qsizetype c = cache.points.size();
    qsizetype from = 0;
    // Extending needs the same width and area, and the cached points as a prefix of the new ones.
    // The new rectangle must contain the old one too, or the row copies below would write outside
    // the image.
    if (!cache.mask.isNull() && cache.width == item.style.width && cache.area == area && c > 1 && c < p.size()
        && rect.contains(cache.rect) && std::equal(cache.points.begin(), cache.points.end(), p.begin())) {
        // The rectangle grows to the left and top as the stroke goes there: a mask from x 10
        // copied into one from x 4 lands 6 pixels in.
        const QPoint offset = cache.rect.topLeft() - rect.topLeft();
        for (int y = 0; y < cache.mask.height(); ++y)
            std::memcpy(image.scanLine(y + offset.y()) + offset.x(), cache.mask.constScanLine(y), cache.mask.width());
        // Segment k joins points k - 1 and k, so starting at the old count also paints the segment
        // from the last cached point to the first new one.
        from = c;
    }
    // A single point has no segment, so it is painted as one of no length, which is a round dot.
    if (from == 0 && p.size() == 1)
        rasteriseSegment(image, rect, p[0], p[0], radius, grow);
    for (qsizetype k = std::max<qsizetype>(from, 1); k < p.size(); ++k)
        rasteriseSegment(image, rect, p[k - 1], p[k], radius, grow);
    // Recorded only after the mask is finished, and a failed allocation returns before this, so
    // the cache always describes the image it holds.
    cache.points = p;
    cache.width = item.style.width;
    cache.area = area;
    cache.rect = rect;
    cache.mask = image;
    return image;
}

} // namespace

// Decides by shape as well as by kind: a brush redaction, a freehand spotlight and a freehand
// marker have no box to resize.
bool Item::hasBoxHandles() const
{
    switch (kind) {
    case Kind::Rect:
    case Kind::Ellipse:
        return true;
    case Kind::Marker:
        return style.markerMode == MarkerMode::Rectangle;
    case Kind::Redact:
        return style.shape == RedactShape::Box;
    case Kind::Spotlight:
        return style.spotlightShape != SpotlightShape::Freehand;
    default:
        return false;
    }
}

bool Item::hasPointHandles() const
{
    return kind == Kind::Arrow || kind == Kind::Line || (kind == Kind::Marker && style.markerMode == MarkerMode::Line);
}

// The items that dragHandle grows by appending points. They have neither box nor point handles.
bool Item::isFreehand() const
{
    return kind == Kind::Pen || (kind == Kind::Marker && style.markerMode == MarkerMode::Freehand) || isBrushRedaction()
        || isFreehandSpotlight();
}

bool Item::isBrushRedaction() const
{
    return kind == Kind::Redact && style.shape == RedactShape::Brush;
}

bool Item::isFreehandSpotlight() const
{
    return kind == Kind::Spotlight && style.spotlightShape == SpotlightShape::Freehand;
}

// Two points in polyline mode make a straight arrow, which Item::hits can test without an outline.
bool Item::isPolylineArrow() const
{
    return kind == Kind::Arrow && style.lineMode == LineMode::Polyline && points.size() > 2;
}

QList<QPointF> alignedPoints(const Item& item)
{
    QList<QPointF> p = item.points;
    if (p.size() < 2 || effectiveWidth(item) % 2 == 1)
        return p;
    const QPointF first = p[0];
    const bool sameY = std::all_of(p.begin(), p.end(), [&](const QPointF& q) { return q.y() == first.y(); });
    const bool sameX = std::all_of(p.begin(), p.end(), [&](const QPointF& q) { return q.x() == first.x(); });
    if (sameX && sameY)
        return p;
    // A level line moves up only. Its x stays, so its ends are not shifted along the line.
    if (sameY) {
        for (QPointF& q : p)
            q.ry() -= 0.5;
    } else if (sameX) {
        for (QPointF& q : p)
            q.rx() -= 0.5;
    } else if ((item.kind == Kind::Arrow || item.kind == Kind::Line) && item.style.lineMode == LineMode::Polyline) {
        // A bent line can have both level and upright parts, so it moves on both axes. Other
        // slanted shapes stay, as their edges are antialiased anyway.
        for (QPointF& q : p)
            q -= QPointF(0.5, 0.5);
    }
    return p;
}

// For boxes the second point is an exclusive corner: (10, 10) and (35, 20) give 25 by 10. Freehand
// shapes instead take the pixels their points fall in, so a single point already has an area of
// one pixel.
QRect itemRect(const Item& item)
{
    const auto pixelUnion = [&item]() {
        QRect r;
        for (const QPointF& p : item.points)
            r |= QRect(int(std::floor(p.x())), int(std::floor(p.y())), 1, 1);
        return r;
    };
    if (item.isBrushRedaction()) {
        if (item.points.isEmpty())
            return {};
        // Half the brush width rounded up, matching the growth used when the mask is painted.
        const int g = (effectiveWidth(item) + 1) / 2;
        return pixelUnion().adjusted(-g, -g, g, g);
    }
    if (item.isFreehandSpotlight())
        return pixelUnion();
    if (item.points.size() < 2)
        return {};
    const QPointF a = item.points[0], b = item.points[1];
    // The edges are rounded and then subtracted, not the size itself: 0.4 to 10.6 becomes 0 to 11.
    // The minimum and maximum let the points be in either order.
    const int left = roundAway(std::min(a.x(), b.x()));
    const int top = roundAway(std::min(a.y(), b.y()));
    return QRect(left, top, roundAway(std::max(a.x(), b.x())) - left, roundAway(std::max(a.y(), b.y())) - top);
}

// The inverse of itemRect for box shapes: the second point is x plus width, not QRect::right(),
// which would lose a pixel.
QList<QPointF> rectPoints(const QRect& rect)
{
    return {QPointF(rect.x(), rect.y()), QPointF(rect.x() + rect.width(), rect.y() + rect.height())};
}

// The offset is whole pixels, so the points keep their fractions and the shape is aligned exactly
// as before the move.
Item translatedItem(const Item& item, const QPoint& offset)
{
    Item moved = item;
    for (QPointF& p : moved.points)
        p += offset;
    return moved;
}

// Returns head and shaft apart, both wound the same way. Both are empty when the ends coincide,
// and the shaft alone is when the arrow is no longer than its head.
std::pair<QPolygonF, QPolygonF> straightArrowPolygons(const Item& item, double dpr)
{
    const QList<QPointF> p = alignedPoints(item);
    if (p.size() < 2)
        return {};
    const QPointF s = p[0], e = p[1];
    const double total = length(e - s);
    if (total == 0)
        return {};
    const QPointF d = (e - s) / total;
    const QPointF n(-d.y(), d.x());
    const int w = effectiveWidth(item);
    const double u = headLength(total, dpr, w);
    const QPolygonF head = headTriangle(e, d, u);
    QPolygonF shaft;
    if (total > u) {
        const double h = w / 2.0;
        // The shaft begins half a pixel behind the start, to the edge of the start's pixel, and
        // ends half way into the head so that no gap shows at its base. An arrow of 100 with `u`
        // 20 has a shaft from -0.5 to 90 and a head from 80 to 100.
        shaft = {s - 0.5 * d + h * n, e - (u / 2) * d + h * n, e - (u / 2) * d - h * n, s - 0.5 * d - h * n};
        orientPolygon(shaft);
    }
    return {head, shaft};
}

// Curved, bent or dashed arrows need a stroked centre path, while a solid straight one is just two
// polygons. A Bezier arrow still short of its four points falls through to the straight form.
QPainterPath buildArrowOutline(const Item& item, double dpr, const QRectF& clip)
{
    const LineMode mode = item.style.lineMode;
    const bool stroked = (mode == LineMode::Bezier && item.points.size() == 4)
        || (mode == LineMode::Polyline && item.points.size() >= 3) || item.style.lineStyle != LineStyle::Solid;
    if (stroked)
        return strokedArrow(item, dpr, clip);
    QPainterPath path = polygonArrow(item, dpr, clip);
    path.setFillRule(Qt::WindingFill);
    return path;
}

// The outline is returned relative to `origin`, so callers move either it or their point by that
// much. The pointer belongs to the cache and may dangle after later calls on this thread, so use
// it at once.
std::pair<const ArrowOutlineEntry*, QPoint> cachedArrowOutline(const Item& item, double dpr)
{
    const QPoint origin = itemOrigin(item);
    const QByteArray key = arrowKey(item, origin, dpr);
    ArrowCache& cache = arrowCache;
    if (const auto it = cache.current.constFind(key); it != cache.current.constEnd())
        return {it->get(), origin};
    std::shared_ptr<ArrowOutlineEntry> entry;
    // A hit in the older generation is moved to the current one, which saves it from the next
    // clearing.
    if (const auto it = cache.previous.find(key); it != cache.previous.end()) {
        entry = *it;
        cache.previous.erase(it);
    } else {
        entry = std::make_shared<ArrowOutlineEntry>();
        entry->path = buildArrowOutline(translatedItem(item, -origin), dpr);
    }
    // Replacing `previous` frees the outlines that were not used during a whole generation.
    // `entry` is held by its own pointer here and inserted after, so the change can't drop it.
    if (cache.current.size() >= 128) {
        cache.previous = std::move(cache.current);
        cache.current.clear();
    }
    cache.current.insert(key, entry);
    return {entry.get(), origin};
}

QPainterPath arrowOutline(const Item& item, double dpr)
{
    const auto [entry, origin] = cachedArrowOutline(item, dpr);
    return entry->path.translated(origin);
}

// A dashed arrow is measured as a solid one, so its bounds don't depend on where the last dash
// falls. It is also filled, since the hole lies inside and costs path operations for nothing. This
// goes round the cache, leaving it to outlines that are drawn or hit.
QRectF arrowBounds(const Item& item, double dpr)
{
    if (item.style.lineStyle == LineStyle::Solid)
        return arrowOutline(item, dpr).boundingRect();
    Item solid = item;
    solid.style.lineStyle = LineStyle::Solid;
    solid.style.hollowArrow = false;
    return strokedArrow(solid, dpr, QRectF()).boundingRect();
}

QPolygonF insetTriangle(const QPolygonF& t, double distance)
{
    if (t.size() != 3)
        return {};
    const double a = length(t[1] - t[2]);
    const double b = length(t[2] - t[0]);
    const double c = length(t[0] - t[1]);
    const double perimeter = a + b + c;
    if (perimeter <= 0)
        return {};
    const QPointF e1 = t[1] - t[0], e2 = t[2] - t[0];
    // The radius of the inscribed circle: twice the area over the perimeter. A triangle with sides
    // 3, 4 and 5 gives 12 / 12 = 1.
    const double r = std::abs(e1.x() * e2.y() - e1.y() * e2.x()) / perimeter;
    // At a distance of the radius or more the triangle has shrunk to nothing. Written as a
    // negation so that a NaN is turned away too.
    if (!(distance < r))
        return {};
    const QPointF incentre = (a * t[0] + b * t[1] + c * t[2]) / perimeter;
    QPolygonF inset;
    // Scaling about the incentre moves all three sides in by the same distance, because it is
    // equally far from each. With radius 1 and distance 0.5 the scale is 0.5.
    for (const QPointF& v : t)
        inset << incentre + (v - incentre) * ((r - distance) / r);
    return inset;
}

// The sum is twice the signed area. Negative polygons are reversed, so all come out wound alike
// and overlapping ones add up under the winding rule instead of cancelling out.
void orientPolygon(QPolygonF& polygon)
{
    double sum = 0;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF& p = polygon[i];
        const QPointF& q = polygon[(i + 1) % polygon.size()];
        sum += p.x() * q.y() - q.x() * p.y();
    }
    if (sum / 2 < 0)
        std::reverse(polygon.begin(), polygon.end());
}

QPainterPath lineCenterPath(const Item& item)
{
    const QList<QPointF> p = alignedPoints(item);
    QPainterPath path;
    if (p.size() < 2)
        return path;
    path.moveTo(p[0]);
    if (isBezier4(item)) {
        // The end is stored before the control points, so the order here is 2, 3, 1.
        path.cubicTo(p[2], p[3], p[1]);
        return path;
    }
    for (qsizetype i = 1; i < p.size(); ++i)
        path.lineTo(p[i]);
    if (item.closed)
        path.closeSubpath();
    return path;
}

QList<QLineF> endBarSegments(const Item& item, double dpr)
{
    // A closed line has no ends to mark.
    if (item.kind != Kind::Line || !item.style.endBars || item.closed || item.points.size() < 2)
        return {};
    const QList<QPointF> p = alignedPoints(item);
    QPointF start = p[0], end;
    std::optional<QPointF> ds, de;
    if (isBezier4(item)) {
        end = p[1];
        // Each end's direction comes from its nearest control point, then the farther one, then
        // the other end, so a control point lying on the end still leaves a direction.
        ds = firstDirection({p[2] - p[0], p[3] - p[0], p[1] - p[0]});
        de = firstDirection({p[1] - p[3], p[1] - p[2], p[1] - p[0]});
    } else {
        end = p.last();
        ds = startDirection(p);
        de = endDirection(p);
    }
    if (!ds || !de)
        return {};
    const int w = effectiveWidth(item);
    // At dpr 1 a width of 2 gives bars of 12, 6 to each side; a width of 5 gives bars of 20.
    const double half = std::max(12 * dpr, 4.0 * w) / 2;
    const auto bar = [&](QPointF at, const QPointF& d) {
        // alignedPoints moves a level line on y only, but its bar is upright and needs a whole x
        // to be sharp. At x 10.5 it goes to 10, so a bar of width 2 covers 9 to 11. For an upright
        // line the axes swap.
        if (w % 2 == 0) {
            if (d.y() == 0)
                at.setX(std::floor(at.x()));
            else if (d.x() == 0)
                at.setY(std::floor(at.y()));
        }
        const QPointF n(d.y(), -d.x());
        return QLineF(at + half * n, at - half * n);
    };
    return {bar(start, *ds), bar(end, *de)};
}

QPainterPath lineOutline(const Item& item, double dpr, const QRectF& clip)
{
    const QList<QLineF> bars = endBarSegments(item, dpr);
    const int w = effectiveWidth(item);
    QPainterPathStroker stroker;
    stroker.setWidth(w);
    stroker.setJoinStyle(Qt::RoundJoin);
    // With bars the ends are flat, as a round cap would stick out beyond the bar. This has to
    // precede applyLineStyle, which sets its own cap for dashes and dots.
    stroker.setCapStyle(bars.isEmpty() ? Qt::RoundCap : Qt::FlatCap);
    applyLineStyle(stroker, item.style.lineStyle);
    QPainterPath outline = visibleStroke(lineCenterPath(item), stroker, clip);
    for (const QLineF& bar : bars) {
        QPainterPath segment;
        segment.moveTo(bar.p1());
        segment.lineTo(bar.p2());
        // Bars are solid even on a dashed line, so its ends stay marked whatever the dash pattern
        // does there.
        outline = outline.united(strokeOf(segment, w, LineStyle::Solid, false));
    }
    return outline;
}

// Without a clip the curves themselves are stroked; with one they are flattened first, because
// clipping works on straight edges.
QPainterPath visibleStroke(const QPainterPath& centre, const QPainterPathStroker& stroker, const QRectF& clip)
{
    if (clip.isNull())
        return stroker.createStroke(centre);
    return visibleStroke(centre.toSubpathPolygons(), stroker, clip);
}

// Cuts the centre line into runs near the clip and strokes each by itself, so the work depends on
// what is visible rather than on the whole length. The outline may reach past the clip and isn't
// trimmed to it.
QPainterPath visibleStroke(const QList<QPolygonF>& centre, const QPainterPathStroker& stroker, const QRectF& clip)
{
    if (clip.isNull()) {
        QPainterPath whole;
        for (const QPolygonF& polygon : centre)
            whole.addPolygon(polygon);
        return stroker.createStroke(whole);
    }
    const double w = stroker.width();
    const double reach = 2 * w + 2; // caps, joins and mitres stay within it
    const QRectF near = clip.adjusted(-reach, -reach, reach, reach);
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    for (const QPolygonF& polygon : centre) {
        double travelled = 0;
        double runStart = 0;
        QPainterPath run;
        const auto flush = [&] {
            if (run.isEmpty())
                return;
            // A stroker can't be copied, so its settings are carried over one by one. A setting
            // newly used by callers has to be added here.
            QPainterPathStroker part;
            part.setWidth(w);
            part.setCapStyle(stroker.capStyle());
            part.setJoinStyle(stroker.joinStyle());
            part.setMiterLimit(stroker.miterLimit());
            part.setDashPattern(stroker.dashPattern());
            // Dash offsets count in stroke widths, so the distance skipped is divided by the width
            // and the dashes stay where an uncut stroke has them. A run starting 100 along with
            // width 4 is 25 units in, five full periods of the 3 and 2 pattern.
            part.setDashOffset(stroker.dashOffset() + runStart / w);
            outline.addPath(part.createStroke(run));
            run = QPainterPath();
        };
        for (qsizetype i = 0; i + 1 < polygon.size(); ++i) {
            const QPointF a = polygon[i], b = polygon[i + 1];
            const double edge = length(b - a);
            if (const auto part = partInside(a, b, near)) {
                if (run.isEmpty()) {
                    run.moveTo(a + (b - a) * part->first);
                    runStart = travelled + edge * part->first;
                }
                run.lineTo(a + (b - a) * part->second);
                // The line leaves the area within this edge, so the run ends here. Reaching 1
                // means the next edge may carry on the same run with a proper join.
                if (part->second < 1)
                    flush();
            } else {
                flush();
            }
            // Edges outside the clip count as well, or the dash pattern would shift as the clip
            // moves.
            travelled += edge;
        }
        flush();
    }
    return outline;
}

// Pattern lengths are in stroke widths: dashes of width 4 are 12 long with gaps of 8. A dot is a
// dash of almost no length whose round caps draw a circle one width across. Solid leaves the
// stroker as it was.
void applyLineStyle(QPainterPathStroker& stroker, LineStyle style)
{
    if (style == LineStyle::Dashed) {
        stroker.setCapStyle(Qt::FlatCap);
        stroker.setDashPattern(QList<qreal>{3.0, 2.0});
    } else if (style == LineStyle::Dotted) {
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setDashPattern(QList<qreal>{0.001, 2.2});
    }
}

// Uses the inner points as control points and the midpoints between them as joints, so
// neighbouring curves share a tangent and no corner shows. The curve passes through the first and
// last points but in general only near the others.
QPainterPath smoothPenPath(const QList<QPointF>& p)
{
    QPainterPath path;
    if (p.isEmpty())
        return path;
    path.moveTo(p[0]);
    if (p.size() == 2) {
        path.lineTo(p[1]);
        return path;
    }
    if (p.size() < 2)
        return path;
    for (qsizetype i = 2; i < p.size(); ++i)
        path.quadTo(p[i - 1], (p[i - 1] + p[i]) / 2);
    path.lineTo(p.last());
    return path;
}

void setRoundStroke(QPainterPathStroker& stroker, double width)
{
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
}

// Clips whole curves rather than flattened edges, so what is kept has the same curves as
// smoothPenPath. Without a clip, or with fewer than three points, the general route is taken.
QPainterPath visiblePenStroke(const QList<QPointF>& p, const QPainterPathStroker& stroker, const QRectF& clip)
{
    const qsizetype n = p.size();
    if (clip.isNull() || n < 3)
        return visibleStroke(smoothPenPath(p), stroker, clip);
    const double reach = 2 * stroker.width() + 2;
    const QRectF near = clip.adjusted(-reach, -reach, reach, reach);
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    QPainterPath run;
    const auto flush = [&] {
        if (!run.isEmpty())
            outline.addPath(stroker.createStroke(run));
        run = QPainterPath();
    };
    // Curve i runs from the middle of p[i - 2] and p[i - 1] (p[0] for the
    // first) to the middle of p[i - 1] and p[i] round p[i - 1], so it stays
    // inside the box of the three; the path ends in a line to the last point.
    for (qsizetype i = 2; i <= n; ++i) {
        const QPointF from = i == 2 ? p[0] : (p[i - 2] + p[i - 1]) / 2;
        // Testing the box of the three points may keep a curve that misses the clip but never
        // drops one that meets it. The closing line can be level or upright and have a flat box,
        // which is why `meets` is used.
        const QRectF hull
            = i < n ? QPolygonF{p[i - 2], p[i - 1], p[i]}.boundingRect() : QRectF(from, p[n - 1]).normalized();
        if (!meets(hull, near)) {
            // The curves skipped here break the path, so the run is stroked now and the next one
            // starts afresh at its own `from`.
            flush();
            continue;
        }
        if (run.isEmpty())
            run.moveTo(from);
        if (i < n)
            run.quadTo(p[i - 1], (p[i - 1] + p[i]) / 2);
        else
            run.lineTo(p[n - 1]);
    }
    flush();
    return outline;
}

// Cuts by one side at a time, each pass working on the previous result. A polygon wholly outside
// comes back empty.
QPolygonF clippedPolygon(QPolygonF polygon, const QRectF& clip)
{
    struct Side {
        bool vertical;
        double at;
        bool keepBelow;
    };
    const Side sides[] = {{true, clip.left(), false}, {true, clip.right(), true}, {false, clip.top(), false},
        {false, clip.bottom(), true}};
    for (const Side& side : sides) {
        const auto value = [&side](const QPointF& p) { return side.vertical ? p.x() : p.y(); };
        const auto inside
            = [&](const QPointF& p) { return side.keepBelow ? value(p) <= side.at : value(p) >= side.at; };
        const auto crossing = [&](const QPointF& a, const QPointF& b) {
            // Called only when one end is inside and the other isn't, so the two values differ and
            // the division holds.
            const double t = (side.at - value(a)) / (value(b) - value(a));
            // The coordinate on the side is set exactly, so the cut edge runs straight along the
            // clip; only the other one is computed and rounded.
            return side.vertical ? QPointF(side.at, snap64(a.y() + (b.y() - a.y()) * t))
                                 : QPointF(snap64(a.x() + (b.x() - a.x()) * t), side.at);
        };
        QPolygonF out;
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            const QPointF& a = polygon[i];
            const QPointF& b = polygon[(i + 1) % polygon.size()];
            if (inside(a)) {
                out.append(a);
                if (!inside(b))
                    out.append(crossing(a, b));
            } else if (inside(b)) {
                out.append(crossing(a, b));
            }
        }
        polygon = std::move(out);
        // Nothing is left for the other sides to cut.
        if (polygon.isEmpty())
            break;
    }
    return polygon;
}

// Under three points enclose no area, so the path is empty.
QPainterPath freehandSpotlightPath(const Item& item)
{
    QPainterPath path;
    if (!item.isFreehandSpotlight() || item.points.size() <= 2)
        return path;
    path.setFillRule(Qt::WindingFill);
    path.addPolygon(QPolygonF(item.points));
    path.closeSubpath();
    return path;
}

QImage brushMask(const Item& item)
{
    if (!item.isBrushRedaction())
        return {};
    return brushMaskOver(item, itemRect(item), std::nullopt);
}

// The mask's top-left pixel is that of the item's rectangle cut to `area`, not of `area` itself. A
// null image means no overlap, a failed allocation or an item that isn't a brush redaction.
QImage brushMask(const Item& item, const QRect& area)
{
    if (!item.isBrushRedaction())
        return {};
    const QRect r = itemRect(item);
    // When all of the item is wanted the mask is kept as a whole one, so a later call with another
    // large enough area finds it again.
    if (area.contains(r))
        return brushMaskOver(item, r, std::nullopt);
    const QRect part = r.intersected(area);
    if (part.isEmpty())
        return {};
    // `area` is passed along with the part because the part grows with the stroke while the area
    // stays, and brushMaskOver needs the same area to extend its last mask.
    return brushMaskOver(item, part, area);
}

// A negative lag becomes 0. Spacing is at least 0.01, since the loop in `add` advances by it and
// would never end at zero. `remaining` starts from `spacing`, so the class must declare `spacing`
// first.
StrokeSampler::StrokeSampler(const QPointF& first, double lagLength, double spacingLength)
    : anchor(first)
    , lag(lagLength > 0 ? lagLength : 0)
    , spacing(std::max(spacingLength, 0.01))
    , remaining(spacing)
{
}

// The anchor trails the pointer at a distance of `lag`, which smooths out jitter, and points are
// laid at equal spacing along the anchor's path. The list's last one or two points, counted by
// `tail`, are provisional: they join the stroke to the pointer and go on the next call. So the
// same list must be passed each time, and nothing else may append to it.
void StrokeSampler::add(QList<QPointF>& points, const QPointF& pointer)
{
    if (points.isEmpty()) {
        points.append(pointer);
        anchor = pointer;
        remaining = spacing;
        tail = 0;
        return;
    }
    if (points.last() == pointer)
        return;
    // Limited to the list's size, in case the caller has shortened it since the last call.
    points.resize(points.size() - std::min<qsizetype>(tail, points.size()));
    tail = 0;
    const double distance = length(pointer - anchor);
    if (distance > lag) {
        // With spacing 5, lag 10, the anchor at 0 and the pointer at 22, the anchor moves to 12
        // and points are laid at 5 and 10. Two of the next five are already walked, so `remaining`
        // becomes 3 and the next point falls at 15.
        const QPointF next = pointer + (anchor - pointer) * (lag / distance);
        const double travel = length(next - anchor);
        if (travel > 0) {
            const QPointF dir = (next - anchor) / travel;
            if (travel >= remaining) {
                double at = remaining;
                points.append(anchor + dir * at);
                while (travel - at >= spacing) {
                    at += spacing;
                    points.append(anchor + dir * at);
                }
                remaining = spacing - (travel - at);
            } else {
                remaining -= travel;
            }
        }
        anchor = next;
    }
    // Each is skipped when it equals the point before it, so the list gains no repeated points.
    if (points.isEmpty() || points.last() != anchor) {
        points.append(anchor);
        ++tail;
    }
    if (points.last() != pointer) {
        points.append(pointer);
        ++tail;
    }
}

// Clamping t keeps the nearest point on the segment, so beyond an end the distance is to that end.
// A segment of no length is measured as a point.
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    if (len2 <= 0)
        return length(p - a);
    const double t = std::clamp(QPointF::dotProduct(p - a, ab) / len2, 0.0, 1.0);
    return length(a + ab * t - p);
}

// Keeps both ends and splits at the point farthest from the chord for as long as it is more than
// `tolerance` away. With (0, 0), (5, 1) and (10, 0) the middle point is 1 off, so a tolerance of 2
// drops it. The ranges wait on a list instead of recursing, so a long stroke can't exhaust the
// call stack.
QList<QPointF> simplifyPolyline(const QList<QPointF>& points, double tolerance)
{
    const qsizetype n = points.size();
    if (n < 3)
        return points;
    QList<bool> keep(n, false);
    keep[0] = keep[n - 1] = true;
    QList<std::pair<qsizetype, qsizetype>> stack{{0, n - 1}};
    while (!stack.isEmpty()) {
        const auto [i, j] = stack.takeLast();
        // Starts below zero so that points lying right on the chord can still be chosen; `k` stays
        // -1 only when there is none between the ends.
        double best = -1;
        qsizetype k = -1;
        for (qsizetype m = i + 1; m < j; ++m) {
            const double d = segmentDistance(points[m], points[i], points[j]);
            if (d > best) {
                best = d;
                k = m;
            }
        }
        if (k >= 0 && best > tolerance) {
            keep[k] = true;
            stack.append({i, k});
            stack.append({k, j});
        }
    }
    QList<QPointF> kept;
    for (qsizetype m = 0; m < n; ++m) {
        if (keep[m])
            kept.append(points[m]);
    }
    return kept;
}

// Takes just a hash and six digits in either case, and the result is opaque: "#1E90FF" gives
// 0xFF1E90FF. Short forms, forms with alpha and surrounding spaces give none.
std::optional<QRgb> parseHexColor(const QString& text)
{
    if (text.size() != 7 || text[0] != QLatin1Char('#'))
        return std::nullopt;
    QRgb value = 0;
    for (qsizetype i = 1; i < 7; ++i) {
        const ushort c = text[i].unicode();
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + QRgb(digit);
    }
    return 0xFF000000u | value;
}

// Clears the arrow and brush caches of the calling thread only; other threads keep theirs.
// Pointers from cachedArrowOutline are invalid afterwards.
void clearGeometryCaches()
{
    arrowCache.current.clear();
    arrowCache.previous.clear();
    brushCache = BrushCache{};
    clearTextMetricsCache();
}

} // namespace qx::capture::annot
