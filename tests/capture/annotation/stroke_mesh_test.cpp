/*
 * Checks how a pen stroke becomes triangles with soft edges, and how the live overlay keeps those
 * triangles in chunks while the stroke grows. Points are first smoothed into a curve, then merged
 * where they nearly coincide, and then widened into strips, dots, caps and joins. The expected
 * vertex and index counts follow from that layout: four vertices across the line for a point, and
 * a centre plus two rings for a dot. The overlay returns how many chunks it built in an update,
 * which shows what was reused.
 */
#include "capture/annotation/item_shapes.h"
#include "capture/annotation/live_stroke_overlay.h"
#include "capture/annotation/stroke_mesh.h"

#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGTransformNode>

#include <gtest/gtest.h>

#include <memory>

using namespace qx::capture;
using stroke::Mesh;

namespace {

// Neighbours are 3 apart in x and 2 in y, far enough that no points are merged as duplicates. A
// longer zigzag begins with the same points as a shorter one.
QList<QPointF> zigzag(int n, QPointF origin = QPointF(10, 10))
{
    QList<QPointF> points;
    for (int i = 0; i < n; ++i)
        points.append(origin + QPointF(i * 3.0, (i % 2) * 2.0));
    return points;
}

// The first field is the same in all strokes made here, so successive updates differ only in
// points, colour or width.
LiveStroke penStroke(QList<QPointF> points, QRgb color = 0xFF2060C0, int width = 6)
{
    return LiveStroke{7, std::move(points), width, color, 1.0, 1.0};
}

} // namespace

TEST(StrokeMesh, VertexColoursArePremultipliedAndRounded)
{
    struct Case {
        QRgb color;
        double factor;
        stroke::VertexColor bytes;
    };
    // Colour is multiplied by alpha and factor, then rounded. At alpha 0x80 green 128 becomes 128
    // * 128 / 255 = 64.25, so 64; at factor 0.5 red 255 becomes 127.5, so 128.
    for (const Case& c : {Case{0xFFFF8000, 1, {255, 128, 0, 255}}, Case{0x80FF8000, 1, {128, 64, 0, 128}},
             Case{0xFFFF8000, 0.5, {128, 64, 0, 128}}, Case{0xFF123456, 0, {0, 0, 0, 0}}})
        EXPECT_EQ(stroke::overlayVertexColor(c.color, c.factor), c.bytes) << std::hex << c.color;
}

TEST(StrokeMesh, SmoothSliceFollowsThePenCurve)
{
    const QList<QPointF> p = {QPointF(0, 0), QPointF(10, 0), QPointF(10, 10), QPointF(20, 10), QPointF(30, 0)};
    const QList<QPointF> whole = stroke::smoothSlice(p, 0, 4);
    // Three samples for each curved segment, the last point for the last one.
    ASSERT_EQ(whole.size(), 1 + 3 * 3 + 1);
    const QPainterPath path = annot::smoothPenPath(p);
    EXPECT_EQ(whole.first(), QPointF(path.elementAt(0)));
    EXPECT_EQ(whole.last(), p.last());
    for (const QPointF& q : whole) {
        // The samples are rounded, so a point is looked for within 0.01 of the curve instead of
        // exactly on it.
        const QRectF near(q - QPointF(0.01, 0.01), QSizeF(0.02, 0.02));
        EXPECT_TRUE(path.intersects(near) || path.contains(q)) << q.x() << "," << q.y();
    }
    // A later slice starts at the midpoint that ends the segment before it.
    const QList<QPointF> tail = stroke::smoothSlice(p, 2, 4);
    EXPECT_EQ(tail.first(), QPointF(15, 10));
    // Index 0 is the start and three samples follow for each segment, so the second segment ends
    // at index 6. The samples from 7 on must be the same in both slices, or neighbouring chunks
    // would not meet.
    EXPECT_EQ(tail.mid(1), whole.mid(7));
    // The end index may lie past the last point. Two points give a straight line with no samples
    // between them.
    EXPECT_EQ(stroke::smoothSlice({QPointF(1, 1), QPointF(5, 1)}, 0, 128), (QList<QPointF>{{1, 1}, {5, 1}}));
    // No segment starts at the last point, so the slice is empty.
    EXPECT_TRUE(stroke::smoothSlice(p, 4, 8).isEmpty());
}

