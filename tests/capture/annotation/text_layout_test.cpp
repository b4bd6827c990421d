/*
 * Checks the pure layout functions that turn an annotation item into rectangles, colours, numbers
 * and glyph positions. Items are built by hand and passed in directly, so no model or undo stack
 * takes part. Most expectations are exact, which means that a change to a pad, a rounding rule or
 * a clamp shows up here. The last case compares the glyph layout for numbers with Qt's own text
 * layout over many sizes.
 */
#include "capture/annotation/text_layout.h"

#include <QFontMetricsF>
#include <QRandomGenerator>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace qx::capture::annot;

namespace {

Item number(QPointF at, int fontPx = 27)
{
    Item item;
    item.kind = Kind::Number;
    item.points = {at};
    item.style.fontPx = fontPx;
    return item;
}

} // namespace

TEST(TextLayout, LinesAndEmptyText)
{
    const TextMetrics one = textMetrics(QStringLiteral("a"), 20, false);
    // The LF and the CR LF each end one line, so this is "a", an empty line and "b": two line
    // heights more than a single line.
    const TextMetrics three = textMetrics(QStringLiteral("a\n\r\nb"), 20, false);
    EXPECT_EQ(three.size.height(), one.size.height() + 2 * one.lineHeight);
    const TextMetrics empty = textMetrics(QString(), 20, false);
    // Empty text has no width but keeps the height of one line.
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.size.height(), one.size.height());
    // A size of 0 is raised to 1, since QFont does not accept a pixel size of zero or less.
    EXPECT_EQ(defaultFont(0, false).pixelSize(), 1);
    EXPECT_EQ(defaultFont(1, true).pixelSize(), 1);
    EXPECT_EQ(defaultFont(1, true).family(), QStringLiteral("Microsoft YaHei UI"));
}

TEST(TextLayout, BoxedTextPadAndStroke)
{
    Item text;
    text.kind = Kind::Text;
    text.text = QStringLiteral("Hi");
    text.points = {QPointF(10.7, 20.2)};
    text.style.fontPx = 27;
    text.style.boxed = true;
    text.style.textStroke = 5;
    const TextBoxLayout boxed = textBoxLayout(text);
    // The anchor is floored, not rounded: 10.7 becomes 10.
    EXPECT_EQ(boxed.textRect.topLeft(), QPoint(10, 20));
    EXPECT_EQ(boxed.boxRect, boxed.textRect.adjusted(-8, -8, 8, 8));
    EXPECT_DOUBLE_EQ(boxed.radius, 6.75);
    // A box suppresses the stroke whatever the style holds; without one the stroke is held to 0 to
    // 16, so 20 gives 16 and -3 gives 0.
    EXPECT_EQ(text.effectiveTextStroke(), 0);
    text.style.boxed = false;
    text.style.textStroke = 20;
    EXPECT_EQ(text.effectiveTextStroke(), 16);
    text.style.textStroke = -3;
    EXPECT_EQ(text.effectiveTextStroke(), 0);
}

TEST(TextLayout, BadgeGeometry)
{
    const BadgeLayout at27 = badgeLayout(number(QPointF(100.2, 50.9)), 1, 1, NumberFormat::Arabic);
    // The centre moves to the middle of its pixel, 100.2 to 100.5 and 50.9 to 50.5. With the odd
    // diameter of 41 the edges then fall on whole pixels: 100.5 - 20.5 = 80.
    EXPECT_EQ(at27.badge, QRectF(100.5 - 20.5, 50.5 - 20.5, 41, 41));
    EXPECT_EQ(badgeLayout(number(QPointF(0, 0), 20), 1, 1, NumberFormat::Arabic).badge.size(), QSizeF(31, 31));

    Item white = number(QPointF(50, 50), 27);
    white.style.color = 0xFFFFFFFF;
    EXPECT_EQ(badgeLayout(white, 1, 2, NumberFormat::Arabic).outlineWidth, 2);
    const BadgeLayout circled = badgeLayout(white, 1, 2, NumberFormat::Circled);
    EXPECT_EQ(circled.outlineWidth, 0);
    EXPECT_EQ(circled.ringWidth, 3);
}

TEST(TextLayout, BadgeNoteAndArrow)
{
    Item item = number(QPointF(100, 100));
    item.text = QStringLiteral("note");
    const BadgeLayout plain = badgeLayout(item, 1, 1, NumberFormat::Arabic);
    EXPECT_GT(plain.noteRect.left(), plain.badge.right());
    // A second point is the arrow's target, and the note moves to the side away from it: above the
    // badge for a target lower than the centre, below for a higher one.
    item.points.append(QPointF(300, 110));
    const BadgeLayout above = badgeLayout(item, 1, 1, NumberFormat::Arabic);
    EXPECT_LT(above.noteRect.bottom(), above.badge.top());
    item.points[1] = QPointF(300, 50);
    const BadgeLayout below = badgeLayout(item, 1, 1, NumberFormat::Arabic);
    EXPECT_GT(below.noteRect.top(), below.badge.bottom());
    EXPECT_TRUE(numberArrow(item, below.badge).has_value());
    item.points[1] = QPointF(101, 101);
    EXPECT_FALSE(numberArrow(item, below.badge).has_value());
    // The badge's right edge is at 100.5 + 20.5 = 121, so this target is 6 px beyond it, at 127.
    // That is still too close for an arrow.
    item.points[1] = QPointF(100.5 + 20.5 + 6, 100.5);
    EXPECT_FALSE(numberArrow(item, badgeLayout(item, 1, 1, NumberFormat::Arabic).badge).has_value());
}

