/*
 * Checks the order in which lineTexts and lineToText read a page, using pages built by hand
 * instead of pictures. Small helpers make level text lines and edges in pixel coordinates, and
 * each test feeds both to the reader and compares the rows it returns with an expected list. In
 * most layouts lines of separate areas stand level, so a reader that ignored the edges would join
 * them into one row. The desktop tests go one step further: a helper works out which edges and
 * lines of overlapping windows still show and derives the expected reading from them.
 */
#include "capture/ocr/page_separators.h"
#include "capture/ocr/reading_order.h"

#include <QMap>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace qx::capture::ocr {
namespace {

// A level line as an axis-parallel quad, corners running clockwise from the top left. The default
// height of 20 matters to the tests: tops fewer than 20 apart make two lines overlap vertically,
// which is how the layouts place lines level with each other.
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
    // An edge is its fixed coordinate followed by its extent: y, then from x to x for `across`; x,
    // then from y to y for `down`. Swapping them would still compile, as all are plain numbers.
    s.across.push_back({top, left, right});
    s.across.push_back({bottom, left, right});
    s.down.push_back({left, top, bottom});
    s.down.push_back({right, top, bottom});
}

// The sides of a rectangle with rounded corners: each side's edge stops
// `radius` short of the corners.
void addRounded(Separators& s, double left, double top, double right, double bottom, double radius)
{
    s.across.push_back({top, left + radius, right - radius});
    s.across.push_back({bottom, left + radius, right - radius});
    s.down.push_back({left, top + radius, bottom - radius});
    s.down.push_back({right, top + radius, bottom - radius});
}

// A page with a size but no edges; the tests add those they need. The size is in the same pixels
// as the lines.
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
        // The title occupies y 8 to 28, above the edge at 36, so it belongs to neither the
        // navigation nor the panel.
        lines.append(line(16, 8, 60, "Settings"));
        const QStringList pages{"System", "Bluetooth", "Network", "Personal", "Apps", "Accounts"};
        for (int i = 0; i < pages.size(); ++i)
            lines.append(line(40, 60 + 40 * i, 120, pages[i]));
        // Panel rows are 30 apart from 52, navigation rows 40 apart from 60, so they drift in and
        // out of step. "Network" (60 + 40 * 2 = 140) and "Scale 125%" (52 + 30 * 3 = 142) overlap
        // almost fully, which is the pair the test looks for when it reads without edges.
        const QStringList rows{"Display", "Brightness 75%", "Night light Off", "Scale 125%", "Resolution 1920",
            "Orientation Landscape", "Multiple displays", "Advanced display"};
        for (int i = 0; i < rows.size(); ++i)
            lines.append(line(280, 52 + 30 * i, 160, rows[i]));
        // The title bar's lower edge spans the page, and the side edge starts just under it. x 250
        // falls in the gap between the navigation's text, which ends at 160, and the panel's,
        // which starts at 280.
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
        // Navigation and panel are kept apart, so no row may hold more than one line. The second
        // value of a span is an index into the list passed in; the size is asserted first because
        // spans[0] is read next.
        ASSERT_EQ(row.spans.size(), 1);
        EXPECT_EQ(s.lines[row.spans[0].second].text, row.text);
    }
}

// The menu's entries stand level with document lines to its right, such as "Save" at 158 with
// "beside 3" at 170, so only the menu's frame keeps them out of each other's rows. The menu bar
// comes first, then the whole menu, then the document.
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
        // The shortcut starts 102 pixels after its entry's text ends, yet both must come out as
        // one row: a wide gap inside the menu is not a column break. The key is the entry's first
        // letter, so "New" gets "Ctrl+N".
        lines.append(line(200, 70 + 44 * i, 70, QStringLiteral("Ctrl+%1").arg(items[i][0])));
    }
    QStringList expected{"File Edit", "New Ctrl+N", "Open Ctrl+O", "Save Ctrl+S", "Print Ctrl+P", "Quit Ctrl+Q"};
    for (int i = 0; i < 12; ++i)
        expected.append(QString(80 + 30 * i < 300 ? "beside %1" : "below %1").arg(i));
    EXPECT_EQ(lineTexts(lines, separators), expected);
}

