/*
 * Drives the kit's QML controls in a real window and reads their properties back. Apart from the
 * key table at the top, the tests load a small QML scene into QuickFixture, find items by
 * objectName, and send them input. QTest events are handled within the call, so their direct
 * results are checked at once; timers, animations and input sent through the X server arrive later
 * and are waited for with qWaitFor. Expected positions are worked out from the sizes written in
 * each scene, so a change to a row height or window size changes the numbers below it.
 */
#include "quick_fixture.h"
#include "xtest_keys.h"

#include "capture/uikit/hotkey_rule_object.h"
#include "capture/uikit/style_hook.h"
#include "capture/uikit/system_theme.h"
#include "capture/uikit/window_frame.h"
#include "qx/platform/synthetic_input.h"

#include <QtQml/QQmlContext>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// A list of 60-pixel rows whose wheel stops on row edges.
constexpr char rowList[] = R"(
import QtQuick
import Quillet
Rectangle {
    ListView {
        id: list; objectName: "list"; anchors.fill: parent; model: 40; clip: true
        delegate: Rectangle { width: list.width; height: 60; color: index % 2 ? "#eee" : "#fff" }
    }
    ListWheelScroll { objectName: "wheel"; view: list; scrollLines: 3; animate: false; snapRows: true }
}
)";

} // namespace

// An empty text means the shortcut is refused. The table shows that the modifier alone does not
// decide: Ctrl+B is accepted but Ctrl+C and Ctrl+J are not, and Shift+F11 is accepted but
// Shift+F10 is not.
TEST(HotkeyRule, PreviewKeys)
{
    struct Case {
        const char* shortcut;
        const char* text;
    };
    const Case cases[] = {
        {"space", "Space"},
        {"ctrl+b", "Ctrl+B"},
        {"shift+f11", "Shift+F11"},
        {"f1", "F1"},
        {"ctrl+space", ""},
        {"ctrl+c", ""},
        {"alt+1", ""},
        {"alt+f4", ""},
        {"shift+f10", ""},
        {"win+f2", ""},
        {"shift+a", ""},
        {"ctrl+j", ""},
        {"ctrl+home", ""},
        {"a", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortcut);
        // QString compares null and empty as equal, so a refusal may return either.
        EXPECT_EQ(qx::hotkeyPreviewText(QString::fromLatin1(c.shortcut)), QString::fromUtf8(c.text));
    }
}

TEST(KitControls, ButtonsClickByMouseAndKeys)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    property int clicks: 0
    FlatButton { objectName: "button"; x: 20; y: 20; text: "保存"; glyph: "ph:floppy-disk"; onClicked: parent.clicks++ }
    FlatButton { objectName: "quiet"; x: 20; y: 80; text: "Quiet"; keyboardActivation: false }
}
)"));
    QQuickItem* button = fixture.find("button");
    ASSERT_TRUE(button);
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, centreOf(button));
    EXPECT_EQ(fixture.root()->property("clicks").toInt(), 1);
    // Key events go to the item with active focus, so the button must take it before Space and
    // Return can reach it.
    button->forceActiveFocus();
    QTest::keyClick(&fixture.view(), Qt::Key_Space);
    QTest::keyClick(&fixture.view(), Qt::Key_Return);
    // One mouse click, one Space and one Return: each must count exactly once.
    EXPECT_EQ(fixture.root()->property("clicks").toInt(), 3);
    EXPECT_TRUE(button->property("focusRing").value<QObject*>());
    // With keyboardActivation off the button also leaves the Tab chain.
    EXPECT_FALSE(fixture.find("quiet")->activeFocusOnTab());
    EXPECT_GE(button->implicitWidth(), 32);
}

