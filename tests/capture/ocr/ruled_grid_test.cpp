/*
 * Checks how a table's grid is found from its drawn rules, first as a whole and then in its steps.
 * Rules draws test pictures through chained calls and hands them to ruledGrid. The later tests
 * call the steps directly: findRuleRuns collects runs of even colour from grey pixels, and
 * clusterRules joins neighbouring runs into rules with a position and spans. Tables that cannot be
 * laid out as a grid must come back with no cells.
 */
#include "capture/ocr/ruled_grid.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

constexpr double lineHeight = 20;

// A white picture with black one-pixel rules.
class Rules {
public:
    explicit Rules(QSize size = QSize(400, 200))
        : picture_(size, QImage::Format_RGB888)
    {
        picture_.fill(Qt::white);
    }
    Rules& across(int y, int from, int to)
    {
        // Both ends are included, hence the + 1. The temporary painter ends with this statement,
        // which frees the picture for the next call's painter.
        QPainter(&picture_).fillRect(from, y, to - from + 1, 1, Qt::black);
        return *this;
    }
    Rules& down(int x, int from, int to)
    {
        QPainter(&picture_).fillRect(x, from, 1, to - from + 1, Qt::black);
        return *this;
    }
    // Rules at y 20, 70, 120, 170 and x 20, 140, 260, 380.
    static Rules table()
    {
        Rules rules;
        for (int y : {20, 70, 120, 170})
            rules.across(y, 20, 380);
        for (int x : {20, 140, 260, 380})
            rules.down(x, 20, 170);
        return rules;
    }
    Rules& erase(QRect area)
    {
        QPainter(&picture_).fillRect(area, Qt::white);
        return *this;
    }
    // Returns by value, so a chain that starts from the temporary table() leaves nothing dangling.
    Grid grid() const { return ruledGrid(picture_, lineHeight); }

private:
    QImage picture_;
};

TEST(RuledGrid, ThreeByThreeTable)
{
    const Grid grid = Rules::table().grid();
    EXPECT_EQ(grid.rows, 3);
    EXPECT_EQ(grid.columns, 3);
    EXPECT_EQ(grid.sure, 1.0);
    ASSERT_EQ(grid.cells.size(), 9);
    // Cells come row by row: index 4 is row 1, column 1 of three columns.
    EXPECT_EQ(grid.cells[4].row, 1);
    EXPECT_EQ(grid.cells[4].column, 1);
    EXPECT_NEAR(grid.cells[4].rect.left(), 140, 1);
    EXPECT_NEAR(grid.cells[4].rect.top(), 70, 1);
    EXPECT_NEAR(grid.cells[4].rect.right(), 260, 1);
    EXPECT_NEAR(grid.cells[4].rect.bottom(), 120, 1);
}

TEST(RuledGrid, MissingRuleMergesTwoCells)
{
    // Clears the rule at x 140 from y 21 to 69, between the row rules at 20 and 70, which stay
    // whole. The first two cells become one, so the next cell in the list starts at column 2.
    const Grid grid = Rules::table().erase(QRect(139, 21, 3, 49)).grid();
    ASSERT_EQ(grid.cells.size(), 8);
    EXPECT_EQ(grid.cells[0].columnSpan, 2);
    EXPECT_EQ(grid.cells[1].column, 2);
}

TEST(RuledGrid, MergeInAnLShapeEmptiesTheGrid)
{
    // The second erase also opens the rule below the first cell. That cell now joins both its
    // right and its lower neighbour, a shape no row and column span can describe.
    const Grid grid = Rules::table().erase(QRect(139, 21, 3, 49)).erase(QRect(21, 69, 118, 3)).grid();
    EXPECT_TRUE(grid.cells.isEmpty());
    EXPECT_EQ(grid.rows, 0);
}

