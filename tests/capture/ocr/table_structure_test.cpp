/*
 * Checks how the table model's output becomes a grid, first from token lists written by hand, then
 * through whole reads with model files made for the tests. An engine tries to load its table model
 * once and remembers that it tried, in tableTried. A test that reads with a second model has to
 * clear that flag first. The model path and the Qt message handler belong to the whole process, so
 * the fixture puts them back after each test.
 */
#include "capture/ocr/table_structure.h"

#include "capture/ocr/engine.h"
#include "ocr_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace qx::capture::ocr {
namespace {

// One token holds the whole attribute, with its leading space and quotes; spanNumber reads the
// number between the quotes.
const QString colspan2 = " colspan=\"2\"";

TEST(TokensToGrid, RowsCellsAndSpansFromTheTokens)
{
    const QStringList tokens{"<tr>", "<td", colspan2, ">", "</td>", "<td></td>", "</tr>", "<tr>", "<td></td>",
        "<td></td>", "<td></td>", "</tr>"};
    // Boxes go to cells in the order the cells open. Two boxes for five cells leave the second
    // row's rectangles null.
    const QList<QRectF> boxes{QRectF(0, 0, 20, 10), QRectF(20, 0, 10, 10)};
    const Grid grid = tokensToGrid(tokens, boxes);
    EXPECT_EQ(grid.rows, 2);
    EXPECT_EQ(grid.columns, 3);
    ASSERT_EQ(grid.cells.size(), 5);
    EXPECT_EQ(grid.cells[0].column, 0);
    EXPECT_EQ(grid.cells[0].columnSpan, 2);
    EXPECT_EQ(grid.cells[0].rect, QRectF(0, 0, 20, 10));
    // The first cell takes columns 0 and 1, so the next one starts at 2.
    EXPECT_EQ(grid.cells[1].column, 2);
    EXPECT_EQ(grid.cells[1].rect, QRectF(20, 0, 10, 10));
    for (int i = 2; i < 5; ++i) {
        EXPECT_EQ(grid.cells[i].row, 1);
        EXPECT_EQ(grid.cells[i].column, i - 2);
        EXPECT_TRUE(grid.cells[i].rect.isNull()); // more cells than boxes
    }
}

TEST(TokensToGrid, RowSpansAreCutToTheRowsAndCellsBeforeARowLandInRowZero)
{
    // No row is ever opened, yet the cells count as one row, and the span of 3 is cut to it.
    const Grid grid = tokensToGrid({"<td", " rowspan=\"3\"", "</td>", "<td></td>"}, {});
    EXPECT_EQ(grid.rows, 1);
    ASSERT_EQ(grid.cells.size(), 2);
    EXPECT_EQ(grid.cells[0].row, 0);
    EXPECT_EQ(grid.cells[0].rowSpan, 1);
    EXPECT_EQ(grid.cells[1].column, 1);
}

TEST(TokensToGrid, SpanNumbers)
{
    // An unreadable number gives 0 and a token without quotes gives 1. The grid then holds spans
    // within 1..64, so 0 becomes 1 and 100 becomes 64.
    EXPECT_EQ(spanNumber(" colspan=\"2\""), 2);
    EXPECT_EQ(spanNumber(" colspan=\"x\""), 0);
    EXPECT_EQ(spanNumber(" colspan=2"), 1);
    for (const auto& [token, span] : {std::pair{" colspan=\"0\"", 1}, std::pair{" colspan=\"100\"", 64}}) {
        const Grid grid = tokensToGrid({"<tr>", "<td", token, "</td>"}, {});
        ASSERT_EQ(grid.cells.size(), 1);
        EXPECT_EQ(grid.cells[0].columnSpan, span) << token;
    }
}

class TableModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = test::engineWithReader(test::standInModel("reader_abc.onnx"));
        ASSERT_NE(engine, nullptr);
        // Qt takes a plain function pointer here, so the lambda can capture nothing and reaches
        // the list through a static function. The list outlives each test and is cleared for the
        // next.
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtWarningMsg)
                warnings().append(message);
        });
        warnings().clear();
    }
    void TearDown() override
    {
        // Runs even when SetUp stopped early; previous is then null, which gives Qt's default
        // handler.
        qInstallMessageHandler(previous);
        setTableModelPath(QString());
    }
    static QStringList& warnings()
    {
        static QStringList list;
        return list;
    }
    // The default width is twice the model's 488 square, which keeps the expected pixels easy to
    // work out.
    Grid readWith(const QString& model, QSize size = QSize(976, 100))
    {
        setTableModelPath(test::standInModel(model));
        QImage picture(size, QImage::Format_RGB888);
        picture.fill(Qt::white);
        return readTableStructure(*engine, picture);
    }
    std::unique_ptr<Engine> engine;
    QtMessageHandler previous = nullptr;
};

TEST_F(TableModel, DecodesTokensAndBoxesInThePicturesPixels)
{
    const Grid grid = readWith("table.onnx");
    EXPECT_EQ(engine->tableWords, (QStringList{"", "<tr>", "</tr>", "<td", colspan2, ">", "</td>", "<td></td>", ""}));
    EXPECT_EQ(grid.rows, 2);
    EXPECT_EQ(grid.columns, 3);
    ASSERT_EQ(grid.cells.size(), 5);
    EXPECT_NEAR(grid.sure, 0.99, 1e-6);
    // Boxes in 0..1 of the 488 square, times the longer side 976.
    EXPECT_NEAR(grid.cells[0].rect.right(), 488, 1e-3);
    // Heights are scaled by the longer side too: 0.1 × 976 = 97.6, where the picture's own height
    // of 100 would give 10.
    EXPECT_NEAR(grid.cells[0].rect.bottom(), 97.6, 1e-3);
    EXPECT_EQ(grid.cells[0].columnSpan, 2);
    EXPECT_NEAR(grid.cells[4].rect.left(), 488, 1e-3);
    EXPECT_TRUE(warnings().isEmpty());
}

// Running out of steps is no error: the caller gets a grid without rows or cells, sure 0, and
// nothing is thrown.
TEST_F(TableModel, SequenceWithoutAnEndGivesTheEmptyGrid)
{
    const Grid grid = readWith("table_endless.onnx");
    EXPECT_TRUE(grid.cells.isEmpty());
    EXPECT_EQ(grid.rows, 0);
    EXPECT_EQ(grid.sure, 0.0);
}

TEST_F(TableModel, OutputsThatDoNotFitThrow)
{
    for (const auto& [model, text] : {std::pair{"table_steps_differ.onnx", "unexpected table model output"},
             std::pair{"table_corners_differ.onnx", "the table model's words do not match its classes"}}) {
        // Without this the second model would not be loaded and its message never seen.
        engine->tableTried = false;
        try {
            readWith(model);
            ADD_FAILURE() << model;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), text);
        }
    }
}

TEST_F(TableModel, MissingOrUnusableModelIsTriedOnce)
{
    // A file that is not there is passed over silently; one that is there but cannot be used is
    // warned about.
    EXPECT_TRUE(readWith("missing.onnx").cells.isEmpty());
    EXPECT_TRUE(warnings().isEmpty());

    engine->tableTried = false;
    EXPECT_TRUE(readWith("table_no_words.onnx").cells.isEmpty());
    EXPECT_EQ(warnings(),
        QStringList{"Text recognition: the table model did not load, tables are worked out "
                    "without it: not a table structure model with its words in it"});
    // The failed try is remembered: asking again returns false without a second warning.
    EXPECT_FALSE(engine->loadTableModel());
    EXPECT_EQ(warnings().size(), 1);
}

} // namespace
} // namespace qx::capture::ocr
