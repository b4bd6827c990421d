/*
 * Checks how boxes of text become rows and how rows become copied text, on made-up coordinates
 * without any recognition. groupRows is tested for which boxes share a row, lineToText for the
 * rows' texts with the spans that lead back to the input, and lineTexts for the final strings. The
 * larger layouts tell columns of prose, read block after block, from forms, menus and tables, read
 * row by row. The y axis points down, as on the screen.
 */
#include "capture/ocr/reading_order.h"

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

// An upright box with its corners clockwise from the top left, as the screen shows them, and a
// full score, so that only place and text differ between lines.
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
    // Given out of order on purpose, so that the result cannot come from the order of the input.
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
    // Both boxes are 20 high. Tops at 0 and 10 share 10 pixels, exactly half, and join; one pixel
    // lower they share 9 and part.
    EXPECT_EQ(lineTexts({line(0, 0, 10, 20, "a"), line(20, 10, 30, 30, "b")}), (QStringList{"a b"}));
    EXPECT_EQ(lineTexts({line(0, 0, 10, 20, "a"), line(20, 11, 30, 31, "b")}), (QStringList{"a", "b"}));
}

// Whether two boxes share a row hangs on their middles, not on how far each
// box reaches beyond its letters, which differs between the models' forms:
// a side navigation's item beside the second line of a page's row, and two
// pieces of one line, each as both forms found them.
TEST(ReadingOrder, BoxesReachingFartherOrLessAboutTheirMiddlesKeepTheirRows)
{
    // In the first two cases the middles lie at 407.5 and 419.5, 12 pixels apart in both forms.
    // The loose boxes share 11 pixels of the lower height of 21, more than half, so raw overlap
    // alone would join them, while the close ones share 9. In the last two cases both middles are
    // at 112.
    const struct {
        const char* what;
        QList<TextBox> boxes;
        qsizetype rows;
    } cases[] = {
        {"an item beside a lower line, loose", {{48, 407, 125, 432, "item", -1}, {297, 397, 483, 418, "line", -1}}, 2},
        {"an item beside a lower line, close", {{49, 409, 124, 430, "item", -1}, {297, 397, 484, 418, "line", -1}}, 2},
        {"pieces of one line, loose", {{0, 98, 50, 126, "a", -1}, {60, 103, 120, 121, "b", -1}}, 1},
        {"pieces of one line, close", {{0, 101, 50, 123, "a", -1}, {60, 101, 120, 123, "b", -1}}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(groupRows(c.boxes).size(), c.rows);
    }
}

TEST(ReadingOrder, TallLineJoinsTheLatestRowItOverlaps)
{
    // The tall box, from 8 to 45, touches the first row by 2 pixels and covers all 10 of the
    // second. It belongs to the second, although it starts above that row.
    const QList<TextBox> boxes{{0, 0, 10, 10, "top", -1}, {0, 20, 10, 30, "low", -1}, {20, 8, 30, 45, "tall", -1}};
    const QList<Row> rows = groupRows(boxes);
    ASSERT_EQ(rows.size(), 2);
    ASSERT_EQ(rows[1].boxes.size(), 2);
    EXPECT_EQ(rows[1].boxes[1]->text, "tall");
    // The row grows to hold its new box: from 20 to 30 it becomes 8 to 45.
    EXPECT_EQ(rows[1].top, 8);
    EXPECT_EQ(rows[1].bottom, 45);
}

TEST(ReadingOrder, WideTextsJoinOnlyWhenClose)
{
    struct Case {
        double secondLeft;
        QString first, second, expected;
    };
    // The first text ends at x = 40, so the gaps are 5 and 30 pixels beside a height of 20.
    // Chinese on both sides of the small gap joins without a space; Latin on either side brings
    // the space back, and so does the wide gap.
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
    // The empty line stands between the two others, where joining every piece with a space would
    // give two spaces in a row.
    const QList<Line> lines{line(0, 0, 10, 20, "a"), line(20, 0, 30, 20, ""), line(40, 0, 50, 20, "b")};
    EXPECT_EQ(lineTexts(lines), QStringList{"a b"});
}

// Lines 20 high: (left, top, width, text).
struct Placed {
    double left, top, width;
    QString text;
};

// Turns a width into a right edge: {430, 30, 400, "R1"} becomes a box from 430 to 830 and from 30
// to 50.
QList<Line> placed(const QList<Placed>& boxes)
{
    QList<Line> lines;
    for (const Placed& p : boxes)
        lines.append(line(p.left, p.top, p.left + p.width, p.top + 20, p.text));
    return lines;
}

TEST(ReadingOrder, SideBySideTextIsReadBlockAfterBlockAndAlignedPiecesRowByRow)
{
    // The boxes are listed as they lie on the page, mostly row by row, and expected holds one
    // string for each row in reading order. Pieces read as one row are joined by a space there.
    struct Case {
        const char* layout;
        QList<Placed> boxes;
        QStringList expected;
    };
    // The cases come in contrasts. Wide columns side by side are read one after the other with
    // three rows, but the same columns with only two rows are read across. Narrow prose is split
    // into columns, narrow names and dates are not. With right-to-left script the right column
    // comes first. A line found as one across the gutter stays in the left column's sequence and
    // does not end the block: L5 and L6 still come before R1.
    const Case cases[] = {
        {"two-column article under a title, above a footer",
            {{0, 0, 830, "Title"}, {0, 30, 400, "L1"}, {430, 30, 400, "R1"}, {0, 60, 390, "L2"}, {430, 60, 400, "R2"},
                {0, 90, 400, "L3"}, {430, 90, 380, "R3"}, {0, 120, 200, "L4"}, {430, 120, 400, "R4"},
                {430, 150, 150, "R5"}, {0, 180, 830, "Footer"}},
            {"Title", "L1", "L2", "L3", "L4", "R1", "R2", "R3", "R4", "R5", "Footer"}},
        {"three columns",
            {{0, 0, 300, "A1"}, {320, 0, 300, "B1"}, {640, 0, 300, "C1"}, {0, 30, 300, "A2"}, {320, 30, 300, "B2"},
                {640, 30, 300, "C2"}, {0, 60, 300, "A3"}, {320, 60, 300, "B3"}, {640, 60, 280, "C3"}},
            {"A1", "A2", "A3", "B1", "B2", "B3", "C1", "C2", "C3"}},
        {"menu beside a document of another line pitch",
            {{0, 0, 80, "新建窗口"}, {150, 0, 110, "Ctrl+Shift+N"}, {0, 30, 40, "打开"}, {150, 30, 60, "Ctrl+O"},
                {0, 60, 60, "另存为"}, {0, 90, 40, "退出"}, {150, 90, 60, "Ctrl+Q"}, {320, 0, 140, "第一章项目概述"},
                {320, 24, 600, "D1"}, {320, 48, 600, "D2"}, {320, 72, 590, "D3"}, {320, 96, 600, "D4"},
                {320, 120, 300, "D5"}},
            {"新建窗口 Ctrl+Shift+N", "打开 Ctrl+O", "另存为", "退出 Ctrl+Q", "第一章项目概述", "D1", "D2", "D3", "D4",
                "D5"}},
        {"label and value form",
            {{0, 0, 60, "Name:"}, {150, 0, 240, "Ada Lovelace"}, {0, 30, 80, "Address:"},
                {150, 30, 400, "12 Long Street, Springfield"}, {0, 60, 50, "Email:"}, {150, 60, 300, "ada@example.org"},
                {0, 90, 70, "Phone:"}, {150, 90, 120, "555 0100"}},
            {"Name: Ada Lovelace", "Address: 12 Long Street, Springfield", "Email: ada@example.org",
                "Phone: 555 0100"}},
        {"table with a long ragged column",
            {{0, 0, 30, "ID"}, {80, 0, 120, "Description"}, {560, 0, 40, "Qty"}, {0, 30, 20, "1"},
                {80, 30, 420, "Apples from the orchard"}, {560, 30, 20, "12"}, {0, 60, 20, "2"}, {80, 60, 200, "Pears"},
                {560, 60, 20, "42"}, {0, 90, 20, "3"}, {80, 90, 300, "Plums, dried"}, {560, 90, 20, "7"}},
            {"ID Description Qty", "1 Apples from the orchard 12", "2 Pears 42", "3 Plums, dried 7"}},
        {"two columns of two rows only",
            {{0, 0, 400, "L1"}, {430, 0, 400, "R1"}, {0, 30, 400, "L2"}, {430, 30, 400, "R2"}}, {"L1 R1", "L2 R2"}},
        {"two narrow ragged columns, a paragraph ending short in each",
            {{0, 0, 150, "a weekly report lists"}, {180, 0, 145, "the library is open"},
                {0, 30, 140, "the work done this"}, {180, 30, 150, "from nine in the"},
                {0, 60, 150, "week and the plan for"}, {180, 60, 40, "morning."}, {0, 90, 60, "the next."},
                {180, 90, 150, "This feature is off by"}, {0, 120, 145, "Download speed de-"},
                {180, 120, 135, "default and can be"}},
            {"a weekly report lists", "the work done this", "week and the plan for", "the next.", "Download speed de-",
                "the library is open", "from nine in the", "morning.", "This feature is off by", "default and can be"}},
        {"two columns of right-to-left script, lines flush right",
            {{450, 0, 380, "العمود الأيمن سطر 1"}, {20, 0, 380, "العمود الأيسر سطر 1"},
                {470, 30, 360, "العمود الأيمن سطر 2"}, {30, 30, 370, "العمود الأيسر سطر 2"},
                {450, 60, 380, "العمود الأيمن سطر 3"}, {20, 60, 380, "العمود الأيسر سطر 3"},
                {630, 90, 200, "العمود الأيمن سطر 4"}, {250, 90, 150, "العمود الأيسر سطر 4"}},
            {"العمود الأيمن سطر 1", "العمود الأيمن سطر 2", "العمود الأيمن سطر 3", "العمود الأيمن سطر 4",
                "العمود الأيسر سطر 1", "العمود الأيسر سطر 2", "العمود الأيسر سطر 3", "العمود الأيسر سطر 4"}},
        {"two columns, a line of each found as one across the gutter",
            {{0, 0, 400, "L1"}, {430, 0, 400, "R1"}, {0, 30, 390, "L2"}, {430, 30, 400, "R2"}, {0, 60, 400, "L3"},
                {430, 60, 380, "R3"}, {0, 90, 830, "L4 R4"}, {0, 120, 400, "L5"}, {430, 120, 400, "R5"},
                {0, 150, 200, "L6"}, {430, 150, 400, "R6"}},
            {"L1", "L2", "L3", "L4 R4", "L5", "L6", "R1", "R2", "R3", "R5", "R6"}},
        {"names and dates in narrow columns",
            {{0, 0, 120, "Ada Lovelace"}, {180, 0, 130, "2026-03-02 10:21"}, {0, 30, 110, "Alan Turing"},
                {180, 30, 130, "2026-02-27 09:14"}, {0, 60, 130, "Grace Hopper"}, {180, 60, 130, "2026-02-20 11:48"},
                {0, 90, 120, "Edsger Dijkstra"}, {180, 90, 130, "2026-02-18 18:30"}},
            {"Ada Lovelace 2026-03-02 10:21", "Alan Turing 2026-02-27 09:14", "Grace Hopper 2026-02-20 11:48",
                "Edsger Dijkstra 2026-02-18 18:30"}},
    };
    // The layout's name goes into the failure message, since the loop's checks all stand on the
    // same line.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        EXPECT_EQ(lineTexts(placed(c.boxes)), c.expected);
    }
}

TEST(ReadingOrder, TagsFollowTheBlocks)
{
    // Right and left lines alternate in the input, so R1, R2, R3 have the indices 0, 2, 4 and L1,
    // L2, L3 have 1, 3, 5. The left block is read first, yet each row still has to name its line
    // by the index in the input.
    const QList<RowText> rows = lineToText(placed({{430, 0, 400, "R1"}, {0, 0, 400, "L1"}, {430, 30, 400, "R2"},
        {0, 30, 400, "L2"}, {430, 60, 400, "R3"}, {0, 60, 400, "L3"}}));
    QList<int> tags;
    for (const RowText& row : rows) {
        // One span means that the row holds one line only, so no left line was joined to a right
        // one; it also makes reading the first span valid.
        ASSERT_EQ(row.spans.size(), 1) << row.text.toStdString();
        tags.append(row.spans[0].second);
    }
    EXPECT_EQ(tags, (QList<int>{1, 3, 5, 0, 2, 4}));
}

} // namespace
} // namespace qx::capture::ocr
