/*
 * Covers the path of a panel change: a map of keys and values is checked and bounded, then applied
 * to the selected items, the tool's style or both. Items hold sizes in picture pixels while tools
 * and the panel hold unscaled ones, so a value is scaled on its way to an item and back again for
 * display. Size steps and wheel turns go through the same styles by way of fixed tables. Several
 * tests press Escape or select before setting the panel, because the target depends on what is
 * selected at that moment.
 */
#include "model_fixture.h"

#include "capture/annotation/text_layout.h"
#include "capture/util/capture_util.h"

using namespace qx::capture;
using namespace qx::capture::annot;
using namespace qx::capture::testing;

namespace {

// A new capture precedes each test, and some tests start another one to get a different scale or a
// clean state.
struct StylePanel : ::testing::Test, ModelFixture {
    void SetUp() override { capture(); }

    // The id must belong to an item in the document, since the result of the search is
    // dereferenced unchecked.
    const Item& item(std::uint32_t id) const { return *model.document().findItem(id); }
    // A key the panel leaves out gives an invalid variant, which reads as 0 or false. Where
    // absence matters, a test asks the map itself.
    QVariant shown(const char* key) const { return model.panel().value(QLatin1String(key)); }
};

} // namespace

TEST(ApplyPanelChange, ValuesAreBoundedAndScaled)
{
    struct Case {
        Kind kind;
        const char* key;
        QVariant value;
        double scale;
        // A pointer to the member lets one table cover different fields, with a fresh style for
        // each row.
        int Style::*field;
        int expected;
    };
    // Bounds apply before the scale: a radius of 100 is held to 64 and then doubled to 128.
    // Results are rounded, so 7 * 1.5 = 10.5 becomes 11, and a width that is no number ends at the
    // lower bound, 1.
    const QList<Case> cases{
        {Kind::Rect, "width", 7, 1.5, &Style::width, 11},
        {Kind::Rect, "width", 0, 1, &Style::width, 1},
        {Kind::Rect, "width", -5, 1, &Style::width, 1},
        {Kind::Rect, "width", 1000, 1, &Style::width, 500},
        {Kind::Rect, "width", QStringLiteral("abc"), 1, &Style::width, 1},
        {Kind::Text, "stroke", 0.4, 1, &Style::textStroke, 0},
        {Kind::Text, "stroke", 20, 1, &Style::textStroke, 16},
        {Kind::Rect, "cornerRadius", 100, 1, &Style::cornerRadius, 64},
        {Kind::Rect, "cornerRadius", 100, 2, &Style::cornerRadius, 128},
        {Kind::Rect, "cornerRadius", 0.4, 1, &Style::cornerRadius, 0},
        {Kind::Marker, "markerOpacity", 5, 1, &Style::markerOpacity, 10},
        {Kind::Spotlight, "spotlightOpacity", 150, 1, &Style::spotlightOpacity, 100},
        {Kind::Number, "size", 30, 2, &Style::fontPx, 60},
        {Kind::Redact, "cell", 2.5, 1, &Style::cell, 3},
    };
    for (const Case& c : cases) {
        Style style;
        EXPECT_TRUE(applyPanelChange({{QLatin1String(c.key), c.value}}, c.kind, style, c.scale)) << c.key;
        EXPECT_EQ(style.*c.field, c.expected) << c.key << " " << c.value.toString().toStdString();
    }
    Style style;
    // False means that the map held nothing usable for this kind: a key it doesn't have, a colour
    // by name, or a radius that is no number. A width that is no number is accepted above, so the
    // keys differ in this.
    EXPECT_FALSE(applyPanelChange({{QStringLiteral("width"), 5}}, Kind::Text, style, 1)) << "not a text key";
    EXPECT_FALSE(applyPanelChange({{QStringLiteral("color"), QStringLiteral("red")}}, Kind::Rect, style, 1));
    EXPECT_FALSE(applyPanelChange({{QStringLiteral("cornerRadius"), QStringLiteral("x")}}, Kind::Rect, style, 1));
    EXPECT_TRUE(applyPanelChange({{QStringLiteral("strokeColor"), QStringLiteral("auto")}}, Kind::Text, style, 1));
    // Automatic is stored as colour 0; the colour to show is worked out later.
    EXPECT_EQ(style.textStrokeColor, 0u);
}

