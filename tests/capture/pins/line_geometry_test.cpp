/*
 * Pins down exact results of the geometry for a line of hanging cards: the rope's sag, the strip's
 * size, card spacing, thumbnail and card sizes, pointer areas and the place of the enlarged
 * picture. The calls take plain numbers, rectangles and images, so no window is opened. One value
 * carries state from call to call: the corridor rectangle, which the pointer test can clear.
 */
#include "capture/pins/line_geometry.h"

#include <gtest/gtest.h>

using namespace qx::capture::line;

TEST(LineGeometry, RopeAndStrip)
{
    EXPECT_DOUBLE_EQ(ropeY(500, 1000), 26);
    EXPECT_DOUBLE_EQ(ropeY(1280, 2560), 38);
    EXPECT_DOUBLE_EQ(ropeY(0, 1000), 10);
    EXPECT_DOUBLE_EQ(ropeY(5, 0), 10);
    EXPECT_EQ(stripHeight(1000), 190);
    EXPECT_EQ(stripSize(QSize(2560, 1440), 1.25), QSize(2560, 255));
    EXPECT_EQ(stripSize(QSize(1920, 1080), 1.0), QSize(1920, 202));
    EXPECT_EQ(stripSize(QSize(1366, 768), 1.5), QSize(1365, 285)); // 910 logical; 189 x 1.5 is not whole, 190 is
}

TEST(LineGeometry, SlotOffsets)
{
    // Cards close up around the centre as room shrinks: at 300 wide the outer two sit 128 from
    // either end, 22 from the middle, and at 200, where two such margins no longer fit, they share
    // the centre.
    const struct {
        int count;
        double width;
        QList<double> offsets;
    } cases[] = {
        {1, 1000, {500}},
        {3, 1000, {316, 500, 684}},
        {3, 300, {128, 150, 172}},
        {3, 200, {100, 100, 100}},
        {0, 1000, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(slotOffsets(c.count, c.width), c.offsets) << c.count << " in " << c.width;
}

TEST(LineGeometry, ThumbsAndCards)
{
    EXPECT_EQ(fitThumb(QSize(100, 80), 1), QSize(100, 80));
    EXPECT_EQ(fitThumb(QSize(1920, 1080), 1), QSize(152, 86));
    EXPECT_EQ(fitThumb(QSize(100, 2000), 2), QSize(10, 208));
    EXPECT_TRUE(fitThumb(QSize(0, 5), 1).isEmpty());
    EXPECT_TRUE(fitThumb(QSize(5, 5), 0).isEmpty());
    QImage big(1920, 1080, QImage::Format_RGB32);
    big.fill(Qt::red);
    EXPECT_EQ(thumbnail(big).size(), QSize(456, 257));
    EXPECT_TRUE(thumbnail(QImage()).isNull());
    EXPECT_EQ(cardSize(QSize(20, 10), 1, false), QSizeF(56, 40));
    EXPECT_EQ(cardSize(QSize(1920, 1080), 1.5, true), QSizeF(152 + 8, 128 / 1.5 + 8)); // thumbnail 228 x 128
    EXPECT_TRUE(cardSize(QSize(), 1, false).isEmpty());
    EXPECT_EQ(slotRect(500, 1000, QSizeF(60, 40), true), QRectF(470, 34, 60, 40));
}

TEST(LineGeometry, AreasThatDropAndKeepTheLine)
{
    const QRect monitor(0, 0, 1920, 1080);
    EXPECT_EQ(stripBounds({}, monitor, 1), QRect(QPoint(612, 0), QPoint(1307, 123)));
    // The corners are inclusive: cards spanning x 100 to 349 grow by 28 to 72 and 377.
    EXPECT_EQ(stripBounds({QRect(100, 20, 50, 40), QRect(300, 30, 50, 50)}, monitor, 1),
        QRect(QPoint(72, 0), QPoint(377, 107)));
    const QRect strip(100, 0, 200, 100);
    EXPECT_EQ(entryCorridor(50, strip, 1), QRect(QPoint(22, 0), QPoint(299, 99)));
    EXPECT_TRUE(entryCorridor(50, QRect(), 1).isNull());

    // The call changes the corridor it is given: it survives a point inside it but short of the
    // strip, and is cleared once the pointer enters the strip or is outside both.
    QRect corridor = entryCorridor(50, strip, 1);
    EXPECT_TRUE(inStripOrCorridor(corridor, QPoint(30, 50), strip));
    EXPECT_FALSE(corridor.isNull());
    EXPECT_TRUE(inStripOrCorridor(corridor, QPoint(150, 50), strip));
    EXPECT_TRUE(corridor.isNull());
    corridor = entryCorridor(50, strip, 1);
    EXPECT_FALSE(inStripOrCorridor(corridor, QPoint(10, 50), strip));
    EXPECT_TRUE(corridor.isNull());

    EXPECT_EQ(edgeZone(monitor, 1, false), QRect(640, 0, 640, 2));
    EXPECT_EQ(edgeZone(monitor, 1.5, true), QRect(640, 0, 640, 9));
    EXPECT_TRUE(edgeZone(QRect(), 1, false).isNull());
}

TEST(LineGeometry, PeekGoesBelowTheLine)
{
    const QRect monitor(0, 0, 1920, 1080);
    EXPECT_TRUE(peekRect(QSize(100, 80), QRect(900, 20, 100, 80), monitor, 1).isNull());
    // Centred under the card (976 - 400 = 576) and 38 below its end at 134; the next picture is
    // too wide, so it shrinks to 1880, keeping 20 at either side.
    EXPECT_EQ(peekRect(QSize(800, 600), QRect(900, 20, 152, 114), monitor, 1), QRect(576, 172, 800, 600));
    EXPECT_EQ(peekRect(QSize(4000, 1000), QRect(1800, 20, 100, 50), monitor, 1), QRect(20, 108, 1880, 470));
    EXPECT_TRUE(peekRect(QSize(800, 600), QRect(900, 20, 100, 1020), monitor, 1).isNull());
    EXPECT_TRUE(peekRect(QSize(), QRect(900, 20, 100, 80), monitor, 1).isNull());
}