// The switch reports the wanted state through toggled and leaves checked alone, so a host can
// refuse the change. The test plays the host by setting checked itself.
TEST(KitControls, SwitchesAskTheHostAndKeepTheirWidth)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    property var asked: []
    ToggleSwitch { objectName: "toggle"; x: 20; y: 20; onToggled: on => parent.asked = parent.asked.concat([on]) }
}
)"));
    QQuickItem* toggle = fixture.find("toggle");
    const qreal width = toggle->implicitWidth();
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, centreOf(toggle));
    EXPECT_EQ(fixture.root()->property("asked").toList(), QVariantList{true});
    EXPECT_FALSE(toggle->property("checked").toBool()); // the host decides
    toggle->setProperty("checked", true);
    // The width must not depend on the state, or a row holding the switch would shift when it is
    // toggled.
    EXPECT_EQ(toggle->implicitWidth(), width);
    toggle->forceActiveFocus();
    QTest::keyClick(&fixture.view(), Qt::Key_Space);
    // The request is the opposite of the current checked value: now that the host has set it to
    // true, Space asks for false.
    EXPECT_EQ(fixture.root()->property("asked").toList(), (QVariantList{true, false}));
}

TEST(KitControls, InputBoxClearsAndShowsItsPlaceholder)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    property int cleared: 0
    InputBox { objectName: "box"; x: 20; y: 20; clearable: true; placeholder: "搜索"; onCleared: parent.cleared++ }
    InputBox { objectName: "fixed"; x: 20; y: 80; clearable: true; readOnly: true; text: "kept" }
}
)"));
    QQuickItem* box = fixture.find("box");
    // The clear button is found by the object name it has inside InputBox, so renaming it there
    // breaks this test.
    QQuickItem* clear = box->findChild<QQuickItem*>(QStringLiteral("inputClear"));
    ASSERT_TRUE(clear);
    // There is nothing to clear while the box is empty; the placeholder does not count as text.
    EXPECT_FALSE(clear->isVisible());
    // The click gives the box the focus that the typed letters need.
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, centreOf(box));
    for (const char c : {'a', 'b', 'c'})
        QTest::keyClick(&fixture.view(), c);
    EXPECT_EQ(box->property("text").toString(), QStringLiteral("abc"));
    EXPECT_TRUE(clear->isVisible());
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, centreOf(clear));
    EXPECT_EQ(box->property("text").toString(), QString());
    EXPECT_EQ(fixture.root()->property("cleared").toInt(), 1);
    // Clearing must leave the focus in the box, so that typing can go on without another click.
    EXPECT_TRUE(box->property("inputFocused").toBool());
    QQuickItem* fixedClear = fixture.find("fixed")->findChild<QQuickItem*>(QStringLiteral("inputClear"));
    ASSERT_TRUE(fixedClear);
    // This box is clearable and has text, so readOnly alone is what hides its button.
    EXPECT_FALSE(fixedClear->isVisible());
}

// The scene is 320 pixels high. One button sits near its top and one at y 280, so that the two
// menus have to open in different directions.
TEST(KitControls, DropMenuGrowsOpensAboveNearTheBottomAndActivates)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    id: page
    property int chosen: -1
    FlatButton { id: top; objectName: "top"; x: 300; y: 10; text: "Menu"; onClicked: menu.open = !menu.open }
    FlatButton { id: low; objectName: "low"; x: 300; y: 280; text: "Low"; onClicked: lowMenu.open = true }
    DropMenu {
        id: menu; objectName: "menu"; anchor: top
        entries: [{"text": "复制"}, {"text": "An English entry that is much wider than two hundred pixels", "iconName": "x"},
                  {"text": "删除", "danger": true}]
        onActivated: index => page.chosen = index
    }
    DropMenu { id: lowMenu; objectName: "lowMenu"; anchor: low; entries: [{"text": "one"}, {"text": "two"}] }
}
)",
        QSize(480, 320)));
    QQuickItem* menu = fixture.find("menu");
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, centreOf(fixture.find("top")));
    ASSERT_TRUE(menu->property("open").toBool());
    QQuickItem* box = menu->findChild<QQuickItem*>(QStringLiteral("dropMenuBox"));
    ASSERT_TRUE(box);
    // The long middle entry has to widen the box, as its text does not fit in 200 pixels.
    EXPECT_GT(box->width(), 200);
    // Entries are counted from zero, so 2 is the last of the three.
    auto* entry = call(menu, "entryAt", {2}).value<QQuickItem*>();
    ASSERT_TRUE(entry);
    // Moving first shows that hovering alone marks the entry; the click that follows is what
    // activates it and closes the menu.
    QTest::mouseMove(&fixture.view(), centreOf(entry));
    EXPECT_EQ(menu->property("hovered").toInt(), 2);
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, centreOf(entry));
    EXPECT_EQ(fixture.root()->property("chosen").toInt(), 2);
    EXPECT_FALSE(menu->property("open").toBool());

    QQuickItem* lowMenu = fixture.find("lowMenu");
    lowMenu->setProperty("open", true);
    QQuickItem* lowBox = lowMenu->findChild<QQuickItem*>(QStringLiteral("dropMenuBox"));
    // Less than 40 pixels lie below the top of this button, so the box must end above y 280
    // instead of hanging under it.
    EXPECT_LT(lowBox->y() + lowBox->height(), fixture.find("low")->y());
    // A press elsewhere closes it and goes on to what lies there.
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, QPoint(40, 160));
    EXPECT_FALSE(lowMenu->property("open").toBool());
    // So does a wheel turn from the X server.
    lowMenu->setProperty("open", true);
    // The wheel turn is made on the screen and not in the window, so the point has to be in global
    // coordinates.
    const QPoint elsewhere = fixture.view().mapToGlobal(QPoint(40, 160));
    ASSERT_EQ(qx::platform::turnWheel(
                  qx::platform::WheelDirection::Down, 1, qx::platform::ScreenPoint{elsewhere.x(), elsewhere.y()}),
        qx::platform::error::success);
    // The turn comes back through the X server as an ordinary event, so the menu closes some time
    // after turnWheel returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lowMenu->property("open").toBool(); }, 5000));
}