TEST_F(StylePanel, ItemAndToolWidthsAtAFractionalDpr)
{
    capture(QSize(400, 300), 1.5);
    const std::uint32_t id = addRect(QRect(10, 10, 20, 20));
    model.selectAll();
    model.setPanel({{QStringLiteral("width"), 7}});
    // The item gets 7 * 1.5 = 10.5, rounded to 11, while the tool keeps 7. For the panel 11 / 1.5
    // = 7.33 rounds back to 7, so the user sees the number that was typed.
    EXPECT_EQ(item(id).style.width, 11);
    EXPECT_EQ(toolStyle(model.toolStyles(), Kind::Rect).width, 7);
    EXPECT_EQ(shown("width").toInt(), 7);
    EXPECT_EQ(model.undoLabel(), QStringLiteral("改样式"));
    EXPECT_TRUE(model.toolStylesChanged());
}

TEST_F(StylePanel, AutomaticOutlineColourShowsTheContrast)
{
    tool(Kind::Text);
    model.setPanel({{QStringLiteral("strokeColor"), QStringLiteral("auto")}});
    EXPECT_TRUE(shown("strokeAuto").toBool());
    const QRgb colour = toolStyle(model.toolStyles(), Kind::Text).color;
    // The panel never shows the stored 0. It gives the contrast to the text's own colour, so the
    // swatch matches what automatic means.
    EXPECT_EQ(shown("strokeColor").toString(), hexColorText(contrastColor(colour)));
}

// Some keys describe how the next item is drawn, not how an existing one looks. They change the
// tool even while an item is selected.
TEST_F(StylePanel, ToolOnlyKeysLeaveItemsAlone)
{
    const std::uint32_t box = addRect(QRect(10, 10, 20, 20), Kind::Redact);
    model.selectAll();
    model.setPanel({{QStringLiteral("shape"), QStringLiteral("brush")}});
    EXPECT_EQ(item(box).style.shape, RedactShape::Box);
    EXPECT_EQ(toolStyle(model.toolStyles(), Kind::Redact).shape, RedactShape::Brush);

    Item line;
    line.kind = Kind::Line;
    line.points = {QPointF(100.5, 100.5), QPointF(150.5, 100.5)};
    model.runCommand(std::make_unique<AddItems>(QList<Item>{line}));
    // Clears any selection, so that the click after it picks the line and nothing else.
    model.escapePressed(false);
    click(QPoint(120, 100));
    ASSERT_EQ(model.selectedCount(), 1);
    model.setPanel({{QStringLiteral("lineMode"), QStringLiteral("polyline")}});
    EXPECT_EQ(toolStyle(model.toolStyles(), Kind::Line).lineMode, LineMode::Polyline);
    EXPECT_EQ(model.document().items.last().style.lineMode, LineMode::Straight);
    // Choosing another line mode also drops the selection, while the straight line stays as it
    // was.
    EXPECT_EQ(model.selectedCount(), 0);
}

TEST_F(StylePanel, SpotlightShapesAndSharedDimming)
{
    const std::uint32_t a = addRect(QRect(10, 10, 20, 20), Kind::Spotlight);
    const std::uint32_t b = addRect(QRect(100, 10, 20, 20), Kind::Spotlight);
    click(QPoint(15, 15));
    ASSERT_EQ(model.selectedIds(), QList<std::uint32_t>{a});
    // Freehand needs a drawn path that this item doesn't have, so only the tool takes it. Ellipse
    // fits the same box and so reaches the item.
    model.setPanel({{QStringLiteral("spotlightShape"), QStringLiteral("freehand")}});
    EXPECT_EQ(item(a).style.spotlightShape, SpotlightShape::Rect);
    EXPECT_EQ(toolStyle(model.toolStyles(), Kind::Spotlight).spotlightShape, SpotlightShape::Freehand);
    model.setPanel({{QStringLiteral("spotlightShape"), QStringLiteral("ellipse")}});
    EXPECT_EQ(item(a).style.spotlightShape, SpotlightShape::Ellipse);

    // With nothing selected the colour goes to the tool, and all the spotlights follow because
    // they share one dimming. A single undo brings both back.
    model.escapePressed(false);
    tool(Kind::Spotlight);
    model.setPanel({{QStringLiteral("color"), QStringLiteral("#123456")}});
    EXPECT_EQ(item(a).style.color, 0xFF123456u);
    EXPECT_EQ(item(b).style.color, 0xFF123456u);
    model.undo();
    EXPECT_NE(item(a).style.color, 0xFF123456u);
    EXPECT_NE(item(b).style.color, 0xFF123456u);
}

