// The text layout of a pin's recognised lines and the ways to select in it.

#include "capture/pins/pin_text_pick.h"

#include <gtest/gtest.h>

using namespace qx::capture;
using namespace qx::capture::textpick;

namespace {

// A line over the box with its characters spread evenly along it, unless told to carry no places.
RedactLine line(const QString& text, QRectF box, bool places = true)
{
    // Places are character centres as fractions of the width, so (i + 0.5) / length. Without them
    // the line has text and a box but nothing to cut it by.
    RedactLine l;
    l.text = text;
    l.corners = QPolygonF({box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()});
    if (places) {
        for (int i = 0; i < text.size(); ++i)
            l.positions.append({i, float((i + 0.5) / text.size())});
    }
    return l;
}

QStringList textsOf(const Selection& selection)
{
    QStringList texts;
    for (const Selected& piece : selection)
        texts.append(piece.text);
    return texts;
}

} // namespace

// "left" and "right" are 2 pixels apart in height and still share a row, ordered by x although
// "right" is given first. The line without text and the one with a box of no height are dropped,
// so five lines leave three items in two rows.
TEST(PinTextLayout, RowsReadTopToBottomLeftToRightAndJoinBySpaceOrLineFeed)
{
    const QList<RedactLine> lines = {
        line("right", QRectF(300, 12, 100, 20)),
        line("second", QRectF(10, 60, 120, 20)),
        line("left", QRectF(10, 10, 100, 20)),
        line("", QRectF(10, 100, 100, 20)),
        line("flat", QRectF(10, 140, 100, 0)),
    };
    const Layout layout = layoutOf(lines);
    ASSERT_EQ(layout.items.size(), 3u);
    ASSERT_EQ(layout.rows.size(), 2u);
    EXPECT_EQ(layout.rows[0].count, 2);
    EXPECT_EQ(textOf(all(layout)), "left right\nsecond");
}

TEST(PinTextLayout, CuttingALineKeepsSurrogatePairsAndWholeLinesWithoutPlaces)
{
    // "a😀b" is four UTF-16 units; the places name the high surrogate, never the low one.
    RedactLine emoji = line(QStringLiteral("a\U0001F600b"), QRectF(0, 0, 300, 20), false);
    emoji.positions = {{0, 0.17f}, {1, 0.5f}, {3, 0.83f}};
    const Layout layout = layoutOf({emoji, line("no places", QRectF(0, 40, 300, 20), false)});
    // Over 300 pixels the places lie at 51, 150 and 249, so 0 to 160 takes the first two. The
    // second character runs up to the next place's index, 3, which keeps both halves of the pair
    // together.
    const std::optional<Selected> piece = cut(layout.items[0], 0, 160);
    ASSERT_TRUE(piece);
    EXPECT_EQ(piece->text, QStringLiteral("a\U0001F600"));
    // Past the end of the line nothing is covered, so there is no piece at all.
    EXPECT_FALSE(cut(layout.items[0], 310, 400));
    // Without places there is nowhere to cut, so touching a small part yields the whole text and
    // the whole box.
    const std::optional<Selected> whole = cut(layout.items[1], 100, 120);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->text, "no places");
    EXPECT_EQ(whole->rect, QRectF(0, 40, 300, 20));
}

TEST(PinTextLayout, APickRectangleTakesLinesItCoversForFortyPercentOfTheirHeight)
{
    const QList<RedactLine> lines
        = {line("abcdefghij", QRectF(0, 0, 100, 20)), line("klmnopqrst", QRectF(0, 40, 100, 20))};
    const Layout layout = layoutOf(lines);
    // The second line spans 40 to 60: a rectangle down to 46 covers 6 of its 20 pixels, 30 %, and
    // misses it. The rectangle in the middle covers 10 of the first line's 20 and spans 25 to 56,
    // which holds the centres 25, 35, 45 and 55: "cdef".
    struct Case {
        const char* name;
        QRect rect;
        QStringList texts;
    } cases[] = {
        {"both whole", QRect(0, 0, 100, 60), {"abcdefghij", "klmnopqrst"}},
        {"the second's top 30 % is not enough", QRect(0, 0, 100, 46), {"abcdefghij"}},
        {"the middle of the first", QRect(25, 5, 31, 10), {"cdef"}},
        {"between the lines", QRect(0, 22, 100, 16), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textsOf(pickIn(layout, c.rect)), c.texts) << c.name;
}

TEST(PinTextLayout, ADragSelectsInReadingOrderAndSkipsTheOtherColumn)
{
    // Two columns of two rows each: a drag down the left column leaves the right one out.
    const QList<RedactLine> lines = {
        line("left one", QRectF(0, 0, 200, 20)),
        line("right one", QRectF(400, 0, 200, 20)),
        line("left two", QRectF(0, 40, 200, 20)),
        line("right two", QRectF(400, 40, 200, 20)),
    };
    const Layout layout = layoutOf(lines);
    // "left one" has 8 characters of 25 pixels, so a drag to 100 holds the centres up to 87.5 and
    // gives "left". A point above all rows means the start of the text whatever its x, which is
    // why that drag brings in the left column too.
    struct Case {
        const char* name;
        QPointF from, to;
        QString text;
    } cases[] = {
        {"down the left column", QPointF(1, 10), QPointF(199, 50), "left one\nleft two"},
        {"backwards gives the same", QPointF(199, 50), QPointF(1, 10), "left one\nleft two"},
        {"across one row", QPointF(1, 10), QPointF(599, 10), "left one right one"},
        {"above everything selects to the start", QPointF(599, 50), QPointF(10, -100),
            "left one right one\nleft two right two"},
        {"inside one line", QPointF(1, 10), QPointF(100, 10), "left"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(range(layout, c.from, c.to)), c.text) << c.name;
    // With no lines there is nothing to snap the two points to, and the selection is empty.
    EXPECT_TRUE(range(layoutOf({}), QPointF(), QPointF(5, 5)).isEmpty());
}

TEST(PinTextLayout, TheLineUnderAPointWinsByDistanceWithinTheTolerance)
{
    const QList<RedactLine> lines = {line("top", QRectF(0, 0, 100, 20)), line("bottom", QRectF(0, 22, 100, 20))};
    const Layout layout = layoutOf(lines);
    // At y 21 both lines are 1 pixel away, one ending at 20 and the other starting at 22; the
    // first wins the tie.
    EXPECT_EQ(itemAt(layout, QPointF(50, 21), 2), 0);
    EXPECT_EQ(itemAt(layout, QPointF(50, 30), 2), 1);
    // 18 pixels below the last line, far beyond the tolerance of 2.
    EXPECT_FALSE(itemAt(layout, QPointF(50, 60), 2));
    EXPECT_TRUE(onLine(layout, QPointF(101.5, 10), tolerance(1.0)));
    EXPECT_FALSE(onLine(layout, QPointF(103, 10), tolerance(1.0)));
    // The tolerance shrinks as its argument grows: 4 at 0.1, 1 at 4.0. At 1.0 it lets in a point
    // 1.5 pixels past the line's end but not one 3 pixels past it.
    EXPECT_EQ(tolerance(0.1), 4.0);
    EXPECT_EQ(tolerance(4.0), 1.0);
}