// The two areas touch at x 100, so the pointer can go from one to the other without crossing empty
// ground. The tip's target, text and shortcut all follow from which area holds the pointer.
TEST(KitControls, HoverTipsWaitLingerAndFollowTheSwitch)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    Rectangle { id: a; objectName: "a"; x: 40; y: 150; width: 60; height: 30
        MouseArea { id: ma; anchors.fill: parent; hoverEnabled: true } }
    Rectangle { id: b; x: 100; y: 150; width: 60; height: 30
        MouseArea { id: mb; anchors.fill: parent; hoverEnabled: true } }
    HoverTip { objectName: "tip"; target: ma.containsMouse ? a : mb.containsMouse ? b : null
               text: mb.containsMouse ? "粘贴" : "复制到剪贴板"; shortcut: mb.containsMouse ? "Ctrl+V" : "Ctrl+C" }
    HoverTip { objectName: "essential"; target: ma.containsMouse ? a : null; text: "always"; essential: true }
}
)"));
    QQuickItem* tip = fixture.find("tip");
    // The middle of the first area, which spans 40 to 100 across and 150 to 180 down.
    QTest::mouseMove(&fixture.view(), QPoint(70, 165));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("shown").toBool(); }, 5000));
    EXPECT_EQ(tip->property("shownText").toString(), QStringLiteral("复制到剪贴板"));
    EXPECT_LT(tip->property("bubbleY").toReal(), 150); // above the anchor
    // Onto the neighbour: the shown bubble takes its text and place without hiding.
    QSignalSpy shownChanges(tip, SIGNAL(shownChanged()));
    // The second area lies 60 pixels further right, so the bubble's x has to grow from this value.
    const qreal firstX = tip->property("bubbleX").toReal();
    QTest::mouseMove(&fixture.view(), QPoint(130, 165));
    // The wait is on the text and not on shown, which stays true through the change and would end
    // the wait at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("shownText").toString() == QStringLiteral("粘贴"); }, 5000));
    EXPECT_EQ(tip->property("shownShortcut").toString(), QStringLiteral("Ctrl+V"));
    EXPECT_GT(tip->property("bubbleX").toReal(), firstX);
    // A bubble that hid and came back would have changed shown twice.
    EXPECT_EQ(shownChanges.count(), 0);
    // This point is outside both areas, so the target becomes null and the tip has to go.
    QTest::mouseMove(&fixture.view(), QPoint(300, 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tip->property("shown").toBool(); }, 5000));

    // The switch is shared by the whole process and has to be turned on again for later tests.
    // Only EXPECT checks stand in between, because a failing ASSERT would return before the last
    // line.
    qx::SystemTheme::setHoverTips(false);
    EXPECT_FALSE(tip->property("allowed").toBool());
    EXPECT_TRUE(fixture.find("essential")->property("allowed").toBool());
    qx::SystemTheme::setHoverTips(true);
}

