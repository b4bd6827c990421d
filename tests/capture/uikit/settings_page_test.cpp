/*
 * Loads QML pages built from the kit's settings controls and checks how they behave, mostly by
 * reading properties of items found by objectName. One sample page serves the tests of tabs, label
 * places and style pictures; a second one ties a text field to a settings search in both
 * directions. Clicks are sent to the view by QTest, while the search test types real keys and
 * therefore needs the window to be active. The interface style is shared by the whole process, so
 * a test that changes it sets fluent again at its end.
 */
#include "quick_fixture.h"
#include "xtest_keys.h"

#include "capture/uikit/system_theme.h"

#include <QtQml/QQmlContext>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// A settings page of the kit, as the settings window lays one out.
constexpr char samplePage[] = R"(
import QtQuick
import Quillet
Rectangle {
    color: Theme.page
    WindowEdge { fill: Theme.page }
    Column {
        id: column
        objectName: "column"
        x: 24; y: 16; width: parent.width - 48; spacing: 12
        property int currentPage: 0
        property int currentTab: 0
        property real dpr: 1
        PageTabs { objectName: "tabs"; labels: ["常规", "快捷键", "外观"]; current: column.currentTab
                   onActivated: index => column.currentTab = index }
        SettingsSection {
            objectName: "general"; title: "截图"; glyph: "ph:gear"; page: 0; tab: 0
            SettingRow { title: "显示放大镜"; description: "拖动选区时在指针旁显示像素放大镜"; ToggleSwitch { checked: true } }
            SettingRow { title: "截图时包含鼠标指针"; ToggleSwitch {} }
            SettingRow { title: "保存位置"; tip: "图片默认保存的文件夹"
                         InputBox { width: 240; text: "~/Pictures" } FlatButton { text: "浏览" } }
            SettingRow { title: "截图快捷键"; HotkeyRecorder { hotkey: "Ctrl+Shift+A" } }
            SettingRow { title: "重置"; sub: true; FlatButton { text: "恢复默认"; danger: true } }
        }
        SettingsSection { objectName: "keys"; title: "快捷键"; page: 0; tab: 1
            SettingRow { title: "贴图"; KeyCap { keys: "F3" } } }
        Row {
            spacing: 8
            FlatButton { text: "确定"; highlighted: true }
            FlatButton { text: "取消" }
            FlatButton { glyph: "ph:copy"; flat: true }
            Item { width: 20; height: 1 }
            KeyCap { keys: "Ctrl" }
            KeyCap { keys: "F4"; taken: true }
        }
        Row {
            spacing: 8
            Repeater {
                model: ["folder", "doc", "xlsx", "pptx", "pdf", "png", "zip", "code", "audio", "video", "epub", "exe", "txt", "md"]
                Hook { width: 32; height: 32; part: Theme.typeIcon; kind: modelData }
            }
        }
        ScopeTabs { current: 1; labels: ["全部", "文件", "内容"] }
    }
}
)";

// A searchable settings column: a field whose keys drive the column's search.
constexpr char searchPage[] = R"(
import QtQuick
import Quillet
Rectangle {
    color: Theme.page
    InputBox {
        id: field; objectName: "field"; x: 24; y: 8; width: 300
        onTextChanged: column.search.query = text
        Keys.onPressed: event => { event.accepted = column.search.handleKey(event.key) }
    }
    Connections { target: column.search; function onQueryChanged() { field.text = column.search.query } }
    Column {
        id: column; objectName: "column"
        x: 24; y: 56; width: parent.width - 48; spacing: 12
        property int currentPage: 0
        property int currentTab: 0
        property var pages: [{"title": "Capture", "glyph": "ph:camera"}, {"title": "Pins", "glyph": "ph:push-pin"}]
        property var pageKeywords: [["screenshot"], ["sticky"]]
        property SettingsSearch search: SettingsSearch { column: column }
        function openPage(page, tab) { currentPage = page; currentTab = tab }
        SettingsSection { objectName: "capture"; title: "Selection"; page: 0; tab: 0
            SettingRow { objectName: "loupe"; title: "Show loupe"; description: "A magnifier beside the pointer"; ToggleSwitch { checked: true } }
            SettingRow { objectName: "cursor"; title: "Include the pointer"; keywords: ["mouse"]; ToggleSwitch {} } }
        SettingsSection { objectName: "saving"; title: "Saving"; page: 0; tab: 1
            SettingRow { objectName: "format"; title: "Picture format"; ScopeTabs { labels: ["PNG", "JPEG"] } } }
        SettingsSection { objectName: "pins"; title: "Pins"; page: 1; tab: 0
            SettingRow { objectName: "shadow"; title: "Pin shadow"; unlocks: [border]; ToggleSwitch { objectName: "shadowSwitch" } }
            SettingRow { id: border; objectName: "border"; title: "Magnified border"; shown: false } }
    }
}
)";

