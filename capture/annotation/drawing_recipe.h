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

struct GlyphLayer;

// What a text layer is drawn of: equal keys, equal layers.
struct TextLayerKey {
    QString text;
    int pixelSize = 0;
    bool bold = false;
    QRgb color = 0;
    int outline = 0; // none below 1
    QRect clip; // null: not cut
    bool operator==(const TextLayerKey&) const = default;
};
size_t qHash(const TextLayerKey& key, size_t seed = 0);

// A text's pixels: an image, or for a short label the glyphs it is made of.
struct TextLayer {
    TextLayerKey key;
    QPoint origin;
    QImage image;
    std::shared_ptr<const GlyphLayer> glyphs;
    QSize size() const;
};

// A pen or marker stroke of many points, drawn a 256-pixel cell of the
// picture at a time from the part of it near that cell: a cell's pixels are
// those of the whole stroke, and its work and memory those of what lies near.
struct TiledStroke {
    std::uint64_t serial = 0; // tells the shapes of its cells apart in a cache
    QPoint origin; // picture pixels of the points' (0, 0)
    QList<QPointF> points; // aligned
    bool smooth = true; // the pen's smoothed path, else the polyline
    int width = 1;
    QRect bounds; // picture pixels
};

// The strokes of more points than this are drawn by cells.
constexpr qsizetype tiledStrokePoints = 4096;

struct RecipeOp {
    enum Type { Rects, Path, Image, Patch, Cells };
    Type kind = Rects;
    QColor color;
    QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
    QList<QRect> rects;
    std::shared_ptr<const Shape> shape;
    QPoint offset;
    QImage image;
    std::shared_ptr<const GlyphLayer> glyphs; // drawn in place of the image where set
    std::shared_ptr<const TiledStroke> stroke;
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
// Empties the calling thread's memory of the latest small shapes.
void clearRecentShapes();
QPolygonF splitAtTileLines(const QPolygonF& polygon);
QRectF tileAlignedRect(const QRect& rect);
QPainterPath clampedPath(const Shape& shape, const QRectF& rect);
TextLayerKey textLayerKey(
    const QString& text, int pixelSize, bool bold, QRgb color, int outline, const QRect& clip = QRect());
// The part of `clip` a layer needs: null when the whole layer lies inside
// it, nothing when none of it does.
std::optional<QRect> textLayerClip(const QString& text, int pixelSize, bool bold, int outline, const QRect& clip);
// The layer a painter draws of the text at once, without an outline: what
// a layer made of its glyphs' images (which renderTextLayer makes of a
// short label) shows.
TextLayer paintedTextLayer(const QString& text, int pixelSize, bool bold, QRgb color, const QRect& clip = QRect());
std::shared_ptr<const TextLayer> renderTextLayer(
    const QString& text, int pixelSize, bool bold, QRgb color, int outline, const QRect& clip = QRect());

// How a tiled stroke is drawn over one cell (picture pixels, on the 256
// grid): the shape of its outline there, or, where far more of the stroke
// lies near the cell than any drawn by hand, by its coverage
// (denseStrokeMask), from the pieces of its centre line near the cell.
struct CellShape {
    std::shared_ptr<const Shape> shape; // null for a dense cell
    QList<qsizetype> pieces;
};
CellShape cellShape(const TiledStroke& stroke, const QRect& cell);
// The coverage (Format_Alpha8) of those pieces of the stroke over `area`
// (picture pixels), each pixel counted by its distance to the centre line.
QImage denseStrokeMask(const TiledStroke& stroke, const QList<qsizetype>& pieces, const QRect& area);

// Paints `color` through a coverage mask (Format_Alpha8) over `part` of the
// target holding `region`, in the painter's composition mode and clip.
void drawCoverage(QPainter& painter, const QImage& mask, const QColor& color, const QRect& region, const QRect& part);

// Fills a shape step on a painter whose target holds `region` (picture
// pixels), where it meets `part` of the region (null: all of it; the
// painter's own clip applies). Where Qt's rasteriser would take long, as
// when thousands of edges cross each row, the coverage is accumulated
// instead.
void fillShape(
    QPainter& painter, const Shape& shape, const QColor& color, const QRect& region, const QRect& part = QRect());

} // namespace qx::capture::annot
