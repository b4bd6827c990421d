// The brand and tactile styles' own parts, made through hooks as the kit's controls make them.
#include "quick_fixture.h"

#include "capture/uikit/style_hook.h"
#include "capture/uikit/system_theme.h"

#include <QtGui/QColor>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Each test loads this scene under its own style, so Theme.typeIcon, Theme.segmented and the
// others give that style's components. The sizes matter: the expected positions below are worked
// out from the 240 wide segmented parts, the 32 pixel icon and the thumb's extent of 4.
constexpr char parts[] = R"(
import QtQuick
import Quillet
Column {
    spacing: 8
    Hook { objectName: "icon"; width: 32; height: 32; part: Theme.typeIcon; kind: "docx" }
    Hook { objectName: "segmented"; width: 240; height: 32; part: Theme.segmented; count: 3; currentIndex: 0 }
    Hook { objectName: "scope"; width: 240; height: 28; part: Theme.segmented; role: "scope"; count: 3; currentIndex: 1
           segments: [60, 70, 80] }
    Hook { objectName: "thumb"; width: 8; height: 200; part: Theme.scrollBar; position: 20; extent: 4 }
    Hook { objectName: "check"; width: 20; height: 20; part: Theme.toggle; kind: "check" }
}
)";

// Chooses a style for one test and puts "fluent" back at its end, also when a failed ASSERT leaves
// the test early. The style is set through a static setter and would otherwise carry over into
// later tests. Declare it before the fixture: the scene then loads under the chosen style and is
// gone before the style changes back.
struct StyleScope {
    explicit StyleScope(const char* style) { qx::SystemTheme::setUiStyle(QString::fromLatin1(style)); }
    ~StyleScope() { qx::SystemTheme::setUiStyle(QStringLiteral("fluent")); }
};

// Gives null both for an unknown hook name and for a hook that has no part, so callers assert on
// one pointer.
QQuickItem* partOf(QuickFixture& fixture, const char* hook)
{
    auto* found = qobject_cast<qx::StyleHook*>(fixture.find(hook));
    return found ? found->item() : nullptr;
}

QColor colourOf(const QVariant& value)
{
    return value.value<QColor>();
}

} // namespace

TEST(BrandParts, KindsAliasesAndPlaceHues)
{
    StyleScope brand("brand");
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(parts));
    QObject* look = partOf(fixture, "icon")->property("look").value<QObject*>();
    ASSERT_TRUE(look);
    // The lookup ignores case and a leading dot, maps aliases to a shared kind (xlsm to sheet, lnk
    // to app), and gives "file" for an empty or unknown kind.
    const struct {
        const char* kind;
        const char* shown;
    } kinds[] = {{".PNG", "image"}, {"", "file"}, {"qwerty", "file"}, {"Directory", "folder"}, {"xlsm", "sheet"},
        {".md", "md"}, {"lnk", "app"}, {"log", "text"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        EXPECT_EQ(call(look, "kindOf", {QString::fromLatin1(k.kind)}).toString(), QString::fromLatin1(k.shown));
    }
    // Index -1 stands for no hue and must still give a usable neutral colour rather than an empty
    // map.
    const QVariantMap neutral = call(look, "chipHue", {-1}).toMap();
    EXPECT_EQ(colourOf(neutral.value(QStringLiteral("deep"))), QColor(QStringLiteral("#2A2A30")));
    const QVariantMap ninth = call(look, "chipHue", {9}).toMap();
    EXPECT_EQ(colourOf(ninth.value(QStringLiteral("ink"))), QColor(QStringLiteral("#007A90")));
    EXPECT_EQ(colourOf(ninth.value(QStringLiteral("deep"))), QColor(QStringLiteral("#00748A")));
}