// The target stays the same item while a resize moves it. The tip must hide and then show again at
// the new place rather than stay where the footer used to be.
TEST(KitControls, HoverTipOnAFooterThatMovedComesBackAtItsNewPlace)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    id: page
    property bool hot: false
    Rectangle { id: footer; anchors.bottom: parent.bottom; x: 40; width: 80; height: 30 }
    HoverTip { objectName: "tip"; target: page.hot ? footer : null; text: "页脚" }
}
)"));
    QQuickItem* tip = fixture.find("tip");
    // The property stands in for hovering, so the pointer's position plays no part here.
    fixture.root()->setProperty("hot", true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("shown").toBool(); }, 5000));
    const QPointF before = tip->property("placedAt").toPointF();
    fixture.view().resize(480, 400);
    // Hidden first, then shown: waiting for shown alone would pass at once on the old bubble.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tip->property("shown").toBool(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("shown").toBool(); }, 5000));
    // The footer is anchored to the bottom edge, so it moves down by as much as the view grows.
    // The 80 counts on a view that was 320 high before it became 400.
    EXPECT_EQ(tip->property("placedAt").toPointF(), before + QPointF(0, 80));
}

// Words from outside (a code's text) show as they are, tags and all.
TEST(KitControls, AHoverTipShowsItsWordsAsPlainText)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    readonly property string words: "二维码：<b>a=1&amp;b=2</b>"
    Rectangle { id: anchor; x: 40; y: 150; width: 60; height: 30 }
    HoverTip { objectName: "tip"; target: anchor; text: parent.words; shortcut: "<i>K</i>" }
    Text { objectName: "plain"; visible: false; text: parent.words; textFormat: Text.PlainText
           font.pixelSize: Theme.fontCaption }
    Text { objectName: "plainKeys"; visible: false; text: "<i>K</i>"; textFormat: Text.PlainText
           font.pixelSize: Theme.fontCaption }
}
)"));
    QQuickItem* tip = fixture.find("tip");
    ASSERT_TRUE(QTest::qWaitFor([&] { return tip->property("shown").toBool(); }, 5000));
    const auto* bubble = tip->property("bubble").value<QQuickItem*>();
    ASSERT_TRUE(bubble);
    // The hidden Text items measure the same strings as plain text at the caption size. Were the
    // tip to read the tags as markup, they would vanish from its label and the widths would
    // differ.
    const qreal words = std::ceil(fixture.find("plain")->implicitWidth());
    const qreal keys = fixture.find("plainKeys")->implicitWidth();
    EXPECT_EQ(bubble->property("labelWidth").toReal(), words);
    // The full width is the label, the shortcut and 30 fixed pixels; the label is rounded up to
    // whole pixels but the shortcut is not.
    EXPECT_DOUBLE_EQ(bubble->property("fullWidth").toReal(), words + 10 + keys + 20);
}

// The bar tells the WindowFrame which parts of the window are caption and which are buttons, and
// hitTest answers from that.
TEST(KitControls, TitleBarRegistersItsCaptionAndButtons)
{
    QuickFixture fixture;
    qx::WindowFrame frame(true);
    // The scene refers to testFrame by name, so the context property has to exist before the load.
    fixture.engine().rootContext()->setContextProperty(QStringLiteral("testFrame"), &frame);
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    property int closes: 0
    TitleBar { objectName: "bar"; frame: testFrame; title: "截图设置"; iconGlyph: "ph:camera"; maximizable: false; closeIntercepted: true
               onCloseRequested: parent.closes++ }
}
)"));
    frame.attach(&fixture.view());
    QQuickItem* bar = fixture.find("bar");
    EXPECT_EQ(bar->height(), 48);
    // Half way down the 48-pixel bar and away from the buttons: this part drags the window.
    EXPECT_EQ(frame.hitTest({100, 24}), qx::WindowFrame::HitCaption);
    QQuickItem* close = bar->findChild<QQuickItem*>(QStringLiteral("titleBarClose"));
    QQuickItem* maximize = bar->findChild<QQuickItem*>(QStringLiteral("titleBarMaximize"));
    ASSERT_TRUE(close && maximize);
    // The button still exists when the bar is not maximizable; it is only hidden.
    EXPECT_FALSE(maximize->isVisible());
    // The close button must count as client area, or the press would be taken as a caption drag
    // and never reach the QML button.
    EXPECT_EQ(frame.hitTest(centreOf(close)), qx::WindowFrame::HitClient);
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, centreOf(close));
    EXPECT_EQ(fixture.root()->property("closes").toInt(), 1);
}