TEST(StrokeMesh, TapIsOneFeatheredDotOfThePenWidth)
{
    Mesh mesh;
    // The points are only 0.0005 apart and merge into one, which makes the stroke a tap. Half the
    // width, 4, plus half a pixel of soft edge gives the outer radius of 4.5.
    stroke::chunkGeometry(mesh, {QPointF(20, 20), QPointF(20.0005, 20)}, 0, 8, 1.0, 0xFFFF0000, 1, 1);
    // Outer radius 4.5 gives ceil(2 pi 4.5 / 3) = 10 segments.
    ASSERT_EQ(mesh.vertices.size(), 1 + 2 * 10);
    // A segment has three triangles: one from the centre to the inner ring and two between the
    // rings.
    EXPECT_EQ(mesh.indices.size(), 3 * 3 * 10);
    const auto& centre = mesh.vertices[0];
    EXPECT_EQ(QPointF(centre.x, centre.y), QPointF(20, 20));
    EXPECT_EQ(centre.a, 255);
    // Ring vertices alternate inner and outer after the centre, so index 2 is the first outer one.
    // It is fully transparent, and the edge fades towards it.
    const auto& outer = mesh.vertices[2];
    EXPECT_NEAR(std::hypot(outer.x - 20, outer.y - 20), 4.5, 1e-4);
    EXPECT_EQ(outer.a, 0);
    Mesh other;
    stroke::chunkGeometry(other, {QPointF(20, 20)}, 1, 8, 1.0, 0xFFFF0000, 1, 1);
    EXPECT_TRUE(other.vertices.isEmpty()) << "only the first chunk draws a tap";
}

TEST(StrokeMesh, AOnePixelPenHasNoInnerPartAndAHalfStrongCore)
{
    Mesh mesh;
    // The last two arguments scale x by 2 and y by 3. Four vertices for each of two points give 8,
    // and the three bands between them take 6 indices each, 18 in all.
    stroke::tessellate(mesh, {QPointF(0, 0), QPointF(10, 0)}, 1, 1.0, 0xFF000000 | 0xC08040, false, false, 2, 3);
    ASSERT_EQ(mesh.vertices.size(), 8);
    EXPECT_EQ(mesh.indices.size(), 18);
    // Inner vertices lie on the centre line; the core is at half alpha.
    EXPECT_EQ(QPointF(mesh.vertices[1].x, mesh.vertices[1].y), QPointF(0, 0));
    EXPECT_EQ(QPointF(mesh.vertices[0].x, mesh.vertices[0].y), QPointF(0, 3)) << "outer radius 1, scaled by 3";
    EXPECT_EQ(mesh.vertices[1].a, 128);
    // Red 0xC0 is 192, and half of it is 96: colour follows the halved alpha because it is
    // premultiplied.
    EXPECT_EQ(mesh.vertices[1].r, 96);
    EXPECT_EQ(QPointF(mesh.vertices[4].x, mesh.vertices[4].y), QPointF(20, 3));
}