// The menu lies inside the document, with text on both sides of it. Its entries are read first,
// and the two halves of each covered row must still meet across the menu's 250 pixels.
TEST(TextBlocks, AMenuOverTheMiddleOfADocumentLeavesTheRowsBesideItWhole)
{
    Separators separators = page(900, 500);
    addFrame(separators, 150, 60, 400, 300);
    QList<Line> lines;
    QStringList expected;
    const QStringList items{"New", "Open", "Save", "Print", "Quit"};
    for (int i = 0; i < items.size(); ++i) {
        lines.append(line(170, 70 + 44 * i, 60, items[i]));
        expected.append(items[i]);
    }
    for (int i = 0; i < 13; ++i) {
        const double top = 80 + 30 * i;
        if (top < 300) {
            lines.append(line(40, top, 90, QStringLiteral("left %1").arg(i)));
            lines.append(line(420, top, 400, QStringLiteral("right %1").arg(i)));
            // One arg() call replaces both %1 markers, giving "left 0 right 0" for the first row.
            expected.append(QStringLiteral("left %1 right %1").arg(i));
        } else {
            lines.append(line(40, top, 780, QStringLiteral("whole %1").arg(i)));
            expected.append(QStringLiteral("whole %1").arg(i));
        }
    }
    EXPECT_EQ(lineTexts(lines, separators), expected);
}

// In the first card the value (y 40 to 60) overlaps the label (28 to 48) and the note (52 to 68)
// by 8 pixels each, so it is level with neither and follows both. In the second card label and
// value share top 105 and form one row.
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
    // Four edges each way bound three rows of 30 pixels and three columns 150, 70 and 80 wide.
    // Each cell is closed on all sides, just like a card or window elsewhere in these tests, but
    // here cells of a row must be joined rather than read apart.
    for (double y : {10, 40, 70, 100})
        separators.across.push_back({y, 10, 310});
    for (double x : {10, 160, 230, 310})
        separators.down.push_back({x, 10, 100});
    const QList<Line> lines{line(20, 15, 50, "Name"), line(180, 15, 40, "Qty"), line(240, 15, 50, "Code"),
        line(20, 45, 60, "Apple"), line(200, 45, 10, "1"), line(240, 45, 50, "0123"), line(20, 75, 50, "Pear"),
        line(190, 75, 20, "12"), line(260, 75, 20, "42")};
    EXPECT_EQ(lineTexts(lines, separators), (QStringList{"Name Qty Code", "Apple 1 0123", "Pear 12 42"}));
}

// A frame with every line inside it separates nothing, so it must not change the result. The
// expected value is the reading without edges, so the test holds whatever order that reading gives
// the two columns.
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

TEST(TextBlocks, CardsSideBySideAreEachReadWholeThoughTheirRowsStandLevel)
{
    // Two rows of three cards, 12 apart, their titles, figures and notes
    // level with the other cards' of their row.
    for (const double radius : {0.0, 12.0}) {
        // Radius 0 gives sides that meet at the corners; radius 12 leaves gaps there, so the first
        // card's top edge runs from x 32 to 248 instead of 20 to 260. Both must give the same
        // reading.
        SCOPED_TRACE(radius);
        Separators separators = page(820, 340);
        QList<Line> lines{line(20, 15, 120, "Dashboard")};
        QStringList expected{"Dashboard"};
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column) {
                // A pitch of 252 with cards 240 wide, and of 130 with cards 118 high, leaves the
                // 12 pixel gaps. The cards come out as A0, B0, C0, then D1, E1, F1.
                const double left = 20 + 252 * column;
                const double top = 60 + 130 * row;
                addRounded(separators, left, top, left + 240, top + 118, radius);
                const QString card = QStringLiteral("%1%2").arg(QChar(u'A' + 3 * row + column)).arg(row);
                lines.append(line(left + 16, top + 12, 120, card + " title"));
                lines.append(line(left + 16, top + 42, 60, card + " 42"));
                lines.append(line(left + 16, top + 76, 200, card + " note", 16));
                expected.append({card + " title", card + " 42", card + " note"});
            }
        }
        EXPECT_EQ(lineTexts(lines, separators), expected);
    }
}

