#pragma once

// Drawing recipes: an item turned once into a short list of painting steps
// (rectangles, frozen polygon shapes, rendered text layers, redaction patch
// placeholders), reused for every tile and export. Internal to the compositor.

#include "capture/annotation/annotation_records.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace qx::capture::annot {

struct Shape {
    QPoint origin;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    QList<QPolygonF> polygons;
    QRectF bounds;
    QPainterPath path;
    std::uint64_t cost = 88;
};

struct TextLayer {
    QString key;
    QPoint origin;
    QImage image;
};

struct RecipeOp {
    enum Type { Rects, Path, Image, Patch };
    Type kind = Rects;
    QColor color;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    QList<QRect> rects;
    std::shared_ptr<const Shape> shape;
    QPoint offset;
    QImage image;
};

struct Recipe {
    Item item;
    double dpr = 1.0;
    int number = 0;
    NumberFormat format = NumberFormat::Arabic;
    QRect visible; // text layers are cut to it (picture pixels); null: not cut
    QList<RecipeOp> ops;
    QRect bounds;
    std::uint64_t cost = 0;
};

// `clip` is where the layer may show, relative to the text's position; a
// null clip does not cut the layer.
using TextLayerProvider = std::function<std::shared_ptr<const TextLayer>(
    const QString& text, int pixelSize, bool bold, QRgb color, int outline, const QRect& clip)>;

std::shared_ptr<const Recipe> buildRecipe(const Item& item, double dpr, int number, NumberFormat format,
    const TextLayerProvider& provider, const QRect& visible = QRect());
// `clip` (shape coordinates, on the tile grid; null: none) cuts the polygons
// to what can be seen before they are split on the grid.
std::shared_ptr<const Shape> makeShape(const QPainterPath& path, const QPoint& origin, const QRectF& clip = QRectF());
QPolygonF splitAtTileLines(const QPolygonF& polygon);
QRectF tileAlignedRect(const QRect& rect);
QPainterPath clampedPath(const Shape& shape, const QRectF& rect);
QString textLayerKey(
    const QString& text, int pixelSize, bool bold, QRgb color, int outline, const QRect& clip = QRect());
// The part of `clip` a layer needs: null when the whole layer lies inside
// it, nothing when none of it does.
std::optional<QRect> textLayerClip(const QString& text, int pixelSize, bool bold, int outline, const QRect& clip);
std::shared_ptr<const TextLayer> renderTextLayer(
    const QString& text, int pixelSize, bool bold, QRgb color, int outline, const QRect& clip = QRect());

// Fills a shape step inside region (picture pixels) on a painter whose
// transform maps picture pixels to target pixels through shiftToTarget.
void fillShape(QPainter& painter, const Shape& shape, const QColor& color, const QRect& region);

} // namespace qx::capture::annot
