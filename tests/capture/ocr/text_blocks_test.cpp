#include "capture/ocr/page_separators.h"
#include "capture/ocr/reading_order.h"

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

Line line(double left, double top, double width, const QString& text, double height = 20)
{
    Line l;
    l.corners = QPolygonF({QPointF(left, top), QPointF(left + width, top), QPointF(left + width, top + height),
        QPointF(left, top + height)});
    l.text = text;
    l.score = 1;
    return l;
}

// The four sides of a rectangle as edges.
void addFrame(Separators& s, double left, double top, double right, double bottom)
{
    s.across.push_back({top, left, right});
    s.across.push_back({bottom, left, right});
    s.down.push_back({left, top, bottom});
    s.down.push_back({right, top, bottom});
}

Separators page(double width, double height)
{
    Separators s;
    s.width = width;
    s.height = height;
    return s;
}

// A settings window: a title bar, a side navigation whose background ends at
// x 250, and a panel whose rows are level with the navigation's now and then.
struct Settings {
    QList<Line> lines;
    Separators separators = page(1100, 720);
    Settings()
    {
        lines.append(line(16, 8, 60, "Settings"));
        const QStringList pages{"System", "Bluetooth", "Network", "Personal", "Apps", "Accounts"};
        for (int i = 0; i < pages.size(); ++i)
            lines.append(line(40, 60 + 40 * i, 120, pages[i]));
        const QStringList rows{"Display", "Brightness 75%", "Night light Off", "Scale 125%", "Resolution 1920",
            "Orientation Landscape", "Multiple displays", "Advanced display"};
        for (int i = 0; i < rows.size(); ++i)
            lines.append(line(280, 52 + 30 * i, 160, rows[i]));
        separators.across.push_back({36, 0, 1100});
        separators.down.push_back({250, 37, 720});
    }
};

TEST(TextBlocks, ASideNavigationIsReadBeforeItsPanelAcrossItsEdge)
{
    const Settings s;
    const QStringList read = lineTexts(s.lines, s.separators);
    EXPECT_EQ(read,
        (QStringList{"Settings", "System", "Bluetooth", "Network", "Personal", "Apps", "Accounts", "Display",
            "Brightness 75%", "Night light Off", "Scale 125%", "Resolution 1920", "Orientation Landscape",
            "Multiple displays", "Advanced display"}));
    // Without the picture's edges the rows that meet are read together.
    EXPECT_TRUE(lineTexts(s.lines).contains("Network Scale 125%"));

    // Every row's spans name the lines it is made of.
    for (const RowText& row : lineToText(s.lines, s.separators)) {
        ASSERT_EQ(row.spans.size(), 1);
        EXPECT_EQ(s.lines[row.spans[0].second].text, row.text);
    }
}

TEST(TextBlocks, AMenuIsReadBeforeTheDocumentItCovers)
{
    Separators separators = page(1280, 800);
    separators.across.push_back({60, 0, 1280}); // the menu bar's lower edge
    addFrame(separators, 8, 60, 288, 300); // the menu
    QList<Line> lines{line(16, 36, 40, "File"), line(70, 36, 40, "Edit")};
    // Document lines every 30 rows, the menu covering their first half.
    for (int i = 0; i < 12; ++i) {
        const double top = 80 + 30 * i;
        lines.append(top < 300 ? line(300, top, 400, QStringLiteral("beside %1").arg(i))
                               : line(48, top, 650, QStringLiteral("below %1").arg(i)));
    }
    const QStringList items{"New", "Open", "Save", "Print", "Quit"};
    for (int i = 0; i < items.size(); ++i) {
        lines.append(line(38, 70 + 44 * i, 60, items[i]));
        lines.append(line(200, 70 + 44 * i, 70, QStringLiteral("Ctrl+%1").arg(items[i][0])));
    }
    QStringList expected{"File Edit", "New Ctrl+N", "Open Ctrl+O", "Save Ctrl+S", "Print Ctrl+P", "Quit Ctrl+Q"};
    for (int i = 0; i < 12; ++i)
        expected.append(QString(80 + 30 * i < 300 ? "beside %1" : "below %1").arg(i));
    EXPECT_EQ(lineTexts(lines, separators), expected);
}

TEST(TextBlocks, ACardsLabelAndNoteComeBeforeItsValueUnlessTheyStandLevel)
{
    Separators separators = page(900, 300);
    addFrame(separators, 20, 20, 820, 80);
    addFrame(separators, 20, 90, 820, 140);
    const QList<Line> lines{line(40, 28, 120, "Night light"), line(40, 52, 260, "Warmer colours at night", 16),
        line(740, 40, 40, "Off"), line(40, 105, 80, "Scale"), line(740, 105, 60, "125%")};
    EXPECT_EQ(
        lineTexts(lines, separators), (QStringList{"Night light", "Warmer colours at night", "Off", "Scale 125%"}));
}

TEST(TextBlocks, ARuledTableIsReadRowByRow)
{
    Separators separators = page(400, 200);
    for (double y : {10, 40, 70, 100})
        separators.across.push_back({y, 10, 310});
    for (double x : {10, 160, 230, 310})
        separators.down.push_back({x, 10, 100});
    const QList<Line> lines{line(20, 15, 50, "Name"), line(180, 15, 40, "Qty"), line(240, 15, 50, "Code"),
        line(20, 45, 60, "Apple"), line(200, 45, 10, "1"), line(240, 45, 50, "0123"), line(20, 75, 50, "Pear"),
        line(190, 75, 20, "12"), line(260, 75, 20, "42")};
    EXPECT_EQ(lineTexts(lines, separators), (QStringList{"Name Qty Code", "Apple 1 0123", "Pear 12 42"}));
}

TEST(TextBlocks, APlainPageReadsAsWithoutEdges)
{
    QList<Line> lines;
    for (int i = 0; i < 10; ++i) {
        lines.append(line(40, 40 + 36 * i, 520, QStringLiteral("left %1").arg(i)));
        lines.append(line(600, 40 + 36 * i, 300, QStringLiteral("right %1").arg(i)));
    }
    Separators separators = page(1000, 500);
    addFrame(separators, 10, 10, 990, 490); // a frame around the whole page
    EXPECT_EQ(lineTexts(lines, separators), lineTexts(lines));
}

} // namespace
} // namespace qx::capture::ocr
