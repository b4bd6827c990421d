/*
 * Checks the way from a picture of a formula to the square image of encoderSide pixels, and the
 * numeric helpers along it. The first tests draw small synthetic pictures, run preparePicture() on
 * them and read single pixels back, so they cover inversion, flattening, cropping and scaling
 * together. The later ones call inkMargin(), borderMedian(), cubicWeights() and resize() directly
 * with values that can be worked out by hand. A change in one helper can therefore show up twice,
 * once in its own test and once in the finished picture.
 */
#include "capture/formula/picture_preparation.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <numeric>

namespace qx::capture::formula {
namespace {

// qGray() weighs the channels 11, 16 and 5 out of 32, so a pixel with three equal channels gives
// back exactly that value and the tests can compare without a tolerance.
int greyAt(const QImage& picture, int x, int y)
{
    return qGray(picture.pixel(x, y));
}

// An empty ink rectangle leaves the plain ground. The painter lives in the inner block so that
// painting has ended before the picture is handed back.
QImage filled(QSize size, QColor ground, QRect ink = {}, QColor inkColour = Qt::black,
    QImage::Format format = QImage::Format_RGB32)
{
    QImage picture(size, format);
    picture.fill(ground);
    if (!ink.isEmpty()) {
        QPainter painter(&picture);
        painter.fillRect(ink, inkColour);
    }
    return picture;
}

TEST(PreparePicture, PicturesWithoutInkGiveNothing)
{
    // A null result is the answer for "nothing to read". The faint marks differ from their ground
    // by 30 levels (200 against 170), which still counts as no ink.
    const struct {
        const char* name;
        QImage picture;
    } cases[] = {
        {"null", QImage()},
        {"transparent", filled({40, 30}, Qt::transparent, {}, Qt::black, QImage::Format_ARGB32)},
        {"white", filled({40, 30}, Qt::white)},
        {"single colour", filled({40, 30}, QColor(90, 20, 200))},
        {"faint marks", filled({40, 30}, QColor(200, 200, 200), {10, 10, 5, 5}, QColor(170, 170, 170))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(preparePicture(c.picture).isNull());
    }
}

TEST(PreparePicture, GivesDarkInkOnLightAtTheEncodersSize)
{
    // The case at level 128 pins the boundary of the inversion: the ground stays the darker side,
    // and its levels are spread to the full range, so 128 comes out as 0 and the white ink as 255.
    const struct {
        const char* name;
        QImage picture;
        int corner; // grey of the result's corner (the margin)
        int centre; // grey of the result's centre (the ink)
    } cases[] = {
        {"black on white", filled({200, 100}, Qt::white, {50, 40, 60, 20}), 255, 0},
        {"white on black is inverted", filled({200, 100}, Qt::black, {50, 40, 60, 20}, Qt::white), 255, 0},
        {"level 128 is not inverted, margin black",
            filled({200, 100}, QColor(128, 128, 128), {50, 40, 60, 20}, Qt::white), 0, 255},
        {"a one-pixel dot", filled({50, 50}, Qt::white, {20, 30, 1, 1}), 255, 0},
        {"transparent ground flattened onto white",
            filled({80, 60}, Qt::transparent, {20, 20, 30, 10}, QColor(0, 0, 0, 255), QImage::Format_ARGB32), 255, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage prepared = preparePicture(c.picture);
        // The size is asserted, not just expected, because the pixel reads below would fall
        // outside a smaller or null picture.
        ASSERT_EQ(prepared.size(), QSize(encoderSide, encoderSide));
        EXPECT_EQ(prepared.format(), QImage::Format_RGB888);
        EXPECT_EQ(greyAt(prepared, 0, 0), c.corner);
        EXPECT_EQ(greyAt(prepared, encoderSide - 1, encoderSide - 1), c.corner);
        EXPECT_EQ(greyAt(prepared, encoderSide / 2, encoderSide / 2), c.centre);
    }
}

TEST(PreparePicture, CutsToTheInkWithItsMargin)
{
    // 60 x 20 of ink: margin 6, canvas 72 x 32; the ink spans the middle 60/72 and 20/32.
    const QImage prepared = preparePicture(filled({300, 200}, Qt::white, {10, 150, 60, 20}));
    ASSERT_FALSE(prepared.isNull());
    // The middle row, 192 of 384, crosses the ink, which reaches from about row 72 to row 312 in
    // the result.
    const int row = encoderSide / 2;
    int firstDark = -1, lastDark = -1;
    for (int x = 0; x < encoderSide; ++x) {
        if (greyAt(prepared, x, row) < 128) {
            if (firstDark < 0)
                firstDark = x;
            lastDark = x;
        }
    }
    // The expected edges are 32 and 352, worked out for an encoderSide of 384. lastDark is the
    // last pixel inside the ink, so one is added to get the edge itself, and the tolerance of one
    // pixel allows for the blur of the resampling.
    EXPECT_NEAR(firstDark, 384.0 * 6 / 72, 1.0);
    EXPECT_NEAR(lastDark + 1, 384.0 * 66 / 72, 1.0);
    int topDark = -1;
    for (int y = 0; y < encoderSide && topDark < 0; ++y) {
        if (greyAt(prepared, encoderSide / 2, y) < 128)
            topDark = y;
    }
    EXPECT_NEAR(topDark, 384.0 * 6 / 32, 1.0);
}

TEST(InkMargin, IsThreeTenthsOfTheHeightRoundedToEvenAtLeastFour)
{
    // Halves go to the even neighbour: 25 gives 7.5 and so 8, 35 gives 10.5 and so 10, 45 gives
    // 13.5 and so 14. Heights 1 and 10 would give 0.3 and 3, which the minimum lifts to 4.
    const std::pair<int, int> cases[] = {{1, 4}, {10, 4}, {15, 4}, {25, 8}, {35, 10}, {45, 14}, {100, 30}};
    for (auto [height, margin] : cases)
        EXPECT_EQ(inkMargin(height), margin) << height;
}

TEST(BorderMedian, CountsTheCornersTwiceAndAveragesTheMiddlePair)
{
    const std::uint8_t grey[] = {10, 20, 30, 40, 50, 60};
    // 10 20 30 | 40 50 60 | 10 40 | 30 60 -> sorted middle pair 30 and 40
    EXPECT_DOUBLE_EQ(borderMedian(grey, 3, 2), 35.0);
    const std::uint8_t flat[] = {7, 7, 7, 7};
    EXPECT_DOUBLE_EQ(borderMedian(flat, 2, 2), 7.0);
    // A 3 x 3 plane: its centre is not on the border.
    const std::uint8_t framed[] = {200, 200, 200, 200, 0, 200, 200, 200, 0};
    // The zero in the last corner counts twice among twelve border values; the other ten are 200,
    // so both middle values are too.
    EXPECT_DOUBLE_EQ(borderMedian(framed, 3, 3), 200.0);
}

TEST(CubicWeights, OneSourceSampleServesEveryTarget)
{
    // With one source sample there is nothing to blend, so each target takes it at full weight.
    // Weights are fixed-point integers in which 1 << 22 stands for 1.
    const CubicWeights w = cubicWeights(1, 384);
    EXPECT_EQ(w.taps, 5);
    ASSERT_EQ(w.first.size(), 384u);
    for (int i = 0; i < 384; ++i) {
        EXPECT_EQ(w.first[i], 0);
        EXPECT_EQ(w.count[i], 1);
        EXPECT_EQ(w.weights[static_cast<size_t>(i) * w.taps], 1 << 22);
    }
}

TEST(CubicWeights, HalvingWidensTheFilterAndKeepsUnitSums)
{
    const CubicWeights w = cubicWeights(768, 384);
    // Halving doubles the reach of the filter, from two samples on either side to four, hence 9
    // taps instead of 5.
    EXPECT_EQ(w.taps, 9);
    for (int i = 0; i < 384; ++i) {
        ASSERT_GT(w.count[i], 0);
        EXPECT_LE(w.first[i] + w.count[i], 768);
        // The weights lie in one flat array with a stride of taps, so the row of target i starts
        // at i * taps even where fewer than taps entries are used; the rest must be zero.
        const int* row = w.weights.data() + static_cast<size_t>(i) * w.taps;
        // Weights are rounded to integers one by one, so their sum may miss the unit slightly; the
        // tolerance grows with their number.
        EXPECT_NEAR(std::accumulate(row, row + w.count[i], 0), 1 << 22, w.count[i]) << i;
        for (int t = w.count[i]; t < w.taps; ++t)
            EXPECT_EQ(row[t], 0);
    }
}

TEST(Resize, KeepsWhatNeedsNoPassAndFlatPicturesFlat)
{
    QImage picture(30, 20, QImage::Format_RGB888);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            picture.setPixel(x, y, qRgb(x * 8, y * 12, 77));
    EXPECT_EQ(resize(picture, 30, 20), picture);

    // Weights that add up to one must return a constant colour unchanged, whatever the scale. The
    // first target keeps the width of 384 and needs a vertical pass alone; the others shrink or
    // stretch both sides.
    const QImage flat = filled({384, 50}, QColor(10, 130, 250)).convertToFormat(QImage::Format_RGB888);
    for (const QSize target : {QSize(384, 384), QSize(100, 7), QSize(1000, 3)}) {
        const QImage out = resize(flat, target.width(), target.height());
        ASSERT_EQ(out.size(), target);
        for (int y = 0; y < out.height(); y += 3)
            for (int x = 0; x < out.width(); x += 7)
                ASSERT_EQ(out.pixel(x, y), qRgb(10, 130, 250)) << x << "," << y;
    }

    // Columns of their own colour survive a vertical-only pass exactly.
    QImage stripes(384, 10, QImage::Format_RGB888);
    // The modulo keeps the channel within a byte, as the picture is wider than 256: column 300
    // gets red 44 and green 211.
    for (int x = 0; x < 384; ++x)
        for (int y = 0; y < 10; ++y)
            stripes.setPixel(x, y, qRgb(x % 256, 255 - x % 256, 0));
    const QImage tall = resize(stripes, 384, 384);
    for (int x = 0; x < 384; x += 5)
        EXPECT_EQ(tall.pixel(x, 200), qRgb(x % 256, 255 - x % 256, 0)) << x;
}

} // namespace
} // namespace qx::capture::formula
