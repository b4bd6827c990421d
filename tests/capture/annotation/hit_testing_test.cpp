/*
 * Checks the geometry beneath the gestures directly on hand-built items, without a model: whether
 * a point hits an item, which item is on top, what bounds it has, and how handles, angles and
 * spans are computed. The second argument of hits() is the slack around the shape, in the same
 * units as the points. Rectangles hold two corners, the second one past the last pixel, whereas
 * line points lie on pixel centres.
 */
#include "capture/annotation/hit_testing.h"
#include "capture/annotation/item_shapes.h"
#include "capture/annotation/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace qx::capture::annot;

namespace {

// The default width of 4 enters the expected hit bands below, so changing it shifts their limits.
Item box(Kind kind, QRect r, int width = 4)
{
    Item item;
    item.kind = kind;
    item.points = rectPoints(r);
    item.style.width = width;
    return item;
}

} // namespace

TEST(HitTesting, HollowAndFilledRect)
{
    Item rect = box(Kind::Rect, QRect(100, 100, 100, 100));
    // The stroke lies inside the edge at 100 and is 4 wide, and the slack of 2 widens it on both
    // sides, giving a band from 98 to 106. Hence 98.5 and 105.5 hit, while 97.5 and 106.5 miss.
    const struct {
        double x;
        bool hit;
    } cases[] = {{97.5, false}, {98.5, true}, {100.5, true}, {105.5, true}, {106.5, false}, {150, false}};
    for (const auto& c : cases)
        EXPECT_EQ(rect.hits(QPointF(c.x, 150), 2, 1, 0, NumberFormat::Arabic), c.hit) << c.x;
    rect.style.fill = Fill::Solid;
    EXPECT_TRUE(rect.hits(QPointF(150, 150), 2, 1, 0, NumberFormat::Arabic));
    // Stroke and slack take 6 from each side, which leaves no hole in a box of 12, so the centre
    // hits without a fill.
    Item narrow = box(Kind::Rect, QRect(0, 0, 12, 12));
    EXPECT_TRUE(narrow.hits(QPointF(6, 6), 2, 1, 0, NumberFormat::Arabic));
}

TEST(HitTesting, EllipseRingAndRedaction)
{
    const QRectF r(0, 0, 100, 60);
    EXPECT_TRUE(ellipseHits(QPointF(1, 30), r, 4, 2, false));
    EXPECT_FALSE(ellipseHits(QPointF(50, 30), r, 4, 2, false));
    EXPECT_TRUE(ellipseHits(QPointF(50, 30), r, 4, 2, true));
    EXPECT_FALSE(ellipseHits(QPointF(-5, 30), r, 4, 2, false));
    const Item redact = box(Kind::Redact, QRect(10, 10, 20, 20));
    EXPECT_TRUE(redact.hits(QPointF(10.5, 10.5), 5, 1, 0, NumberFormat::Arabic));
    // Half a pixel outside misses despite a slack of 5: a redaction is hit over its whole area but
    // gains no margin.
    EXPECT_FALSE(redact.hits(QPointF(9.5, 10.5), 5, 1, 0, NumberFormat::Arabic));
}

TEST(HitTesting, TopmostAndEmptyText)
{
    Document d;
    Item a = box(Kind::Rect, QRect(0, 0, 50, 50));
    a.id = 1;
    a.style.fill = Fill::Solid;
    Item b = a;
    b.id = 2;
    d.items = {a, b};
    // Both rectangles cover the point, and the later one in the list wins.
    EXPECT_EQ(itemAt(d, QPointF(20, 20), 2), 2u);
    Item text;
    text.kind = Kind::Text;
    text.points = {QPointF(5, 5)};
    // Text without characters has nothing to hit even beside its own point, and its bounds are
    // null.
    EXPECT_FALSE(text.hits(QPointF(5.5, 5.5), 2, 1, 0, NumberFormat::Arabic));
    EXPECT_TRUE(itemBoundsFor(text, 1, 0, NumberFormat::Arabic).isNull());
    Item line;
    line.kind = Kind::Line;
    line.points = {QPointF(3, 3), QPointF(3, 3)};
    EXPECT_TRUE(itemBoundsFor(line, 1, 0, NumberFormat::Arabic).isNull());
}

TEST(HitTesting, NumberBadgeNoteAndArrow)
{
    Item n;
    n.kind = Kind::Number;
    n.text = QStringLiteral("note");
    n.points = {QPointF(100, 100), QPointF(100, 300)};
    // Laid out with the same scale, number and format as the hits() calls below, so the sampled
    // centres belong to the layout being tested.
    const BadgeLayout b = badgeLayout(n, 1, 1, NumberFormat::Arabic);
    EXPECT_TRUE(n.hits(b.badge.center(), 2, 1, 1, NumberFormat::Arabic));
    EXPECT_TRUE(n.hits(QRectF(b.noteRect).center(), 2, 1, 1, NumberFormat::Arabic));
    // On the pointer's shaft, which runs down from the badge at y 100 to its tip at y 300.
    EXPECT_TRUE(n.hits(QPointF(100.5, 250), 2, 1, 1, NumberFormat::Arabic));
    EXPECT_FALSE(n.hits(QPointF(200, 250), 2, 1, 1, NumberFormat::Arabic));
}

