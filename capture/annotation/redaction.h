#pragma once

// Redaction patches estimated from the pixels around the redactions (never
// from what they hide), the mask of all redactions, and the spotlight layer.

#include "capture/annotation/annotation_records.h"
#include "capture/annotation/drawing_recipe.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace qx::capture::annot {

using SpotlightRecipeProvider = std::function<std::shared_ptr<const Recipe>(const Item& item)>;

QImage buildMask(const QList<Item>& redactions, const QRect& clip);
QImage buildPatch(const QImage& base, const QRect& clip, const QImage& mask, const Item& item);
// The part of the patch inside `area`, pixel for pixel the same, with its
// offset at that part's top-left corner; null when the item misses the area.
QImage buildPatch(const QImage& base, const QRect& clip, const QImage& mask, const Item& item, const QRect& area);
// The same, without the pixels the opaque redactions `above` (drawn after
// the item) cover: those are left transparent and the patch is cut to the
// rest; null when nothing is left.
QImage buildPatch(const QImage& base, const QRect& clip, const QImage& mask, const Item& item, const QRect& area,
    const QList<Item>& above);
void paintSpotlightLayer(QPainter& painter, const Document& document, const QRect& clip, const QRect& region,
    std::optional<std::uint32_t> hidden, const QTransform& toTarget, const SpotlightRecipeProvider& recipe);

// One step of the SplitMix64 generator; inline, as patches take two a pixel.
inline std::uint64_t splitMix(std::uint64_t z)
{
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace qx::capture::annot
