/*
 * Turns an annotation item into a recipe, a list of drawing steps in paint order with its bounds
 * and cache cost, and fills the resulting shapes into a target. buildRecipe picks the steps by the
 * item's kind; they go through a Builder, which sends outlines to makeShape to be flattened,
 * snapped to 1/64 pixel and split at 256-pixel tile lines. Those split points let fillShape cut a
 * shape to any region and still give the same pixels. Strokes with very many points are kept as
 * points: cellShape outlines them a cell at a time, or hands back the pieces for denseStrokeMask
 * and drawCoverage. Small shapes are shared through a per-thread cache, and tiled strokes are
 * numbered from one process-wide counter.
 */
#include "capture/annotation/drawing_recipe.h"

#include "capture/annotation/coverage_raster.h"
#include "capture/annotation/glyph_layers.h"
#include "capture/annotation/item_shapes.h"
#include "capture/annotation/redaction.h"
#include "capture/annotation/text_layout.h"

#include <QPainterPathStroker>
#include <QTransform>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <unordered_set>

namespace qx::capture::annot {

namespace {

// The tile size in pixels. A power of two, so its multiples and the divisions by it are exact in a
// double and a vertex put on a tile line lies exactly on it.
constexpr double grid = 256;

// Rounds to the nearest 1/64, halves upwards for negative values too, so moving a point by whole
// pixels never changes how it rounds. For example 0.3 gives floor(19.2 + 0.5) / 64 = 19/64.
double snap64(double v)
{
    return std::floor(64 * v + 0.5) / 64;
}

QPointF snap64(const QPointF& p)
{
    return QPointF(snap64(p.x()), snap64(p.y()));
}

QPainterPath rounded(const QRectF& r, double radius)
{
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(r, radius, radius);
    else
        path.addRect(r);
    return path;
}

QPainterPath ellipse(const QRectF& r)
{
    QPainterPath path;
    path.addEllipse(r);
    return path;
}

// Consecutive equal vertices (and a last one equal to the first) dropped.
QPolygonF withoutRepeats(const QPolygonF& polygon)
{
    QPolygonF out;
    for (const QPointF& p : polygon) {
        if (out.isEmpty() || out.last() != p)
            out.append(p);
    }
    while (out.size() > 1 && out.last() == out.first())
        out.removeLast();
    return out;
}

// Does not check the size: taking more than half a side gives a rectangle of negative size. The
// rectangle and ellipse steps test 2 * w against both sides before they come here.
QRectF shrunk(const QRectF& r, double by)
{
    return r.adjusted(by, by, -by, -by);
}

// The whole pixel holding the first point, so the item must have one. Floor rather than truncation
// keeps what is left in [0, 1) for negative positions as well: (-3.25, 10.5) gives (-4, 10) and
// leaves (0.75, 0.5).
QPoint originOf(const Item& item)
{
    return QPoint(int(std::floor(item.points[0].x())), int(std::floor(item.points[0].y())));
}

// Collects the steps of one recipe in the order they are painted. Bounds grow in canvas
// coordinates, while shapes keep coordinates relative to their origin. Rectangles, shapes and
// texts that would draw nothing add no step.
class Builder {
public:
    Builder(const Item& item, double dpr, int number, NumberFormat format, const QRect& visible)
        : recipe(std::make_shared<Recipe>())
    {
        recipe->item = item;
        recipe->dpr = dpr;
        recipe->number = number;
        recipe->format = format;
        // Has to be set before a step is added, as clipFor and text read it to cut what they make.
        recipe->visible = visible;
    }

    void rects(const QColor& color, QList<QRect> list)
    {
        list.removeIf([](const QRect& r) { return r.isEmpty(); });
        if (list.isEmpty())
            return;
        RecipeOp op;
        op.kind = RecipeOp::Rects;
        op.color = color;
        for (const QRect& r : list)
            recipe->bounds |= r;
        // Counted before the list is moved from below. A QRect is four ints, so two rectangles
        // cost 16 * 2 + 96 = 128.
        recipe->cost += 16 * list.size() + 96;
        op.rects = std::move(list);
        recipe->ops.append(std::move(op));
    }

    // Where a shape placed at `origin` can be seen, in its own coordinates:
    // the visible area on the tile grid, one cell wider; null when not cut.
    QRectF clipFor(const QPoint& origin) const
    {
        return recipe->visible.isNull() ? QRectF() : tileAlignedRect(recipe->visible.translated(-origin));
    }

    // The outline the stroker makes of `centre`, placed at `origin`, where it can be seen.
    void stroke(
        const QPainterPath& centre, const QPainterPathStroker& stroker, const QPoint& origin, const QColor& color)
    {
        shape(visibleStroke(centre, stroker, clipFor(origin)), origin, color);
    }

    // Takes the path relative to `origin`. The mode is stored with the step and applies when it is
    // painted, not here.
    void shape(const QPainterPath& path, const QPoint& origin, const QColor& color,
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver)
    {
        auto s = makeShape(path, origin, clipFor(origin));
        if (s->polygons.isEmpty())
            return;
        // One pixel wider on each side than the pixels the outline touches, as slack for its soft
        // edge.
        recipe->bounds |= s->bounds.translated(origin).toAlignedRect().adjusted(-1, -1, 1, 1);
        recipe->cost += s->cost + 96;
        RecipeOp op;
        op.kind = RecipeOp::Path;
        op.color = color;
        op.mode = mode;
        op.shape = std::move(s);
        recipe->ops.append(std::move(op));
    }

    void text(const TextLayerProvider& provider, const QString& words, int px, bool bold, const QPoint& at, QRgb color,
        int outline)
    {
        // Relative to the text position, as the layer is. Unlike clipFor it is not widened to the
        // tile grid, since a text layer is an image or glyphs and not polygons to be split.
        const QRect clip = recipe->visible.isNull() ? QRect() : recipe->visible.translated(-at);
        const auto layer = provider(words, px, bold, color, outline, clip);
        // The provider may give no layer, or one with neither picture nor glyphs, as for text
        // without glyph runs or wholly outside the clip.
        if (!layer || (layer->image.isNull() && !layer->glyphs))
            return;
        RecipeOp op;
        op.kind = RecipeOp::Image;
        op.offset = at + layer->origin;
        op.image = layer->image;
        op.glyphs = layer->glyphs;
        recipe->bounds |= QRect(op.offset, layer->size());
        recipe->cost += 96;
        // Only a glyph layer adds its own size here; the pixels of a layer held as an image are
        // not part of the recipe's cost.
        if (op.glyphs)
            recipe->cost += sizeof(GlyphLayer) + sizeof(PlacedGlyph) * std::uint64_t(op.glyphs->glyphs.size())
                + op.glyphs->drawnBytes;
        recipe->ops.append(std::move(op));
    }