// Presses the keys one after another, each as a chord of its own, and stops at the first that
// fails. Success means only that the keys were sent; the caller has to wait for their effect.
bool typeKeys(const QStringList& keysyms)
{
    for (const QString& key : keysyms)
        if (!pressChord({key}))
            return false;
    return true;
}

} // namespace

TEST(SettingsPage, SectionsFollowTheColumnsTabAndRowsStackWideControls)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(samplePage, QSize(640, 560)));
    QQuickItem* general = fixture.find("general");
    QQuickItem* keys = fixture.find("keys");
    ASSERT_TRUE(general && keys);
    EXPECT_TRUE(general->isVisible());
    EXPECT_FALSE(keys->isVisible());
    // Visibility is bound to the column's properties and follows within the call, so no wait is
    // needed before the checks.
    fixture.find("column")->setProperty("currentTab", 1);
    EXPECT_FALSE(general->isVisible());
    EXPECT_TRUE(keys->isVisible());
    fixture.find("column")->setProperty("currentTab", 0);

    // The column is only 300 wide, so a field of 240 leaves too little room for its title and the
    // row has to stack. The switch in the second row is small enough to stay beside its title.
    QuickFixture narrow;
    ASSERT_TRUE(narrow.load(R"(
import QtQuick
import Quillet
Column {
    width: 300
    property int currentPage: 0
    property int currentTab: 0
    SettingsSection { page: 0
        SettingRow { objectName: "wide"; title: "A"; InputBox { width: 240 } }
        SettingRow { objectName: "small"; title: "B"; ToggleSwitch {} } }
}
)",
        QSize(300, 300)));
    EXPECT_TRUE(narrow.find("wide")->property("stackControl").toBool());
    EXPECT_FALSE(narrow.find("small")->property("stackControl").toBool());
}

TEST(SettingsPage, PageTabLabelsKeepTheirPlaceWhenChosen)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(samplePage, QSize(640, 560)));
    QQuickItem* tabs = fixture.find("tabs");
    const QVariantList before = tabs->property("segments").toList();
    ASSERT_EQ(before.size(), 3);
    // Set on the tabs directly, past the column's currentTab. The whole segment lists are
    // compared, so a label that moved or changed its width on being chosen would show up.
    tabs->setProperty("current", 2);
    EXPECT_EQ(tabs->property("segments").toList(), before);
}

TEST(SettingsPage, ScopeTabsActivateToggleAndSkipDisabledTabs)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Column {
    property var got: []
    ScopeTabs { objectName: "scope"; current: 1; disabled: [2]; subOf: 1; subValue: 5; subLabel: "图片"
                onActivated: scope => parent.got = parent.got.concat([scope]) }
    ScopeTabs { objectName: "multi"; multiSelect: true; checkedIndices: [0]
                onToggled: (index, on) => parent.got = parent.got.concat([index * 10 + (on ? 1 : 0)]) }
}
)"));
    QQuickItem* scope = fixture.find("scope");
    const QVariantList segments = scope->property("segments").toList();
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(scope->property("currentSegment").toInt(), 1);
    // Clicks 12 pixels inside the segment's left edge at half the height of the tabs. The
    // segment's x is relative to the tabs, so the point is mapped to the scene before it goes to
    // the view. The segments are read anew for each click, as an earlier one may have changed
    // them.
    const auto click = [&](QQuickItem* tabs, int index) {
        const QVariantMap segment = tabs->property("segments").toList().at(index).toMap();
        const QPointF at(segment.value(QStringLiteral("x")).toReal() + 12, tabs->height() / 2);
        QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, tabs->mapToScene(at).toPoint());
    };
    click(scope, 0);
    click(scope, 2); // disabled
    QQuickItem* multi = fixture.find("multi");
    click(multi, 0);
    click(multi, 1);
    // The first 0 is the scope tab activated at index 0; the click on disabled index 2 adds
    // nothing. The other tabs report index * 10 plus 1 when switched on: index 0 began checked and
    // goes off, giving 0, and index 1 goes on, giving 11.
    EXPECT_EQ(fixture.root()->property("got").toList(), (QVariantList{0, 0, 11}));
}