TEST(StrokeMesh, DuplicatePointsMakeNoZeroLengthSegmentsAndSharpTurnsGetJoins)
{
    Mesh straight;
    // The gaps of 0.0004 and 0.0009 are merged away. A segment without length has no direction to
    // widen along, which is what the check for finite numbers guards.
    stroke::tessellate(straight, {QPointF(0, 0), QPointF(0.0004, 0), QPointF(10, 0), QPointF(10.0009, 0)}, 6, 1.0,
        0xFF000000, false, false, 1, 1);
    EXPECT_EQ(straight.vertices.size(), 8) << "two points left";
    for (const auto& v : straight.vertices)
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));

    Mesh turn;
    stroke::tessellate(turn, {QPointF(0, 0), QPointF(10, 0), QPointF(10, 10)}, 6, 1.0, 0xFF000000, false, false, 1, 1);
    const int dot = 1 + 2 * 8; // outer radius 3.5: ceil(7.33) = 8 segments
    EXPECT_EQ(turn.vertices.size(), 12 + dot) << "one round join at the right angle";
    Mesh shallow;
    // A turn of about 11 degrees needs no join, so the extra vertices come from the two caps
    // alone: 12 + 2 * 17 = 46.
    stroke::tessellate(shallow, {QPointF(0, 0), QPointF(10, 0), QPointF(20, 2)}, 6, 1.0, 0xFF000000, true, true, 1, 1);
    EXPECT_EQ(shallow.vertices.size(), 12 + 2 * dot) << "only the two caps";
}

TEST(LiveStrokeOverlay, ChunksFollowTheStrokeAndFreezeBehindIt)
{
    // A scene graph node deletes the children it owns, so the bare node appended further down
    // needs no delete.
    QSGTransformNode root;
    LiveStrokeOverlay overlay;
    QList<QPointF> points = zigzag(129);
    // The first chunk runs from point 0 to point 128, so 129 points still fit in it and the 130th
    // opens a second one.
    EXPECT_EQ(overlay.update(&root, penStroke(points)), 1);
    EXPECT_EQ(overlay.chunkCount(), 1);
    EXPECT_EQ(root.lastChild()->childCount(), 1);

    points.append(QPointF(400, 10));
    // Both chunks are built, since the first is not yet final and its end can still change with
    // new points.
    EXPECT_EQ(overlay.update(&root, penStroke(points)), 2);
    EXPECT_EQ(overlay.chunkCount(), 2);
    EXPECT_FALSE(overlay.chunkFinal(0));
    points.append(QPointF(403, 12));
    overlay.update(&root, penStroke(points));
    EXPECT_FALSE(overlay.chunkFinal(0)) << "131 points";
    points.append(QPointF(406, 10));
    overlay.update(&root, penStroke(points));
    EXPECT_TRUE(overlay.chunkFinal(0)) << "132 points";
    points.append(QPointF(409, 12));
    EXPECT_EQ(overlay.update(&root, penStroke(points)), 1) << "only the last chunk is built again";

    // Moving an early point rebuilds from its chunk; a new colour rebuilds all.
    points[3] += QPointF(0, 5);
    // The moved point lies in a chunk already marked final, so being final doesn't shield a chunk
    // from a change in its own points.
    EXPECT_EQ(overlay.update(&root, penStroke(points)), 2);
    EXPECT_EQ(overlay.update(&root, penStroke(points, 0xFF00FF00)), 2);
    // Nothing changed, yet the last chunk is built on every update; only the chunks before it are
    // reused.
    EXPECT_EQ(overlay.update(&root, penStroke(points, 0xFF00FF00)), 1);

    // Shorter again: the extra chunk goes.
    EXPECT_EQ(overlay.update(&root, penStroke(zigzag(20), 0xFF00FF00)), 1);
    EXPECT_EQ(overlay.chunkCount(), 1);

    // A tile node appended after the overlay is put under it again.
    root.appendChildNode(new QSGTransformNode);
    overlay.update(&root, penStroke(zigzag(20), 0xFF00FF00));
    EXPECT_EQ(root.childCount(), 2);
    EXPECT_EQ(root.lastChild()->childCount(), 1);

    // An empty stroke takes the overlay's node out of the root and leaves the tile node as the
    // only child.
    overlay.update(&root, LiveStroke{});
    EXPECT_FALSE(overlay.shown());
    EXPECT_EQ(root.childCount(), 1);
}