// The format belongs to a series, not to a single badge: the series of the second badge turns
// Roman, the first keeps Arabic, and the tool takes over the new format.
TEST_F(StylePanel, NumberFormatChangesTheBadgesSeriesAndTheTool)
{
    tool(Kind::Number);
    click(QPoint(30, 30));
    // Committing empty text leaves the badge in place, unlike an item that consists of text alone.
    model.commitText(QString());
    model.newSeries();
    click(QPoint(100, 30));
    model.commitText(QString());
    ASSERT_EQ(model.document().series.size(), 2);
    model.setPanel({{QStringLiteral("format"), QStringLiteral("roman")}});
    const Document d = model.document();
    EXPECT_EQ(d.seriesFormat(d.items.last().series), NumberFormat::Roman);
    EXPECT_EQ(d.seriesFormat(d.items.first().series), NumberFormat::Arabic);
    EXPECT_EQ(numberToolFormat(model.toolStyles()), NumberFormat::Roman);
}

TEST_F(StylePanel, SeriesStartAndPinnedNumbers)
{
    // The start is held between 0 and 99999. Setting the value it already has adds nothing to the
    // history, as the count of 0 below shows.
    model.setStart(-3);
    EXPECT_EQ(model.document().series.first().start, 0);
    model.setStart(100000);
    EXPECT_EQ(model.document().series.first().start, 99999);
    SignalCount history(&model, &AnnotationModel::historyChanged);
    model.setStart(99999);
    EXPECT_EQ(history.count, 0);

    tool(Kind::Number);
    click(QPoint(30, 30));
    model.commitText(QString());
    const int id = int(last().id);
    struct Case {
        QVariant value;
        std::optional<int> pinned;
    };
    // The order matters: each row that expects no pin follows one that set a pin, so it proves
    // that an empty, missing or negative value clears it. 1e9 is held to 99999 and 7.4 rounds to
    // 7.
    for (const Case& c : {Case{QStringLiteral(" 12 "), 12}, Case{QString(), std::nullopt}, Case{1e9, 99999},
             Case{-1, std::nullopt}, Case{7.4, 7}, Case{QVariant(), std::nullopt}}) {
        model.setNumber(id, c.value);
        EXPECT_EQ(last().pinned, c.pinned) << c.value.toString().toStdString();
    }
    model.setNumber(id, 5);
    // Text that isn't wholly a number and NaN are ignored instead of clearing the pin, and so is
    // an unknown id. The 5 set before must survive all three.
    for (const QVariant& ignored : {QVariant(QStringLiteral("1x")), QVariant(qQNaN())})
        model.setNumber(id, ignored);
    model.setNumber(999, 3);
    EXPECT_EQ(last().pinned, 5);
}

TEST_F(StylePanel, SizeSteppingFollowsTheTables)
{
    struct Case {
        Kind kind;
        QVariantMap setup;
        int direction;
        const char* key;
        int expected;
    };
    // A step goes to the next table entry in its direction, even from a value between entries: 17
    // goes down to 16. At the ends, 64 and 3, the value stays but the step still reports true. A
    // marker in rectangle mode steps its opacity.
    const QList<Case> cases{
        {Kind::Rect, {{QStringLiteral("width"), 15}}, +1, "width", 16},
        {Kind::Rect, {{QStringLiteral("width"), 16}}, +1, "width", 18},
        {Kind::Rect, {{QStringLiteral("width"), 64}}, +1, "width", 64},
        {Kind::Rect, {{QStringLiteral("width"), 17}}, -1, "width", 16},
        {Kind::Redact, {{QStringLiteral("cell"), 3}}, -1, "cell", 3},
        {Kind::Marker,
            {{QStringLiteral("markerMode"), QStringLiteral("rectangle")}, {QStringLiteral("markerOpacity"), 15}}, +1,
            "markerOpacity", 20},
    };
    for (const Case& c : cases) {
        capture();
        tool(c.kind);
        model.setPanel(c.setup);
        EXPECT_TRUE(model.stepSize(c.direction, 1));
        EXPECT_EQ(shown(c.key).toInt(), c.expected) << c.key;
    }
    model.setTool(-1);
    // Without a tool there is nothing to size, and false tells the caller that the step was not
    // used.
    EXPECT_FALSE(model.stepSize(+1, 1));
}

