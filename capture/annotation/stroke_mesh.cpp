/*
 * Turns a pen stroke into triangles whose rim fades to transparent. The number of chunks comes
 * from chunkCount; for one chunk index, chunkGeometry has smoothSlice round off the points and
 * hands the curve to tessellate, which adds the band and calls roundDot for joins and caps.
 * Everything is appended to the mesh passed in, so new indices start from the vertex count found
 * there. No state is kept between calls.
 */
#include "capture/annotation/stroke_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qx::capture::stroke {

namespace {

// Measured in the stroke's own units, before sx and sy are applied.
constexpr double samePoint = 0.001;

uchar roundByte(double v)
{
    return uchar(std::clamp(std::round(v), 0.0, 255.0));
}

double length(const QPointF& v)
{
    return std::hypot(v.x(), v.y());
}

double dot(const QPointF& a, const QPointF& b)
{
    return a.x() * b.x() + a.y() * b.y();
}

// The unit vector from a to b; zero for a segment of 1e-9 or shorter.
QPointF direction(const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double l = length(d);
    return l <= 1e-9 ? QPointF() : d / l;
}

// Widths and feather are worked out in stroke units; the scale comes in here, as the last step.
void addVertex(Mesh& mesh, const QPointF& p, VertexColor c, double sx, double sy)
{
    QSGGeometry::ColoredPoint2D v;
    v.set(float(p.x() * sx), float(p.y() * sy), c.r, c.g, c.b, c.a);
    mesh.vertices.append(v);
}

void addTriangle(Mesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    mesh.indices.append(a);
    mesh.indices.append(b);
    mesh.indices.append(c);
}

// The core colour of a band of half width h: full inside, thinned when the
// feather leaves no inner part.
VertexColor coreColor(QRgb color, double half, double innerRadius, double feather)
{
    // An inner radius of 0 means the band is no wider than its feather, so the factor is at most
    // 0.5: half 0.25 with feather 1 leaves a quarter of the alpha. The floor of 0.001 prevents a
    // division by zero.
    return overlayVertexColor(color, innerRadius > 0 ? 1.0 : half / std::max(0.001, feather));
}

} // namespace

VertexColor overlayVertexColor(QRgb color, double factor)
{
    // Red at alpha 128 gives (128, 0, 0, 128) with factor 1; factor 0 gives four zeros, the colour
    // of the transparent rim.
    const double a = qAlpha(color) / 255.0 * factor;
    return {roundByte(qRed(color) * a), roundByte(qGreen(color) * a), roundByte(qBlue(color) * a), roundByte(255 * a)};
}

qsizetype stablePrefix(const QList<QPointF>& before, const QList<QPointF>& now)
{
    // The last four points of either list are not counted. With 10 points before and 12 now, r is
    // 6; a first difference at index 7 lowers the result to 3.
    const qsizetype r = std::min(std::max<qsizetype>(0, now.size() - 4), std::max<qsizetype>(0, before.size() - 4));
    if (r == 0)
        return 0;
    // Lists that still share one buffer hold the same points, so the comparison can be skipped.
    if (before.constData() == now.constData())
        return r;
    qsizetype i = 0;
    // A non-zero r means both lists have at least r + 4 points, which keeps i in range.
    while (i < r + 4 && before[i] == now[i])
        ++i;
    return std::min(std::max<qsizetype>(0, i - 4), r);
}

int chunkCount(qsizetype points)
{
    // This is points - 1 segments divided by 128, rounded up: 129 points make one chunk, 130 make
    // two.
    return std::max<int>(1, int((points >= 2 ? points + chunkSegments - 2 : chunkSegments - 1) / chunkSegments));
}

void chunkGeometry(
    Mesh& mesh, const QList<QPointF>& points, int index, double width, double feather, QRgb color, double sx, double sy)
{
    if (points.isEmpty())
        return;
    const QPointF first = points.first();
    // Looks at the whole stroke, not just this chunk, so that all chunk indices agree on whether
    // it is a tap; chunk 0 then draws the dot and the others stay empty.
    const bool moves
        = std::any_of(points.cbegin(), points.cend(), [&](const QPointF& p) { return length(p - first) >= samePoint; });
    if (!moves) {
        if (index == 0)
            roundDot(mesh, first, width / 2, feather, color, sx, sy);
        return;
    }
    const int s = chunkSegments * index;
    const int segments = points.size() < 2 ? 0 : int(points.size()) - 1;
    const int e = std::min(s + chunkSegments, segments);
    // The start cap is set for inner chunks too, where it covers the seam: a chunk begins at the
    // midpoint on which the one before it ended. An index past the end adds nothing.
    if (s < e)
        tessellate(mesh, smoothSlice(points, s, e), width, feather, color, true, e == segments, sx, sy);
}

QList<QPointF> smoothSlice(const QList<QPointF>& p, int first, int end)
{
    const int n = int(p.size());
    const int d = n < 2 ? 0 : std::min(n - 1, end);
    if (first >= d)
        return {};
    if (n == 2)
        return {p[0], p[1]};
    QList<QPointF> out;
    out.reserve(qsizetype(d - first) * 3 + 1);
    out.append(first == 0 ? p[0] : (p[first] + p[first + 1]) / 2);
    for (int a = first; a < d; ++a) {
        if (a >= n - 2) {
            out.append(p[n - 1]);
            continue;
        }
        // A segment is a quadratic curve between midpoints with p[a + 1] as its control point. For
        // (0,0), (10,0), (10,10) the first runs from (0,0) to (10,5), passing about (5.56,0.56)
        // and (8.89,2.22); the last segment goes straight to (10,10).
        const QPointF m0 = a == 0 ? p[0] : (p[a] + p[a + 1]) / 2;
        const QPointF c = p[a + 1];
        const QPointF m1 = (p[a + 1] + p[a + 2]) / 2;
        for (const double t : {1.0 / 3, 2.0 / 3, 1.0})
            out.append((1 - t) * (1 - t) * m0 + 2 * (1 - t) * t * c + t * t * m1);
    }
    return out;
}