// No direction is passed in: the only sign of a right-to-left page is the Arabic script of the
// lines. The left window's line is added first in every pair, so the expected order cannot come
// from the order of the input.
TEST(TextBlocks, WindowsSideBySideAreReadFromTheRightOnARightToLeftPage)
{
    Separators separators = page(900, 400);
    addFrame(separators, 20, 20, 430, 380);
    addFrame(separators, 470, 20, 880, 380);
    QList<Line> lines;
    QStringList right, left;
    for (int i = 0; i < 6; ++i) {
        lines.append(line(60, 40 + 40 * i, 340, QStringLiteral("النافذة اليسرى %1").arg(i)));
        lines.append(line(510, 40 + 40 * i, 340, QStringLiteral("النافذة اليمنى %1").arg(i)));
        left.append(QStringLiteral("النافذة اليسرى %1").arg(i));
        right.append(QStringLiteral("النافذة اليمنى %1").arg(i));
    }
    EXPECT_EQ(lineTexts(lines, separators), right + left);
}

// A desktop of framed windows, drawn first to last, each over those before:
// the edges and lines that show, and the lines in the order given.
struct Desktop {
    // Lines are stored window by window in stack order, while `expected` follows the reading order
    // handed to desktop().
    QList<Line> lines;
    Separators separators = page(1200, 800);
    QStringList expected;
};

struct Window {
    // As a QRectF its right() is left plus width, so edges and covered ranges meet exactly,
    // without the off-by-one of QRect.
    QRectF rect;
    QString name;
};

// The parts of [from, to] along a side at `at` no window in `over` covers.
std::vector<std::pair<double, double>> shown(
    double from, double to, double at, bool horizontal, const QList<Window>& over)
{
    // Starts with the whole side and lets each covering window cut it. A side from 20 to 600 under
    // a window spanning 200 to 780 leaves 20 to 200; a window over its middle leaves two parts,
    // and a side fully covered leaves none.
    std::vector<std::pair<double, double>> parts{{from, to}};
    for (const Window& w : over) {
        const double low = horizontal ? w.rect.top() : w.rect.left();
        const double high = horizontal ? w.rect.bottom() : w.rect.right();
        // Only a window that strictly contains the side's position covers it. A side lying exactly
        // on the other window's border still shows.
        if (at <= low || at >= high)
            continue;
        const double start = horizontal ? w.rect.left() : w.rect.top();
        const double end = horizontal ? w.rect.right() : w.rect.bottom();
        std::vector<std::pair<double, double>> left;
        for (const auto& [a, b] : parts) {
            // Each part keeps what lies before the window and what lies after it. A part clear of
            // the window passes one of the two tests and is kept unchanged, since min and max then
            // pick its own ends.
            if (a < start)
                left.emplace_back(a, std::min(b, start));
            if (b > end)
                left.emplace_back(std::max(a, end), b);
        }
        parts = left;
    }
    return parts;
}