TEST(BrandParts, TypeIconScalesItsSymbolOntoTheTile)
{
    StyleScope brand("brand");
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(parts));
    QQuickItem* icon = partOf(fixture, "icon");
    ASSERT_TRUE(icon);
    // The hook was given "docx"; the part shows it under the kind "doc".
    EXPECT_EQ(icon->property("shownKind").toString(), QStringLiteral("doc"));
    // Absolute coordinates scale and move, relative ones only scale; arcs keep rotation and flags.
    EXPECT_EQ(
        call(icon, "scalePath", {QStringLiteral("M1.5 4.25A1.25 1.25 0 0 1 2.75 3h3.4l1.6 1.6z"), 2, 10}).toString(),
        QStringLiteral("M13 18.5A2.5 2.5 0 0 1 15.5 16h6.8l3.2 3.2z"));
    // A scale of a third without a move checks rounding to three decimals, so 8 becomes 2.667 and
    // 4.25 becomes 1.417. It also checks numbers written without a leading zero: "-.15" is read as
    // one number and becomes -0.05.
    EXPECT_EQ(call(icon, "scalePath",
                  {QStringLiteral("M8 4.25C6.6 3.15 4.6 2.6 1.75 2.75v9.5c2.85-.15 4.85.35 6.25 1.5"), 1 / 3.0, 0})
                  .toString(),
        QStringLiteral("M2.667 1.417C2.2 1.05 1.533 0.867 0.583 0.917v3.167c0.95 -0.05 1.617 0.117 2.083 0.5"));
    // 32 pixels: the symbol is 18/32 of the tile, moved in by 7/32 of it.
    EXPECT_EQ(icon->property("symbolPath").toString(),
        QStringLiteral("M9.813 10.375h12.375M9.813 14.087h12.375M9.813 17.8h12.375M9.813 21.513h7.875"));
    // The picture is only worth reading after a frame has been drawn.
    ASSERT_TRUE(fixture.waitForFrame());
    const QImage picture = fixture.view().grabWindow();
    // The point is 3 pixels in from the left at half height. The symbol starts at 9.813, so this
    // reads the bare tile.
    EXPECT_EQ(picture.pixelColor(icon->mapToScene({3, 16}).toPoint()), QColor(QStringLiteral("#E4F1FF")));
}

TEST(BrandParts, SegmentedPillSlidesOnlyWhenTheChoiceChangesWhileShown)
{
    StyleScope brand("brand");
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(parts));
    auto* hook = qobject_cast<qx::StyleHook*>(fixture.find("segmented"));
    QQuickItem* part = hook->item();
    QQuickItem* pill = part->findChild<QQuickItem*>(QStringLiteral("segmentedPill"));
    ASSERT_TRUE(pill);
    // Three equal shares of 240 less twice the room of 2.
    EXPECT_DOUBLE_EQ(pill->x(), 2);
    // (240 - 2 * 2) / 3 is about 78.67 for each segment.
    EXPECT_DOUBLE_EQ(pill->width(), 236.0 / 3);
    // The first placement is not a slide: the pill stands at its segment as soon as the part is
    // made.
    EXPECT_FALSE(part->property("sliding").toBool());
    hook->setCurrentIndex(2);
    EXPECT_TRUE(part->property("sliding").toBool());
    // segmentX gives the resting place at once, 2 + 2 * 78.67 = 159.33, while the pill itself is
    // still on its way there.
    EXPECT_DOUBLE_EQ(call(part, "segmentX", {2}).toReal(), 2 + 2 * 236.0 / 3);
    // The pill's x is only compared after the slide has ended; before that it depends on the time
    // passed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !part->property("sliding").toBool(); }, 5000));
    EXPECT_DOUBLE_EQ(pill->x(), 2 + 2 * 236.0 / 3);
    hook->setHoveredIndex(1);
    // The hovered label takes the strong text colour, while label 0, neither current nor hovered
    // now, keeps the muted one.
    EXPECT_EQ(colourOf(call(part, "labelColor", {1})), QColor(QStringLiteral("#1B1B20")));
    EXPECT_EQ(colourOf(call(part, "labelColor", {0})), QColor(QStringLiteral("#5C5C66")));
}

TEST(BrandParts, ScrollThumbIsNeverShorterThanItIsWide)
{
    StyleScope brand("brand");
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(parts));
    auto* hook = qobject_cast<qx::StyleHook*>(fixture.find("thumb"));
    QQuickItem* thumb = hook->item()->findChild<QQuickItem*>(QStringLiteral("scrollThumb"));
    ASSERT_TRUE(thumb);
    // The hook asks for an extent of 4 on a bar 8 wide, so the thumb is held at 8. An extent of 50
    // is above that floor and is used as it is.
    EXPECT_DOUBLE_EQ(thumb->height(), 8);
    hook->setPressed(true);
    EXPECT_EQ(thumb->property("color").value<QColor>(), QColor(QStringLiteral("#1B1B20")));
    hook->setExtent(50);
    EXPECT_DOUBLE_EQ(thumb->height(), 50);
}