TEST(TextLayout, NumberValues)
{
    Document d;
    // Series numbers count from 1, so series 1 is entry 0 of the list. Starting at 5, the three
    // items get 5, 6 and 7.
    d.series[0].start = 5;
    for (std::uint32_t id = 1; id <= 3; ++id) {
        Item item = number(QPointF(10.0 * id, 10));
        item.id = id;
        item.seq = id;
        item.series = 1;
        d.items.append(item);
    }
    auto values = numberValues(d);
    EXPECT_EQ(values.value(1), 5);
    EXPECT_EQ(values.value(3), 7);
    // A pinned value also resets the count for those after it: the third item follows with 11, not
    // 7.
    d.items[1].pinned = 10;
    values = numberValues(d);
    EXPECT_EQ(values.value(2), 10);
    EXPECT_EQ(values.value(3), 11);
    // Series 9 is not in the list, so its item counts from 1.
    d.items[0].series = 9;
    EXPECT_EQ(numberValues(d).value(1), 1);
}

TEST(TextLayout, Colours)
{
    EXPECT_EQ(contrastColor(0xFFE53935), 0xFFFFFFFFu);
    EXPECT_EQ(contrastColor(0xFFFDD835), 0xFF212121u);
    Item light;
    // The ink drops the colour's transparency. White is also too light and is replaced by the dark
    // grey; the red stays, made opaque.
    light.style.color = 0x80FFFFFF;
    EXPECT_EQ(light.inkColor(), 0xFF212121u);
    light.style.color = 0x80E53935;
    EXPECT_EQ(light.inkColor(), 0xFFE53935u);
}

// Numbers of every width, at sizes small to large, regular and bold, are
// laid out glyph for glyph where Qt's own layout puts them.
TEST(TextLayout, NumbersLieWhereTheShapedLineLays)
{
    // The fixed seed gives the same numbers on each run, so a failure can be repeated.
    QRandomGenerator random(7);
    for (const int px : {1, 6, 9, 12, 13, 16, 20, 27, 33, 41, 48, 60, 97, 200}) {
        for (const bool bold : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1 px%2").arg(px).arg(bold ? " bold" : "").toStdString());
            QStringList numbers{QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("11"),
                QStringLiteral("100000"), QStringLiteral("4711"), QStringLiteral("9999999999999999")};
            // The exclusive bound doubles from 2 up to 2^30, which spreads the values from one
            // digit to ten.
            for (int i = 0; i < 30; ++i)
                numbers.append(QString::number(random.bounded(qint64(1) << (1 + i % 40))));
            const QFont font = defaultFont(px, bold);
            const QFontMetricsF fm(font);
            for (const QString& text : numbers) {
                QTextLayout layout(text, font);
                layout.beginLayout();
                QTextLine line = layout.createLine();
                // Wide enough that no number wraps, so the single line holds all the glyphs.
                line.setLineWidth(1000000);
                layout.endLayout();
                const TextGlyphs g = layoutTextGlyphs(text, px, bold);
                const QList<QGlyphRun> shaped = layout.glyphRuns();
                // Fatal, because the loop below indexes g.runs by the size of Qt's list.
                ASSERT_EQ(g.runs.size(), shaped.size()) << text.toStdString();
                for (qsizetype r = 0; r < shaped.size(); ++r) {
                    EXPECT_EQ(g.runs[r].glyphIndexes(), shaped[r].glyphIndexes()) << text.toStdString();
                    EXPECT_EQ(g.runs[r].rawFont(), shaped[r].rawFont());
                    // Qt sets the baseline at the line's ascent, the tested layout at the font's
                    // ascent rounded up. If both ascents were 12.3, Qt's glyphs would have to move
                    // down by 13 - 12.3 = 0.7 to match.
                    const double shift = std::ceil(fm.ascent()) - line.ascent();
                    QList<QPointF> expected = shaped[r].positions();
                    for (QPointF& p : expected)
                        p.ry() += shift;
                    EXPECT_EQ(g.runs[r].positions(), expected) << text.toStdString();
                }
                EXPECT_EQ(g.width, std::max(line.naturalTextWidth(), line.horizontalAdvance())) << text.toStdString();
            }
        }
    }
}