TEST_F(StylePanel, WheelStepsByNotchesAndFineAmounts)
{
    struct Case {
        QList<std::pair<int, qint64>> events;
        int steps;
    };
    // A notch is 120. Smaller amounts add up, so three times 40 make one step and 40 with -40
    // cancel out, while a single event of 1200 is held to 8 steps. In the sixth row the two halves
    // complete their step 130 ms after the first one, so it counts.
    const QList<Case> cases{
        {{{120, 0}}, 1}, {{{360, 0}}, 3}, {{{1200, 0}}, 8}, {{{40, 0}, {40, 10}, {40, 20}}, 1},
        {{{40, 0}, {-40, 10}}, 0}, {{{120, 0}, {60, 100}, {60, 130}}, 2},
        {{{60, 0}, {60, 10}, {60, 20}, {60, 30}}, 1}, // the second fine step comes within 60 ms: dropped
    };
    const QList<int>& steps = widthSteps();
    for (const Case& c : cases) {
        capture();
        tool(Kind::Rect);
        // Starting at the third entry leaves room for the largest case, 2 + 8 = 10, inside the
        // table.
        model.setPanel({{QStringLiteral("width"), steps[2]}});
        // Amounts too small for a step also return true, because the model keeps them towards the
        // next one.
        for (const auto& [delta, time] : c.events)
            EXPECT_TRUE(model.wheel(delta, time));
        EXPECT_EQ(shown("width").toInt(), steps[2 + c.steps]) << c.events.size();
    }
    model.setTool(-1);
    EXPECT_FALSE(model.wheel(120, 0));
}

// A reset gives the item its default colour and width but keeps its line mode, since its three
// points only make sense as a polyline. The tool has no points to protect and goes back to its
// defaults entirely.
TEST_F(StylePanel, ResetKeepsAPolylineAPolyline)
{
    ToolStyles styles = defaultToolStyles();
    toolStyle(styles, Kind::Arrow).lineMode = LineMode::Polyline;
    toolStyle(styles, Kind::Arrow).width = 9;
    toolStyle(styles, Kind::Arrow).color = 0xFF00FF00;
    model.start(plainPicture(), 1, styles);
    model.setCrop(QRect(0, 0, 400, 300));
    tool(Kind::Arrow);
    for (QPoint p : {QPoint(10, 10), QPoint(100, 10), QPoint(100, 100)})
        click(p);
    model.finishPath();
    ASSERT_EQ(model.selectedCount(), 1);
    model.resetStyle();
    const Style defaults = styleForItem(defaultToolStyles(), Kind::Arrow, 1);
    EXPECT_EQ(last().style.lineMode, LineMode::Polyline);
    EXPECT_EQ(last().style.color, defaults.color);
    EXPECT_EQ(last().style.width, defaults.width);
    EXPECT_EQ(toolStyle(model.toolStyles(), Kind::Arrow), defaultToolStyle(Kind::Arrow));
}

// Kind -1 alone doesn't mean that nothing is selected: a mixed selection gives it too, so the
// selected flag tells the two apart. The mixed panel shows a count as its name and has no width.
TEST_F(StylePanel, PanelMapOfNoTargetMixedAndManyItems)
{
    EXPECT_EQ(shown("kind").toInt(), -1);
    EXPECT_FALSE(shown("selected").toBool());
    addRect(QRect(10, 10, 20, 20));
    addRect(QRect(50, 10, 20, 20), Kind::Ellipse);
    model.selectAll();
    EXPECT_EQ(shown("kind").toInt(), -1);
    EXPECT_TRUE(shown("selected").toBool());
    EXPECT_EQ(shown("name").toString(), QStringLiteral("2 个对象"));
    EXPECT_FALSE(model.panel().contains(QStringLiteral("width")));
}
