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

// A level box over pixel rows 0..30 holding bands of ink, each [from, to) with
// the width it is inked over; where it ends once cut back to its own row.
TEST(SpacedText, ABoxIsCutBackToItsOwnRowAtTheBlankBeforeAnotherRowsInk)
{
    struct Band {
        int from, to, width;
    };
    const struct {
        const char* what;
        QList<Band> bands;
        double top, bottom;
    } cases[] = {
        {"the next row's tops at the bottom edge", {{4, 17, 15}, {22, 30, 10}}, 0, 19.5},
        {"the last row's feet at the top edge", {{0, 3, 10}, {8, 21, 15}}, 5.5, 30},
        {"its own ink at the top edge, the next row's below", {{0, 14, 15}, {24, 30, 10}}, 0, 19},
        {"ink at the edge parted by one blank row only", {{4, 21, 15}, {22, 30, 10}}, 0, 30},
        {"two strokes of one glyph clear of the edges", {{3, 8, 15}, {14, 20, 15}}, 0, 30},
        {"what is left would be under half the box", {{0, 10, 15}, {12, 30, 5}}, 0, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QImage picture(60, 30, QImage::Format_RGB888);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        for (const Band& band : c.bands)
            painter.fillRect(QRect(10, band.from, band.width, band.to - band.from), Qt::black);
        painter.end();
        const Bounds own = ownRowBounds(rect(10, 0, 50, 30), picture);
        EXPECT_EQ(own.left, 10);
        EXPECT_EQ(own.right, 50);
        EXPECT_EQ(own.top, c.top);
        EXPECT_EQ(own.bottom, c.bottom);
    }
}

} // namespace
} // namespace qx::capture::ocr