TEST(SettingsPage, BrandRingStopsWrapWithoutASeam)
{
    // Set before the scene is loaded, because its properties look for ringStops on the current
    // look.
    qx::SystemTheme::setUiStyle(QStringLiteral("brand"));
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(R"(
import QtQuick
import Quillet
Item {
    readonly property var empty: Theme.look.ringStops ? Theme.look.ringStops(0, 40, false, 72) : [0]
    readonly property var stops: Theme.look.ringStops ? Theme.look.ringStops(300, 40, false, 72) : []
    readonly property string name: Theme.look.name
    Hook { objectName: "field"; width: 300; height: 40; part: Theme.searchField; focused: true }
}
)"));
    EXPECT_EQ(fixture.root()->property("name").toString(), QStringLiteral("brand"));
    // A ring of no width must give no stops. A look without ringStops would yield [0] here and an
    // empty list below, so both checks fail rather than pass by accident.
    EXPECT_TRUE(fixture.root()->property("empty").toList().isEmpty());
    const QVariantList stops = fixture.root()->property("stops").toList();
    // Asserted rather than expected, since first() and last() below need a list that is not empty.
    ASSERT_EQ(stops.size(), 74);
    EXPECT_EQ(stops.first().toMap().value(QStringLiteral("position")).toReal(), 0);
    EXPECT_EQ(stops.last().toMap().value(QStringLiteral("position")).toReal(), 1);
    // Positions 0 and 1 are the same point of a closed ring, so different colours there would show
    // as a seam.
    EXPECT_EQ(
        stops.first().toMap().value(QStringLiteral("color")), stops.last().toMap().value(QStringLiteral("color")));
    // Equal neighbours are allowed, but a position may not go back.
    for (qsizetype i = 1; i < stops.size(); ++i)
        EXPECT_GE(stops[i].toMap().value(QStringLiteral("position")).toReal(),
            stops[i - 1].toMap().value(QStringLiteral("position")).toReal());
    ASSERT_TRUE(fixture.waitForFrame());
    fixture.saveReview(QStringLiteral("brand-search-ring"));
    // The style outlives this fixture, so later tests in the process would otherwise start in
    // brand.
    qx::SystemTheme::setUiStyle(QStringLiteral("fluent"));
}

TEST(SettingsPage, ScreenshotsOfEveryStyle)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(samplePage, QSize(640, 640)));
    // One fixture is kept for the four styles, so the page also has to restyle while it is shown,
    // without being loaded again.
    for (const QString& style :
        {QStringLiteral("brand"), QStringLiteral("tactile"), QStringLiteral("fluent"), QStringLiteral("liquid")}) {
        qx::SystemTheme::setUiStyle(style);
        // Without a fresh frame the picture could still show the style before.
        ASSERT_TRUE(fixture.waitForFrame());
        const QImage picture = fixture.saveReview(QStringLiteral("settings-page-") + style);
        // Only the taking of the picture is checked here; how a style looks is left to whoever
        // views the saved pictures.
        EXPECT_FALSE(picture.isNull());
    }
    qx::SystemTheme::setUiStyle(QStringLiteral("fluent"));
}

