#include "capture/ocr/read_front_ends.h"

#include "capture/ocr/engine.h"
#include "capture/ocr/table_cells.h"
#include "ocr_fixture.h"
#include "screen_tables.h"

#include <QFont>
#include <QPainter>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

// Row and column count from 0, and a merged cell is named by its leftmost column: {0, 0, 2,
// "Name"} covers columns 0 and 1 of the top row.
struct Cell {
    int row, column, columnSpan;
    QString text;
};

// All sizes are in pixels; w and h are those of one cell. The order of the members matters, since
// one test fills them by position.
struct TableLook {
    const char* family = "Noto Sans CJK SC";
    int pixelSize = 24;
    int w = 160, h = 56, margin = 30;
};

// A table drawn with or without rules, its text in the middle of its cells; a
// merged cell has no rule between its columns.
QImage drawTable(int rows, int columns, const QList<Cell>& cells, bool ruled, const TableLook& look = {})
{
    // Fonts and text painting need a running Qt GUI application, so this comes before the first
    // QFont.
    test::ensureApplication();
    const int w = look.w, h = look.h, x0 = look.margin, y0 = look.margin;
    // A 3 × 3 table in the default look is 60 + 480 = 540 pixels wide and 60 + 168 = 228 high.
    QImage picture(x0 * 2 + w * columns, y0 * 2 + h * rows, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(look.family);
    font.setPixelSize(look.pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const Cell& cell : cells) {
        const QRect rect(x0 + w * cell.column, y0 + h * cell.row, w * cell.columnSpan, h);
        painter.drawText(rect, Qt::AlignCenter, cell.text);
        if (ruled) {
            // The outline reaches one pixel past the rectangle at the right and the bottom, so
            // neighbouring cells share a single rule. Cells missing from the list get no outline
            // of their own.
            painter.drawRect(rect);
        }
    }
    return picture;
}

class ReadFrontEnds : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        engine = loadEngine(folder.path(), 2, &error);
        ASSERT_NE(engine, nullptr) << error.toStdString();
    }
    void TearDown() override { setTableModelPath(QString()); }
    // Declared before the engine and so destroyed after it: the component files stay in place as
    // long as the engine lives.
    test::ComponentsFolder folder;
    std::unique_ptr<Engine> engine;
};

// The merged heading tests the column span, and 0815 a number whose leading zero has to survive.
const QList<Cell> fruit{{0, 0, 2, "Name"}, {0, 2, 1, "Price"}, {1, 0, 1, "apple"}, {1, 1, 1, "red"}, {1, 2, 1, "12"},
    {2, 0, 1, "pear"}, {2, 1, 1, "green"}, {2, 2, 1, "0815"}};

TEST_F(ReadFrontEnds, RuledTableWithAMergedCellGivesExactHtmlAndText)
{
    QStringList texts;
    Table table;
    QString error;
    QList<Line> lines;
    ASSERT_TRUE(readWithTables(*engine, drawTable(3, 3, fruit, true), 1.0, texts, table, error, &lines))
        << error.toStdString();
    // Only 0815 gets the text format, which keeps a spreadsheet from turning it into 815; 12 loses
    // nothing as a number and goes without.
    EXPECT_EQ(tableHtml(table),
        "<table><tr><td colspan=\"2\">Name</td><td>Price</td></tr><tr><td>apple</td><td>red</td><td>12</td></tr>"
        "<tr><td>pear</td><td>green</td><td style='mso-number-format:\"\\@\"'>0815</td></tr></table>");
    // The merged cell still takes up two columns, hence two tabs after Name. The rows in texts are
    // joined with spaces and show no trace of the span.
    EXPECT_EQ(tableText(table), "Name\t\tPrice\napple\tred\t12\npear\tgreen\t0815");
    EXPECT_EQ(texts, (QStringList{"Name Price", "apple red 12", "pear green 0815"}));
    EXPECT_EQ(lines.size(), 8);
}

TEST_F(ReadFrontEnds, UnruledColumnsGiveTheColumnLayout)
{
    // Column 1 is left empty and there are no rules, so columns can come only from where the texts
    // stand. The gap does not become a column: one tab separates name and number.
    const QList<Cell> cells{
        {0, 0, 1, "Alice"}, {0, 2, 1, "30"}, {1, 0, 1, "Bob"}, {1, 2, 1, "41"}, {2, 0, 1, "Carol"}, {2, 2, 1, "27"}};
    QStringList texts;
    Table table;
    QString error;
    ASSERT_TRUE(readWithTables(*engine, drawTable(3, 3, cells, false), 1.0, texts, table, error));
    EXPECT_EQ(tableText(table), "Alice\t30\nBob\t41\nCarol\t27");
    EXPECT_TRUE(table.spans.isEmpty());
}

TEST_F(ReadFrontEnds, FewLinesNeverRunTableDetection)
{
    setTableModelPath(test::standInModel("table_steps_differ.onnx"));
    QStringList texts;
    Table table;
    QString error;
    ASSERT_TRUE(
        readWithTables(*engine, drawTable(1, 3, {{0, 0, 1, "one"}, {0, 2, 1, "two"}}, true), 1.0, texts, table, error));
    EXPECT_FALSE(engine->tableTried);
}