TEST(RuledGrid, TooSmallOrTooFewRulesGiveNothing)
{
    EXPECT_TRUE(Rules(QSize(400, 15)).across(5, 0, 399).grid().cells.isEmpty());
    // An outer frame with one inner rule: 2 rows but 1 column.
    Rules frame;
    frame.across(20, 20, 380).across(90, 20, 380).across(170, 20, 380).down(20, 20, 170).down(380, 20, 170);
    EXPECT_TRUE(frame.grid().cells.isEmpty());
    EXPECT_TRUE(ruledGrid(QImage(), lineHeight).cells.isEmpty());
}

TEST(RuledGrid, UndrawnLeftBoundaryGetsABorder)
{
    Rules rules;
    for (int y : {20, 70, 120, 170})
        rules.across(y, 20, 380);
    // The row rules start at x 20 but the first column rule is at 100, so the left edge of the
    // first column has to come from where the rows begin.
    for (int x : {100, 240, 380})
        rules.down(x, 20, 170);
    const Grid grid = rules.grid();
    EXPECT_EQ(grid.columns, 3);
    ASSERT_FALSE(grid.cells.isEmpty());
    EXPECT_NEAR(grid.cells[0].rect.left(), 20, 1);
    EXPECT_NEAR(grid.cells[0].rect.right(), 100, 1);
}

// Runs along row 0/1 of a two-row grey picture: row 1 holds the pattern.
std::vector<RuleRun> runsOf(const std::vector<uchar>& pattern, int least)
{
    // Row 0 is white throughout, so the runs found come from the pattern in row 1.
    std::vector<uchar> grey(pattern.size(), 255);
    grey.insert(grey.end(), pattern.begin(), pattern.end());
    return findRuleRuns(grey, int(pattern.size()), 2, RuleDirection::Horizontal, least);
}

std::vector<uchar> dashed(int dash, int gap, int length)
{
    std::vector<uchar> row;
    // Starts with a dash and stops at the exact length, even inside a dash or gap.
    while (int(row.size()) < length)
        for (int i = 0; i < dash + gap && int(row.size()) < length; ++i)
            row.push_back(i < dash ? 0 : 255);
    return row;
}

TEST(RuleRuns, GapsOfThreeAreBridgedAndFourBreakTheRun)
{
    // Seven periods of 8 make 56, and a last dash of 5 ends the row at 61, so the run's end is one
    // past its last pixel.
    const std::vector<RuleRun> bridged = runsOf(dashed(5, 3, 61), 1);
    ASSERT_EQ(bridged.size(), 1u);
    EXPECT_EQ(bridged[0].start, 0);
    EXPECT_EQ(bridged[0].end, 61);
    EXPECT_EQ(runsOf(dashed(5, 4, 63), 1).size(), 7u);
    // Unbridged, each dash is 5 long and falls short of the least length of 6.
    EXPECT_TRUE(runsOf(dashed(5, 4, 63), 6).empty());
}

TEST(RuleRuns, ColourDriftBeyondSixEndsTheRun)
{
    std::vector<uchar> fading;
    // The grey value equals x, so pixel 6 is still within six of the first pixel and pixel 7 is
    // not.
    for (int x = 0; x < 40; ++x)
        fading.push_back(uchar(x));
    const std::vector<RuleRun> runs = runsOf(fading, 1);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0].start, 0);
    EXPECT_EQ(runs[0].end, 7);
}

TEST(RuleRuns, ClustersBecomeWeightedRulesWithMergedSpans)
{
    const std::vector<Rule> rules = clusterRules({{10, 0, 50}, {11, 52, 100}, {40, 0, 10}}, 3);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_NEAR(rules[0].position, (10.5 * 50 + 11.5 * 48) / 98, 1e-9);
    EXPECT_EQ(rules[0].spans, (std::vector<std::pair<int, int>>{{0, 100}}));
    EXPECT_EQ(borderRule(5, 30).spans, (std::vector<std::pair<int, int>>{{0, 30}}));
}

} // namespace
} // namespace qx::capture::ocr
