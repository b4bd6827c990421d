/*
 * Puts the style panel's QML over the fixture's annotation model and tests the traffic both ways.
 * From model to panel, the chosen tool or the selected item decides which controls are shown. From
 * panel to model, taps and wheel steps on controls found by objectName must turn up in
 * model.panel() or in the document's items. Each test needs a capture started and the panel opened
 * before it can look up a control; the tool or selection may be set before or after opening,
 * because the panel follows the model live.
 */
#include "view_fixture.h"

#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace qx::capture;
using namespace qx::capture::annot;
using namespace qx::capture::testing;

namespace {

// The raw string stops right after "picker: ", so the appended text has to supply the value and
// both closing braces. With picker true the line ends in "picker: true }" and the outer Item
// closes on the next one.
QByteArray panelQml(bool picker = true)
{
    return QByteArray(R"(
import QtQuick
import Quillet
Item {
    AnnotateStylePanel { objectName: "panel"; x: 4; y: 4; annot: previewAnnotation; picker: )")
        + (picker ? "true" : "false") + " }\n}\n";
}

using Prepare = std::function<void(ViewFixture&)>;

// Captures kind by value, because the closure sits in the case table and runs long after this call
// has returned.
Prepare useTool(Kind kind)
{
    return [kind](ViewFixture& f) { f.tool(kind); };
}

// Runs first and only then applies change, so the change meets the tool that first has chosen. For
// example, then(useTool(Kind::Marker), {{"markerMode", "rectangle"}}) picks the highlighter and
// then switches its mode. Both arguments are copied into the closure, since the callers pass
// temporaries.
Prepare then(Prepare first, QVariantMap change)
{
    return [first, change](ViewFixture& f) {
        first(f);
        f.model.setPanel(change);
    };
}

// Gives the panel a selected item as its target instead of a tool. The two differ: a selected
// redaction has the raise and delete buttons but no shape buttons, while the redact tool offers
// the shapes.
Prepare selected(Kind kind)
{
    return [kind](ViewFixture& f) {
        f.addRect(QRect(40, 40, 80, 60), kind);
        f.model.selectAll();
    };
}

// Kept apart from the gtest base so that a plain TEST can build one itself and share it between
// table rows, or a test can hold a second one next to its fixture. The constructor starts the
// capture, so the model is ready before open().
struct PanelSession : ViewFixture {
    PanelSession() { capture(); }

    // Reads the model's map and not the control, so a match proves that the change got through to
    // the model. A key that is not in the map gives an invalid QVariant, which reads as false or
    // as an empty string.
    QVariant shownValue(const char* key) const { return model.panel().value(QLatin1String(key)); }
    QQuickItem* panel() const { return item("panel"); }
    bool open(bool picker = true) { return show(panelQml(picker), QSize(1600, 120)); }
};

// gtest builds a new object for each TEST_F, so these tests share no model or window.
struct PanelView : ::testing::Test, PanelSession { };

} // namespace

// Checks a sample of controls for each target. A control named in neither list is not checked, so
// a new control has to be added to the rows it concerns.
TEST(PanelRows, FollowThePanelMap)
{
    // picker comes last and has a default, so that only the row that turns it off needs to spell
    // it out.
    struct Case {
        const char* what;
        Prepare setup;
        QStringList shown;
        QStringList hidden;
        bool picker = true;
    };
    // Several rows come in pairs that differ by one setting, which pins the rule to that setting.
    // Plain text shows stroke_0 and boxed text hides it; the highlighter shows width_14 and its
    // rectangle mode shows cornerRadius_0 instead.
    const QList<Case> cases{
        {"no target", [](ViewFixture&) {}, {}, {"resetButton", "eyedropper", "widthValue", "color_#E53935"}},
        {"rect tool", useTool(Kind::Rect),
            {"color_#E53935", "eyedropper", "width_2", "widthValue", "lineStyle_dashed", "cornerRadius_6", "fill_soft",
                "resetButton"},
            {"lineMode_straight", "hollowArrowButton", "boldButton", "mode_mosaic", "raiseButton", "pickedColor"}},
        {"arrow tool", useTool(Kind::Arrow), {"lineMode_polyline", "hollowArrowButton", "lineStyle_solid"},
            {"endBarsButton", "fill_none", "cornerRadius_0"}},
        {"line tool", useTool(Kind::Line), {"endBarsButton", "lineMode_bezier"}, {"hollowArrowButton"}},
        {"highlighter tool", useTool(Kind::Marker), {"markerMode_rectangle", "markerOpacity_40", "width_14"},
            {"lineStyle_solid", "cornerRadius_0"}},
        {"rectangle highlighter", then(useTool(Kind::Marker), {{"markerMode", "rectangle"}}),
            {"cornerRadius_0", "markerOpacity_100"}, {"width_14"}},
        {"text tool", useTool(Kind::Text), {"size_18", "boldButton", "boxedButton", "stroke_0", "stroke_1"},
            {"strokeColorButton", "width_2"}},
        {"boxed text", then(useTool(Kind::Text), {{"boxed", true}}), {"boldButton"}, {"stroke_0", "stroke_1"}},
        {"number tool", useTool(Kind::Number),
            {"format_roman", "startMinus", "startNumber", "startPlus", "newSeries", "size_14"}, {"boldButton"}},
        {"redact tool", useTool(Kind::Redact), {"mode_blur", "shape_brush", "cell_12", "smartRedact"},
            {"color_#E53935", "eyedropper"}},
        {"solid redaction", then(useTool(Kind::Redact), {{"mode", "solid"}}), {"color_#E53935", "shape_box"},
            {"cell_12"}},
        {"smooth redaction", then(useTool(Kind::Redact), {{"mode", "smooth"}}), {"mode_smooth"},
            {"cell_12", "color_#E53935"}},
        {"selected redaction", selected(Kind::Redact), {"mode_mosaic", "cell_18", "raiseButton", "deleteButton"},
            {"shape_box"}},
        {"spotlight tool", useTool(Kind::Spotlight), {"spotlightShape_ellipse", "spotlightOpacity_60", "color_#000000"},
            {"raiseButton", "width_2", "color_#E53935"}},
        {"selected spotlight", selected(Kind::Spotlight), {"deleteButton", "resetButton"},
            {"raiseButton", "lowerButton"}},
        {"presenter", useTool(Kind::Rect), {"color_#E53935"}, {"eyedropper"}, false},
    };
    // One window serves every case: each starts the model afresh.
    PanelSession f;
    // Has to be fatal, because the loop dereferences panel() without a check.
    ASSERT_TRUE(f.open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f.capture();
        // Overrides the value written into the QML by panelQml(), so the presenter row can lose
        // its eyedropper without a second window. It is set on every pass, or one row's value
        // would carry over to the next.
        f.panel()->setProperty("picker", c.picker);
        c.setup(f);
        // Items are laid out in the polish step, so the checks and the picture wait for it after
        // the setup has changed the model.
        QQuickTest::qWaitForPolish(&f.quick.view());
        // Spaces become hyphens for the picture's name: "rect tool" is saved as "panel-rect-tool".
        f.quick.saveReview(QStringLiteral("panel-%1").arg(QString::fromLatin1(c.what).replace(u' ', u'-')));
        // These checks are not fatal, so one run reports every wrong control in a row.
        for (const QString& name : c.shown)
            EXPECT_TRUE(f.shown(name.toLatin1())) << qPrintable(name);
        for (const QString& name : c.hidden)
            EXPECT_FALSE(f.shown(name.toLatin1())) << qPrintable(name);
    }
}

// Covers the two ways to have nothing to show: a model without a tool or selection, and no model
// at all. Both must give the same width.
TEST_F(PanelView, AnEmptyPanelIsTheCardAlone)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(panel()->implicitWidth(), 8);
    EXPECT_EQ(panel()->implicitHeight(), 40);

    // A second session with its own window. Its panel has a null annot, so the panel's bindings
    // must work without a model to read from.
    PanelSession bare;
    ASSERT_TRUE(bare.show(R"(
import QtQuick
import Quillet
Item { AnnotateStylePanel { objectName: "panel"; annot: null } }
)"));
    EXPECT_EQ(bare.panel()->implicitWidth(), 8);
}

// Each row picks a tool, taps one button and reads one key back. startPlus expects 2 because a new
// series starts at 1 and the button adds one.
TEST(PanelClicks, ReachTheTool)
{
    struct Case {
        Kind kind;
        const char* button;
        const char* key;
        QVariant expected;
    };
    const QList<Case> cases{
        {Kind::Rect, "width_7", "width", 7},
        {Kind::Rect, "lineStyle_dotted", "lineStyle", "dotted"},
        {Kind::Rect, "fill_solid", "fill", "solid"},
        {Kind::Rect, "color_#1E88E5", "color", "#1E88E5"},
        {Kind::Rect, "cornerRadius_12", "cornerRadius", 12},
        {Kind::Arrow, "lineMode_bezier", "lineMode", "bezier"},
        {Kind::Arrow, "hollowArrowButton", "hollowArrow", true},
        {Kind::Line, "endBarsButton", "endBars", true},
        {Kind::Marker, "markerMode_rectangle", "markerMode", "rectangle"},
        {Kind::Marker, "markerOpacity_60", "markerOpacity", 60},
        {Kind::Redact, "mode_blur", "mode", "blur"},
        {Kind::Redact, "shape_brush", "shape", "brush"},
        {Kind::Redact, "cell_18", "cell", 18},
        {Kind::Spotlight, "spotlightShape_freehand", "spotlightShape", "freehand"},
        {Kind::Spotlight, "spotlightOpacity_80", "spotlightOpacity", 80},
        {Kind::Text, "boldButton", "bold", true},
        {Kind::Text, "boxedButton", "boxed", true},
        {Kind::Text, "size_24", "size", 24},
        {Kind::Text, "stroke_2", "stroke", 2},
        {Kind::Number, "format_roman", "format", "roman"},
        {Kind::Number, "startPlus", "start", 2},
    };
    PanelSession f;
    ASSERT_TRUE(f.open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Starts the model afresh for each row, so that a value left by an earlier tap cannot make
        // a later row pass.
        f.capture();
        f.tool(c.kind);
        // A tap that fails ends the whole test and not just this row, as ASSERT returns from the
        // function.
        ASSERT_TRUE(f.tap(c.button));
        EXPECT_EQ(f.shownValue(c.key), c.expected);
    }
}

// The steps build on each other: the same item is changed, raised, reset and at last deleted, so
// their order matters.
TEST_F(PanelView, ChangesReachTheSelectedItemAndTheStackingButtonsWork)
{
    const std::uint32_t low = addRect(QRect(10, 10, 50, 50));
    const std::uint32_t high = addRect(QRect(100, 100, 50, 50));
    // Index -1 means no tool. With a tool still chosen, the click below would be meant for that
    // tool instead of selecting an item.
    model.setTool(-1);
    // The point (30, 30) lies inside low, which starts at (10, 10) and is 50 wide, and well clear
    // of high, which starts at (100, 100).
    click(QPoint(30, 30));
    ASSERT_EQ(model.selectedIds(), QList<std::uint32_t>{low});
    ASSERT_TRUE(open());
    ASSERT_TRUE(tap("width_7"));
    EXPECT_EQ(doc().findItem(low)->style.width, 7);
    // The unselected item keeps its width of 6, which shows that the button changed the selection
    // only.
    EXPECT_EQ(doc().findItem(high)->style.width, 6);
    // The item added first is at the bottom of the stack, so it cannot go lower. Raising it over
    // the only other item makes it the last in doc().items, which is the top.
    EXPECT_FALSE(item("lowerButton")->isEnabled());
    ASSERT_TRUE(tap("raiseButton"));
    EXPECT_EQ(doc().items.last().id, low);
    ASSERT_TRUE(tap("resetButton"));
    EXPECT_EQ(doc().findItem(low)->style.width, annot::scaled(4, 1.0));
    ASSERT_TRUE(tap("deleteButton"));
    EXPECT_EQ(model.itemCount(), 1);
}

// One notch of the wheel is 120. The width goes from 4 to 5 with the first notch up, then back to
// 4 and on to 3 with the two notches down.
TEST_F(PanelView, WheelStepsByOneAndTheValueShows)
{
    tool(Kind::Rect);
    ASSERT_TRUE(open());
    // Taken before the value changes, to check below that a new number does not make the panel
    // wider or narrower.
    const qreal width = panel()->implicitWidth();
    ASSERT_TRUE(wheel("width_4", 120));
    EXPECT_EQ(shownValue("width"), 5);
    EXPECT_EQ(item("widthValue")->property("words").toString(), QStringLiteral("5"));
    ASSERT_TRUE(wheel("widthValue", -120 * 1));
    // The wheel steps from the current value and not from the button under the pointer: over
    // width_2 the width goes from 4 to 3, not to 1.
    ASSERT_TRUE(wheel("width_2", -120));
    EXPECT_EQ(shownValue("width"), 3);
    EXPECT_EQ(panel()->implicitWidth(), width);
    ASSERT_TRUE(wheel("lineStyle_solid", -120));
    EXPECT_EQ(shownValue("lineStyle"), QStringLiteral("dotted"));
    ASSERT_TRUE(wheel("color_#E53935", 120));
    EXPECT_EQ(shownValue("color"), QStringLiteral("#FB8C00"));
}

// With strokeMode on, the colour buttons set the outline's colour instead of the text's. The test
// enters that mode, picks a colour, goes back to the automatic one and leaves the mode by removing
// the outline.
TEST_F(PanelView, OutlineColourModeAndAutomaticOutline)
{
    tool(Kind::Text);
    ASSERT_TRUE(open());
    EXPECT_FALSE(shown("strokeColorButton"));
    // The outline needs a width first, because strokeColorButton is not shown while there is no
    // outline.
    ASSERT_TRUE(tap("stroke_1"));
    ASSERT_TRUE(tap("strokeColorButton"));
    EXPECT_TRUE(panel()->property("strokeMode").toBool());
    EXPECT_TRUE(shown("strokeAutoButton"));
    EXPECT_FALSE(shown("eyedropper"));
    // Kept to prove that the tap below changes strokeColor alone and leaves the text's own colour
    // as it was.
    const QVariant colour = shownValue("color");
    ASSERT_TRUE(tap("color_#43A047"));
    EXPECT_EQ(shownValue("strokeColor").toString(), QStringLiteral("#43A047"))
        << qPrintable(shownValue("color").toString()) << " mode " << panel()->property("strokeMode").toBool();
    EXPECT_EQ(shownValue("color"), colour);
    // Picking a colour by hand ends the automatic outline colour, and strokeAutoButton brings it
    // back.
    EXPECT_FALSE(shownValue("strokeAuto").toBool());
    ASSERT_TRUE(tap("strokeAutoButton"));
    EXPECT_TRUE(shownValue("strokeAuto").toBool());
    ASSERT_TRUE(tap("stroke_0"));
    // Removing the outline must also end the mode, or the colour buttons would go on setting an
    // outline that is no longer there.
    EXPECT_FALSE(panel()->property("strokeMode").toBool());
    EXPECT_FALSE(shown("strokeColorButton"));
}

// pickedColor stands for a colour that is not among the fixed ones, so it comes with #123456 and
// goes once a fixed colour is chosen.
TEST_F(PanelView, PickedColourAndEyedropper)
{
    tool(Kind::Rect);
    ASSERT_TRUE(open());
    EXPECT_FALSE(shown("pickedColor"));
    model.setPanel({{QStringLiteral("color"), QStringLiteral("#123456")}});
    ASSERT_TRUE(waitUntil([this] { return shown("pickedColor"); }));
    ASSERT_TRUE(tap("eyedropper"));
    EXPECT_TRUE(model.picking());
    EXPECT_TRUE(item("eyedropper")->property("checked").toBool());
    // A tap on the picked colour also ends the picking that the eyedropper began.
    ASSERT_TRUE(tap("pickedColor"));
    EXPECT_FALSE(model.picking());
    ASSERT_TRUE(tap("color_#E53935"));
    EXPECT_FALSE(shown("pickedColor"));
}

// The start runs from 0 to 99999. At either end the button that would leave the range is disabled,
// and a wheel notch the same way leaves the value alone.
TEST_F(PanelView, SeriesStartStaysInRange)
{
    tool(Kind::Number);
    model.setStart(0);
    ASSERT_TRUE(open());
    EXPECT_FALSE(item("startMinus")->isEnabled());
    ASSERT_TRUE(wheel("startNumber", -120));
    EXPECT_EQ(shownValue("start"), 0);
    ASSERT_TRUE(wheel("startNumber", 120));
    EXPECT_EQ(shownValue("start"), 1);
    model.setStart(99999);
    // Waits for the button to follow the model, since setStart() changes the value from outside
    // the panel.
    ASSERT_TRUE(waitUntil([this] { return !item("startPlus")->isEnabled(); }));
    ASSERT_TRUE(wheel("startNumber", 120));
    EXPECT_EQ(shownValue("start"), 99999);
    ASSERT_TRUE(tap("newSeries"));
    EXPECT_EQ(model.undoLabel(), QStringLiteral("另起一组"));
}