// Turns a stack of windows into what a screenshot of them would show. Each window gets four sides,
// a title bar edge 30 below its top, a title and body lines, all cut by the windows drawn later.
// `readingOrder` holds places in the stack and only affects `expected`.
Desktop desktop(const QList<Window>& stack, const QList<int>& readingOrder)
{
    Desktop d;
    QMap<int, QStringList> texts;
    for (qsizetype i = 0; i < stack.size(); ++i) {
        const QRectF r = stack[i].rect;
        // Only later windows can cover this one; for the last the list is empty and nothing is
        // cut.
        const QList<Window> over = stack.mid(i + 1);
        for (const double y : {r.top(), r.top() + 30, r.bottom()}) {
            for (const auto& [a, b] : shown(r.left(), r.right(), y, true, over))
                d.separators.across.push_back({y, a, b});
        }
        for (const double x : {r.left(), r.right()}) {
            for (const auto& [a, b] : shown(r.top(), r.bottom(), x, false, over))
                d.separators.down.push_back({x, a, b});
        }
        // Lines as far as they show.
        const auto place = [&](double top, double width, const QString& text) {
            // `right` shrinks with each window that overlaps the line, ending 4 pixels short of
            // that window. In the cascade, A's lines run from 36 to 336; B starts at 200, so those
            // reaching below y 150 end at 196. The text itself is kept whole.
            double right = r.left() + 16 + width;
            for (const Window& w : over) {
                if (w.rect.top() < top + 20 && w.rect.bottom() > top && w.rect.left() < right
                    && w.rect.right() > r.left() + 16)
                    right = std::min(right, w.rect.left() - 4);
            }
            // A line needs 40 visible pixels to count. One whose start is covered gets a negative
            // width and is dropped too, from both the input and the expected text, so the two
            // always agree.
            if (right - r.left() - 16 >= 40) {
                d.lines.append(line(r.left() + 16, top, right - r.left() - 16, text));
                texts[int(i)].append(text);
            }
        };
        // The title ends 25 below the window's top, above the title bar edge at 30.
        place(r.top() + 5, 80, stack[i].name + " title");
        // Body lines start 50 below the top, 28 apart, as long as their full height of 20 stays
        // above the bottom: a window 450 high gets 14.
        for (int j = 0; r.top() + 50 + 28 * j + 20 < r.bottom(); ++j)
            place(r.top() + 50 + 28 * j, std::min(300.0, r.width() - 32),
                QStringLiteral("%1 line %2").arg(stack[i].name).arg(j));
    }
    for (const int w : readingOrder)
        d.expected += texts[w];
    return d;
}

