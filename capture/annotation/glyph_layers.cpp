#include "capture/annotation/glyph_layers.h"

#include <QHash>
#include <QPainter>
#include <QRawFont>

#include <cmath>
#include <cstring>

namespace qx::capture::annot {

struct GlyphImage {
    QRawFont font;
    quint32 index = 0;
    QPointF phase;
    QRgb color = 0;
    QImage image; // Format_ARGB32_Premultiplied; null when the glyph draws nothing
    QPoint origin; // the image's top-left from the glyph's whole-pixel place
    QRect ink; // its pixels that are not transparent, in image coordinates
};

namespace {

// The bytes of glyph images a thread keeps: past them it forgets them all,
// the layers holding them keeping theirs.
constexpr qsizetype keptGlyphBytes = 8 << 20;

// Longer texts are drawn by the painter at once.
constexpr qsizetype mostGlyphs = 64;

// Qt's raster engine takes glyphs of this many pixels and more from their
// outlines rather than its glyph cache, filling a run's outlines together.
constexpr double cachedGlyphsBelow = 64;

struct GlyphImages {
    QHash<size_t, std::shared_ptr<const GlyphImage>> byKey;
    qsizetype bytes = 0;
};

thread_local GlyphImages glyphImages;

// A glyph drawn alone at `phase` (its place's fraction of a pixel) into an
// image that holds all it draws: pixel for pixel what it draws into a
// layer, where no other glyph reaches.
std::shared_ptr<const GlyphImage> drawGlyph(const QGlyphRun& like, quint32 index, const QPointF& phase, QRgb color)
{
    auto made = std::make_shared<GlyphImage>();
    made->font = like.rawFont();
    made->index = index;
    made->phase = phase;
    made->color = color;
    const QRectF box = made->font.boundingRect(index).translated(phase);
    if (box.isEmpty())
        return made;
    // Room for what a synthetic bold or antialiasing adds around the ink.
    const int m = 2 + int(std::ceil(made->font.pixelSize() / 8));
    const QRect r = box.toAlignedRect().adjusted(-m, -m, m, m);
    QImage picture(r.size(), QImage::Format_RGBA8888_Premultiplied);
    if (picture.isNull())
        return nullptr;
    QGlyphRun run = like;
    run.setGlyphIndexes({index});
    run.setPositions({phase});
    // Qt draws a glyph the first time a little otherwise than from its
    // glyph cache after: the second drawing is the one layers show.
    for (int pass = 0; pass < 2; ++pass) {
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setPen(QColor::fromRgb(color));
        painter.drawGlyphRun(QPointF(-r.x(), -r.y()), run);
    }
    QImage image = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != 0)
                ink |= QRect(x, y, 1, 1);
        }
    }
    if (ink.isEmpty())
        return made;
    made->image = std::move(image);
    made->origin = r.topLeft();
    made->ink = ink;
    return made;
}

// The glyph's image, `drawn` growing by its bytes when it was drawn for it.
std::shared_ptr<const GlyphImage> glyphImage(
    const QGlyphRun& like, quint32 index, const QPointF& phase, QRgb color, std::uint64_t& drawn)
{
    const size_t key = qHashMulti(0, like.rawFont().pixelSize(), like.rawFont().weight(), index, phase.x(), phase.y(),
        color, like.rawFont().familyName());
    GlyphImages& kept = glyphImages;
    if (const auto it = kept.byKey.constFind(key); it != kept.byKey.constEnd()) {
        const GlyphImage& g = **it;
        if (g.index == index && g.phase == phase && g.color == color && g.font == like.rawFont())
            return *it;
    }
    auto made = drawGlyph(like, index, phase, color);
    if (!made)
        return nullptr;
    if (kept.bytes >= keptGlyphBytes) {
        kept.byKey.clear();
        kept.bytes = 0;
    }
    if (const auto it = kept.byKey.constFind(key); it != kept.byKey.constEnd())
        kept.bytes -= (*it)->image.sizeInBytes();
    kept.bytes += made->image.sizeInBytes();
    kept.byKey.insert(key, made);
    drawn += std::uint64_t(made->image.sizeInBytes()) + sizeof(GlyphImage);
    return made;
}

} // namespace

std::optional<GlyphLayer> glyphLayer(const TextGlyphs& glyphs, QRgb color, const QRect& rect)
{
    if (glyphs.runs.size() != 1 || rect.isEmpty())
        return std::nullopt;
    const QGlyphRun& run = glyphs.runs[0];
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    if (indexes.size() > mostGlyphs || indexes.size() != positions.size() || run.flags() != QGlyphRun::GlyphRunFlags()
        || run.rawFont().pixelSize() >= cachedGlyphsBelow)
        return std::nullopt;
    GlyphLayer layer;
    layer.size = rect.size();
    QList<QRect> inks;
    for (qsizetype k = 0; k < indexes.size(); ++k) {
        const QPointF whole(std::floor(positions[k].x()), std::floor(positions[k].y()));
        auto glyph = glyphImage(run, indexes[k], positions[k] - whole, color, layer.drawnBytes);
        if (!glyph)
            return std::nullopt;
        if (glyph->image.isNull())
            continue;
        const QPoint at = whole.toPoint() + glyph->origin - rect.topLeft();
        const QRect ink = glyph->ink.translated(at).intersected(QRect(QPoint(0, 0), layer.size));
        if (ink.isEmpty())
            continue;
        for (const QRect& other : inks) {
            if (other.intersects(ink))
                return std::nullopt;
        }
        inks.append(ink);
        layer.glyphs.append(PlacedGlyph{std::move(glyph), at});
    }
    return layer;
}

QImage layerImage(const GlyphLayer& layer)
{
    QImage image(layer.size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(0);
    const QRect area(QPoint(0, 0), layer.size);
    for (const PlacedGlyph& placed : layer.glyphs) {
        const GlyphImage& g = *placed.glyph;
        // Glyphs' inks lie apart: each copies its own.
        const QRect ink = g.ink.translated(placed.at).intersected(area);
        const size_t bytes = size_t(ink.width()) * sizeof(QRgb);
        for (int y = ink.top(); y <= ink.bottom(); ++y) {
            const QRgb* from = reinterpret_cast<const QRgb*>(g.image.constScanLine(y - placed.at.y()))
                + (ink.left() - placed.at.x());
            std::memcpy(reinterpret_cast<QRgb*>(image.scanLine(y)) + ink.left(), from, bytes);
        }
    }
    return image;
}

void drawLayer(QPainter& painter, const QPoint& at, const GlyphLayer& layer)
{
    const QRect area(QPoint(0, 0), layer.size);
    for (const PlacedGlyph& placed : layer.glyphs) {
        const GlyphImage& g = *placed.glyph;
        const QRect ink = g.ink.translated(placed.at).intersected(area);
        if (!ink.isEmpty())
            painter.drawImage(at + ink.topLeft(), g.image, ink.translated(-placed.at));
    }
}

void clearGlyphImages()
{
    glyphImages.byKey.clear();
    glyphImages.bytes = 0;
}

} // namespace qx::capture::annot