    void tiled(std::shared_ptr<TiledStroke> stroke, const QColor& color, QPainter::CompositionMode mode)
    {
        // Atomic, so strokes built on different threads still get different numbers. Counting
        // starts at 1, which leaves 0 unused.
        static std::atomic<std::uint64_t> serials{0};
        stroke->serial = ++serials;
        recipe->bounds |= stroke->bounds;
        // Its cells' shapes are charged as they are made.
        recipe->cost += 16 * std::uint64_t(stroke->points.size()) + 96;
        RecipeOp op;
        op.kind = RecipeOp::Cells;
        op.color = color;
        op.mode = mode;
        op.stroke = std::move(stroke);
        recipe->ops.append(std::move(op));
    }

    // The step records no rectangle of its own: the area is found in the recipe's bounds and in
    // its item.
    void patch(const QRect& r)
    {
        RecipeOp op;
        op.kind = RecipeOp::Patch;
        recipe->bounds |= r;
        recipe->ops.append(std::move(op));
    }

    std::shared_ptr<Recipe> recipe;
};

QColor withAlpha(QColor c, int alpha)
{
    c.setAlpha(alpha);
    return c;
}

// Chooses between three ways to draw: whole-pixel rectangles for sharp corners with a solid line,
// one filled shape when there is no hollow, and otherwise a stroked centre line. An empty
// rectangle adds nothing.
void rectSteps(Builder& b, const Item& item, const QColor& c, int w)
{
    const QRect r = itemRect(item);
    if (r.isEmpty())
        return;
    const double h = w / 2.0;
    // At most half the shorter side: a radius of 30 on a 100 by 40 rectangle becomes 20.
    const double radius = std::clamp(double(item.style.cornerRadius), 0.0, std::min(r.width(), r.height()) / 2.0);
    // The border needs room on both sides with something left between. At 20 pixels wide and w =
    // 10 the borders would meet, so the rectangle is filled whole.
    const bool hollow = item.style.fill != Fill::Solid && 2 * w < r.width() && 2 * w < r.height();
    if (radius <= 0 && item.style.lineStyle == LineStyle::Solid) {
        if (!hollow) {
            b.rects(c, {r});
            return;
        }
        // Starts inside the border, so the translucent colour and the border never overlap. An
        // alpha of 51 is a fifth of 255.
        if (item.style.fill == Fill::Soft)
            b.rects(withAlpha(c, 51), {r.adjusted(w, w, -w, -w)});
        // Top and bottom take the full width and the sides fit between them, so no pixel is
        // painted twice. For 100 by 50 with w = 4 the sides are 4 by 42.
        b.rects(c,
            {QRect(r.x(), r.y(), r.width(), w), QRect(r.x(), r.y() + r.height() - w, r.width(), w),
                QRect(r.x(), r.y() + w, w, r.height() - 2 * w),
                QRect(r.x() + r.width() - w, r.y() + w, w, r.height() - 2 * w)});
        return;
    }
    // From here on the shape is relative to the rectangle's corner, so rectangles of one size and
    // style make equal paths that makeShape can share.
    const QRectF f(0, 0, r.width(), r.height());
    if (!hollow) {
        b.shape(rounded(f, radius), r.topLeft(), c);
        return;
    }
    // The stroke's centre line lies half a width inside the edge, which puts the stroke's outer
    // side back on the rectangle. With radius 10 and w = 6 the line is inset by 3 and turns with
    // radius 7, so the outside is rounded at 10 again.
    const QRectF m = shrunk(f, h);
    const double ri = std::max(radius - h, 0.0);
    // Reaches as far as the centre line, under the inner half of the border drawn after it. With a
    // broken line it shows in the gaps up to there.
    if (item.style.fill == Fill::Soft)
        b.shape(rounded(m, ri), r.topLeft(), withAlpha(c, 51));
    QPainterPathStroker stroker;
    stroker.setWidth(w);
    // Decided by `radius` and not by `ri`: with radius 2 and w = 6, `ri` is 0 and the centre line
    // has sharp corners, but the outside must still come out round.
    stroker.setJoinStyle(radius > 0 ? Qt::RoundJoin : Qt::MiterJoin);
    applyLineStyle(stroker, item.style.lineStyle);
    b.stroke(rounded(m, ri), stroker, r.topLeft(), c);
}

// Like rectSteps, but a solid border is made of two ellipses instead of a stroke; only broken
// lines need the stroker.
void ellipseSteps(Builder& b, const Item& item, const QColor& c, int w)
{
    const QRect r = itemRect(item);
    if (r.isEmpty())
        return;
    const QRectF f(0, 0, r.width(), r.height());
    const double h = w / 2.0;
    // Filled whole when asked to be, or when the two borders would meet along either side.
    if (!(item.style.fill != Fill::Solid && 2 * w < r.width() && 2 * w < r.height())) {
        b.shape(ellipse(f), r.topLeft(), c);
        return;
    }
    if (item.style.fill == Fill::Soft)
        b.shape(ellipse(shrunk(f, h)), r.topLeft(), withAlpha(c, 51));
    if (item.style.lineStyle != LineStyle::Solid) {
        QPainterPathStroker stroker;
        stroker.setWidth(w);
        applyLineStyle(stroker, item.style.lineStyle);
        b.stroke(ellipse(shrunk(f, h)), stroker, r.topLeft(), c);
        return;
    }
    QPainterPath ring = ellipse(f);
    ring.addEllipse(shrunk(f, w));
    // Both ellipses run the same way round, so the winding rule would fill the middle; odd-even
    // leaves it open.
    ring.setFillRule(Qt::OddEvenFill);
    b.shape(ring, r.topLeft(), c);
}

// Draws pen and marker strokes; the caller has checked that there is at least one point. It picks
// a rectangle, a line, a dot or a freehand outline, or hands a long stroke over as points.
void strokeSteps(Builder& b, const Item& item, const QColor& base, int w)
{
    const QPoint o = originOf(item);
    const Item t = translatedItem(item, -o);
    const QList<QPointF> p = alignedPoints(t);
    // True for a single point as well as for several at the same place.
    const bool dot = std::all_of(p.begin(), p.end(), [&](const QPointF& q) { return q == p[0]; });
    QColor c = base;
    // Percent to alpha, never under 10 percent so that the mark stays visible: 40 gives 102. At
    // 100 the colour stays opaque.
    if (item.kind == Kind::Marker && item.style.markerOpacity < 100)
        c.setAlpha(int(std::lround(std::max(item.style.markerOpacity, 10) * 2.55)));
    // Multiplying darkens the picture under a marker, so dark text below it stays readable; a pen
    // covers what it crosses.
    const QPainter::CompositionMode mode
        = item.kind == Kind::Marker ? QPainter::CompositionMode_Multiply : QPainter::CompositionMode_SourceOver;
    // Outlining so many points at once is put off: cellShape later does it for the cells asked
    // for. A dot needs just a disc and a rectangle marker just its box, so their number of points
    // does not matter.
    if (!dot && p.size() > tiledStrokePoints && item.style.markerMode != MarkerMode::Rectangle) {
        auto stroke = std::make_shared<TiledStroke>();
        stroke->origin = o;
        stroke->points = p;
        stroke->smooth = item.kind == Kind::Pen || item.style.markerMode == MarkerMode::Freehand;
        stroke->width = w;
        // The smoothed curves stay within the hull of their points, so the points' box widened by
        // half the stroke and 2 pixels holds all of it. With w = 6 that is 5 pixels a side.
        const double grow = w / 2.0 + 2;
        stroke->bounds = QPolygonF(p).boundingRect().adjusted(-grow, -grow, grow, grow).translated(o).toAlignedRect();
        b.tiled(std::move(stroke), c, mode);
        return;
    }
    QPainterPathStroker stroker;
    setRoundStroke(stroker, w);
    QPainterPath path;
    if (item.kind == Kind::Marker && item.style.markerMode == MarkerMode::Rectangle) {
        const QRectF r = QRectF(itemRect(t));
        path = rounded(r, std::clamp(double(item.style.cornerRadius), 0.0, std::min(r.width(), r.height()) / 2));
    } else if (item.kind == Kind::Marker && item.style.markerMode == MarkerMode::Line) {
        path = visibleStroke(lineCenterPath(t), stroker, b.clipFor(o));
    } else if (dot) {
        path.addEllipse(p[0], w / 2.0, w / 2.0);
    } else {
        path = visiblePenStroke(p, stroker, b.clipFor(o));
    }
    b.shape(path, o, c, mode);
}

// Paints from the back to the front: box, outline, then glyphs.
void textSteps(Builder& b, const Item& item, const QColor& c, const TextLayerProvider& provider)
{
    const TextBoxLayout l = textBoxLayout(item);
    const int px = std::max(1, item.style.fontPx);
    QRgb tc = item.style.color;
    if (item.style.boxed) {
        b.shape(rounded(QRectF(QPointF(0, 0), QSizeF(l.boxRect.size())), l.radius), l.boxRect.topLeft(), c);
        // The box has taken the item's colour, so the glyphs need another one that shows on it.
        tc = contrastColor(item.style.color);
    }
    const int s = item.effectiveTextStroke();
    // The outline layer is solid under the glyphs too, so it has to be painted before them or it
    // would hide them.
    if (s > 0)
        b.text(provider, item.text, px, item.style.bold, l.textRect.topLeft(), item.effectiveTextStrokeColor(), s);
    b.text(provider, item.text, px, item.style.bold, l.textRect.topLeft(), tc, 0);
}

// The area between a rounded rectangle and one `width` further in. The inner radius shrinks by the
// same amount, so the ring is equally thick round the corners; odd-even filling keeps the middle
// open.
QPainterPath ringPath(const QRectF& r, double radius, double width)
{
    QPainterPath path = rounded(r, radius);
    path.addPath(rounded(shrunk(r, width), std::max(radius - width, 0.0)));
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

// Paints the arrow first, so the badge lies over it, then the badge or its ring, its outline, the
// number and last the note.
void numberSteps(Builder& b, const Item& item, const QColor& c, double dpr, int number, NumberFormat format,
    const TextLayerProvider& provider)
{
    const BadgeLayout layout = badgeLayout(item, number, dpr, format);
    const int px = std::max(1, item.style.fontPx);
    const QPoint o = originOf(item);
    if (const auto arrow = numberArrow(item, layout.badge))
        b.shape(buildArrowOutline(translatedItem(*arrow, -o), dpr, b.clipFor(o)), o, c);
    const QRectF bb = layout.badge.translated(-QPointF(o));
    // Half the height makes the ends half circles: a badge as wide as it is high is a disc, a
    // wider one a pill.
    const double rho = bb.height() / 2;
    QRgb tc = contrastColor(item.style.color);
    if (layout.ringWidth > 0) {
        // A ring leaves the picture showing behind the number, so there is no fill to contrast
        // with: number and ring share the ink colour.
        tc = item.inkColor();
        b.shape(ringPath(bb, rho, layout.ringWidth), o, QColor::fromRgb(tc));
    } else {
        b.shape(rounded(bb, rho), o, c);
    }
    if (layout.outlineWidth > 0)
        b.shape(ringPath(bb, rho, layout.outlineWidth), o, QColor::fromRgba(badgeOutlineColor()));
    b.text(provider, layout.text, px, item.style.bold, layout.textOrigin, tc, 0);
    if (!layout.noteRect.isEmpty())
        b.text(provider, item.text, px, false, layout.noteOrigin, item.inkColor(), 0);
}

// Adds the lit area as an opaque black shape; the item's own colour and width are not used.
void spotlightSteps(Builder& b, const Item& item)
{
    const QRect r = itemRect(item);
    if (r.isEmpty())
        return;
    const QColor black(Qt::black);
    switch (item.style.spotlightShape) {
    case SpotlightShape::Freehand:
        // The path comes in canvas coordinates, so the corner is taken off here because the
        // shape's origin adds it again.
        b.shape(freehandSpotlightPath(item).translated(-QPointF(r.topLeft())), r.topLeft(), black);
        break;
    case SpotlightShape::Ellipse:
        b.shape(ellipse(QRectF(0, 0, r.width(), r.height())), r.topLeft(), black);
        break;
    case SpotlightShape::Rect:
        b.rects(black, {r});
        break;
    }
}

} // namespace

// Makes the steps for one item, relative to nothing but what is passed in. An item that is empty
// or lacks points gives a recipe without steps, never a null one. A null `visible` means nothing
// is cut.
std::shared_ptr<const Recipe> buildRecipe(const Item& item, double dpr, int number, NumberFormat format,
    const TextLayerProvider& provider, const QRect& visible)
{
    Builder b(item, dpr, number, format, visible);
    // fromRgb ignores the alpha of the stored colour, so the steps start from an opaque one and
    // lower it themselves.
    const QColor c = QColor::fromRgb(item.style.color);
    const int w = std::max(1, item.style.width);
    switch (item.kind) {
    case Kind::Rect:
        rectSteps(b, item, c, w);
        break;
    case Kind::Ellipse:
        ellipseSteps(b, item, c, w);
        break;
    case Kind::Arrow:
    case Kind::Line:
        if (item.points.size() >= 2) {
            const QPoint o = originOf(item);
            const Item t = translatedItem(item, -o);
            const QRectF clip = b.clipFor(o);
            b.shape(item.kind == Kind::Arrow ? buildArrowOutline(t, dpr, clip) : lineOutline(t, dpr, clip), o, c);
        }
        break;
    case Kind::Pen:
    case Kind::Marker:
        if (!item.points.isEmpty())
            strokeSteps(b, item, c, w);
        break;
    case Kind::Text:
        if (!item.points.isEmpty() && !item.text.isEmpty())
            textSteps(b, item, c, provider);
        break;
    case Kind::Number:
        if (!item.points.isEmpty())
            numberSteps(b, item, c, dpr, number, format, provider);
        break;
    case Kind::Redact:
        if (const QRect r = itemRect(item); !r.isEmpty())
            b.patch(r);
        break;
    case Kind::Spotlight:
        spotlightSteps(b, item);
        break;
    }
    // The recipe's copy of the item: 2 bytes a character, 16 a point and 224 flat, so 10
    // characters and 2 points add 2 * (10 + 16 + 112) = 276. Even a recipe without steps thus has
    // a cost.
    b.recipe->cost += 2 * (std::uint64_t(item.text.size()) + 8 * std::uint64_t(item.points.size()) + 112);
    return b.recipe;
}

namespace {

// The polygons of the latest small paths made into shapes, by their
// elements: badges, boxes and heads of one size share them wherever they
// stand, as shapes are made relative to their origin.
struct RecentShapes {
    // The most path elements a path may have to be looked up; longer ones are built each time,
    // which keeps the keys short.
    static constexpr int longest = 64;
    static constexpr qsizetype kept = 128;
    std::list<std::pair<QByteArray, std::shared_ptr<const Shape>>> order; // latest first
    // Points into the list, whose iterators stay valid while other entries come, go or move. Each
    // entry carries its key as well, so the last one can be found here when it is dropped.
    QHash<QByteArray, std::list<std::pair<QByteArray, std::shared_ptr<const Shape>>>::iterator> index;
};

// One cache per thread, so no lock is needed, and clearRecentShapes empties just that of the
// thread calling it.
thread_local RecentShapes recentShapes;

// The fill rule and every element byte for byte, so paths match only when exactly equal. The
// origin is left out, which lets one entry serve all places.
QByteArray shapeKey(const QPainterPath& path)
{
    QByteArray key;
    // An element takes 17 bytes, one for its type and eight for each coordinate, so this leaves
    // enough room to append without growing.
    key.reserve(path.elementCount() * 20 + 1);
    key.append(char(path.fillRule()));
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        key.append(char(e.type));
        key.append(reinterpret_cast<const char*>(&e.x), sizeof e.x);
        key.append(reinterpret_cast<const char*>(&e.y), sizeof e.y);
    }
    return key;
}

std::shared_ptr<Shape> builtShape(const QPainterPath& path, const QPoint& origin, const QRectF& clip);

} // namespace

// Gives the polygons of a path relative to `origin`, from the cache when the path is short and the
// clip leaves it whole. The result may be shared with other recipes and must not be changed.
std::shared_ptr<const Shape> makeShape(const QPainterPath& path, const QPoint& origin, const QRectF& clip)
{
    // A clip that cuts the path makes polygons of its own.
    if (path.elementCount() > RecentShapes::longest || (!clip.isNull() && !clip.contains(path.controlPointRect())))
        return builtShape(path, origin, clip);
    const QByteArray key = shapeKey(path);
    RecentShapes& cache = recentShapes;
    if (const auto it = cache.index.constFind(key); it != cache.index.constEnd()) {
        // Moves the entry to the front without copying it; the iterator kept in the index stays
        // good.
        cache.order.splice(cache.order.begin(), cache.order, *it);
        // A copy because the origin differs; Qt's containers share their data, so the vertices are
        // not duplicated.
        auto shape = std::make_shared<Shape>(*cache.order.front().second);
        shape->origin = origin;
        // Its polygons are those of the first, and were charged there.
        shape->cost = 88;
        return shape;
    }
    // Only whole shapes get this far, so the entry is right for any later clip that holds the
    // path.
    std::shared_ptr<const Shape> shape = builtShape(path, origin, clip);
    cache.order.emplace_front(key, shape);
    cache.index.insert(key, cache.order.begin());
    // One entry was added, so dropping one is enough. The index entry goes first, as its key is
    // read from the list entry.
    if (qsizetype(cache.order.size()) > RecentShapes::kept) {
        cache.index.remove(cache.order.back().first);
        cache.order.pop_back();
    }
    return shape;
}

// Shapes already handed out live on through their shared pointers.
void clearRecentShapes()
{
    recentShapes.order.clear();
    recentShapes.index.clear();
}

namespace {

// Flattens, snaps, clips and splits the path, in that order, so that each region later drawn works
// from the same vertices.
std::shared_ptr<Shape> builtShape(const QPainterPath& path, const QPoint& origin, const QRectF& clip)
{
    auto shape = std::make_shared<Shape>();
    shape->origin = origin;
    shape->fillRule = path.fillRule();
    std::uint64_t vertices = 0;
    // Curves are flattened to a tolerance in the scaled coordinates; at four times the size the
    // error is a quarter as large once divided back.
    const QTransform up = QTransform::fromScale(4, 4);
    for (const QPolygonF& raw : path.toSubpathPolygons(up)) {
        QPolygonF polygon;
        for (const QPointF& p : raw) {
            // Vertices that fall on the same 1/64 position are merged, as they would only make
            // edges of no length.
            const QPointF q = snap64(p / 4);
            if (polygon.isEmpty() || polygon.last() != q)
                polygon.append(q);
        }
        while (polygon.size() > 1 && polygon.last() == polygon.first())
            polygon.removeLast();
        // Clipping can move several vertices to one place on the clip's side, so repeats are
        // dropped again.
        if (polygon.size() > 2 && !clip.isNull() && !clip.contains(polygon.boundingRect()))
            polygon = withoutRepeats(clippedPolygon(std::move(polygon), clip));
        // Fewer than three vertices enclose no area.
        if (polygon.size() <= 2)
            continue;
        polygon = splitAtTileLines(polygon);
        if (polygon.size() <= 2)
            continue;
        shape->bounds |= polygon.boundingRect();
        vertices += polygon.size();
        shape->polygons.append(polygon);
    }
    // Rebuilt from the finished polygons, so filling the path and working from the polygons cover
    // the same area.
    shape->path.setFillRule(shape->fillRule);
    for (const QPolygonF& polygon : shape->polygons) {
        shape->path.moveTo(polygon[0]);
        for (qsizetype i = 1; i < polygon.size(); ++i)
            shape->path.lineTo(polygon[i]);
        shape->path.closeSubpath();
    }
    // Each vertex is held twice, as 16 bytes in its polygon and 24 in the path.
    shape->cost = 40 * vertices + 88;
    return shape;
}

} // namespace

// Adds a vertex wherever an edge crosses a tile line, so no edge reaches across one. The edge from
// (250, 10) to (262, 13) crosses x = 256 halfway and gets (256, 11.5). Clamping or cutting at tile
// lines then leaves the edges inside as they were.
QPolygonF splitAtTileLines(const QPolygonF& polygon)
{
    QPolygonF out;
    const qsizetype n = polygon.size();
    const auto push = [&out](const QPointF& p) {
        if (out.isEmpty() || out.last() != p)
            out.append(p);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % n];
        push(a);
        QVarLengthArray<std::pair<double, QPointF>, 8> crossings;
        const auto cross = [&](double from, double to, bool vertical) {
            const double low = std::min(from, to), high = std::max(from, to);
            // Starts at the first line strictly past the lower end, so an end lying on a line is
            // no crossing. An edge along the line gives no turn of the loop, hence no division by
            // zero below.
            for (double k = std::floor(low / grid) + 1; k * grid < high; ++k) {
                const double line = k * grid;
                const double t = (line - from) / (to - from);
                if (!(t > 0 && t < 1))
                    continue;
                // The coordinate across the line is the line itself, exactly; only the other one
                // is rounded.
                const QPointF p = vertical ? QPointF(line, snap64(a.y() + (b.y() - a.y()) * t))
                                           : QPointF(snap64(a.x() + (b.x() - a.x()) * t), line);
                crossings.append({t, p});
            }
        };
        cross(a.x(), b.x(), true);
        cross(a.y(), b.y(), false);
        // Crossings of vertical and horizontal lines were gathered apart and must follow the
        // edge's direction. An edge through a tile corner gives the same point twice, and push
        // drops the second.
        std::sort(crossings.begin(), crossings.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
        for (const auto& c : crossings)
            push(c.second);
    }
    while (out.size() > 1 && out.last() == out.first())
        out.removeLast();
    return out;
}

// Outwards to the grid, then one more cell on each side, so edges made by cutting there lie well
// outside what is shown. From x = 300 with width 100 it runs from 0 to 768.
QRectF tileAlignedRect(const QRect& r)
{
    const double left = (std::floor(r.x() / grid) - 1) * grid;
    const double top = (std::floor(r.y() / grid) - 1) * grid;
    const double right = (std::ceil((r.x() + r.width()) / grid) + 1) * grid;
    const double bottom = (std::ceil((r.y() + r.height()) / grid) + 1) * grid;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Pulls vertices beyond `r` onto its sides, keeping the winding inside. The sides of `r` must be
// tile lines: since edges were split there, each lies wholly on one side of them and none inside
// gets bent.
QPainterPath clampedPath(const Shape& shape, const QRectF& r)
{
    QPainterPath path;
    path.setFillRule(shape.fillRule);
    for (const QPolygonF& polygon : shape.polygons) {
        for (qsizetype i = 0; i < polygon.size(); ++i) {
            const QPointF q(
                std::clamp(polygon[i].x(), r.left(), r.right()), std::clamp(polygon[i].y(), r.top(), r.bottom()));
            if (i == 0)
                path.moveTo(q);
            else
                path.lineTo(q);
        }
        path.closeSubpath();
    }
    return path;
}

// Brings equal requests to equal keys: a negative outline counts as none, and null clips are made
// one even when their positions differ.
TextLayerKey textLayerKey(const QString& text, int pixelSize, bool bold, QRgb color, int outline, const QRect& clip)
{
    return TextLayerKey{text, pixelSize, bold, color, std::max(outline, 0), clip.isNull() ? QRect() : clip};
}

size_t qHash(const TextLayerKey& key, size_t seed)
{
    return qHashMulti(seed, key.text, key.pixelSize, key.bold, key.color, key.outline, key.clip.x(), key.clip.y(),
        key.clip.width(), key.clip.height());
}

namespace {

// The rectangle a plain layer covers around the ink of its glyphs.
QRect plainLayerRect(const QRectF& ink)
{
    // The two extra pixels leave room for soft glyph edges. textLayerClip relies on the same
    // margin to foresee a layer's size.
    return ink.toAlignedRect().adjusted(-2, -2, 2, 2);
}

// `composed`: a short label may be made of its glyphs' images.
TextLayer plainLayer(const QString& text, int pixelSize, bool bold, QRgb color, const QRect& clip, bool composed)
{
    TextLayer layer;
    layer.key = textLayerKey(text, pixelSize, bold, color, 0, clip);
    const TextGlyphs g = layoutTextGlyphs(text, pixelSize, bold, clip);
    // Returns a layer with its key but no picture, which counts as nothing to draw.
    if (g.runs.isEmpty())
        return layer;
    const QRect r = clip.isNull() ? plainLayerRect(g.ink) : plainLayerRect(g.ink).intersected(clip);
    if (r.isEmpty())
        return layer;
    layer.origin = r.topLeft();
    if (composed) {
        if (auto glyphs = glyphLayer(g, color, r)) {
            layer.glyphs = std::make_shared<const GlyphLayer>(std::move(*glyphs));
            return layer;
        }
    }
    QImage picture(r.size(), QImage::Format_RGBA8888_Premultiplied);
    if (picture.isNull())
        return layer;
    picture.fill(Qt::transparent);
    {
        // In a block of its own so that the painter has ended before the picture is converted.
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setPen(QColor::fromRgb(color));
        // Glyph positions are relative to the text's origin, so they move by the corner of the
        // rectangle kept.
        for (const QGlyphRun& run : g.runs)
            painter.drawGlyphRun(QPointF(-r.x(), -r.y()), run);
    }
    // Readers take the pixels as QRgb values, as renderTextLayer does for the outline, which needs
    // this format.
    layer.image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return layer;
}

} // namespace

// Holds real pixels whenever it holds anything, never glyph parts, as making an outline reads the
// alpha of each pixel.
TextLayer paintedTextLayer(const QString& text, int pixelSize, bool bold, QRgb color, const QRect& clip)
{
    return plainLayer(text, pixelSize, bold, color, clip, false);
}

QSize TextLayer::size() const
{
    return glyphs ? glyphs->size : image.size();
}

// Reduces a clip to what matters for the layer, so that different views of a text share one layer.
// A null rectangle means draw it whole, another one is the part to draw, and no value means
// nothing of it shows.
std::optional<QRect> textLayerClip(const QString& text, int pixelSize, bool bold, int outline, const QRect& clip)
{
    if (clip.isNull())
        return clip;
    const int s = std::max(outline, 0);
    // The rectangle the layer would take, found from the metrics alone, with the outline's width
    // added on each side.
    const QRect layer = plainLayerRect(textMetrics(text, pixelSize, bold).ink).adjusted(-s, -s, s, s);
    if (clip.contains(layer))
        return QRect();
    const QRect cut = clip.intersected(layer);
    if (cut.isEmpty())
        return std::nullopt;
    return cut;
}

// Without an outline this is the plain layer. With one, the glyphs' alpha is spread by a disc of
// that radius, and the result covers the glyphs' inside too.
std::shared_ptr<const TextLayer> renderTextLayer(
    const QString& text, int pixelSize, bool bold, QRgb color, int outline, const QRect& clip)
{
    if (outline < 1)
        return std::make_shared<TextLayer>(plainLayer(text, pixelSize, bold, color, clip, true));
    auto layer = std::make_shared<TextLayer>();
    layer->key = textLayerKey(text, pixelSize, bold, color, outline, clip);
    // An outline pixel depends on the glyph pixels up to s + 1 away.
    const int reach = outline + 2;
    // The colour does not matter, since only alpha is read. The clip is widened so that glyph
    // pixels just outside it still give their share of the outline.
    const TextLayer base = paintedTextLayer(
        text, pixelSize, bold, 0xFFFFFFFF, clip.isNull() ? clip : clip.adjusted(-reach, -reach, reach, reach));
    if (base.image.isNull())
        return layer;
    const int s = outline;
    const int bw = base.image.width(), bh = base.image.height();
    const int w = bw + 2 * s, h = bh + 2 * s;
    QList<uchar> coverage(qsizetype(w) * h, 0);
    struct Tap {
        int dx, dy, weight;
    };
    QList<Tap> kernel;
    for (int dy = -(s + 1); dy <= s + 1; ++dy) {
        for (int dx = -(s + 1); dx <= s + 1; ++dx) {
            // The disc's soft edge. With s = 1 the centre weighs 255, a direct neighbour 128 and a
            // diagonal one 22. At s + 1 nothing is left, so taps reach at most s pixels and stay
            // inside the padding added above.
            const double k = std::clamp(s + 0.5 - std::hypot(dx, dy), 0.0, 1.0);
            if (k > 0)
                kernel.append({dx, dy, int(std::lround(255 * k))});
        }
    }
    const auto alphaAt
        = [&](int x, int y) { return qAlpha(reinterpret_cast<const QRgb*>(base.image.constScanLine(y))[x]); };
    for (int y = 0; y < bh; ++y) {
        for (int x = 0; x < bw; ++x) {
            const int a = alphaAt(x, y);
            // A pixel that is strong on all sides is simply covered and skips the disc, so the
            // costly loop runs for the glyphs' rims alone. Pixels on the picture's border never
            // count, which keeps the neighbour reads in range.
            bool solid = x > 0 && y > 0 && x + 1 < bw && y + 1 < bh;
            for (int ny = y - 1; solid && ny <= y + 1; ++ny)
                for (int nx = x - 1; solid && nx <= x + 1; ++nx)
                    solid = alphaAt(nx, ny) >= 128;
            if (solid) {
                coverage[qsizetype(y + s) * w + x + s] = 255;
                continue;
            }
            if (a == 0)
                continue;
            // Doubled so that the glyphs' soft edge pixels carry a fuller outline: alpha 64 counts
            // as 128, and 128 or more as full.
            const int strong = std::min(255, 2 * a);
            for (const Tap& t : kernel) {
                uchar& c = coverage[qsizetype(y + s + t.dy) * w + x + s + t.dx];
                // The strongest tap wins instead of being added, so many overlapping discs do not
                // harden the outline's soft edge.
                c = uchar(std::max<int>(c, (strong * t.weight + 127) / 255));
            }
        }
    }
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return layer;
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int v = coverage[qsizetype(y) * w + x];
            // Written premultiplied, as the format wants; adding 127 rounds to nearest. Red 200 at
            // coverage 128 gives 100.
            line[x] = qRgba(
                (qRed(color) * v + 127) / 255, (qGreen(color) * v + 127) / 255, (qBlue(color) * v + 127) / 255, v);
        }
    }
    // The padding lies to the left and above as well, so the layer starts that much earlier.
    layer->origin = base.origin - QPoint(s, s);
    layer->image = image;
    return layer;
}

