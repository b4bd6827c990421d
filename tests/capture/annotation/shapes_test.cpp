#include "capture/annotation/item_shapes.h"

#include <gtest/gtest.h>

using namespace qx::capture::annot;

namespace {

Item make(Kind kind, QList<QPointF> points, int width = 6)
{
    Item item;
    item.kind = kind;
    item.points = std::move(points);
    item.style.width = width;
    return item;
}

} // namespace

TEST(Shapes, ItemRect)
{
    EXPECT_TRUE(itemRect(make(Kind::Rect, {{1, 1}})).isNull());
    EXPECT_EQ(itemRect(make(Kind::Rect, {{10.5, 20.5}, {3.2, 4.7}})), QRect(3, 5, 8, 16));
    Item brush = make(Kind::Redact, {{10.2, 10.7}}, 8);
    brush.style.shape = RedactShape::Brush;
    EXPECT_EQ(itemRect(brush), QRect(10, 10, 1, 1).adjusted(-4, -4, 4, 4));
}

TEST(Shapes, ArrowOutlines)
{
    EXPECT_TRUE(buildArrowOutline(make(Kind::Arrow, {{5, 5}, {5, 5}}), 1).isEmpty());
    // Shorter than the head: a head as long as the arrow and no shaft.
    const auto [head, shaft] = straightArrowPolygons(make(Kind::Arrow, {{0.5, 0.5}, {10.5, 0.5}}, 3), 1);
    EXPECT_EQ(head.size(), 3);
    EXPECT_TRUE(shaft.isEmpty());
    const auto [head2, shaft2] = straightArrowPolygons(make(Kind::Arrow, {{0.5, 0.5}, {100.5, 0.5}}, 3), 1);
    EXPECT_EQ(shaft2.size(), 4);
    const QPainterPath outline = arrowOutline(make(Kind::Arrow, {{0.5, 0.5}, {100.5, 0.5}}, 3), 1);
    EXPECT_TRUE(outline.contains(QPointF(50, 0.5)));
    EXPECT_FALSE(outline.contains(QPointF(50, 10)));
    // A moved arrow reuses the outline moved by the same offset.
    const QPainterPath moved = arrowOutline(make(Kind::Arrow, {{10.5, 20.5}, {110.5, 20.5}}, 3), 1);
    EXPECT_EQ(moved.boundingRect(), outline.boundingRect().translated(10, 20));
    Item dashed = make(Kind::Arrow, {{0.5, 0.5}, {100.5, 0.5}}, 3);
    dashed.style.lineStyle = LineStyle::Dashed;
    const QPainterPath dashes = buildArrowOutline(dashed, 1);
    EXPECT_TRUE(dashes.contains(QPointF(5, 0.5)));
    EXPECT_FALSE(dashes.contains(QPointF(12, 0.5)));
    Item hollow = make(Kind::Arrow, {{0.5, 0.5}, {200.5, 0.5}}, 10);
    hollow.style.hollowArrow = true;
    const QPainterPath h = buildArrowOutline(hollow, 1);
    EXPECT_FALSE(h.contains(QPointF(100, 0.5)));
    EXPECT_TRUE(h.contains(QPointF(100, 4)));
    // A hollow arrow along a polyline keeps its head and shaft open as well.
    Item bent = make(Kind::Arrow, {{420.5, 290.5}, {560.5, 290.5}, {560.5, 340.5}, {740.5, 340.5}}, 10);
    bent.style.lineMode = LineMode::Polyline;
    bent.style.hollowArrow = true;
    const QPainterPath b = buildArrowOutline(bent, 1);
    EXPECT_FALSE(b.contains(QPointF(650, 340.5))); // the shaft's middle
    EXPECT_TRUE(b.contains(QPointF(650, 344.5))); // its wall
    EXPECT_FALSE(b.contains(QPointF(b.boundingRect().right() - 14, 340.5))); // inside the head
}

TEST(Shapes, AlignedPoints)
{
    EXPECT_EQ(alignedPoints(make(Kind::Line, {{0.5, 10.5}, {20.5, 10.5}}, 4)), (QList<QPointF>{{0.5, 10}, {20.5, 10}}));
    EXPECT_EQ(
        alignedPoints(make(Kind::Line, {{0.5, 10.5}, {20.5, 10.5}}, 3)), (QList<QPointF>{{0.5, 10.5}, {20.5, 10.5}}));
    EXPECT_EQ(alignedPoints(make(Kind::Line, {{5.5, 5.5}, {5.5, 5.5}}, 4)), (QList<QPointF>{{5.5, 5.5}, {5.5, 5.5}}));
}

TEST(Shapes, EndBars)
{
    Item line = make(Kind::Line, {{10.5, 10.5}, {60.5, 10.5}}, 3);
    line.style.endBars = true;
    EXPECT_EQ(endBarSegments(line, 1).size(), 2);
    line.closed = true;
    EXPECT_TRUE(endBarSegments(line, 1).isEmpty());
}

