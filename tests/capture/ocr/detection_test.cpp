#include "capture/ocr/detection.h"

#include <gtest/gtest.h>

#include <vector>

namespace qx::capture::ocr {
namespace {

struct Map {
    int width, height;
    std::vector<float> values;
    Map(int w, int h, float fill = 0.0f)
        : width(w)
        , height(h)
        , values(size_t(w) * h, fill)
    {
    }
    void block(int x, int y, int w, int h, float value)
    {
        for (int r = y; r < y + h; ++r)
            for (int c = x; c < x + w; ++c)
                values[size_t(r) * width + c] = value;
    }
    QList<Box> boxes(int pictureWidth, int pictureHeight) const
    {
        return boxesFromProbabilities(values.data(), width, height, pictureWidth, pictureHeight);
    }
};

TEST(Detection, NothingAboveTheThresholdGivesNoBoxes)
{
    EXPECT_TRUE(Map(64, 32, 0.3f).boxes(64, 32).isEmpty());
    Map line(64, 32);
    line.block(0, 10, 64, 1, 0.9f); // one map row: too thin once spread
    EXPECT_TRUE(line.boxes(64, 32).isEmpty());
}

TEST(Detection, ScoreOfExactlyHalfKeepsTheBox)
{
    EXPECT_EQ(Map(64, 32, 0.5f).boxes(64, 32).size(), 1);
    EXPECT_TRUE(Map(64, 32, 0.49f).boxes(64, 32).isEmpty());
}

TEST(Detection, BlockBecomesAGrownBoxInPictureCoordinates)
{
    Map map(64, 32);
    map.block(10, 10, 40, 8, 0.9f);
    const QList<Box> boxes = map.boxes(128, 64);
    ASSERT_EQ(boxes.size(), 1);
    const Box& b = boxes[0];
    // The mask spans x 10..50, y 10..18; grown by d = 40 × 8 × 1.6 / 96 ≈ 5.3 and doubled.
    EXPECT_NEAR(b[0].x(), 9, 2);
    EXPECT_NEAR(b[0].y(), 9, 2);
    EXPECT_NEAR(b[2].x(), 111, 2);
    EXPECT_NEAR(b[2].y(), 47, 2);
    EXPECT_EQ(b[0].y(), b[1].y());
    EXPECT_EQ(b[0].x(), b[3].x());
    for (const QPointF& p : b) {
        EXPECT_EQ(p.x(), std::trunc(p.x()));
        EXPECT_LE(p.x(), 127);
        EXPECT_LE(p.y(), 63);
    }
}

TEST(Detection, SeparateBlocksGiveSeparateBoxesInScanOrder)
{
    Map map(96, 48);
    map.block(50, 5, 40, 8, 0.9f);
    map.block(5, 30, 40, 8, 0.9f);
    const QList<Box> boxes = map.boxes(96, 48);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_LT(boxes[0][0].y(), boxes[1][0].y());
}

// Wide characters of a terminal, a cell apart, in rows set close: down the
// page their marks touch corner to corner once the mask is widened, one
// component whose rectangle holds mostly background. Each character keeps its
// box; plain blocks that touch stay one box.
TEST(Detection, LetterSpacedCharactersTouchingAtCornersKeepABoxEach)
{
    Map stairs(96, 64);
    for (int k = 0; k < 4; ++k)
        stairs.block(6 + 13 * k, 6 + 11 * k, 12, 10, 0.9f);
    const QList<Box> boxes = stairs.boxes(96, 64);
    ASSERT_EQ(boxes.size(), 4);
    for (int k = 0; k < 4; ++k) {
        const Bounds b = boundsOf(boxes[k]);
        EXPECT_LT(b.left, 6 + 13 * k) << k;
        EXPECT_GT(b.right, 6 + 13 * k + 11) << k;
        EXPECT_LT(b.top, 6 + 11 * k) << k;
        EXPECT_GT(b.bottom, 6 + 11 * k + 9) << k;
        EXPECT_LT(b.bottom - b.top, 20) << k;
    }

    Map joined(96, 64);
    joined.block(6, 6, 40, 10, 0.9f);
    joined.block(46, 6, 40, 10, 0.9f);
    EXPECT_EQ(joined.boxes(96, 64).size(), 1);
}

TEST(MinAreaRect, CollinearPointsSpanNoArea)
{
    EXPECT_FALSE(minAreaRect({QPointF(0, 0), QPointF(1, 1), QPointF(2, 2), QPointF(3, 3)}).has_value());
    EXPECT_FALSE(minAreaRect({QPointF(0, 0), QPointF(5, 0)}).has_value());
}

TEST(MinAreaRect, FindsTheTurnedRectangle)
{
    // A rectangle 10 × 2 turned by 45°.
    const double s = std::sqrt(0.5);
    std::vector<QPointF> points{
        QPointF(0, 0), QPointF(10 * s, 10 * s), QPointF(10 * s - 2 * s, 10 * s + 2 * s), QPointF(-2 * s, 2 * s)};
    const std::optional<AxisRect> r = minAreaRect(points);
    ASSERT_TRUE(r.has_value());
    EXPECT_NEAR((r->maxU - r->minU) * (r->maxV - r->minV), 20, 1e-6);
}

TEST(BoxScore, MeanInsideWithHalfAPixelTolerance)
{
    Map map(10, 10, 0.0f);
    map.block(2, 2, 3, 3, 1.0f);
    // The square 2..4 holds 9 pixel centres of value 1.
    EXPECT_FLOAT_EQ(
        boxScore(map.values.data(), 10, 10, Box{QPointF(2, 2), QPointF(4, 2), QPointF(4, 4), QPointF(2, 4)}), 1.0f);
    // Grown by a third of a pixel it still takes only those centres.
    const Box grown{QPointF(1.7, 1.7), QPointF(4.3, 1.7), QPointF(4.3, 4.3), QPointF(1.7, 4.3)};
    EXPECT_FLOAT_EQ(boxScore(map.values.data(), 10, 10, grown), 1.0f);
    // Grown by more than half a pixel, the ring of zeros comes in: 9 of 25.
    const Box wide{QPointF(1.4, 1.4), QPointF(4.6, 1.4), QPointF(4.6, 4.6), QPointF(1.4, 4.6)};
    EXPECT_NEAR(boxScore(map.values.data(), 10, 10, wide), 9.0f / 25, 1e-6);
}

Box rect(double left, double top, double right, double bottom)
{
    return {QPointF(left, top), QPointF(right, top), QPointF(right, bottom), QPointF(left, bottom)};
}

// Two bands whose rows meet at row 240 each found the lines near it: every
// line comes out once, all of it from one band.
TEST(BandBoundary, EachLineIsTakenOnceAndWholeFromOneBand)
{
    const Box whole = rect(20, 226, 1000, 252);
    const Box left = rect(20, 229, 600, 255);
    const Box right = rect(610, 227, 1000, 253);
    const struct {
        const char* what;
        QList<Box> above, below, settled;
    } cases[] = {
        {"a little apart, centred above", {whole}, {rect(20, 227, 1000, 253)}, {whole}},
        {"a little apart, centred below", {whole}, {rect(20, 229, 1000, 255)}, {rect(20, 229, 1000, 255)}},
        {"whole above, in pieces below, centred below", {whole}, {left, right}, {left, right}},
        {"in pieces above, whole below, centred below", {left, right}, {rect(20, 232, 1000, 258)},
            {rect(20, 232, 1000, 258)}},
        {"in pieces above, centred above", {rect(20, 220, 600, 246), rect(610, 222, 1000, 248)}, {whole},
            {rect(20, 220, 600, 246), rect(610, 222, 1000, 248)}},
        {"found by the band below alone", {}, {whole}, {whole}},
        {"found by the band above alone, beyond the boundary", {rect(20, 238, 1000, 264)}, {},
            {rect(20, 238, 1000, 264)}},
        {"the next rows stay apart", {whole, rect(20, 196, 1000, 222)},
            {rect(20, 227, 1000, 253), rect(20, 256, 1000, 282)},
            {whole, rect(20, 196, 1000, 222), rect(20, 256, 1000, 282)}},
        {"side by side in one row", {rect(20, 226, 400, 252)}, {rect(500, 228, 1000, 254)},
            {rect(20, 226, 400, 252), rect(500, 228, 1000, 254)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(settleBandBoundary(c.above, c.below, 240), c.settled);
    }
}

// A band is detected over the rows its content holds and 64 more on each
// side, in whole steps of 32 rows centred on them, at least an eighth of its
// width tall; its whole width always.
TEST(BandCrop, RowsAboutTheContentInWholeStepsAndNeverFlat)
{
    const struct {
        const char* what;
        QSize band;
        QRect content, crop;
    } cases[] = {
        {"nothing", QSize(1056, 320), QRect(), QRect(0, 0, 1056, 320)},
        {"outside the band", QSize(1056, 320), QRect(0, 400, 100, 20), QRect(0, 0, 1056, 320)},
        {"a line in the middle", QSize(1056, 320), QRect(200, 150, 300, 20), QRect(0, 80, 1056, 160)},
        {"a line at the top", QSize(1056, 320), QRect(0, 0, 300, 20), QRect(0, 0, 1056, 160)},
        {"a line at the bottom", QSize(1056, 320), QRect(0, 300, 300, 20), QRect(0, 160, 1056, 160)},
        {"rows reaching past a step", QSize(1056, 640), QRect(0, 200, 50, 60), QRect(0, 134, 1056, 192)},
        {"as good as all of it", QSize(1056, 320), QRect(0, 10, 50, 290), QRect(0, 0, 1056, 320)},
        {"a narrow band", QSize(288, 2000), QRect(0, 1000, 50, 8), QRect(0, 924, 288, 160)},
        {"a wide band", QSize(2000, 1000), QRect(0, 500, 50, 8), QRect(0, 376, 2000, 256)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(bandCrop(c.band, c.content), c.crop);
    }
}

} // namespace
} // namespace qx::capture::ocr
