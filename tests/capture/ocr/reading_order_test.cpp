#include "capture/ocr/reading_order.h"

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

Line line(double left, double top, double right, double bottom, const QString& text)
{
    Line l;
    l.corners = QPolygonF({QPointF(left, top), QPointF(right, top), QPointF(right, bottom), QPointF(left, bottom)});
    l.text = text;
    l.score = 1;
    return l;
}

TEST(ReadingOrder, NoLinesNoRows)
{
    EXPECT_TRUE(lineTexts({}).isEmpty());
    EXPECT_TRUE(groupRows({}).isEmpty());
}

TEST(ReadingOrder, RowsTopToBottomAndLinesLeftToRight)
{
    const QList<Line> lines{
        line(100, 50, 150, 70, "d"), line(0, 0, 40, 20, "a"), line(60, 2, 90, 22, "b"), line(0, 50, 40, 70, "c")};
    EXPECT_EQ(lineTexts(lines), (QStringList{"a b", "c d"}));
    const QList<RowText> rows = lineToText(lines);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].spans, (QList<std::pair<int, int>>{{0, 1}, {2, 2}}));
    EXPECT_EQ(rows[1].spans, (QList<std::pair<int, int>>{{0, 3}, {2, 0}}));
}

TEST(ReadingOrder, OverlapOfExactlyHalfJoinsARow)
{
    EXPECT_EQ(lineTexts({line(0, 0, 10, 20, "a"), line(20, 10, 30, 30, "b")}), (QStringList{"a b"}));
    EXPECT_EQ(lineTexts({line(0, 0, 10, 20, "a"), line(20, 11, 30, 31, "b")}), (QStringList{"a", "b"}));
}

TEST(ReadingOrder, TallLineJoinsTheLatestRowItOverlaps)
{
    const QList<TextBox> boxes{{0, 0, 10, 10, "top", -1}, {0, 20, 10, 30, "low", -1}, {20, 8, 30, 45, "tall", -1}};
    const QList<Row> rows = groupRows(boxes);
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[1].boxes.size(), 2);
    EXPECT_EQ(rows[1].boxes[1]->text, "tall");
    EXPECT_EQ(rows[1].top, 8);
    EXPECT_EQ(rows[1].bottom, 45);
}

TEST(ReadingOrder, WideTextsJoinOnlyWhenClose)
{
    struct Case {
        double secondLeft;
        QString first, second, expected;
    };
    const Case cases[] = {
        {45, "你好", "世界", "你好世界"},
        {70, "你好", "世界", "你好 世界"},
        {45, "abc", "def", "abc def"},
        {45, "你好", "def", "你好 def"},
    };
    for (const Case& c : cases) {
        const QList<Line> lines{line(0, 0, 40, 20, c.first), line(c.secondLeft, 0, c.secondLeft + 40, 20, c.second)};
        EXPECT_EQ(lineTexts(lines), QStringList{c.expected});
    }
}

TEST(ReadingOrder, EmptyTextInARowAddsNothing)
{
    const QList<Line> lines{line(0, 0, 10, 20, "a"), line(20, 0, 30, 20, ""), line(40, 0, 50, 20, "b")};
    EXPECT_EQ(lineTexts(lines), QStringList{"a b"});
}

} // namespace
} // namespace qx::capture::ocr