TEST(Shapes, BrushMaskDotAndGrowth)
{
    Item brush = make(Kind::Redact, {{20.5, 20.5}}, 5);
    brush.style.shape = RedactShape::Brush;
    const QImage dot = brushMask(brush);
    ASSERT_FALSE(dot.isNull());
    int covered = 0;
    for (int y = 0; y < dot.height(); ++y)
        for (int x = 0; x < dot.width(); ++x)
            covered += dot.constScanLine(y)[x] ? 1 : 0;
    EXPECT_NEAR(covered, 3.14159 * 2.5 * 2.5, 6);
    brush.points = {{20.5, 20.5}, {40.5, 20.5}, {40.5, 40.5}};
    const QImage grown = brushMask(brush).copy();
    clearGeometryCaches();
    EXPECT_EQ(brushMask(brush), grown);
}

// Every pixel whose centre lies within half the width of a segment: the
// brush mask by definition.
QImage sweptDiscs(const Item& item)
{
    const QRect r = itemRect(item);
    QImage image(r.size(), QImage::Format_Grayscale8);
    image.fill(0);
    const double r2 = item.style.width * item.style.width / 4.0;
    const QList<QPointF>& p = item.points;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QPointF c(x + 0.5, y + 0.5);
            for (qsizetype k = 0; k < p.size(); ++k) {
                const QPointF a = p[k], ab = p[std::min(k + 1, p.size() - 1)] - a;
                const double len2 = QPointF::dotProduct(ab, ab);
                const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(c - a, ab) / len2, 0.0, 1.0) : 0;
                const QPointF q = a + ab * t - c;
                if (QPointF::dotProduct(q, q) <= r2)
                    image.scanLine(y - r.top())[x - r.left()] = 255;
            }
        }
    }
    return image;
}

TEST(Shapes, BrushMaskIsTheSweptDiscsAndAPartIsThatPartOfIt)
{
    struct Case {
        QList<QPointF> points;
        int width;
    };
    const Case cases[] = {
        {{{-40.5, 90.5}, {150.5, 230.5}, {340.5, 80.5}}, 30},
        {{{10.25, 10.75}, {10.25, 90.75}, {11.5, 12.5}}, 7},
        {{{0, 0}, {200, 3}, {5, 120}, {5, 121}}, 1},
        {{{50.5, 50.5}}, 40},
    };
    const QRect areas[] = {QRect(0, 0, 300, 200), QRect(-10, 95, 37, 18), QRect(7, 7, 1, 1), QRect(500, 500, 5, 5)};
    for (const Case& c : cases) {
        Item brush = make(Kind::Redact, c.points, c.width);
        brush.style.shape = RedactShape::Brush;
        clearGeometryCaches();
        const QImage whole = brushMask(brush).copy();
        EXPECT_EQ(whole, sweptDiscs(brush)) << c.width;
        for (const QRect& area : areas) {
            const QRect part = itemRect(brush).intersected(area);
            const QImage cut = brushMask(brush, area);
            if (part.isEmpty()) {
                EXPECT_TRUE(cut.isNull());
                continue;
            }
            EXPECT_EQ(cut, whole.copy(part.translated(-itemRect(brush).topLeft()))) << c.width << " " << area.x();
        }
    }
}

TEST(Shapes, StrokeSampler)
{
    QList<QPointF> points;
    StrokeSampler sampler(QPointF(0, 0), 4, 4);
    sampler.add(points, QPointF(0, 0));
    sampler.add(points, QPointF(2, 0));
    EXPECT_EQ(points, (QList<QPointF>{{0, 0}, {2, 0}}));
    sampler.add(points, QPointF(20, 0));
    // The anchor trails at 16: samples at 4, 8, 12, 16, then the pointer.
    EXPECT_EQ(points, (QList<QPointF>{{0, 0}, {4, 0}, {8, 0}, {12, 0}, {16, 0}, {20, 0}}));
}

TEST(Shapes, Simplify)
{
    EXPECT_EQ(simplifyPolyline({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0.75), (QList<QPointF>{{0, 0}, {3, 3}}));
    EXPECT_EQ(simplifyPolyline({{0, 0}, {5, 5}}, 0.75), (QList<QPointF>{{0, 0}, {5, 5}}));
    EXPECT_EQ(simplifyPolyline({{0, 0}, {5, 3}, {10, 0}}, 0.75).size(), 3);
}

TEST(Shapes, HexColor)
{
    EXPECT_EQ(parseHexColor(QStringLiteral("#e53935")), 0xFFE53935u);
    EXPECT_EQ(parseHexColor(QStringLiteral("#E53935")), 0xFFE53935u);
    for (const char* bad : {"E53935", "#E53935FF", "red", "#E5393", "#+53935", "# 53935"})
        EXPECT_FALSE(parseHexColor(QString::fromLatin1(bad))) << bad;
}