TEST(TactileParts, TypeIconsPrintTheirKindOnPaperOrAreAFolder)
{
    StyleScope tactile("tactile");
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(parts));
    auto* hook = qobject_cast<qx::StyleHook*>(fixture.find("icon"));
    QQuickItem* icon = hook->item();
    ASSERT_TRUE(icon);
    // As with the brand icons, case does not matter and unknown or empty kinds become "file", but
    // here the result is the word printed on the paper.
    const struct {
        const char* kind;
        const char* print;
    } kinds[] = {{"XLSX", "spreadsheet"}, {"dir", "folder"}, {"pptx", "presentation"}, {"md", "markdown"},
        {"7z", "archive"}, {"exe", "program"}, {"book", "ebook"}, {"whatever", "file"}, {"", "file"}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        EXPECT_EQ(call(icon, "printOf", {QString::fromLatin1(k.kind)}).toString(), QString::fromLatin1(k.print));
    }
    // Both drawings exist in the part at the same time and only their visibility changes with the
    // kind, so the pointers stay good after setKind.
    QQuickItem* sheet = icon->findChild<QQuickItem*>(QStringLiteral("typeIconSheet"));
    QQuickItem* folder = icon->findChild<QQuickItem*>(QStringLiteral("typeIconFolder"));
    ASSERT_TRUE(sheet && folder);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(folder->isVisible());
    hook->setKind(QStringLiteral("folder"));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_TRUE(folder->isVisible());
    ASSERT_TRUE(fixture.waitForFrame());
    // The flap's amber in the folder's middle.
    const QColor flap = fixture.view().grabWindow().pixelColor(icon->mapToScene({16, 20}).toPoint());
    // Loose limits on red and blue instead of an exact colour, so that shading on the flap does
    // not matter.
    EXPECT_GT(flap.red(), 200);
    EXPECT_LT(flap.blue(), 120);
    QObject* look = icon->property("look").value<QObject*>();
    // Hue numbers turn into names: -2 is the folder, 9 the image hue, and -1 has no name. typeDeep
    // takes such a name and answers the empty one with a darkened grey.
    EXPECT_EQ(call(look, "hueKey", {-2}).toString(), QStringLiteral("folder"));
    EXPECT_EQ(call(look, "hueKey", {9}).toString(), QStringLiteral("image"));
    EXPECT_EQ(call(look, "hueKey", {-1}).toString(), QString());
    EXPECT_EQ(colourOf(call(look, "typeDeep", {QStringLiteral("image")})), QColor(QStringLiteral("#0C7A5C")));
    EXPECT_EQ(colourOf(call(look, "typeDeep", {QString()})), QColor(QStringLiteral("#888888")).darker(130));
}

TEST(TactileParts, SegmentedScopeKeysAndTheSlideSwitch)
{
    StyleScope tactile("tactile");
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(parts));
    QQuickItem* scope = partOf(fixture, "scope");
    ASSERT_TRUE(scope);
    // Separate keys 4 apart, the current one down with its label riding on it.
    EXPECT_DOUBLE_EQ(call(scope, "segmentX", {2}).toReal(), 60 + 4 + 70 + 4);
    // The three widths and two gaps: 210 + 8 = 218. The scope's width comes from its given
    // segments, not from the hook's 240.
    EXPECT_DOUBLE_EQ(scope->implicitWidth(), 60 + 70 + 80 + 2 * 4);
    // The current key, index 1, is pressed in and its label sits 1 lower; the label of a raised
    // key sits 1 higher.
    EXPECT_DOUBLE_EQ(call(scope, "labelOffsetY", {1}).toReal(), 1);
    EXPECT_DOUBLE_EQ(call(scope, "labelOffsetY", {0}).toReal(), -1);
    EXPECT_DOUBLE_EQ(scope->property("leadingInset").toReal(), 18);

    // Without a role the same component is a switch: one knob slides over equal shares, instead of
    // a separate key for each segment.
    auto* hook = qobject_cast<qx::StyleHook*>(fixture.find("segmented"));
    QQuickItem* slide = hook->item();
    QQuickItem* knob = slide->findChild<QQuickItem*>(QStringLiteral("segmentedKnob"));
    ASSERT_TRUE(knob);
    EXPECT_DOUBLE_EQ(knob->x(), 2);
    EXPECT_DOUBLE_EQ(knob->width(), (240 - 4) / 3.0);
    // The hook's 32 less 2 above and 2 below.
    EXPECT_DOUBLE_EQ(knob->height(), 28);
    // Only the label on the raised knob is lifted. Labels beside it lie flat at 0, unlike the
    // scope's, where each segment is a key.
    EXPECT_DOUBLE_EQ(call(slide, "labelOffsetY", {0}).toReal(), -1);
    EXPECT_DOUBLE_EQ(call(slide, "labelOffsetY", {1}).toReal(), 0);
    // Pressing the current segment pushes the knob down, and its label goes from -1 to 1 with it.
    hook->setPressedIndex(0);
    EXPECT_DOUBLE_EQ(call(slide, "labelOffsetY", {0}).toReal(), 1);
    EXPECT_TRUE(knob->property("pressed").toBool());
    // -1 means no segment is pressed. The press is let go before the choice moves, so the slide is
    // checked without it.
    hook->setPressedIndex(-1);
    hook->setCurrentIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slide->property("sliding").toBool(); }, 5000));
    // One share further: 2 + 78.67 = 80.67.
    EXPECT_DOUBLE_EQ(knob->x(), 2 + (240 - 4) / 3.0);
}