// 40 rows of 30 pixels make 1200 in a view of 300, so contentY runs from 0 to 900. A notch is a
// delta of 120, and a negative delta scrolls down.
TEST(KitControls, WheelScrollGlidesToAlignedStopsAndReportsTheEnds)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    ListView {
        id: list; objectName: "list"; anchors.fill: parent; model: 40; clip: true
        delegate: Rectangle { width: list.width; height: 30; color: index % 2 ? "#eee" : "#fff" }
        ListScrollBar { objectName: "bar"; flickable: list }
    }
    ListWheelScroll { objectName: "wheel"; view: list; scrollLines: 3; animate: false }
}
)",
        QSize(300, 300)));
    QQuickItem* list = fixture.find("list");
    QObject* wheel = fixture.find("wheel");
    ASSERT_TRUE(list && wheel);
    QSignalSpy overscrolled(wheel, SIGNAL(overscrolled(int, qreal)));
    QSignalSpy reached(wheel, SIGNAL(boundaryReached(int)));
    call(wheel, "wheel", {-120, 0});
    // Three lines come to 72 pixels a notch, 24 a line, whatever the height of the rows. With
    // animate off the list is there when the call returns.
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 72);
    wheel->setProperty("scrollLines", -1); // page scrolling
    call(wheel, "wheel", {-120, 0});
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 72 + 300);
    // Back to line scrolling, now animated: from here on the position has to be waited for.
    wheel->setProperty("scrollLines", 3);
    wheel->setProperty("animate", true);
    for (int i = 0; i < 3; ++i)
        call(wheel, "wheel", {-120, 0}); // one burst
    EXPECT_TRUE(wheel->property("running").toBool());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wheel->property("running").toBool(); }, 5000));
    // Notches that come during a glide add to its target and not to the position reached so far: 3
    // × 72 = 216 past 372.
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 372 + 216);
    // The very end of the list, so the next notch has nowhere to go and is reported instead of
    // scrolled.
    list->setProperty("contentY", 1200 - 300);
    call(wheel, "wheel", {-120, 0});
    EXPECT_EQ(overscrolled.count(), 1);
    // The first argument is the direction, 1 for the end and -1 for the start; the second is the
    // size of the wheel delta without its sign.
    EXPECT_EQ(overscrolled.first().at(0).toInt(), 1);
    EXPECT_EQ(overscrolled.first().at(1).toReal(), 120);
    // From 850 a notch would lead to 922. It stops at 900, and as it did move, it reports the
    // boundary and not an overscroll.
    list->setProperty("contentY", 1200 - 300 - 50);
    call(wheel, "wheel", {-120, 0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return reached.count() == 1; }, 5000));
    EXPECT_EQ(reached.first().at(0).toInt(), 1);
    EXPECT_TRUE(fixture.find("bar")->isVisible());
}

