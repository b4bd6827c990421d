#include "capture/annotation/drawing_recipe.h"

#include "capture/annotation/item_shapes.h"
#include "capture/annotation/text_layout.h"

#include <QPainterPathStroker>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace qx::capture::annot {

namespace {

constexpr double grid = 256;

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

QRectF shrunk(const QRectF& r, double by)
{
    return r.adjusted(by, by, -by, -by);
}

QPoint originOf(const Item& item)
{
    return QPoint(int(std::floor(item.points[0].x())), int(std::floor(item.points[0].y())));
}

class Builder {
public:
    Builder(const Item& item, double dpr, int number, NumberFormat format, const QRect& visible)
        : recipe(std::make_shared<Recipe>())
    {
        recipe->item = item;
        recipe->dpr = dpr;
        recipe->number = number;
        recipe->format = format;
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

    void shape(const QPainterPath& path, const QPoint& origin, const QColor& color,
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver)
    {
        auto s = makeShape(path, origin, clipFor(origin));
        if (s->polygons.isEmpty())
            return;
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
        const QRect clip = recipe->visible.isNull() ? QRect() : recipe->visible.translated(-at);
        const auto layer = provider(words, px, bold, color, outline, clip);
        if (!layer || layer->image.isNull())
            return;
        RecipeOp op;
        op.kind = RecipeOp::Image;
        op.offset = at + layer->origin;
        op.image = layer->image;
        recipe->bounds |= QRect(op.offset, op.image.size());
        recipe->cost += 96;
        recipe->ops.append(std::move(op));
    }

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

void rectSteps(Builder& b, const Item& item, const QColor& c, int w)
{
    const QRect r = itemRect(item);
    if (r.isEmpty())
        return;
    const double h = w / 2.0;
    const double radius = std::clamp(double(item.style.cornerRadius), 0.0, std::min(r.width(), r.height()) / 2.0);
    const bool hollow = item.style.fill != Fill::Solid && 2 * w < r.width() && 2 * w < r.height();
    if (radius <= 0 && item.style.lineStyle == LineStyle::Solid) {
        if (!hollow) {
            b.rects(c, {r});
            return;
        }
        if (item.style.fill == Fill::Soft)
            b.rects(withAlpha(c, 51), {r.adjusted(w, w, -w, -w)});
        b.rects(c,
            {QRect(r.x(), r.y(), r.width(), w), QRect(r.x(), r.y() + r.height() - w, r.width(), w),
                QRect(r.x(), r.y() + w, w, r.height() - 2 * w),
                QRect(r.x() + r.width() - w, r.y() + w, w, r.height() - 2 * w)});
        return;
    }
    const QRectF f(0, 0, r.width(), r.height());
    if (!hollow) {
        b.shape(rounded(f, radius), r.topLeft(), c);
        return;
    }
    const QRectF m = shrunk(f, h);
    const double ri = std::max(radius - h, 0.0);
    if (item.style.fill == Fill::Soft)
        b.shape(rounded(m, ri), r.topLeft(), withAlpha(c, 51));
    QPainterPathStroker stroker;
    stroker.setWidth(w);
    stroker.setJoinStyle(radius > 0 ? Qt::RoundJoin : Qt::MiterJoin);
    applyLineStyle(stroker, item.style.lineStyle);
    b.stroke(rounded(m, ri), stroker, r.topLeft(), c);
}

void ellipseSteps(Builder& b, const Item& item, const QColor& c, int w)
{
    const QRect r = itemRect(item);
    if (r.isEmpty())
        return;
    const QRectF f(0, 0, r.width(), r.height());
    const double h = w / 2.0;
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
    ring.setFillRule(Qt::OddEvenFill);
    b.shape(ring, r.topLeft(), c);
}

void strokeSteps(Builder& b, const Item& item, const QColor& base, int w)
{
    const QPoint o = originOf(item);
    const Item t = translatedItem(item, -o);
    const QList<QPointF> p = alignedPoints(t);
    const bool dot = std::all_of(p.begin(), p.end(), [&](const QPointF& q) { return q == p[0]; });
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
    QColor c = base;
    if (item.kind == Kind::Marker && item.style.markerOpacity < 100)
        c.setAlpha(int(std::lround(std::max(item.style.markerOpacity, 10) * 2.55)));
    b.shape(path, o, c,
        item.kind == Kind::Marker ? QPainter::CompositionMode_Multiply : QPainter::CompositionMode_SourceOver);
}

void textSteps(Builder& b, const Item& item, const QColor& c, const TextLayerProvider& provider)
{
    const TextBoxLayout l = textBoxLayout(item);
    const int px = std::max(1, item.style.fontPx);
    QRgb tc = item.style.color;
    if (item.style.boxed) {
        b.shape(rounded(QRectF(QPointF(0, 0), QSizeF(l.boxRect.size())), l.radius), l.boxRect.topLeft(), c);
        tc = contrastColor(item.style.color);
    }
    const int s = item.effectiveTextStroke();
    if (s > 0)
        b.text(provider, item.text, px, item.style.bold, l.textRect.topLeft(), item.effectiveTextStrokeColor(), s);
    b.text(provider, item.text, px, item.style.bold, l.textRect.topLeft(), tc, 0);
}

QPainterPath ringPath(const QRectF& r, double radius, double width)
{
    QPainterPath path = rounded(r, radius);
    path.addPath(rounded(shrunk(r, width), std::max(radius - width, 0.0)));
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

void numberSteps(Builder& b, const Item& item, const QColor& c, double dpr, int number, NumberFormat format,
    const TextLayerProvider& provider)
{
    const BadgeLayout layout = badgeLayout(item, number, dpr, format);
    const int px = std::max(1, item.style.fontPx);
    const QPoint o = originOf(item);
    if (const auto arrow = numberArrow(item, layout.badge))
        b.shape(buildArrowOutline(translatedItem(*arrow, -o), dpr, b.clipFor(o)), o, c);
    const QRectF bb = layout.badge.translated(-QPointF(o));
    const double rho = bb.height() / 2;
    QRgb tc = contrastColor(item.style.color);
    if (layout.ringWidth > 0) {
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

void spotlightSteps(Builder& b, const Item& item)
{
    const QRect r = itemRect(item);
    if (r.isEmpty())
        return;
    const QColor black(Qt::black);
    switch (item.style.spotlightShape) {
    case SpotlightShape::Freehand:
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

std::shared_ptr<const Recipe> buildRecipe(const Item& item, double dpr, int number, NumberFormat format,
    const TextLayerProvider& provider, const QRect& visible)
{
    Builder b(item, dpr, number, format, visible);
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
    b.recipe->cost += 2 * (std::uint64_t(item.text.size()) + 8 * std::uint64_t(item.points.size()) + 112);
    return b.recipe;
}

std::shared_ptr<const Shape> makeShape(const QPainterPath& path, const QPoint& origin, const QRectF& clip)
{
    auto shape = std::make_shared<Shape>();
    shape->origin = origin;
    shape->fillRule = path.fillRule();
    std::uint64_t vertices = 0;
    const QTransform up = QTransform::fromScale(4, 4);
    for (const QPolygonF& raw : path.toSubpathPolygons(up)) {
        QPolygonF polygon;
        for (const QPointF& p : raw) {
            const QPointF q = snap64(p / 4);
            if (polygon.isEmpty() || polygon.last() != q)
                polygon.append(q);
        }
        while (polygon.size() > 1 && polygon.last() == polygon.first())
            polygon.removeLast();
        if (polygon.size() > 2 && !clip.isNull() && !clip.contains(polygon.boundingRect()))
            polygon = withoutRepeats(clippedPolygon(std::move(polygon), clip));
        if (polygon.size() <= 2)
            continue;
        polygon = splitAtTileLines(polygon);
        if (polygon.size() <= 2)
            continue;
        shape->bounds |= polygon.boundingRect();
        vertices += polygon.size();
        shape->polygons.append(polygon);
    }
    shape->path.setFillRule(shape->fillRule);
    for (const QPolygonF& polygon : shape->polygons) {
        shape->path.moveTo(polygon[0]);
        for (qsizetype i = 1; i < polygon.size(); ++i)
            shape->path.lineTo(polygon[i]);
        shape->path.closeSubpath();
    }
    shape->cost = 40 * vertices + 88;
    return shape;
}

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
        QList<std::pair<double, QPointF>> crossings;
        const auto cross = [&](double from, double to, bool vertical) {
            const double low = std::min(from, to), high = std::max(from, to);
            for (double k = std::floor(low / grid) + 1; k * grid < high; ++k) {
                const double line = k * grid;
                const double t = (line - from) / (to - from);
                if (!(t > 0 && t < 1))
                    continue;
                const QPointF p = vertical ? QPointF(line, snap64(a.y() + (b.y() - a.y()) * t))
                                           : QPointF(snap64(a.x() + (b.x() - a.x()) * t), line);
                crossings.append({t, p});
            }
        };
        cross(a.x(), b.x(), true);
        cross(a.y(), b.y(), false);
        std::sort(crossings.begin(), crossings.end(), [](const auto& l, const auto& r) { return l.first < r.first; });
        for (const auto& c : crossings)
            push(c.second);
    }
    while (out.size() > 1 && out.last() == out.first())
        out.removeLast();
    return out;
}

QRectF tileAlignedRect(const QRect& r)
{
    const double left = (std::floor(r.x() / grid) - 1) * grid;
    const double top = (std::floor(r.y() / grid) - 1) * grid;
    const double right = (std::ceil((r.x() + r.width()) / grid) + 1) * grid;
    const double bottom = (std::ceil((r.y() + r.height()) / grid) + 1) * grid;
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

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

QString textLayerKey(const QString& text, int pixelSize, bool bold, QRgb color, int outline, const QRect& clip)
{
    QString key
        = QString::number(pixelSize) + (bold ? QLatin1Char('b') : QLatin1Char('n')) + QString::number(color, 16);
    if (outline >= 1)
        key += QLatin1Char('s') + QString::number(outline);
    if (!clip.isNull())
        key += QStringLiteral("c%1,%2,%3,%4").arg(clip.x()).arg(clip.y()).arg(clip.width()).arg(clip.height());
    return key + QLatin1Char('|') + text;
}

namespace {

// The rectangle a plain layer covers around the ink of its glyphs.
QRect plainLayerRect(const QRectF& ink)
{
    return ink.toAlignedRect().adjusted(-2, -2, 2, 2);
}

TextLayer plainLayer(const QString& text, int pixelSize, bool bold, QRgb color, const QRect& clip)
{
    TextLayer layer;
    layer.key = textLayerKey(text, pixelSize, bold, color, 0, clip);
    const TextGlyphs g = layoutTextGlyphs(text, pixelSize, bold, clip);
    if (g.runs.isEmpty())
        return layer;
    const QRect r = clip.isNull() ? plainLayerRect(g.ink) : plainLayerRect(g.ink).intersected(clip);
    if (r.isEmpty())
        return layer;
    QImage picture(r.size(), QImage::Format_RGBA8888_Premultiplied);
    if (picture.isNull())
        return layer;
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setPen(QColor::fromRgb(color));
        for (const QGlyphRun& run : g.runs)
            painter.drawGlyphRun(QPointF(-r.x(), -r.y()), run);
    }
    layer.origin = r.topLeft();
    layer.image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return layer;
}

} // namespace

std::optional<QRect> textLayerClip(const QString& text, int pixelSize, bool bold, int outline, const QRect& clip)
{
    if (clip.isNull())
        return clip;
    const int s = std::max(outline, 0);
    const QRect layer = plainLayerRect(textMetrics(text, pixelSize, bold).ink).adjusted(-s, -s, s, s);
    if (clip.contains(layer))
        return QRect();
    const QRect cut = clip.intersected(layer);
    if (cut.isEmpty())
        return std::nullopt;
    return cut;
}

std::shared_ptr<const TextLayer> renderTextLayer(
    const QString& text, int pixelSize, bool bold, QRgb color, int outline, const QRect& clip)
{
    if (outline < 1)
        return std::make_shared<TextLayer>(plainLayer(text, pixelSize, bold, color, clip));
    auto layer = std::make_shared<TextLayer>();
    layer->key = textLayerKey(text, pixelSize, bold, color, outline, clip);
    // An outline pixel depends on the glyph pixels up to s + 1 away.
    const int reach = outline + 2;
    const TextLayer base = plainLayer(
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
            const int strong = std::min(255, 2 * a);
            for (const Tap& t : kernel) {
                uchar& c = coverage[qsizetype(y + s + t.dy) * w + x + s + t.dx];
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
            line[x] = qRgba(
                (qRed(color) * v + 127) / 255, (qGreen(color) * v + 127) / 255, (qBlue(color) * v + 127) / 255, v);
        }
    }
    layer->origin = base.origin - QPoint(s, s);
    layer->image = image;
    return layer;
}

void fillShape(QPainter& painter, const Shape& shape, const QColor& color, const QRect& region)
{
    const QRect a = region.translated(-shape.origin);
    if (!shape.bounds.intersects(QRectF(a)))
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(QTransform::fromTranslate(shape.origin.x() - region.x(), shape.origin.y() - region.y()));
    const QRectF r = tileAlignedRect(a);
    // Across a wide region the rasteriser's work grows faster than the edges
    // a row crosses, so the shape is filled a tile column at a time, each cut
    // to its column: the polygons are split at the tile lines, so the cut
    // makes no new edge inside it and the pixels are those of one fill.
    const double left = std::max(r.left() + grid, std::floor(shape.bounds.left() / grid) * grid);
    const double right = std::min(r.right() - grid, std::ceil(shape.bounds.right() / grid) * grid);
    if (right - left > 2 * grid) {
        for (double x = left; x < right; x += grid) {
            QPainterPath column;
            column.setFillRule(shape.fillRule);
            const QRectF cut(QPointF(x, r.top()), QPointF(x + grid, r.bottom()));
            for (const QPolygonF& polygon : shape.polygons) {
                const QRectF b = polygon.boundingRect();
                if (b.right() <= cut.left() || b.left() >= cut.right())
                    continue;
                const QPolygonF part = cut.contains(b) ? polygon : clippedPolygon(polygon, cut);
                if (part.size() > 2)
                    column.addPolygon(part);
            }
            painter.fillPath(column, color);
        }
        return;
    }
    if (r.contains(shape.bounds))
        painter.fillPath(shape.path, color);
    else
        painter.fillPath(clampedPath(shape, r), color);
}

} // namespace qx::capture::annot