// Dashed and dotted arrows are hit, dash by dash, and bounded as their whole
// outline is, though only the dashes near the point are made.
TEST(HitTesting, DashedArrowsHitAndBoundedAsTheirWholeOutline)
{
    struct Case {
        const char* name;
        QList<QPointF> points;
        LineStyle line;
        bool hollow;
    } cases[] = {
        {"dotted polyline", {{10, 40}, {3000, 40}, {3000, 900}}, LineStyle::Dotted, false},
        {"dashed polyline", {{10, 40}, {2500, 700}, {10, 1500}}, LineStyle::Dashed, false},
        {"hollow dotted", {{10, 40}, {4000, 40}}, LineStyle::Dotted, true},
    };
    for (const Case& c : cases) {
        Item arrow;
        arrow.kind = Kind::Arrow;
        arrow.points = c.points;
        arrow.style.width = 8;
        arrow.style.lineMode = c.points.size() > 2 ? LineMode::Polyline : LineMode::Straight;
        arrow.style.lineStyle = c.line;
        arrow.style.hollowArrow = c.hollow;
        const QPainterPath whole = buildArrowOutline(arrow, 1);
        const QPointF a = c.points[0], b = c.points[1];
        // The unit vector along the first segment; turned by a right angle it gives the direction
        // across the shaft.
        const QPointF along = (b - a) / std::hypot(b.x() - a.x(), b.y() - a.y());
        const QPointF across(-along.y(), along.x());
        int inside = 0, outside = 0, differing = 0;
        // Each first segment is over 2500 long, so samples from 1000 to 1200 stay clear of its
        // ends and corners.
        for (double at = 1000; at < 1200; at += 0.75) {
            for (const double off : {0.0, 3.0}) {
                const QPointF q = a + along * at + across * off;
                const bool expected = whole.contains(q);
                (expected ? inside : outside) += 1;
                // With no slack, a hit should match the filled outline itself, and each mismatch
                // adds one.
                differing += arrow.hits(q, 0, 1, 0, NumberFormat::Arabic) != expected;
            }
        }
        // Both counts must be well above zero, or the agreement would hold without a dash or a gap
        // having been compared.
        EXPECT_GT(inside, 50) << c.name;
        EXPECT_GT(outside, 50) << c.name;
        // Only points on a dot's rim, flattened a little differently, may differ.
        EXPECT_LE(differing, (inside + outside) / 100) << c.name;
        // Checked both ways: the bounds must cover the outline, yet may exceed it by at most 8,
        // the arrow's width, on any side.
        const QRectF bounds = itemBoundsFor(arrow, 1, 0, NumberFormat::Arabic);
        EXPECT_TRUE(bounds.contains(whole.boundingRect())) << c.name;
        EXPECT_TRUE(whole.boundingRect().adjusted(-8, -8, 8, 8).contains(bounds)) << c.name;
    }
}

TEST(HitTesting, DragHandles)
{
    Item rect;
    rect.kind = Kind::Rect;
    rect.points = {QPointF(10, 10), QPointF(21, 21)};
    // The corner takes in the pixel under the pointer: 30.7 and 15.2 floor to 30 and 15, and one
    // more gives (31, 16). With Shift the longer side, 21, is used for both.
    EXPECT_EQ(dragHandle(rect, 4, QPointF(30.7, 15.2), false).points, (QList<QPointF>{{10, 10}, {31, 16}}));
    EXPECT_EQ(dragHandle(rect, 4, QPointF(30.7, 15.2), true).points, (QList<QPointF>{{10, 10}, {31, 31}}));
    // The top left handle is pulled past the opposite corner. The fixed pixel 20 becomes the new
    // start, and the points stay ordered.
    EXPECT_EQ(dragHandle(rect, 0, QPointF(40.2, 45.9), false).points, (QList<QPointF>{{20, 20}, {41, 46}}));
    // The top edge changes only y, so the 90 is ignored.
    EXPECT_EQ(dragHandle(rect, 1, QPointF(90, 2.5), false).points, (QList<QPointF>{{10, 2}, {21, 21}}));

    Item bezier;
    bezier.kind = Kind::Line;
    bezier.style.lineMode = LineMode::Bezier;
    bezier.points = {QPointF(0.5, 0.5), QPointF(50.5, 0.5), QPointF(10.5, 20.5), QPointF(40.5, 20.5)};
    const Item moved = dragHandle(bezier, 1, QPointF(60.2, 10.2), false);
    EXPECT_EQ(moved.points[1], QPointF(60.5, 10.5));
    // The end moved by (10, 10) and takes its own control point along; the one at the start stays.
    EXPECT_EQ(moved.points[3], QPointF(50.5, 30.5));
    EXPECT_EQ(moved.points[2], QPointF(10.5, 20.5));
}

TEST(HitTesting, SnapAngle)
{
    // The offset (50, 12) is at 13.5 degrees and turns to 15 with its length of 51.4 kept: about
    // (49.7, 13.3), so (150.2, 113.8), then moved to the pixel centre.
    EXPECT_EQ(snapAngle(QPointF(100.5, 100.5), QPointF(150.5, 112.5)), QPointF(150.5, 113.5));
    EXPECT_EQ(snapAngle(QPointF(100.5, 100.5), QPointF(150.2, 112.9)), QPointF(149.5, 113.5));
    // Without a length there is no angle, and the point comes back unchanged.
    EXPECT_EQ(snapAngle(QPointF(1, 1), QPointF(1, 1)), QPointF(1, 1));
    // The corners may come in any order and both count: x 2 to 5 is 4 wide, y 3 to 9 is 7 high.
    EXPECT_EQ(spanRect(QPoint(5, 9), QPoint(2, 3)), QRect(2, 3, 4, 7));
}