TEST(TextBlocks, WindowsOnADesktopAreEachReadWholeInReadingOrder)
{
    struct Case {
        const char* layout;
        QList<Window> stack; // first to last drawn
        QList<int> order; // of reading, by place in the stack
    };
    // The layouts rule out simple orders. In the first, B is higher but A is still read first. In
    // the row, neighbours overlap by 20 pixels, so no empty strip divides them. In the two
    // columns, the gaps lie at y 300 to 320 and 420 to 440, so no level cut crosses both. In the
    // cascade, the upper windows hide parts of the lower ones' sides and lines.
    const Case cases[] = {
        {"side by side, the right one higher", {{QRectF(20, 150, 480, 450), "A"}, {QRectF(520, 40, 480, 660), "B"}},
            {0, 1}},
        {"in a row, each over the edge of the one before",
            {{QRectF(20, 100, 400, 500), "A"}, {QRectF(400, 60, 400, 580), "B"}, {QRectF(780, 120, 400, 460), "C"}},
            {0, 1, 2}},
        {"two columns of two, their gaps apart",
            {{QRectF(20, 20, 480, 280), "A"}, {QRectF(20, 320, 480, 380), "B"}, {QRectF(520, 20, 480, 400), "C"},
                {QRectF(520, 440, 480, 260), "D"}},
            {0, 1, 2, 3}},
        {"a cascade of three",
            {{QRectF(20, 20, 580, 480), "A"}, {QRectF(200, 150, 580, 480), "B"}, {QRectF(380, 280, 580, 480), "C"}},
            {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        const Desktop d = desktop(c.stack, c.order);
        EXPECT_EQ(lineTexts(d.lines, d.separators), d.expected);
    }
}

// An empty strip from x 300 to 500 runs down the whole page as it would between two columns, but
// no two messages stand level: their tops are 60 apart. They must be read by height, not all the
// left ones first.
TEST(TextBlocks, ChatMessagesLeftAndRightAreReadTopToBottom)
{
    QList<Line> lines;
    QStringList expected;
    for (int i = 0; i < 6; ++i) {
        const bool own = i % 3 == 1;
        lines.append(line(own ? 500 : 40, 30 + 60 * i, 260, QStringLiteral("message %1").arg(i)));
        expected.append(QStringLiteral("message %1").arg(i));
    }
    EXPECT_EQ(lineTexts(lines, page(800, 420)), expected);
}

TEST(TextBlocks, AWindowPartlyUnderAnotherIsReadWholeBeforeIt)
{
    // Window A at (20, 20)-(520, 420), B over its lower right from (300, 200):
    // A's right side and bottom show only as far as B.
    Separators separators = page(800, 600);
    separators.across.push_back({20, 20, 520});
    separators.across.push_back({52, 20, 520});
    separators.down.push_back({20, 20, 420});
    // The right side stops at y 200 and the bottom, below, at x 300, so A's outline is open at its
    // lower right corner and B's frame closes it.
    separators.down.push_back({520, 20, 200});
    separators.across.push_back({420, 20, 300});
    addFrame(separators, 300, 200, 780, 560);
    separators.across.push_back({232, 300, 780});
    QList<Line> lines{line(40, 26, 60, "Notes"), line(320, 206, 50, "Chat")};
    QStringList expected{"Notes"};
    for (int i = 0; i < 11; ++i) {
        const double top = 70 + 30 * i;
        lines.append(line(40, top, top + 20 < 200 ? 380 : 240, QStringLiteral("A line %1").arg(i)));
        expected.append(QStringLiteral("A line %1").arg(i));
    }
    expected.append("Chat");
    for (int i = 0; i < 10; ++i) {
        lines.append(line(320, 250 + 30 * i, 400, QStringLiteral("B line %1").arg(i)));
        expected.append(QStringLiteral("B line %1").arg(i));
    }
    EXPECT_EQ(lineTexts(lines, separators), expected);
}

TEST(TextBlocks, ANavigationToldByItsFillIsReadFirstThoughSomeRowsMeetAndATableIsNot)
{
    // Six of the navigation's eight rows happen to stand level with the
    // page's settings and their values; every row of a table whose first
    // column is shaded does.
    Separators separators = page(700, 420);
    // One edge serves both halves of the test, in the gap between the first column's text, ending
    // at 120, and the next at 180. It is the only edge in these tests with its fourth value set.
    separators.down.push_back({150, 0, 420, true});
    QList<Line> navigation;
    QStringList expected;
    // The settings stand at 60, 90, 120 and so on. The tops 165 and 285 fall midway between two of
    // them and overlap each by just 5 pixels; the other six match one exactly.
    for (const double top : {60, 90, 120, 165, 210, 240, 285, 330}) {
        navigation.append(line(20, top, 100, QStringLiteral("Page %1").arg(top)));
        expected.append(QStringLiteral("Page %1").arg(top));
    }
    // Copied before the settings are added, so the table starts with the same eight shaded lines
    // and nothing else.
    QList<Line> table = navigation;
    for (int i = 0; i < 11; ++i) {
        navigation.append(line(180, 60 + 30 * i, 100, QStringLiteral("Setting %1").arg(i)));
        navigation.append(line(560, 60 + 30 * i, 60, QStringLiteral("On %1").arg(i)));
        expected.append(QStringLiteral("Setting %1 On %1").arg(i));
    }
    EXPECT_EQ(lineTexts(navigation, separators), expected);

    QStringList rows;
    // The bound is a fixed 8 because the loop appends to the list it reads. Each value takes the
    // top of its own first-column line, so all eight rows are level and must be joined across the
    // same edge.
    for (qsizetype i = 0; i < 8; ++i) {
        const double top = table[i].corners.boundingRect().top();
        table.append(line(180, top, 80, QStringLiteral("value %1").arg(i)));
        rows.append(QStringLiteral("Page %1 value %2").arg(top).arg(i));
    }
    EXPECT_EQ(lineTexts(table, separators), rows);
}

} // namespace
} // namespace qx::capture::ocr
