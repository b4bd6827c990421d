/*
 * Checks how tool styles are saved as JSON, read back and converted to and from the styles of
 * items. Writing leaves out tools at their defaults, so reading has to begin from the defaults and
 * lay the stored values over them. Bad input never fails as a whole: it falls back to defaults,
 * field by field or for the entire text. The last tests cover the scaling between tools and items,
 * and the tables that size steps walk through.
 */
#include "capture/annotation/annotation_styles.h"

#include <gtest/gtest.h>

using namespace qx::capture::annot;

TEST(ToolStyles, DefaultsWriteAsVersionAlone)
{
    EXPECT_EQ(writeToolStyles(defaultToolStyles()), QStringLiteral("{\"version\":1}"));
    // An empty text, an array and text that isn't JSON all read as the defaults, so broken
    // settings cannot stop a start.
    for (const char* text : {"{\"version\":1}", "", "[1,2]", "not json"})
        EXPECT_TRUE(sameStyles(parseToolStyles(QString::fromLatin1(text)), defaultToolStyles())) << text;
    EXPECT_EQ(defaultToolStyle(Kind::Marker).color, 0xFFFDD835u);
    EXPECT_EQ(defaultToolStyle(Kind::Redact).width, 24);
    EXPECT_EQ(defaultToolStyle(Kind::Spotlight).color, 0xFF000000u);
}

TEST(ToolStyles, NumberFormatRoundTrip)
{
    ToolStyles styles = defaultToolStyles();
    setNumberToolFormat(styles, NumberFormat::Roman);
    const QString text = writeToolStyles(styles);
    // Only the format was changed, yet the number tool is written with colour and size too: a tool
    // that differs is stored with all its fields. Keys come out in alphabetical order, which makes
    // an exact comparison possible.
    EXPECT_EQ(
        text, QStringLiteral("{\"number\":{\"color\":\"#E53935\",\"format\":\"roman\",\"size\":18},\"version\":1}"));
    EXPECT_TRUE(sameStyles(parseToolStyles(text), styles));
}

// Sets only fields that the given kind uses, because others are not stored: a corner radius for
// the pen, for instance, is ignored on reading.
TEST(ToolStyles, FullRoundTripOfUsedFields)
{
    ToolStyles styles = defaultToolStyles();
    toolStyle(styles, Kind::Arrow).lineMode = LineMode::Bezier;
    toolStyle(styles, Kind::Arrow).hollowArrow = true;
    toolStyle(styles, Kind::Line).endBars = true;
    toolStyle(styles, Kind::Line).lineStyle = LineStyle::Dotted;
    toolStyle(styles, Kind::Rect).cornerRadius = 12;
    toolStyle(styles, Kind::Rect).fill = Fill::Soft;
    toolStyle(styles, Kind::Marker).markerMode = MarkerMode::Rectangle;
    toolStyle(styles, Kind::Marker).markerOpacity = 40;
    toolStyle(styles, Kind::Text).textStroke = 2;
    toolStyle(styles, Kind::Text).textStrokeColor = 0xFF123456;
    toolStyle(styles, Kind::Text).bold = true;
    toolStyle(styles, Kind::Redact).redact = RedactMode::Smooth;
    toolStyle(styles, Kind::Redact).shape = RedactShape::Brush;
    toolStyle(styles, Kind::Redact).cell = 30;
    toolStyle(styles, Kind::Spotlight).spotlightShape = SpotlightShape::Ellipse;
    toolStyle(styles, Kind::Spotlight).spotlightOpacity = 80;
    EXPECT_TRUE(sameStyles(parseToolStyles(writeToolStyles(styles)), styles));
}

