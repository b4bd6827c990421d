#include "capture/ocr/spaced_text.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

Box rect(double left, double top, double right, double bottom)
{
    return {QPointF(left, top), QPointF(right, top), QPointF(right, bottom), QPointF(left, bottom)};
}

// Three rows of letter-spaced glyphs 20 rows apart, blank between rows; the
// detector's boxes: one level box a row on the left, one tall box down the
// glyphs at x 100..120.
struct Spaced {
    QImage picture{200, 80, QImage::Format_RGB888};
    QList<Box> boxes{rect(10, 4, 60, 20), rect(10, 28, 60, 44), rect(10, 52, 60, 68), rect(100, 4, 120, 68)};
    Spaced()
    {
        picture.fill(Qt::white);
        QPainter painter(&picture);
        for (int row = 0; row < 3; ++row)
            painter.fillRect(QRect(102, 6 + 24 * row, 12, 12), Qt::black);
    }
};

TEST(SpacedText, ATallBoxAcrossRowsIsCutAtTheBlankBetweenThem)
{
    const Spaced s;
    const QList<Box> cut = cutAcrossRows(s.boxes, s.picture);
    ASSERT_EQ(cut.size(), 6);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cut[i], s.boxes[i]); // level boxes stay as they are
    for (int row = 0; row < 3; ++row) {
        const Bounds b = boundsOf(cut[3 + row]);
        EXPECT_EQ(b.left, 100);
        EXPECT_EQ(b.right, 120);
        EXPECT_LE(b.top, 6 + 24 * row);
        EXPECT_GE(b.bottom, 18 + 24 * row);
        EXPECT_FALSE(tallBox(cut[3 + row]));
    }
}

TEST(SpacedText, ATallBoxStaysWholeWhereInkRunsAcrossTheRowsOrNoRowsStandBesideIt)
{
    Spaced s;
    {
        QPainter painter(&s.picture);
        painter.fillRect(QRect(106, 6, 3, 60), Qt::black); // a vertical stroke through the gaps
    }
    EXPECT_EQ(cutAcrossRows(s.boxes, s.picture), s.boxes);

    const Spaced alone;
    const QList<Box> tallOnly{alone.boxes[3]};
    EXPECT_EQ(cutAcrossRows(tallOnly, alone.picture), tallOnly);
}

} // namespace
} // namespace qx::capture::ocr
