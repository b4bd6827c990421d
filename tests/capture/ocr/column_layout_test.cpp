/*
 * Checks how columnLayout turns text boxes into a table, given as rows of cells. The horizontal
 * spans of the boxes merge into bands, the bands become the columns, and a row without a box in
 * some band gets an empty cell there. An empty list means that the boxes form no table.
 */
#include "capture/ocr/column_layout.h"

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

// Boxes are 20 high throughout, so a gap divided by 20 is its share of the typical height.
TextBox box(double left, double top, double width, const QString& text)
{
    return {left, top, left + width, top + 20, text, -1};
}

TEST(ColumnLayout, NeedsTwoRowsOfSeveralBoxes)
{
    EXPECT_TRUE(columnLayout({box(0, 0, 50, "a"), box(100, 0, 50, "b"), box(0, 30, 50, "c")}).isEmpty());
    EXPECT_TRUE(columnLayout({}).isEmpty());
}

TEST(ColumnLayout, BandsMergeOnlyWhenCloserThanHalfTheTypicalHeight)
{
    // Typical height 20: a gap of 8 (0.4) merges, 12 (0.6) does not.
    EXPECT_TRUE(
        columnLayout({box(0, 0, 50, "a"), box(58, 0, 50, "b"), box(0, 30, 50, "c"), box(58, 30, 50, "d")}).isEmpty());
    EXPECT_EQ(columnLayout({box(0, 0, 50, "a"), box(62, 0, 50, "b"), box(0, 30, 50, "c"), box(62, 30, 50, "d")}),
        (QList<QStringList>{{"a", "b"}, {"c", "d"}}));
}

TEST(ColumnLayout, OneBoxRowsAndBoxesInTheGap)
{
    // The bands are 0..50 and 200..250. "near left" is 10 from the first and 120 from the second,
    // while "middle" is 50 from both and goes to the left one.
    const QList<TextBox> boxes{box(0, 0, 50, "a"), box(200, 0, 50, "b"), box(0, 30, 50, "c"), box(200, 30, 50, "d"),
        box(210, 60, 30, "only"), box(60, 90, 20, "near left"), box(100, 120, 50, "middle")};
    EXPECT_EQ(columnLayout(boxes),
        (QList<QStringList>{{"a", "b"}, {"c", "d"}, {"", "only"}, {"near left", ""}, {"middle", ""}}));
}

TEST(ColumnLayout, BoxesOfOneBandJoinWithOrWithoutASpace)
{
    const QList<TextBox> boxes{box(0, 0, 40, "你好"), box(45, 0, 40, "世界"), box(300, 0, 50, "x"),
        box(0, 30, 40, "ab"), box(45, 30, 40, "cd"), box(300, 30, 50, "y")};
    EXPECT_EQ(columnLayout(boxes), (QList<QStringList>{{"你好世界", "x"}, {"ab cd", "y"}}));
}

} // namespace
} // namespace qx::capture::ocr
