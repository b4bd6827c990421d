/*
 * Checks how recognised lines become a table: fillTable sorts them into the cells of a grid,
 * acceptTable decides whether the result is kept, and tableHtml and tableText write it out. The
 * grids are built by hand from 100 × 30 cells, so a line's rectangle alone tells where it belongs.
 * Tests of merged cells edit the grid's cell list by index and rely on its row-by-row order.
 */
#include "capture/ocr/table_cells.h"

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

Line line(QRectF rect, const QString& text, bool positions = false)
{
    Line l;
    l.corners = QPolygonF(rect);
    // QPolygonF closes a rectangle by repeating its first point; without the fifth point the line
    // has its four corners.
    l.corners.removeLast();
    l.text = text;
    if (positions) {
        // Each character sits at the middle of an equal share of the width: in a text of five they
        // are at 0.1, 0.3, 0.5, 0.7 and 0.9.
        for (int i = 0; i < text.size(); ++i)
            l.positions.append({i, float((i + 0.5) / text.size())});
    }
    return l;
}

// A regular grid of rows × columns cells of 100 × 30 from (0, 0).
Grid regularGrid(int rows, int columns)
{
    Grid grid;
    grid.rows = rows;
    grid.columns = columns;
    grid.sure = 1;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            grid.cells.append({r, c, 1, 1, QRectF(100 * c, 30 * r, 100, 30)});
    return grid;
}

// Lies wholly inside one cell of regularGrid, clear of its edges: (1, 1) gives x 110..170 and y
// 35..55.
QRectF inCell(int r, int c)
{
    return QRectF(100 * c + 10, 30 * r + 5, 60, 20);
}

TEST(TableHtml, MergedCellsEscapesAndNumberStyle)
{
    // The span reads row, column, rows, columns. The cell it covers is left out of the HTML but
    // keeps its tab in the plain text, and 007 is marked as text so that a spreadsheet keeps its
    // zeros.
    Table table{{{"Name", ""}, {"007", "x<y"}}, {{0, 0, 1, 2}}};
    EXPECT_EQ(tableHtml(table),
        "<table><tr><td colspan=\"2\">Name</td></tr><tr><td style='mso-number-format:\"\\@\"'>"
        "007</td><td>x&lt;y</td></tr></table>");
    EXPECT_EQ(tableText(table), "Name\t\n007\tx<y");
    // A tab or line break inside a cell turns into a space, since in the plain text they part
    // cells and rows.
    EXPECT_EQ(tableText(Table{{{"a\tb", "c\nd"}}, {}}), "a b\tc d");
}

// True for texts a spreadsheet would alter, by dropping zeros or reading a date or an exponent,
// not for numbers in general: 12345 and 1.5 are false.
TEST(TableHtml, NumberLikeCells)
{
    for (const char* text : {"0123", "123456789012", "3/4", "12-31", "1E5", " 1e10 "})
        EXPECT_TRUE(isNumberLike(text)) << text;
    for (const char* text : {"12345", "0", "3-4-5", "123/4", "1.5", "abc", ""})
        EXPECT_FALSE(isNumberLike(text)) << text;
}

TEST(LooksLikeTable, NeedsTwoFullRowsAndTwoFullColumns)
{
    EXPECT_TRUE(looksLikeTable(Table{{{"a", "b"}, {"c", "d"}}, {}}));
    EXPECT_FALSE(looksLikeTable(Table{{{"a", "b"}, {"c", ""}, {"e", ""}}, {}}));
    // A cell of blanks counts as empty, which leaves one full row and one full column.
    EXPECT_FALSE(looksLikeTable(Table{{{"a", " "}, {"c", "d"}}, {}}));
}

TEST(FillTable, LinesGoToTheirCellsAndTitlesBecomeRows)
{
    const QList<Line> lines{line(QRectF(10, -40, 150, 20), "Title"), line(inCell(0, 0), "a"), line(inCell(0, 1), "b"),
        line(inCell(1, 0), "c"), line(inCell(1, 1), "d"), line(QRectF(10, 70, 60, 20), "end")};
    Grid grid = regularGrid(2, 2);
    // Index 1 is cell (0, 1); it goes because the widened cell (0, 0) now covers its place.
    grid.cells.removeAt(1);
    grid.cells[0].columnSpan = 2; // the first row is one merged cell
    grid.cells[0].rect = QRectF(0, 0, 200, 30);
    int torn = 0;
    const Table table = fillTable(grid, lines, torn);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(table.rows, (QList<QStringList>{{"Title", ""}, {"a b", ""}, {"c", "d"}, {"end", ""}}));
    // The title above the grid became row 0, so the merged cell's span moved from row 0 to row 1.
    EXPECT_EQ(table.spans, (QList<CellSpan>{{1, 0, 1, 2}}));
}

