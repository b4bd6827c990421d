/*
 * Draws a small ruled table, finds its grid with ruledGrid, and uses that grid in two ways.
 * withoutRules must paint the rules over with the colour of the cells beside them and leave nearby
 * text alone. cutAtRules must split a text box where a rule runs through it. Both tests first
 * require all six cells, since the later checks depend on a grid that was found.
 */
#include "capture/ocr/rule_removal.h"

#include "capture/ocr/ruled_grid.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

constexpr double lineHeight = 20;

// Two rows of three 100 × 40 cells with black one-pixel rules at x 10, 110,
// 210, 310 and y 10, 50, 90; the header row on grey.
QImage ruledTable()
{
    QImage picture(320, 100, QImage::Format_RGB888);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.fillRect(10, 10, 300, 40, QColor(200, 200, 200));
    // Drawn after the grey so that the rules lie on top; 301 and 81 pixels take them up to and
    // including x 310 and y 90.
    for (int y : {10, 50, 90})
        painter.fillRect(10, y, 301, 1, Qt::black);
    for (int x : {10, 110, 210, 310})
        painter.fillRect(x, 10, 1, 81, Qt::black);
    return picture;
}

Box boxOf(double left, double top, double right, double bottom)
{
    // Clockwise from the top left. The cutting test relies on this order when it reads corners 0
    // and 1 as a piece's left and right.
    return {QPointF(left, top), QPointF(right, top), QPointF(right, bottom), QPointF(left, bottom)};
}

TEST(RuleRemoval, RulesTakeTheirCellsColourAndTextBesideThemStays)
{
    QImage picture = ruledTable();
    // A glyph stem one pixel from a rule, and a text row across a whole cell's width but not filled.
    QPainter painter(&picture);
    // The stem fills x 112 and 113, so only column 111 parts it from the rule at 110.
    painter.fillRect(112, 58, 2, 24, Qt::black);
    // Two of every three pixels are dark, two rows below the rule at y 50.
    for (int x = 212; x < 308; x += 3)
        painter.fillRect(x, 52, 2, 1, Qt::black);
    painter.end();
    const Grid grid = ruledGrid(picture, lineHeight);
    ASSERT_EQ(grid.cells.size(), 6);

    const QImage out = withoutRules(picture, grid, ruleReach(lineHeight));
    for (int x = 12; x < 308; ++x) {
        ASSERT_EQ(out.pixelColor(x, 90), QColor(Qt::white)) << x;
        const QColor between = out.pixelColor(x, 50);
        // This rule has the grey header above and white cells below, so either colour will do.
        ASSERT_TRUE(between == QColor(Qt::white) || between == QColor(200, 200, 200)) << x;
    }
    for (int y = 12; y < 88; ++y) {
        if (std::abs(y - 50) <= 3) // where rules cross
            continue;
        // Column 108 is plain cell background: grey at y 30, white at y 70. The rule's pixels must
        // match it row by row.
        ASSERT_EQ(out.pixelColor(110, y), out.pixelColor(108, y)) << y;
        ASSERT_EQ(out.pixelColor(10, y), out.pixelColor(12, y)) << y;
    }
    EXPECT_EQ(out.pixelColor(112, 70), QColor(Qt::black));
    EXPECT_EQ(out.pixelColor(113, 70), QColor(Qt::black));
    EXPECT_EQ(out.pixelColor(212, 52), QColor(Qt::black));
    EXPECT_EQ(out.pixelColor(60, 30), QColor(200, 200, 200));
}

TEST(RuleRemoval, BoxesAreCutOnlyWhereARuleRunsThroughTheirText)
{
    const Grid grid = ruledGrid(ruledTable(), lineHeight);
    ASSERT_EQ(grid.cells.size(), 6);
    struct Case {
        const char* what;
        Box box;
        QList<std::pair<double, double>> pieces; // left and right of each piece
    };
    // The sliver box has just 5 pixels left of the rule at 110 and stays whole, whereas 30 pixels
    // are enough for a cut. The tilted box crosses the same rule and is not cut either.
    const Case cases[] = {
        {"across one rule", boxOf(80, 60, 150, 80), {{80, 110}, {110, 150}}},
        {"across two rules", boxOf(80, 60, 250, 80), {{80, 110}, {110, 210}, {210, 250}}},
        {"reaching over a rule by a sliver", boxOf(105, 60, 180, 80), {{105, 180}}},
        {"inside a cell", boxOf(120, 60, 180, 80), {{120, 180}}},
        {"tilted", {QPointF(80, 60), QPointF(150, 72), QPointF(150, 92), QPointF(80, 80)}, {{80, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<Box> out = cutAtRules({c.box}, grid);
        QList<std::pair<double, double>> pieces;
        // Rounding lets a cut lie a fraction of a pixel off the expected whole number.
        for (const Box& box : out)
            pieces.append({std::round(box[0].x()), std::round(box[1].x())});
        EXPECT_EQ(pieces, c.pieces);
    }
}

} // namespace
} // namespace qx::capture::ocr