namespace {

// More curves than this near one cell are not drawn by hand.
constexpr qsizetype denseCellCurves = 8000;

// Whether the rectangles overlap or touch; unlike QRectF::intersects, a
// rectangle of no width or height counts.
bool meets(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The pieces of the stroke's centre line: for the pen path, from each
// midpoint to the next round the point between (the last a line to the
// end); for a polyline, its segments. Piece i is start, control and end (a
// straight piece has its control at its start), with the box holding it.
qsizetype pieceCount(const TiledStroke& stroke)
{
    // One less than the points, and 0 for an empty stroke.
    return std::max<qsizetype>(0, stroke.points.size() - 1);
}

struct CentrePiece {
    QPointF from, control, to;
    QRectF box;
};

QRectF boxOf(const QPointF& a, const QPointF& b)
{
    return QRectF(QPointF(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
        QPointF(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

QRectF boxOf(const QPointF& a, const QPointF& b, const QPointF& c)
{
    return QRectF(QPointF(std::min({a.x(), b.x(), c.x()}), std::min({a.y(), b.y(), c.y()})),
        QPointF(std::max({a.x(), b.x(), c.x()}), std::max({a.y(), b.y(), c.y()})));
}

CentrePiece centrePiece(const TiledStroke& stroke, qsizetype k)
{
    const QList<QPointF>& p = stroke.points;
    const qsizetype n = p.size();
    // The control is the midpoint, which makes the bend in denseStrokeMask zero, so a straight
    // piece takes a single step.
    if (!stroke.smooth || n < 3)
        return {p[k], (p[k] + p[k + 1]) / 2, p[k + 1], boxOf(p[k], p[k + 1])};
    if (k + 2 == n) {
        const QPointF from = (p[k] + p[k + 1]) / 2;
        return {from, (from + p[k + 1]) / 2, p[k + 1], boxOf(from, p[k + 1])};
    }
    // The first piece starts at the first point itself, the others at a midpoint. With four points
    // they run p0 to mid(p1, p2), on to mid(p2, p3), and then to p3. The box round the three
    // points holds the curve, as a quadratic stays within its control points.
    return {
        k == 0 ? p[0] : (p[k] + p[k + 1]) / 2, p[k + 1], (p[k + 1] + p[k + 2]) / 2, boxOf(p[k], p[k + 1], p[k + 2])};
}

} // namespace

// Returns either the outline cut to the cell, or no shape and the pieces near it when there are
// too many to outline. The caller then draws those pieces by denseStrokeMask.
CellShape cellShape(const TiledStroke& stroke, const QRect& cell)
{
    // What can show in the cell, in the points' own coordinates: the
    // outline is cut a little beyond it, where the cell's clip hides it.
    const QRectF near = QRectF(cell.translated(-stroke.origin)).adjusted(-2, -2, 2, 2);
    // More than half the stroke's width, so a piece beside the cell whose edge reaches into it is
    // counted.
    const double reach = 2.0 * stroke.width + 2;
    const QRectF around = near.adjusted(-reach, -reach, reach, reach);
    QList<qsizetype> pieces;
    for (qsizetype i = 0; i < pieceCount(stroke); ++i)
        if (meets(centrePiece(stroke, i).box, around))
            pieces.append(i);
    if (pieces.size() > denseCellCurves)
        return {nullptr, pieces};
    QPainterPathStroker stroker;
    setRoundStroke(stroker, stroke.width);
    const QPainterPath outline = stroke.smooth ? visiblePenStroke(stroke.points, stroker, near)
                                               : visibleStroke({QPolygonF(stroke.points)}, stroker, near);
    return {makeShape(outline, stroke.origin, near), {}};
}

// Draws the given pieces as short straight segments into a coverage mask of `part`. The piece
// numbers are those of the same stroke, as cellShape returns them.
QImage denseStrokeMask(const TiledStroke& stroke, const QList<qsizetype>& pieces, const QRect& part)
{
    const QRectF area = QRectF(part.translated(-stroke.origin));
    const double radius = stroke.width / 2.0;
    StrokeMask mask(part.size(), area.topLeft(), radius);
    // The mask's soft edge ends half a pixel past the radius, so segments further off cannot
    // change it.
    const QRectF near = area.adjusted(-radius - 1, -radius - 1, radius + 1, radius + 1);
    // Where segments pile up by the thousand on each pixel, one of those
    // whose ends fall in the same sixteenths of a pixel stands for them all:
    // the others move the edge of what they cover by less than a tenth of a
    // pixel.
    std::unordered_set<std::uint64_t> drawn;
    const auto quantised = [](const QPointF& p) {
        // The x in the upper half and y in the lower, in sixteenths: (1.5, 2) gives 24 and 32. The
        // casts to 32 bits keep a negative y from spilling into x.
        return (std::uint64_t(std::uint32_t(std::lround(p.x() * 16))) << 32) | std::uint32_t(std::lround(p.y() * 16));
    };
    const auto segment = [&](const QPointF& a, const QPointF& b) {
        if (std::max(a.x(), b.x()) < near.left() || std::min(a.x(), b.x()) > near.right()
            || std::max(a.y(), b.y()) < near.top() || std::min(a.y(), b.y()) > near.bottom())
            return;
        std::uint64_t qa = quantised(a), qb = quantised(b);
        // A segment covers the same pixels in both directions, so its ends are put in one order.
        if (qa > qb)
            std::swap(qa, qb);
        // The second end is mixed twice, so that a segment whose ends are equal does not cancel
        // out to 0.
        if (drawn.insert(splitMix(qa) ^ splitMix(splitMix(qb))).second)
            mask.segment(a, b);
    };
    for (const qsizetype i : pieces) {
        const CentrePiece c = centrePiece(stroke, i);
        if (!meets(c.box, near))
            continue;
        // Flattened within a fifth of a pixel.
        const QPointF bend = c.from - 2 * c.control + c.to;
        // Cutting a quadratic into n chords leaves an error of the bend's length / 4 / n². A bend
        // of 20 gives sqrt(25) = 5 steps and an error of 0.2.
        const int steps = std::clamp(int(std::ceil(std::sqrt(std::hypot(bend.x(), bend.y()) / 0.8))), 1, 64);
        // Forward differences of the quadratic: each step adds a step that
        // grows by a constant.
        const double h = 1.0 / steps;
        QPointF last = c.from;
        QPointF delta = 2 * h * (c.control - c.from) + h * h * bend;
        const QPointF growth = 2 * h * h * bend;
        for (int k = 1; k <= steps; ++k) {
            // The last step takes the exact end instead of the sum, so rounding leaves no gap
            // before the next piece.
            const QPointF at = k == steps ? c.to : last + delta;
            segment(last, at);
            last = at;
            delta += growth;
        }
    }
    return mask.image();
}

// Colours a mask and paints it in the painter's current composition mode. `region` is the canvas
// area whose corner is the target's pixel (0, 0), and the mask must be as large as `part`, or
// nothing is drawn.
void drawCoverage(QPainter& painter, const QImage& mask, const QColor& color, const QRect& region, const QRect& part)
{
    QImage layer(part.size(), QImage::Format_ARGB32_Premultiplied);
    if (mask.isNull() || layer.isNull() || mask.size() != part.size())
        return;
    const QRgb premultiplied = qPremultiply(color.rgba());
    for (int y = 0; y < part.height(); ++y) {
        const uchar* cover = mask.constScanLine(y);
        QRgb* out = reinterpret_cast<QRgb*>(layer.scanLine(y));
        for (int x = 0; x < part.width(); ++x) {
            const int k = cover[x];
            out[x] = k == 255 ? premultiplied
                              : qRgba((qRed(premultiplied) * k + 127) / 255, (qGreen(premultiplied) * k + 127) / 255,
                                  (qBlue(premultiplied) * k + 127) / 255, (qAlpha(premultiplied) * k + 127) / 255);
        }
    }
    // Painted in target pixels; the painter is left without a transform.
    painter.setTransform(QTransform());
    painter.drawImage(part.topLeft() - region.topLeft(), layer);
}

namespace {

// Qt's rasteriser keeps the cells of a row in a list it walks for every
// edge that crosses the row: its work over `area` (shape coordinates) grows
// with the square of the edges crossing each row.
double rasteriserWork(const QList<QPolygonF>& polygons, const QRectF& area)
{
    const int top = int(std::floor(area.top()));
    const int rows = int(std::ceil(area.bottom())) - top;
    if (rows <= 0)
        return 0;
    // Holds changes of the count and not counts: an edge adds 1 at its first row and takes 1 off
    // after its last. One from 2.3 to 5.1 adds at row 2 and subtracts at 6. The extra entry takes
    // edges ending at or past the last row.
    std::vector<int> starts(size_t(rows) + 1, 0);
    for (const QPolygonF& polygon : polygons) {
        if (!polygon.boundingRect().intersects(area))
            continue;
        const qsizetype n = polygon.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF& a = polygon[i];
            const QPointF& b = polygon[(i + 1) % n];
            // Edges to the right change nothing in the area, but those to the left decide whether
            // its pixels are inside, so they count.
            if (std::min(a.x(), b.x()) > area.right())
                continue;
            const int from = std::clamp(int(std::floor(std::min(a.y(), b.y()))) - top, 0, rows);
            const int to = std::clamp(int(std::ceil(std::max(a.y(), b.y()))) - top, 0, rows);
            ++starts[size_t(from)];
            --starts[size_t(to)];
        }
    }
    const double width = std::max(1.0, area.width());
    double work = 0;
    int crossing = 0;
    for (int y = 0; y < rows; ++y) {
        crossing += starts[size_t(y)];
        // A row holds no more cells than it has columns, which bounds the walk. With 1000 edges
        // over 256 columns a row counts 1000 * 258 = 258000, so 63 such rows pass denseWork.
        work += crossing * std::min<double>(crossing, width + 2);
    }
    return work;
}

// Beyond this (about a tenth of a second of Qt's work) the accumulated
// coverage is far faster; the shapes of ordinary documents stay below it and
// keep Qt's pixels.
constexpr double denseWork = 16e6;

// Fills the polygons (shape coordinates, placed at `origin`) where they meet
// `area` (shape coordinates) of the target holding `region`; `path` is them
// as Qt fills them.
void fillPolygons(QPainter& painter, const QList<QPolygonF>& polygons, const QPainterPath& path, Qt::FillRule rule,
    const QPoint& origin, const QColor& color, const QRect& region, const QRectF& area)
{
    // Qt's branch fills the whole path; `area` limits the estimate and the coverage branch below.
    if (rasteriserWork(polygons, area) <= denseWork) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setTransform(QTransform::fromTranslate(origin.x() - region.x(), origin.y() - region.y()));
        painter.fillPath(path, color);
        return;
    }
    const QRect part = area.translated(origin).toAlignedRect().intersected(region);
    if (!part.isEmpty())
        drawCoverage(
            painter, coverageMask(polygons, QPointF(origin - part.topLeft()), rule, part.size()), color, region, part);
}

} // namespace

// Paints the shape into a target holding `region`. A null `part` means all of the region;
// otherwise work is limited to where the two meet. A shape outside that is skipped.
void fillShape(QPainter& painter, const Shape& shape, const QColor& color, const QRect& region, const QRect& part)
{
    const QRect a = region.translated(-shape.origin);
    const QRect shown = (part.isNull() ? region : part.intersected(region)).translated(-shape.origin);
    if (shown.isEmpty() || !shape.bounds.intersects(QRectF(shown)))
        return;
    const QRectF r = tileAlignedRect(a);
    // Across a wide region the rasteriser's work grows faster than the edges
    // a row crosses, so the shape is filled a tile column at a time, each cut
    // to its column: the polygons are split at the tile lines, so the cut
    // makes no new edge inside it and the pixels are those of one fill. A
    // shape reaching past a single tile's column is cut to it the same way,
    // so the edges beside the tile cost nothing.
    const double left = std::max(r.left() + grid, std::floor(shape.bounds.left() / grid) * grid);
    // The outer cell that tileAlignedRect added is taken off again, and the range is narrowed to
    // the shape's own columns. For a region from 0 to 1024 and a shape from 100 to 900 this gives
    // 0 to 1024, so four columns.
    const double right = std::min(r.right() - grid, std::ceil(shape.bounds.right() / grid) * grid);
    if (right - left > 2 * grid || (right > left && !r.contains(shape.bounds))) {
        for (double x = left; x < right; x += grid) {
            const QRectF cut(QPointF(x, r.top()), QPointF(x + grid, r.bottom()));
            const QRectF area = cut.intersected(QRectF(shown));
            if (area.isEmpty())
                continue;
            QList<QPolygonF> pieces;
            QPainterPath column;
            column.setFillRule(shape.fillRule);
            for (const QPolygonF& polygon : shape.polygons) {
                const QRectF b = polygon.boundingRect();
                // A closed polygon wholly to one side adds no winding inside the column, so it can
                // be left out, even on the left.
                if (b.right() <= cut.left() || b.left() >= cut.right())
                    continue;
                QPolygonF piece = cut.contains(b) ? polygon : clippedPolygon(polygon, cut);
                if (piece.size() > 2) {
                    column.addPolygon(piece);
                    pieces.append(std::move(piece));
                }
            }
            fillPolygons(painter, pieces, column, shape.fillRule, shape.origin, color, region, area);
        }
        return;
    }
    fillPolygons(painter, shape.polygons, r.contains(shape.bounds) ? shape.path : clampedPath(shape, r), shape.fillRule,
        shape.origin, color, region, QRectF(shown));
}

} // namespace qx::capture::annot
