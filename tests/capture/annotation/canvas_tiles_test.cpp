/*
 * Checks which tiles of a large picture a view needs, the order they are drawn in, and the summary
 * logged after a burst of drawing. The tile tests call pure functions on hand-worked grids of
 * 256-pixel tiles. The statistics test drives one object through two bursts, each opened by begin,
 * filled by appending samples and closed by finish.
 */
#include "capture/annotation/canvas_statistics.h"
#include "capture/annotation/canvas_tiles.h"

#include <gtest/gtest.h>

using namespace qx::capture;

TEST(CanvasTiles, VisibleRangeIsTheViewAndARingInsideTheGrid)
{
    const QSize big(40 * 256, 40 * 256);
    // Ranges are in tile indices, and a QRect made from two points includes both corners.
    struct Case {
        QRectF viewport;
        QSize picture;
        QRect range;
    };
    const Case cases[] = {
        // A view of 3 x 2 tiles in the middle keeps 5 x 4.
        {QRectF(10 * 256, 10 * 256, 3 * 256, 2 * 256), big, QRect(QPoint(9, 9), QPoint(13, 12))},
        // A view starting inside a tile rounds out, the ring stops at the edges.
        {QRectF(10, 10, 300, 20), big, QRect(QPoint(0, 0), QPoint(2, 1))},
        {QRectF(39 * 256 + 5, 39 * 256 + 5, 1000, 1000), big, QRect(QPoint(38, 38), QPoint(39, 39))},
        // The 1000 x 600 picture has 4 x 3 tiles.
        {QRectF(0, 0, 1000, 600), QSize(1000, 600), QRect(QPoint(0, 0), QPoint(3, 2))},
        // Outside the picture, or no picture: nothing.
        {QRectF(-50, -50, 40, 40), big, QRect()},
        {QRectF(0, 0, 100, 100), QSize(), QRect()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visibleTileRange(c.viewport, c.picture, 256, 1), c.range) << c.viewport.x() << "," << c.viewport.y();
    // A tile size of zero gives an empty range.
    EXPECT_EQ(visibleTileRange(QRectF(0, 0, 100, 100), big, 0, 1), QRect());
}

TEST(CanvasTiles, OrderIsNearestToTheCentreFirstWithinTheLimit)
{
    // A 3 x 3 range in a 10-column grid, the centre on the middle tile.
    const QRect range(QPoint(2, 2), QPoint(4, 4));
    const QPointF centre(3.5 * 256, 3.5 * 256);
    // An index is row * columns + column, so the middle tile is 3 * 10 + 3 = 33. Tiles equally far
    // away come in rising index: the four sides, then the four corners.
    EXPECT_EQ(tileOrder(range, 10, 256, centre, 480), (QList<int>{33, 23, 32, 34, 43, 22, 24, 42, 44}));
    EXPECT_EQ(tileOrder(range, 10, 256, centre, 3), (QList<int>{33, 23, 32}));
    EXPECT_TRUE(tileOrder(QRect(), 10, 256, centre, 480).isEmpty());
    EXPECT_TRUE(tileOrder(range, 0, 256, centre, 480).isEmpty());
    EXPECT_TRUE(tileOrder(range, 10, 256, centre, 0).isEmpty());
}

TEST(CanvasStatistics, ReportsABurstOfAtLeastEightPolishes)
{
    EXPECT_EQ(percentile({}, 0.5), 0);
    EXPECT_EQ(percentile({5, 1, 4, 2, 3}, 0.5), 3);
    // The rank fits p * (n - 1) rounded down: 0.95 * 4 = 3.8 picks sorted entry 3, which is 4.
    EXPECT_EQ(percentile({5, 1, 4, 2, 3}, 0.95), 4);
    EXPECT_EQ(percentile({5, 1, 4, 2, 3}, 1.0), 5);

    CanvasStatistics stats;
    stats.begin(10);
    for (int i = 0; i < 7; ++i) {
        stats.polishNs.append(1'000'000);
        stats.tilesDrawn.append(1);
    }
    // Seven polishes are one too few to report, yet finish still ends the burst.
    EXPECT_TRUE(stats.finish(10).isEmpty());
    EXPECT_FALSE(stats.active);

    stats.begin(10);
    for (int i = 1; i <= 8; ++i) {
        stats.polishNs.append(i * 1'000'000);
        stats.tilesDrawn.append(i);
    }
    stats.syncNs = {500'000, 1'500'000};
    stats.texturesMade = 9;
    // The patches are the counter's rise since begin, 13 - 10 = 3. Eight polishes, not 15, show
    // that the first burst's samples are gone.
    EXPECT_EQ(stats.finish(13),
        QStringLiteral("Annotation canvas: 8 polishes, 36 tiles drawn (most 8 at once), drawing p50 4.00 ms, p95 7.00 "
                       "ms, max 8.00 ms; 2 syncs, 9 textures made, sync p50 0.50 ms, p95 0.50 ms; 3 mosaic patches "
                       "made"));
    EXPECT_FALSE(stats.active);
    EXPECT_TRUE(stats.polishNs.isEmpty());
}