// 400 rows of 30 pixels make 12000 in a view of 300, long enough for the thumb's least length to
// matter.
TEST(KitControls, ScrollBarPagesDragsAndStaysQuietOnAModelReset)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    ListView {
        id: list; objectName: "list"; anchors.fill: parent; model: 400; clip: true
        delegate: Rectangle { width: list.width; height: 30; color: index % 2 ? "#eee" : "#fff" }
        ListScrollBar { objectName: "bar"; flickable: list }
    }
}
)",
        QSize(300, 300)));
    QQuickItem* list = fixture.find("list");
    QQuickItem* bar = fixture.find("bar");
    // The track is found by its type, so the bar must hold no other StyleHook ahead of it.
    auto* track = bar->findChild<qx::StyleHook*>();
    ASSERT_TRUE(track);
    // A thumb in true proportion would be too small to grab, so its length stops at 24.
    EXPECT_DOUBLE_EQ(track->extent(), 24); // 292 × 300 / 12000 would be 7.3
    const qreal maxY = 12000 - 300;

    list->setProperty("contentY", 3000);
    ASSERT_TRUE(fixture.waitForFrame()); // the first position seen only sets where movement counts from
    EXPECT_FALSE(bar->property("scrolling").toBool());
    const auto barPoint = [&](qreal y) { return bar->mapToScene({bar->width() / 2, y}).toPoint(); };
    // At contentY 3000 the thumb begins well below this point: with 268 pixels of travel it is
    // near 3000 / 11700 × 268, about 69. The press therefore lands on the bare track above it and
    // pages up.
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, barPoint(track->y() + 4));
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 3000 - 300); // one view height up
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->property("scrolling").toBool(); }, 5000));

    // The thumb's position is counted from the top of the track, so the track's own y is added to
    // get a point in the bar.
    const qreal thumbMiddle = track->y() + track->position() + track->extent() / 2;
    QTest::mousePress(&fixture.view(), Qt::LeftButton, {}, barPoint(thumbMiddle));
    EXPECT_TRUE(track->pressed());
    QTest::mouseMove(&fixture.view(), barPoint(thumbMiddle + 20));
    QTest::mouseMove(&fixture.view(), barPoint(bar->height() - 1));
    QTest::mouseRelease(&fixture.view(), Qt::LeftButton, {}, barPoint(bar->height() - 1));
    // The last pixel of the bar is further than the thumb's middle can travel, so the drag must
    // stop exactly at the end of the content.
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), maxY);

    // A reset that jumps the view to the top does not wake the bar.
    QTest::mouseMove(&fixture.view(), QPoint(40, 150));
    // The bar has to come to rest with the pointer off it first; otherwise scrolling would still
    // be true from the drag and say nothing about the reset.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !bar->property("scrolling").toBool() && !bar->property("expanded").toBool(); }, 5000));
    // 300 rows still overflow the view, so the bar stays in use and only the position jumps.
    list->setProperty("model", 300);
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 0);
    // A frame has to pass before the check, to give the bar time to see the new position.
    ASSERT_TRUE(fixture.waitForFrame());
    EXPECT_FALSE(bar->property("scrolling").toBool());
}

// Rows are 60 pixels high, so a stop is a multiple of 60, while a notch of 120 is 72 pixels.
// Deltas too small to reach the next edge must be kept and not lost.
TEST(KitControls, RowSnappingCarriesSmallDeltasAndAnswersEveryNotch)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(rowList, QSize(300, 300)));
    QQuickItem* list = fixture.find("list");
    QObject* wheel = fixture.find("wheel");
    // A quarter of a notch: 72 × 30 / 120 = 18.
    call(wheel, "wheel", {-30, 0}); // 18 pixels: less than half a row
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 0);
    call(wheel, "wheel", {-30, 0}); // 36 carried: onto the next row edge
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 60);
    // Counted from the carried 36 this gives 108, and from the edge at 60 it gives 132; the
    // nearest edge is 120 either way.
    call(wheel, "wheel", {-120, 0}); // 72 more: a whole notch lands on a row edge
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 120);
}