TEST(TactileParts, ScrollThumbBecomesAKeyAndTheCheckBoxHoldsItsMark)
{
    StyleScope tactile("tactile");
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(parts));
    auto* thumbHook = qobject_cast<qx::StyleHook*>(fixture.find("thumb"));
    // The slim bar and the key are two items of one part, and pressing swaps which of them is
    // visible.
    QQuickItem* bar = thumbHook->item()->findChild<QQuickItem*>(QStringLiteral("scrollThumb"));
    QQuickItem* key = thumbHook->item()->findChild<QQuickItem*>(QStringLiteral("scrollThumbKey"));
    ASSERT_TRUE(bar && key);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(key->isVisible());
    thumbHook->setPressed(true);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(key->isVisible());
    EXPECT_TRUE(key->property("pressed").toBool());
    EXPECT_FALSE(key->property("drop").toBool());

    auto* checkHook = qobject_cast<qx::StyleHook*>(fixture.find("check"));
    QQuickItem* mark = checkHook->item()->findChild<QQuickItem*>(QStringLiteral("checkMark"));
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->isVisible());
    checkHook->setChecked(true);
    EXPECT_TRUE(mark->isVisible());
    // The mark needs both a checked or mixed state and an active box: checked stays true here, yet
    // the mark goes.
    checkHook->setActive(false);
    EXPECT_FALSE(mark->isVisible());
    checkHook->setActive(true);
    // Checked is cleared first, so the mark that shows next can only come from the mixed state.
    checkHook->setChecked(false);
    checkHook->setMixed(true);
    EXPECT_TRUE(mark->isVisible()); // the dash
}

TEST(BrandParts, FocusRingColoursSitAtTheirPlacesOnALongField)
{
    StyleScope brand("brand");
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    color: "white"
    Hook { objectName: "field"; x: 10; y: 10; width: 300; height: 40; part: Theme.searchField; focused: true }
}
)",
        QSize(320, 60)));
    QQuickItem* part = partOf(fixture, "field");
    ASSERT_TRUE(part);
    // The focus level is animated. At exactly 1 the ring has its full strength and the colours can
    // be judged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return part->property("focusLevel").toReal() == 1; }, 5000));
    ASSERT_TRUE(fixture.waitForFrame());
    const QImage picture = fixture.saveReview(QStringLiteral("brand-focus-ring"));
    // Points on the band (2 pixels at the edge) and the colour family the outline puts there.
    enum Family { Red, Amber, Green, Teal, Blue, Violet };
    // The field covers x 10 to 310 and y 10 to 50 in the scene. The points at y 11 and y 48 lie
    // within 2 pixels of its top and bottom edges, near both ends and at the middle, x 160.
    const struct {
        QPoint at;
        Family family;
    } places[] = {{{14, 11}, Red}, {{160, 11}, Amber}, {{306, 11}, Green}, {{306, 48}, Teal}, {{160, 48}, Blue},
        {{14, 48}, Violet}};
    for (const auto& p : places) {
        const QColor c = picture.pixelColor(p.at);
        SCOPED_TRACE(qPrintable(QStringLiteral("at %1,%2: %3").arg(p.at.x()).arg(p.at.y()).arg(c.name())));
        const int r = c.red(), g = c.green(), b = c.blue();
        // The families are told apart by the distances between channels, not by exact colours,
        // since the ring blends from one to the next. Teal needs blue well above red, for example,
        // while green only needs green to lead.
        switch (p.family) {
        case Red:
            EXPECT_TRUE(r > g + 60 && r > b + 60);
            break;
        case Amber:
            EXPECT_TRUE(r > b + 80 && g > b + 40 && r >= g);
            break;
        case Green:
            EXPECT_TRUE(g > r + 40 && g > b);
            break;
        case Teal:
            EXPECT_TRUE(g > r + 40 && b > r + 40);
            break;
        case Blue:
            EXPECT_TRUE(b > r + 60 && b > g);
            break;
        case Violet:
            EXPECT_TRUE(b > g + 60 && r > g + 20);
            break;
        }
    }
}
