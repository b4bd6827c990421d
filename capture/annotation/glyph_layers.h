#pragma once

// Short one-run text layers made of their glyphs' images, each glyph drawn
// once a font, colour and subpixel place and copied where it stands: a
// label costs a few copies to draw and a few pointers to keep. Internal to
// the drawing recipes.

#include "capture/annotation/text_layout.h"

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <memory>
#include <optional>

namespace qx::capture::annot {

struct GlyphImage;

struct PlacedGlyph {
    std::shared_ptr<const GlyphImage> glyph;
    QPoint at; // the glyph image's top-left in the layer
};

struct GlyphLayer {
    QSize size;
    QList<PlacedGlyph> glyphs;
    // The bytes of the glyph images first drawn for this layer: what keeping
    // it costs beyond its list, shared glyphs being charged to their first.
    std::uint64_t drawnBytes = 0;
};

// The layer over `rect` (layout coordinates) of glyphs drawn in `color`, as
// a painter drawing them there makes it (antialiased, Qt's glyph cache
// warm); none where the glyphs' pixels meet, as their blending then
// depends on their order, where the text has more than one run, more than
// a short label's glyphs or glyphs Qt fills from their outlines.
std::optional<GlyphLayer> glyphLayer(const TextGlyphs& glyphs, QRgb color, const QRect& rect);
// The layer's pixels (Format_ARGB32_Premultiplied).
QImage layerImage(const GlyphLayer& layer);
// Draws the layer with its top-left at `at` (the painter's whole-pixel
// coordinates, source over) glyph by glyph: pixel for pixel what drawing
// layerImage there does, as the layer is transparent between the glyphs'
// inks, without making the layer's image.
void drawLayer(QPainter& painter, const QPoint& at, const GlyphLayer& layer);
// Empties the calling thread's memory of glyph images.
void clearGlyphImages();

} // namespace qx::capture::annot