TEST(FillTable, LineAcrossTwoCellsIsSplitAtItsCharacters)
{
    // "ab cd" runs over cells (0, 0) and (0, 1): split halfway between their facing edges.
    const QList<Line> lines{
        line(QRectF(50, 5, 100, 20), "ab cd", true), line(inCell(1, 0), "e"), line(inCell(1, 1), "f")};
    int torn = 0;
    Table table = fillTable(regularGrid(2, 2), lines, torn);
    // The characters' middles lie at x 60, 80, 100, 120 and 140 and the cut at 100; the space at
    // the cut is in neither cell.
    EXPECT_EQ(table.rows, (QList<QStringList>{{"ab", "cd"}, {"e", "f"}}));
    // Without positions the line goes whole into the cell it overlaps most.
    table = fillTable(regularGrid(2, 2), {line(QRectF(50, 5, 100, 20), "ab cd"), lines[1], lines[2]}, torn);
    // The line covers 50 pixels of each cell, and the tie goes to the left one.
    EXPECT_EQ(table.rows, (QList<QStringList>{{"ab cd", ""}, {"e", "f"}}));
}

TEST(FillTable, OneVisualRowInTwoGridRowsIsATornLine)
{
    // The two lines share 18 of their 20 pixels of height, yet the grid's rule at y 30 parts them:
    // y has 12 pixels below it and 8 above, while x has 10 on either side.
    const QList<Line> lines{line(QRectF(10, 20, 60, 20), "x"), line(QRectF(110, 22, 60, 20), "y")};
    int torn = 0;
    fillTable(regularGrid(3, 2), lines, torn);
    EXPECT_EQ(torn, 1);
    Table table;
    EXPECT_FALSE(acceptTable(regularGrid(3, 2), lines, table));
}

TEST(FillTable, EmptyLeadingColumnIsDroppedAndSpansMoveWithIt)
{
    Grid grid = regularGrid(2, 3);
    // Index 2 is cell (0, 2), covered by the widened cell (0, 1). Nothing lies in column 0, so it
    // is dropped and the span starts at column 0 instead of 1.
    grid.cells.removeAt(2);
    grid.cells[1].columnSpan = 2;
    grid.cells[1].rect = QRectF(100, 0, 200, 30);
    int torn = 0;
    const Table table
        = fillTable(grid, {line(inCell(0, 1), "a"), line(inCell(1, 1), "b"), line(inCell(1, 2), "c")}, torn);
    EXPECT_EQ(table.rows, (QList<QStringList>{{"a", ""}, {"b", "c"}}));
    EXPECT_EQ(table.spans, (QList<CellSpan>{{0, 0, 1, 2}}));
}

TEST(AcceptTable, RefusesThinGridsAndKeepsTheEarlierTable)
{
    Table table{{{"kept"}}, {}};
    EXPECT_FALSE(acceptTable(regularGrid(1, 5), {line(inCell(0, 0), "a")}, table));
    EXPECT_EQ(table.rows, (QList<QStringList>{{"kept"}}));
    const QList<Line> lines{
        line(inCell(0, 0), "a"), line(inCell(0, 1), "b"), line(inCell(1, 0), "c"), line(inCell(1, 1), "d")};
    EXPECT_TRUE(acceptTable(regularGrid(2, 2), lines, table));
    EXPECT_EQ(table.rows, (QList<QStringList>{{"a", "b"}, {"c", "d"}}));
}

TEST(JoinCellWords, WideWordsJoinUnlessFarApartOnOneLine)
{
    // The gap of 5 is small beside words 20 high and adds no space, while the gap of 25 below
    // does. A change of line adds none between wide words, but does between a and b.
    EXPECT_EQ(joinCellWords({{QRectF(0, 0, 20, 20), "你好"}, {QRectF(25, 0, 20, 20), "世界"}}), "你好世界");
    EXPECT_EQ(joinCellWords({{QRectF(0, 0, 20, 20), "你好"}, {QRectF(45, 0, 20, 20), "世界"}}), "你好 世界");
    EXPECT_EQ(joinCellWords({{QRectF(0, 30, 20, 20), "世界"}, {QRectF(0, 0, 40, 20), "你好"}}), "你好世界");
    EXPECT_EQ(
        joinCellWords({{QRectF(0, 30, 20, 20), "b"}, {QRectF(0, 0, 20, 20), "a"}, {QRectF(30, 0, 9, 20), ""}}), "a b");
    // Words are put in order by place, not as listed: c, 2 pixels lower than a, still shares its
    // line.
    EXPECT_EQ(wordLines({{QRectF(0, 30, 20, 20), "b"}, {QRectF(0, 0, 20, 20), "a"}, {QRectF(30, 2, 20, 20), "c"}}),
        (QStringList{"a c", "b"}));
}

} // namespace
} // namespace qx::capture::ocr