void tessellate(Mesh& mesh, const QList<QPointF>& polyline, double width, double feather, QRgb color, bool startCap,
    bool endCap, double sx, double sy)
{
    QList<QPointF> pts;
    pts.reserve(polyline.size());
    for (const QPointF& p : polyline) {
        // Repeated points are dropped because a segment without length has no direction, and so no
        // normal.
        if (pts.isEmpty() || length(p - pts.last()) > samePoint)
            pts.append(p);
    }
    const double half = width / 2;
    if (pts.size() < 2) {
        if (!pts.isEmpty() && (startCap || endCap))
            roundDot(mesh, pts.first(), half, feather, color, sx, sy);
        return;
    }
    const double outer = half + feather / 2;
    const double inner = std::max(0.0, half - feather / 2);
    const VertexColor core = coreColor(color, half, inner, feather);
    const VertexColor edge = overlayVertexColor(color, 0);
    const auto base = std::uint32_t(mesh.vertices.size());
    QList<QPointF> joins;
    const qsizetype n = pts.size();
    for (qsizetype i = 0; i < n; ++i) {
        QPointF normal;
        double miter = 1;
        if (i == 0) {
            const QPointF out = direction(pts[0], pts[1]);
            normal = QPointF(-out.y(), out.x());
        } else if (i == n - 1) {
            const QPointF in = direction(pts[i - 1], pts[i]);
            normal = QPointF(-in.y(), in.x());
        } else {
            const QPointF in = direction(pts[i - 1], pts[i]);
            const QPointF out = direction(pts[i], pts[i + 1]);
            QPointF t = in + out;
            const double l = length(t);
            // When the stroke doubles back, in and out cancel; the incoming direction then stands
            // in for the tangent.
            t = l <= 1e-6 ? in : t / l;
            normal = QPointF(-t.y(), t.x());
            // Lengthens the offset so the band keeps its width through a bend: a 90 degree turn
            // gives 1 / 0.707, about 1.41. The floor of 0.5 limits spikes to twice the width.
            miter = 1 / std::max(dot(t, out), 0.5);
            // 0.866 is the cosine of 30 degrees, so sharper turns also get a disc.
            if (dot(in, out) < 0.866)
                joins.append(pts[i]);
        }
        const QPointF p = pts[i];
        // Four vertices across the band, in the order rim, core, core, rim; the index arithmetic
        // below relies on it.
        addVertex(mesh, p + normal * outer * miter, edge, sx, sy);
        addVertex(mesh, p + normal * inner * miter, core, sx, sy);
        addVertex(mesh, p - normal * inner * miter, core, sx, sy);
        addVertex(mesh, p - normal * outer * miter, edge, sx, sy);
    }
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const std::uint32_t v = base + std::uint32_t(4 * i);
        for (std::uint32_t k = 0; k < 3; ++k) {
            addTriangle(mesh, v + k, v + 4 + k, v + 5 + k);
            addTriangle(mesh, v + k, v + 5 + k, v + k + 1);
        }
    }
    for (const QPointF& j : joins)
        roundDot(mesh, j, half, feather, color, sx, sy);
    if (startCap)
        roundDot(mesh, pts.first(), half, feather, color, sx, sy);
    if (endCap)
        roundDot(mesh, pts.last(), half, feather, color, sx, sy);
}

void roundDot(Mesh& mesh, const QPointF& centre, double radius, double feather, QRgb color, double sx, double sy)
{
    const double outer = radius + feather / 2;
    const double inner = std::max(0.0, radius - feather / 2);
    const VertexColor core = coreColor(color, radius, inner, feather);
    const VertexColor edge = overlayVertexColor(color, 0);
    // Aims at rim steps of about 3 units: radius 20 with feather 1 gives 43 sides, radius 2 gives
    // the minimum of 8.
    const int m = std::clamp(int(std::ceil(2 * std::numbers::pi * outer / 3)), 8, 48);
    const auto base = std::uint32_t(mesh.vertices.size());
    addVertex(mesh, centre, core, sx, sy);
    for (int j = 0; j < m; ++j) {
        const double angle = 2 * std::numbers::pi * j / m;
        const QPointF u(std::cos(angle), std::sin(angle));
        addVertex(mesh, centre + u * inner, core, sx, sy);
        addVertex(mesh, centre + u * outer, edge, sx, sy);
    }
    for (int j = 0; j < m; ++j) {
        // The modulo joins the last slice to the first. Inner and outer vertices alternate after
        // the centre, hence the step of 2.
        const int k = (j + 1) % m;
        const std::uint32_t ij = base + 1 + 2 * std::uint32_t(j), oj = ij + 1;
        const std::uint32_t ik = base + 1 + 2 * std::uint32_t(k), ok = ik + 1;
        addTriangle(mesh, base, ij, ik);
        addTriangle(mesh, ij, oj, ok);
        addTriangle(mesh, ij, ok, ik);
    }
}

} // namespace qx::capture::stroke
