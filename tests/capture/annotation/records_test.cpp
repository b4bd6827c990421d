#include "capture/annotation/annotation_records.h"

#include <gtest/gtest.h>

using namespace qx::capture::annot;

TEST(Records, DefaultDocument)
{
    const Document d;
    ASSERT_EQ(d.series.size(), 1);
    EXPECT_EQ(d.series[0], (Series{1, 1, NumberFormat::Arabic}));
    EXPECT_EQ(d.currentSeries, 1u);
    EXPECT_EQ(d.nextId, 1u);
    EXPECT_EQ(d.nextSeq, 1u);
    EXPECT_FALSE(d.canvas.isValid());
    EXPECT_TRUE(d.crop.isNull());
    EXPECT_EQ(d, Document{});
    Document other;
    other.nextId = 2;
    EXPECT_NE(d, other);
    EXPECT_EQ(d.seriesFormat(9), NumberFormat::Arabic);
}

TEST(Records, BadgeText)
{
    const struct {
        int value;
        NumberFormat format;
        const char* text;
    } cases[] = {
        {4, NumberFormat::Roman, "IV"},
        {3999, NumberFormat::Roman, "MMMCMXCIX"},
        {4000, NumberFormat::Roman, "4000"},
        {0, NumberFormat::Roman, "0"},
        {-2, NumberFormat::Upper, "-2"},
        {28, NumberFormat::Lower, "ab"},
        {7, NumberFormat::Circled, "7"},
        {1, NumberFormat::Upper, "A"},
        {26, NumberFormat::Upper, "Z"},
        {27, NumberFormat::Upper, "AA"},
        {52, NumberFormat::Upper, "AZ"},
        {53, NumberFormat::Upper, "BA"},
        {702, NumberFormat::Upper, "ZZ"},
        {703, NumberFormat::Upper, "AAA"},
        {12, NumberFormat::Arabic, "12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(badgeText(c.value, c.format), QString::fromLatin1(c.text)) << c.value;
}

TEST(Records, NamesAndParsing)
{
    EXPECT_EQ(parseKind(QStringLiteral("rect")), Kind::Rect);
    EXPECT_FALSE(parseKind(QStringLiteral("Rect")));
    EXPECT_FALSE(parseKind(QStringLiteral(" rect")));
    EXPECT_EQ(kindName(Kind(10)), QString());
    EXPECT_EQ(numberFormatName(NumberFormat(9)), QStringLiteral("arabic"));
    EXPECT_EQ(redactShapeName(RedactShape(2)), QStringLiteral("box"));
    EXPECT_EQ(parseSpotlightShape(QStringLiteral("freehand")), SpotlightShape::Freehand);
    EXPECT_EQ(kindName(Kind::Spotlight), QStringLiteral("spotlight"));
}

TEST(Records, ItemEquality)
{
    Item a;
    a.id = 3;
    a.points = {QPointF(1000.0, 0.0)};
    Item b = a;
    b.points = {QPointF(1000.0 + 1e-10, 1e-13)};
    EXPECT_EQ(a, b);
    b.points = {QPointF(1000.001, 0)};
    EXPECT_NE(a, b);
    b = a;
    b.seed = 1;
    EXPECT_NE(a, b);
}

TEST(Records, FindAndBands)
{
    Document d;
    for (std::uint32_t id = 1; id <= 4; ++id) {
        Item item;
        item.id = id;
        item.kind = id == 1 ? Kind::Redact : id == 2 ? Kind::Spotlight : Kind::Rect;
        d.items.append(item);
    }
    EXPECT_EQ(d.findItem(0), nullptr);
    EXPECT_EQ(d.findItem(3)->id, 3u);
    EXPECT_EQ(d.indexOf(4), 3);
    EXPECT_EQ(d.redactionCount(), 1);
    EXPECT_EQ(d.clampInsertIndex(Kind::Spotlight, -1), 2);
    EXPECT_EQ(d.clampInsertIndex(Kind::Redact, -1), 1);
    EXPECT_EQ(d.clampInsertIndex(Kind::Rect, 0), 2);
    EXPECT_EQ(d.clampInsertIndex(Kind::Rect, -1), 4);
}