TEST(SettingsPage, SearchFindsRowsKeysMoveThroughThemAndRevealOne)
{
    QuickFixture fixture;
    ASSERT_TRUE(fixture.load(searchPage, QSize(640, 600)));
    // The keys are sent through the window system and not to this view, so they reach the field
    // only while its window is active.
    fixture.view().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fixture.view()));
    QObject* column = fixture.find("column");
    // The search object is held in a property of the column and is not an item in the scene, so it
    // is reached through the column.
    QObject* search = column->property("search").value<QObject*>();
    ASSERT_TRUE(search);
    const auto item = [&](const char* name) { return fixture.find(name); };
    EXPECT_FALSE(search->property("active").toBool());
    EXPECT_TRUE(item("capture")->isVisible());
    EXPECT_FALSE(item("pins")->isVisible());
    // The field needs the focus, for its key handler passes the keys on to the search.
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, centreOf(item("field")));

    // "mag": the loupe by its description; the hidden border by its title, through the row that opens it.
    ASSERT_TRUE(typeKeys({QStringLiteral("m"), QStringLiteral("a"), QStringLiteral("g")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->property("query").toString() == QLatin1String("mag"); }, 5000));
    // The two finds are the loupe and the border. "Shadow" does not contain the typed letters, so
    // that row appears only because it unlocks the border. Sections of both pages show at once,
    // whatever page is open, and case is ignored: "mag" finds "Magnified".
    EXPECT_EQ(search->property("total").toInt(), 2);
    EXPECT_TRUE(item("capture")->isVisible());
    EXPECT_TRUE(item("pins")->isVisible());
    EXPECT_FALSE(item("saving")->isVisible());
    EXPECT_TRUE(item("loupe")->isVisible());
    EXPECT_FALSE(item("cursor")->isVisible());
    // Being found does not show a row whose shown is false; the row that unlocks it names it in a
    // line of its own instead.
    EXPECT_FALSE(item("border")->isVisible());
    EXPECT_TRUE(item("shadow")->property("unlocked").toBool());
    QObject* line = item("shadow")->property("unlockLine").value<QObject*>();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->property("text").toString(), QStringLiteral("打开后可以设置：Magnified border"));
    EXPECT_TRUE(item("capture")->property("leads").toBool());
    EXPECT_TRUE(item("pins")->property("leads").toBool());
    // The first find is current as soon as there are results, before an arrow key is pressed.
    EXPECT_TRUE(item("loupe")->property("current").toBool());

    // With two finds the path is loupe, shadow, loupe for the two Down presses, and Up from the
    // first wraps back to the shadow. Each step waits for its row to become current, so a key is
    // never pressed before the last one took effect.
    ASSERT_TRUE(pressChord({QStringLiteral("Down")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("shadow")->property("current").toBool(); }, 5000));
    QObject* marks = item("shadow")->property("marks").value<QObject*>();
    ASSERT_TRUE(marks);
    ASSERT_TRUE(pressChord({QStringLiteral("Down")})); // wraps round
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("loupe")->property("current").toBool(); }, 5000));
    ASSERT_TRUE(pressChord({QStringLiteral("Up")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return item("shadow")->property("current").toBool(); }, 5000));
    ASSERT_TRUE(fixture.waitForFrame());
    fixture.saveReview(QStringLiteral("settings-search"));

    // Return reveals it: the search ends, its page opens and its switch takes the focus.
    ASSERT_TRUE(pressChord({QStringLiteral("Return")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search->property("active").toBool(); }, 5000));
    // The shadow's section is on page 1 while page 0 was open, so revealing it has to change the
    // page.
    EXPECT_EQ(column->property("currentPage").toInt(), 1);
    EXPECT_TRUE(item("pins")->isVisible());
    EXPECT_FALSE(item("capture")->isVisible());
    EXPECT_TRUE(item("shadowSwitch")->hasActiveFocus());
    // Ending the search empties the query, and the page's Connections copies that into the field.
    // The field's own handler then sets the same empty query, which is no change, so the two do
    // not call each other for ever. An empty field also matters below, where "png" would otherwise
    // follow "mag".
    EXPECT_EQ(item("field")->property("text").toString(), QString());

    // The words on a control find its row; Escape ends the search.
    QTest::mouseClick(&fixture.view(), Qt::LeftButton, {}, centreOf(item("field")));
    ASSERT_TRUE(typeKeys({QStringLiteral("p"), QStringLiteral("n"), QStringLiteral("g")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return search->property("query").toString() == QLatin1String("png"); }, 5000));
    EXPECT_TRUE(item("format")->isVisible());
    EXPECT_EQ(search->property("total").toInt(), 1);
    // The row is found by a label inside its control, and valueFound tells which label matched, so
    // that only PNG is picked out and not JPEG beside it.
    EXPECT_TRUE(call(item("format"), "valueFound", {QStringLiteral("PNG")}).toBool());
    EXPECT_FALSE(call(item("format"), "valueFound", {QStringLiteral("JPEG")}).toBool());
    ASSERT_TRUE(pressChord({QStringLiteral("Escape")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !search->property("active").toBool(); }, 5000));
    // The format row belongs to page 0, tab 1, but the reveal above left page 1 open, so without
    // the search it is hidden again.
    EXPECT_FALSE(item("format")->isVisible());
}