TEST_F(ReadFrontEnds, FailingTableModelIsLoggedAndTheReadStillSucceeds)
{
    // Static because a message handler is a plain function pointer and its lambda can capture
    // nothing. It keeps its contents if the test is repeated in one process, hence the clear.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
              if (type == QtWarningMsg && message.startsWith("Text recognition:"))
                  warnings.append(message);
          });
    setTableModelPath(test::standInModel("table_steps_differ.onnx"));
    const QList<Cell> cells{{0, 0, 1, "Alice"}, {0, 2, 1, "30"}, {1, 0, 1, "Bob"}, {1, 2, 1, "41"}};
    QStringList texts;
    Table table;
    QString error;
    const bool read = readWithTables(*engine, drawTable(2, 3, cells, false), 1.0, texts, table, error);
    // The handler belongs to the whole process, so it is put back before any check. For the same
    // reason the result of the read is kept in a variable and not asserted on the spot.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(read);
    EXPECT_EQ(warnings,
        QStringList{"Text recognition: the table model failed, the table is worked out without it: "
                    "unexpected table model output"});
    EXPECT_EQ(tableText(table), "Alice\t30\nBob\t41");
}

TEST_F(ReadFrontEnds, EnlargedReadReportsLinesInThePicturesPixels)
{
    // From 540 × 228 to 280 × 118, the same factor both ways, so that the read at 2.0 works on
    // about the size first drawn.
    const QImage picture
        = drawTable(3, 3, fruit, true).scaled(280, 118, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QStringList texts;
    Table table;
    QString error;
    QList<Line> lines;
    ASSERT_TRUE(readWithTables(*engine, picture, 2.0, texts, table, error, &lines));
    ASSERT_FALSE(lines.isEmpty());
    for (const Line& line : lines) {
        // One pixel of slack for rounding. The middle of Price lies at x = 430 in the drawing and
        // 223 here; left in enlarged pixels it would be 446 and fail.
        EXPECT_LE(line.corners.boundingRect().right(), 281);
        EXPECT_LE(line.corners.boundingRect().bottom(), 119);
    }
}

// Short numbers beside the rules keep every digit, at the picture's size and
// enlarged twice.
TEST_F(ReadFrontEnds, RuledTablesOfShortNumbersReadAlikeAtOneAndTwoTimes)
{
    // Called before the tables are asked for, as they name fonts and are drawn with them.
    test::ensureApplication();
    for (const test::ScreenTable& t : test::screenTables()) {
        for (double scale : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << t.family << ' ' << t.pixelSize << " px at " << scale);
            QStringList texts;
            Table table;
            QString error;
            ASSERT_TRUE(readWithTables(*engine, test::drawScreenTable(t), scale, texts, table, error))
                << error.toStdString();
            EXPECT_EQ(tableText(table), test::screenTableText());
        }
    }
}

// Cells of one letter or one digit, each alone between rules, read enlarged
// as the quick table read enlarges a capture of a 1x screen.
TEST_F(ReadFrontEnds, OneLetterAndOneDigitCellsReadRight)
{
    const QList<QStringList> rows{{"A", "B", "C", "D", "E"}, {"1", "2", "3", "4", "5"}, {"y", "7", "9", "W", "8"}};
    QList<Cell> cells;
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 5; ++c)
            cells.append({r, c, 1, rows[r][c]});
    }
    // Cells of 24 × 18 pixels with 13-pixel letters and a margin of 12 make a picture of 144 × 78,
    // which the read enlarges to 288 × 156.
    const QImage picture = drawTable(3, 5, cells, true, {"DejaVu Sans", 13, 24, 18, 12});
    QStringList texts;
    Table table;
    QString error;
    ASSERT_TRUE(readWithTables(*engine, picture, 2.0, texts, table, error)) << error.toStdString();
    EXPECT_EQ(tableText(table), "A\tB\tC\tD\tE\n1\t2\t3\t4\t5\ny\t7\t9\tW\t8");
}

TEST_F(ReadFrontEnds, TextWithoutRulesOrColumnsRunsNoTableModel)
{
    setTableModelPath(test::standInModel("table_steps_differ.onnx"));
    QList<test::DrawnLine> lines;
    // The number of lines so far sets the height of the next: tops at 10, 60, 110 and 160.
    for (const char* text : {"the first line", "the second line", "the third line", "the fourth line"})
        lines.append({text, QRect(20, 10 + 50 * int(lines.size()), 460, 40)});
    QStringList texts;
    Table table;
    QString error;
    ASSERT_TRUE(readWithTables(*engine, test::drawText(QSize(500, 210), lines), 1.0, texts, table, error));
    EXPECT_EQ(texts.size(), 4);
    EXPECT_FALSE(engine->tableTried);
}

TEST_F(ReadFrontEnds, QuickTextAndScanReads)
{
    const QImage picture = test::drawText(
        QSize(500, 120), {{"first line", QRect(20, 10, 460, 40)}, {"second line", QRect(20, 65, 460, 40)}});
    // Starts with an old entry to show that the read replaces the list and does not append to it.
    QStringList texts{"stale"};
    QString error;
    ASSERT_TRUE(readTextLines(*engine, picture, texts, error));
    EXPECT_EQ(texts, (QStringList{"first line", "second line"}));
    QList<Line> lines;
    ASSERT_TRUE(readForScan(*engine, picture, lines, error));
    ASSERT_EQ(lines.size(), 2);
    // Lines read for a scan also carry the positions within their text.
    EXPECT_FALSE(lines[0].positions.isEmpty());
}

} // namespace
} // namespace qx::capture::ocr
