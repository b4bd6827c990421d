#pragma once

#include <QImage>
#include <QRgb>

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

// The fading trail behind the mouse pointer: recent positions, the smoothed
// vertices drawn for a frame time and the colours taken from the arrow.
namespace qx::capture::recording {

struct TrailPoint {
    double x = 0; // relative to the region
    double y = 0;
    std::int64_t time = 0;
};

// At most 256 points of the last half second, oldest first.
using TrailRing = std::deque<TrailPoint>;

struct TrailVertex {
    double x = 0;
    double y = 0;
    float fade = 0; // 0..1
    float along = 0; // 0 at the oldest end, 1 at the newest
};

void addTrailPoint(TrailRing& ring, double x, double y, std::int64_t time);
// The vertices to draw at `now`; empty when there is nothing to draw.
std::vector<TrailVertex> trailVertices(const TrailRing& ring, std::int64_t now);

// Up to four strong colours of a pointer picture, brightest first, the
// darkest brought into a visible range; the default greys without any.
std::vector<QRgb> trailPalette(const QImage& picture);
std::vector<QRgb> defaultTrailPalette();
// The colour at `position` (0..1) along the palette.
QRgb samplePalette(std::span<const QRgb> palette, double position);

} // namespace qx::capture::recording
