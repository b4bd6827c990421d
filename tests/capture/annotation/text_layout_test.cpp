#include "capture/annotation/text_layout.h"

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
    const TextMetrics three = textMetrics(QStringLiteral("a\n\r\nb"), 20, false);
    EXPECT_EQ(three.size.height(), one.size.height() + 2 * one.lineHeight);
    const TextMetrics empty = textMetrics(QString(), 20, false);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.size.height(), one.size.height());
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
    EXPECT_EQ(boxed.textRect.topLeft(), QPoint(10, 20));
    EXPECT_EQ(boxed.boxRect, boxed.textRect.adjusted(-8, -8, 8, 8));
    EXPECT_DOUBLE_EQ(boxed.radius, 6.75);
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
    item.points.append(QPointF(300, 110));
    const BadgeLayout above = badgeLayout(item, 1, 1, NumberFormat::Arabic);
    EXPECT_LT(above.noteRect.bottom(), above.badge.top());
    item.points[1] = QPointF(300, 50);
    const BadgeLayout below = badgeLayout(item, 1, 1, NumberFormat::Arabic);
    EXPECT_GT(below.noteRect.top(), below.badge.bottom());
    EXPECT_TRUE(numberArrow(item, below.badge).has_value());
    item.points[1] = QPointF(101, 101);
    EXPECT_FALSE(numberArrow(item, below.badge).has_value());
    item.points[1] = QPointF(100.5 + 20.5 + 6, 100.5);
    EXPECT_FALSE(numberArrow(item, badgeLayout(item, 1, 1, NumberFormat::Arabic).badge).has_value());
}

TEST(TextLayout, NumberValues)
{
    Document d;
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
    d.items[1].pinned = 10;
    values = numberValues(d);
    EXPECT_EQ(values.value(2), 10);
    EXPECT_EQ(values.value(3), 11);
    d.items[0].series = 9;
    EXPECT_EQ(numberValues(d).value(1), 1);
}

TEST(TextLayout, Colours)
{
    EXPECT_EQ(contrastColor(0xFFE53935), 0xFFFFFFFFu);
    EXPECT_EQ(contrastColor(0xFFFDD835), 0xFF212121u);
    Item light;
    light.style.color = 0x80FFFFFF;
    EXPECT_EQ(light.inkColor(), 0xFF212121u);
    light.style.color = 0x80E53935;
    EXPECT_EQ(light.inkColor(), 0xFFE53935u);
}
