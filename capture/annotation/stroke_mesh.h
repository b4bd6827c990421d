#pragma once

// Triangle meshes of a pen stroke for the scene graph: the stroke smoothed as
// the compositor smooths pen paths, cut into chunks of 128 segments, each
// tessellated with a one-pixel feathered edge, round joins at sharp turns and
// round caps, coloured per vertex with premultiplied colours.

#include <QList>
#include <QPointF>
#include <QRgb>
#include <QtQuick/QSGGeometry>

#include <cstdint>

namespace qx::capture::stroke {

inline constexpr int chunkSegments = 128;
inline constexpr double feather = 1.0;

struct Mesh {
    QList<QSGGeometry::ColoredPoint2D> vertices;
    QList<std::uint32_t> indices;
};

struct VertexColor {
    uchar r = 0, g = 0, b = 0, a = 0;
    bool operator==(const VertexColor&) const = default;
};

// The colour scaled by factor times its alpha, premultiplied, in bytes.
VertexColor overlayVertexColor(QRgb color, double factor);

// How many leading points of now can be trusted to be those of before.
qsizetype stablePrefix(const QList<QPointF>& before, const QList<QPointF>& now);

// The chunk count of a stroke of n points: one for every 128 segments, at least one.
int chunkCount(qsizetype points);

// Appends chunk index of the stroke: its segments smoothed and tessellated,
// or for a tap a dot of the stroke's width; positions scaled by (sx, sy).
void chunkGeometry(Mesh& mesh, const QList<QPointF>& points, int index, double width, double feather, QRgb color,
    double sx, double sy);

// The smoothed pen curve of segments [first, end), sampled three times a segment.
QList<QPointF> smoothSlice(const QList<QPointF>& points, int first, int end);

// Appends a stroke along the polyline.
void tessellate(Mesh& mesh, const QList<QPointF>& polyline, double width, double feather, QRgb color, bool startCap,
    bool endCap, double sx, double sy);

// Appends a feathered disc.
void roundDot(Mesh& mesh, const QPointF& centre, double radius, double feather, QRgb color, double sx, double sy);

} // namespace qx::capture::stroke