TEST(KitControls, WheelTurnsFromTheServerGlideOntoRowEdges)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(rowList, QSize(300, 300)));
    QQuickItem* list = fixture.find("list");
    QObject* wheel = fixture.find("wheel");
    // The shared scene has animation off; this test needs the glide.
    wheel->setProperty("animate", true);
    // Each glide changes running twice, once at its start and once at its end.
    QSignalSpy glides(wheel, SIGNAL(runningChanged()));
    QSignalSpy overscrolled(wheel, SIGNAL(overscrolled(int, qreal)));
    // The pointer has to be over the list for the server to send the wheel event to this window.
    const QPoint middle = fixture.view().mapToGlobal(QPoint(150, 150));
    const auto turn = [&](qx::platform::WheelDirection direction) {
        return qx::platform::turnWheel(direction, 1, qx::platform::ScreenPoint{middle.x(), middle.y()});
    };
    // One notch is 72 pixels: it glides onto the first row edge, 60.
    ASSERT_EQ(turn(qx::platform::WheelDirection::Down), qx::platform::error::success);
    // Just after the turn running is still false, so waiting for that alone would pass before the
    // event came. Two changes prove that a glide began and ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return glides.count() >= 2 && !wheel->property("running").toBool(); }, 5000));
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 60);
    ASSERT_EQ(turn(qx::platform::WheelDirection::Up), qx::platform::error::success);
    // The count goes on from the first glide, so the second one is over at four.
    ASSERT_TRUE(QTest::qWaitFor([&] { return glides.count() >= 4 && !wheel->property("running").toBool(); }, 5000));
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 0);
    // At the top with nothing gliding, a notch up only reports the overscroll.
    ASSERT_EQ(turn(qx::platform::WheelDirection::Up), qx::platform::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return overscrolled.count() == 1; }, 5000));
    EXPECT_EQ(overscrolled.first().at(0).toInt(), -1);
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 0);
}

// The chords go through the X server, so the recorder sees the key codes and modifiers a real
// keyboard would give it.
TEST(KitControls, HotkeyRecorderTakesAChordFromTheKeyboard)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Rectangle {
    property var got: []
    HotkeyRecorder { objectName: "recorder"; x: 20; y: 20; onRecorded: hotkey => parent.got = parent.got.concat([hotkey]) }
}
)"));
    // Keys from the server go to the window with the input focus, which the view must have before
    // a chord is sent.
    fixture.view().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fixture.view()));
    QQuickItem* recorder = fixture.find("recorder");
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, centreOf(recorder));
    ASSERT_TRUE(recorder->property("recording").toBool());

    ASSERT_TRUE(pressChord({QStringLiteral("Control_L"), QStringLiteral("Shift_L"), QStringLiteral("a")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fixture.root()->property("got").toList().isEmpty(); }, 5000));
    // The text lists modifiers first and the letter in upper case, whatever was typed.
    EXPECT_EQ(fixture.root()->property("got").toList(), QVariantList{QStringLiteral("Ctrl+Shift+A")});
    EXPECT_FALSE(recorder->property("recording").toBool());

    // A bare letter is no shortcut: the recorder shows a hint and keeps recording, so the next
    // chord needs no new click.
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, centreOf(recorder));
    ASSERT_TRUE(pressChord({QStringLiteral("a")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder->property("partialIsHint").toBool(); }, 5000));
    EXPECT_EQ(recorder->property("partial").toString(), QStringLiteral("请同时按住 Ctrl、Alt 或 Win"));
    EXPECT_TRUE(recorder->property("recording").toBool());

    ASSERT_TRUE(pressChord({QStringLiteral("Shift_L"), QStringLiteral("1")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.root()->property("got").toList().size() == 2; }, 5000));
    // Shift turns the 1 key into an exclamation mark on common layouts, yet the record must name
    // the key. The keyName check below covers the same mapping directly.
    EXPECT_EQ(fixture.root()->property("got").toList().last().toString(), QStringLiteral("Shift+1"));

    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, centreOf(recorder));
    QTest::keyClick(&fixture.view(), Qt::Key_Escape, Qt::ControlModifier);
    // Escape leaves the recording even with Ctrl held.
    EXPECT_FALSE(recorder->property("recording").toBool());
    EXPECT_EQ(call(recorder, "keyName", {int(Qt::Key_Exclam)}).toString(), QStringLiteral("1"));
    EXPECT_EQ(call(recorder, "keyName", {int(Qt::Key_PageDown)}).toString(), QStringLiteral("PgDown"));
    // An empty name means the key cannot be named in a shortcut.
    EXPECT_EQ(call(recorder, "keyName", {int(Qt::Key_Plus)}).toString(), QString());
}