TEST(ToolStyles, ReaderFallbacks)
{
    // Two kinds of limit show here. A radius of 100 is accepted and held to 64, but 600 is refused
    // and falls back to 0, as does the fraction 2.5. A version other than the number 1 discards
    // the whole text, and tool names must match in case.
    const struct {
        const char* text;
        Kind kind;
        int ToolStyle::*field;
        int expected;
    } cases[] = {
        {R"({"rect":{"cornerRadius":100}})", Kind::Rect, &ToolStyle::cornerRadius, 64},
        {R"({"rect":{"cornerRadius":600}})", Kind::Rect, &ToolStyle::cornerRadius, 0},
        {R"({"rect":{"cornerRadius":2.5}})", Kind::Rect, &ToolStyle::cornerRadius, 0},
        {R"({"rect":{"width":0}})", Kind::Rect, &ToolStyle::width, 4},
        {R"({"rect":{"width":501}})", Kind::Rect, &ToolStyle::width, 4},
        {R"({"rect":{"width":9}})", Kind::Rect, &ToolStyle::width, 9},
        {R"({"version":2,"rect":{"width":9}})", Kind::Rect, &ToolStyle::width, 4},
        {R"({"version":"1","rect":{"width":9}})", Kind::Rect, &ToolStyle::width, 4},
        {R"({"Rect":{"width":9}})", Kind::Rect, &ToolStyle::width, 4},
        {R"({"pen":{"cornerRadius":9}})", Kind::Pen, &ToolStyle::cornerRadius, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toolStyle(parseToolStyles(QString::fromUtf8(c.text)), c.kind).*c.field, c.expected) << c.text;
    // Switches must be real JSON booleans; the number 1 and the string "true" both count as unset.
    EXPECT_FALSE(toolStyle(parseToolStyles(R"({"text":{"bold":1}})"), Kind::Text).bold);
    EXPECT_FALSE(toolStyle(parseToolStyles(R"({"arrow":{"hollowArrow":"true"}})"), Kind::Arrow).hollowArrow);
    EXPECT_EQ(
        toolStyle(parseToolStyles(R"({"arrow":{"lineMode":"curvy"}})"), Kind::Arrow).lineMode, LineMode::Straight);
    // Hex digits may be in lower case, and the stored colour has no alpha, so it is read as
    // opaque.
    EXPECT_EQ(toolStyle(parseToolStyles(R"({"pen":{"color":"#e53935"}})"), Kind::Pen).color, 0xFFE53935u);
}

TEST(ToolStyles, Conversions)
{
    ToolStyles styles = defaultToolStyles();
    Style text = styleForItem(styles, Kind::Text, 1.5);
    // 18 * 1.5 = 27 for the font. The width, 4 * 1.5 = 6, is scaled as well, although text has no
    // use for it in its panel.
    EXPECT_EQ(text.fontPx, 27);
    EXPECT_EQ(text.width, 6);
    toolStyle(styles, Kind::Rect).cornerRadius = 100;
    // The 100 is held to 64 before the scale of 2, the same order as for a panel change.
    EXPECT_EQ(styleForItem(styles, Kind::Rect, 2).cornerRadius, 128);

    Style box = styleForItem(styles, Kind::Redact, 1);
    box.width = 99;
    styleForTool(styles, Kind::Redact, box, 1);
    // A width set on a redaction item is not carried back, so the tool keeps its default of 24.
    EXPECT_EQ(toolStyle(styles, Kind::Redact).width, 24);
    Style pen = styleForItem(styles, Kind::Pen, 1);
    pen.color = 0x80112233;
    styleForTool(styles, Kind::Pen, pen, 1);
    // Tools hold opaque colours only, so the item's alpha of 0x80 is replaced by 0xFF.
    EXPECT_EQ(toolStyle(styles, Kind::Pen).color, 0xFF112233u);

    // A third of 1 would round to 0, so the result is held at 1 or more. Halves round up, 2.5 to
    // 3, and a scale of 0 leaves the value as it is instead of dividing by it.
    EXPECT_EQ(unscaled(1, 3), 1);
    EXPECT_EQ(scaled(5, 0.5), 3);
    EXPECT_EQ(unscaled(7, 0), 7);
}

// Pins the tables that stepping relies on: a changed entry moves the sizes users reach with keys
// or wheel. 17 is missing on purpose of the table's coarser steps from 16 on, and the tenth tool
// has digit 0.
TEST(ToolStyles, StepTables)
{
    EXPECT_EQ(widthSteps().size(), 32);
    EXPECT_TRUE(widthSteps().contains(15));
    EXPECT_TRUE(widthSteps().contains(16));
    EXPECT_FALSE(widthSteps().contains(17));
    EXPECT_EQ(cellSteps().size(), 30);
    EXPECT_EQ(fontSteps().size(), 61);
    EXPECT_EQ(fontSteps().mid(58), (QList<int>{112, 116, 120}));
    EXPECT_EQ(tools().size(), 10);
    EXPECT_EQ(tools()[8].letter, QLatin1Char('B'));
    EXPECT_EQ(tools()[9].digit, 0);
}
