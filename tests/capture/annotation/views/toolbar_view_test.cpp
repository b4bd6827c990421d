/*
 * Runs the toolbar's QML in two settings: over a captured screen, with a stub session that records
 * each request, and in the editor, where requests leave through the action signal. The tests
 * change the session's or the bar's properties, or use the mouse and keys, and then read the bar's
 * properties, the annotation model or the recorded lists. Layout is only settled after a polish,
 * so tests that change the rows wait for one before they measure. The key list has tests of its
 * own for its place, its closing and its separate window.
 */
#include "view_fixture.h"

#include "capture/screen/capture_session.h"
#include "capture/uikit/system_theme.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtQuickTest/quicktest.h>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace qx::capture;
using namespace qx::capture::annot;
using namespace qx::capture::testing;

namespace {

// The toolbar over a stand-in session that records what it is asked.
constexpr const char* capturedToolbar = R"(
import QtQuick
import Quillet
Item {
    property alias bar: bar
    property alias session: stub
    QtObject {
        id: stub
        property var hiddenButtons: []
        property var unavailableButtons: []
        property var toolbarRows: ["rect,ellipse,arrow,text,mosaic,spotlight,undo,redo,ocr,qr",
            "long,round,pin,hang,save,help,cancel,copy"]
        property bool lineAvailable: false
        property bool ocrAvailable: true
        property int cornerRadius: 0
        property var acted: []
        property var moves: []
        function act(which) { acted = acted.concat([which]) }
        function stepCornerRadius() { cornerRadius = cornerRadius === 0 ? 6 : cornerRadius === 6 ? 12 : 0 }
        function setCornerRadius(radius) { cornerRadius = radius }
        function keyPressed(key, modifiers, autoRepeat) { return false }
        function keyReleased(key) {}
    }
    AnnotateToolbar {
        id: bar
        objectName: "bar"
        x: 20
        y: 20
        session: stub
        annot: previewAnnotation
        movable: true
        blockRect: Qt.rect(x, y, width, height)
        onMoveBy: (dx, dy) => stub.moves = stub.moves.concat([[dx, dy]])
    }
}
)";

// There is no session here, so the root collects the signals in actions. It assigns a new array
// each time, because a push into the old one would not count as a change of the property.
constexpr const char* editorToolbar = R"(
import QtQuick
import Quillet
Item {
    property alias bar: bar
    property var actions: []
    AnnotateToolbar {
        id: bar
        objectName: "bar"
        x: 10
        y: 10
        editor: true
        annot: previewAnnotation
        onAction: which => actions = actions.concat([which])
    }
}
)";

// Turns a list property from QML into strings, so that a row can be compared with its expected ids
// and "|" separators in one go.
QStringList strings(const QVariant& list)
{
    QStringList out;
    for (const QVariant& v : list.toList())
        out.append(v.toString());
    return out;
}

// bar and session point at objects inside the window's QML tree. They belong to that tree, so
// nothing here deletes them.
struct Toolbar : ::testing::Test, ViewFixture {
    QObject* bar = nullptr;
    QObject* session = nullptr;

    void SetUp() override
    {
        capture();
        // A fatal failure in SetUp() makes gtest skip the test's body, so the tests can use bar
        // and session without checking them.
        ASSERT_TRUE(show(capturedToolbar, QSize(900, 420)));
        bar = quick.root()->property("bar").value<QObject*>();
        session = quick.root()->property("session").value<QObject*>();
        ASSERT_TRUE(bar && session);
        QQuickTest::qWaitForPolish(&quick.view());
    }
    // The key list lies in the window's top layer, outside the root item.
    QQuickItem* keysCard()
    {
        return quick.view().contentItem()->findChild<QQuickItem*>(QStringLiteral("captureKeysCard"));
    }
    // Also asks that the card be in the toolbar's own window, so a key list opened in a separate
    // window does not count as shown here. A card that does not exist counts as not shown.
    bool keysShown()
    {
        QQuickItem* card = keysCard();
        return card && card->isVisible() && card->window() == &quick.view();
    }
    // Asks the bar where it would put a list of the given size, without opening one. The arguments
    // and the result are QVariant because that is how an untyped QML function appears to
    // invokeMethod().
    QPointF keysPlace(double width, double height, double windowWidth, double windowHeight)
    {
        QVariant place;
        QMetaObject::invokeMethod(bar, "keysPlace", Q_RETURN_ARG(QVariant, place), Q_ARG(QVariant, width),
            Q_ARG(QVariant, height), Q_ARG(QVariant, windowWidth), Q_ARG(QVariant, windowHeight));
        return place.toPointF();
    }
    // Converts the recorded values to int, so that they compare directly with the CaptureSession
    // constants in the tables.
    QList<int> acted() const
    {
        QList<int> out;
        for (const QVariant& v : session->property("acted").toList())
            out.append(v.toInt());
        return out;
    }
    // The session describes a row as one string of ids joined by commas: {"rect", "copy"} and
    // {"pin"} become "rect,copy" and "pin". Waiting for the polish lets callers read positions and
    // sizes straight away.
    void rows(const QStringList& first, const QStringList& second)
    {
        session->setProperty("toolbarRows", QStringList{first.join(u','), second.join(u',')});
        QQuickTest::qWaitForPolish(&quick.view());
    }
};

} // namespace

// A separator stands only between two groups that both show something. The first row can begin
// with one because the select button comes before it: "undo" is in another group than select,
// while "rect" shares its group and needs none.
TEST_F(Toolbar, LaysOutRowsWithSeparatorsBetweenGroupsAndLeavesOffWhatCannotShow)
{
    // hidden and absent go to different session properties, but both take the button out. In the
    // second row of the second case "record" leaves no trace, not even a doubled separator.
    struct Case {
        const char* what;
        QStringList first, second, hidden, absent;
        bool pinnable;
        QStringList wantFirst, wantSecond;
    } cases[] = {
        {"groups", {"undo", "redo", "ocr"}, {"undo", "redo", "ocr"}, {}, {}, true, {"|", "undo", "redo", "|", "ocr"},
            {"undo", "redo", "|", "ocr"}},
        {"hidden and unavailable", {"rect", "qr", "ocr"}, {"long", "record", "pin", "copy"}, {"qr"}, {"record"}, true,
            {"rect", "|", "ocr"}, {"long", "|", "pin", "|", "copy"}},
        {"no pin, no clothesline", {"rect"}, {"pin", "hang", "save"}, {}, {}, false, {"rect"}, {"save"}},
        {"empty ids", {"", "rect", ""}, {"", "copy"}, {}, {}, true, {"rect"}, {"copy"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three are set on each pass, since the bar and the session live through the whole
        // loop and would keep the last case's values.
        session->setProperty("hiddenButtons", c.hidden);
        session->setProperty("unavailableButtons", c.absent);
        bar->setProperty("pinnable", c.pinnable);
        rows(c.first, c.second);
        EXPECT_EQ(strings(bar->property("firstRow")), c.wantFirst);
        EXPECT_EQ(strings(bar->property("secondRow")), c.wantSecond);
    }
}

// The rows swap places when the bar opens upwards, but only while there are two of them.
TEST_F(Toolbar, ASecondRowLeftEmptyShowsOneCardThatNeverFlips)
{
    bar->setProperty("opensDown", false);
    rows({"rect", "copy"}, {"pin"});
    EXPECT_TRUE(bar->property("flipped").toBool());
    QQuickItem* row1 = item("captureToolbarRow1");
    QQuickItem* row2 = item("captureToolbarRow2");
    ASSERT_TRUE(row1 && row2);
    EXPECT_EQ(row2->y(), 0);
    // Flipped, the second row is on top at 0 and the first starts below it, after a gap of 4.
    EXPECT_EQ(row1->y(), row2->height() + 4);

    // Hiding the row's only button empties it. opensDown is still false, so flipped turning false
    // below comes from the missing row alone.
    session->setProperty("hiddenButtons", QStringList{"pin"});
    QQuickTest::qWaitForPolish(&quick.view());
    EXPECT_FALSE(bar->property("secondShown").toBool());
    EXPECT_FALSE(bar->property("flipped").toBool());
    EXPECT_FALSE(row2->isVisible());
    EXPECT_EQ(row1->y(), 0);
    // This is 44, the height of one card: neither the empty row nor the gap before it may add to
    // the bar.
    EXPECT_EQ(bar->property("height").toDouble(), 36 + 2 * 4);
    // The first card: pad, grip 24, select 32, rect 32, separator 8, copy 32, with spacing 4 between.
    EXPECT_EQ(row1->width(), 4 + 24 + 4 + 32 + 4 + 32 + 4 + 8 + 4 + 32 + 4);
}

// The number in a tool button's name is its index in the model, and -1 is no tool. There are two
// ways to drop a tool, its own button and the select button, and both are tried.
TEST_F(Toolbar, ToolButtonsChooseAndDropTheModelsTool)
{
    EXPECT_TRUE(tap("captureToolbarSelect"));
    EXPECT_EQ(model.tool(), -1) << "select with no tool leaves the tool off";
    ASSERT_TRUE(tap("captureToolbarTool2"));
    EXPECT_EQ(model.tool(), toolIndex(Kind::Arrow));
    EXPECT_TRUE(item("captureToolbarTool2")->property("on").toBool());
    EXPECT_FALSE(item("captureToolbarSelect")->property("on").toBool());
    ASSERT_TRUE(tap("captureToolbarTool2"));
    EXPECT_EQ(model.tool(), -1) << "the current tool's button turns it off";
    ASSERT_TRUE(tap("captureToolbarTool0"));
    ASSERT_TRUE(tap("captureToolbarSelect"));
    EXPECT_EQ(model.tool(), -1);
}

// The mouse button matters: a left click on captureToolbarOcr asks for Ocr and a right click for
// OcrTable, while a right click on the QR button must ask for nothing.
TEST_F(Toolbar, ActionButtonsAskTheSession)
{
    struct Case {
        const char* button;
        Qt::MouseButton mouse;
        QList<int> acted;
    } cases[] = {
        {"captureToolbar_copy", Qt::LeftButton, {CaptureSession::Copy}},
        {"captureToolbar_cancel", Qt::LeftButton, {CaptureSession::Cancel}},
        {"captureToolbarOcr", Qt::LeftButton, {CaptureSession::Ocr}},
        {"captureToolbarOcr", Qt::RightButton, {CaptureSession::OcrTable}},
        {"captureToolbar_qr", Qt::RightButton, {}},
        {"captureToolbar_long", Qt::LeftButton, {CaptureSession::Long}},
        {"captureToolbar_pin", Qt::LeftButton, {CaptureSession::Pin}},
        {"captureSaveButton", Qt::LeftButton, {CaptureSession::Save}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.mouse == Qt::RightButton ? " right" : ""));
        // Emptied for each row so that the whole list can be compared, which also catches a click
        // that is sent twice.
        session->setProperty("acted", QVariantList());
        QQuickItem* button = item(c.button);
        ASSERT_TRUE(button && button->isVisible());
        clickAt(centreOf(button), c.mouse);
        EXPECT_EQ(acted(), c.acted);
    }

    // Rounded corners step on a click and go back to square on a right click.
    QQuickItem* round = item("captureToolbarRound");
    ASSERT_TRUE(round);
    clickAt(centreOf(round));
    EXPECT_EQ(session->property("cornerRadius").toInt(), 6);
    EXPECT_TRUE(round->property("on").toBool());
    EXPECT_EQ(round->property("tip").toString(), QStringLiteral("圆角 6 像素：再点一下换下一档，右键改回直角"));
    // From 6 another left click would step to 12, so the 0 below shows that the right click was
    // treated differently.
    clickAt(centreOf(round), Qt::RightButton);
    EXPECT_EQ(session->property("cornerRadius").toInt(), 0);
    EXPECT_FALSE(round->property("on").toBool());
}

// The buttons' state and tips come from the model's history, so an item added without the toolbar
// must enable undo too.
TEST_F(Toolbar, UndoAndRedoFollowTheModelsHistory)
{
    QQuickItem* undo = item("captureToolbar_undo");
    QQuickItem* redo = item("captureToolbar_redo");
    ASSERT_TRUE(undo && redo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_EQ(undo->property("tip").toString(), QStringLiteral("撤销"));
    addRect(QRect(20, 20, 60, 40));
    ASSERT_TRUE(model.canUndo());
    EXPECT_TRUE(undo->isEnabled());
    // The tip names the step that would be undone, and is just the bare word when there is none.
    EXPECT_EQ(undo->property("tip").toString(), QStringLiteral("撤销 %1").arg(model.undoLabel()));
    clickAt(centreOf(undo));
    EXPECT_EQ(model.itemCount(), 0);
    EXPECT_TRUE(redo->isEnabled());
    clickAt(centreOf(redo));
    EXPECT_EQ(model.itemCount(), 1);
}

// The same tool can have other keys in the editor: the rectangle has only "1" over a capture, but
// "R / 1" in the editor.
TEST_F(Toolbar, ToolTipsShowTheToolsKeys)
{
    struct Case {
        Kind kind;
        bool editor;
        const char* keys;
    } cases[] = {
        {Kind::Rect, false, "1"},
        {Kind::Ellipse, false, "E / 2"},
        {Kind::Spotlight, false, "G"},
        {Kind::Rect, true, "R / 1"},
    };
    const QVariantList tools = model.property("tools").toList();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        bar->setProperty("editor", c.editor);
        // The model's tools list is in the order of toolIndex(), so the index picks the entry that
        // the bar's own function takes.
        const QVariant entry = tools.value(toolIndex(c.kind));
        EXPECT_EQ(call(bar, "toolKeys", {entry}).toString(), QString::fromLatin1(c.keys));
    }

    // The one tip follows the pointer: the ellipse's name and keys, then nothing once it leaves.
    bar->setProperty("editor", false);
    QQuickTest::qWaitForPolish(&quick.view());
    QQuickItem* ellipse = item("captureToolbarTool1");
    ASSERT_TRUE(ellipse);
    QTest::mouseMove(&quick.view(), centreOf(ellipse));
    // The tip is set some time after the pointer arrives, so the test waits for it to name the
    // ellipse's button.
    ASSERT_TRUE(waitUntil([&] { return bar->property("tip").toMap().value("item").value<QQuickItem*>() == ellipse; }));
    EXPECT_EQ(ellipse->property("tip").toString(), QStringLiteral("椭圆"));
    EXPECT_EQ(ellipse->property("tipKeys").toString(), QStringLiteral("E / 2"));
    QTest::mouseMove(&quick.view(), QPoint(880, 400));
    // Either no tip at all or a map without an item counts as gone.
    ASSERT_TRUE(
        waitUntil([&] { return bar->property("tip").isNull() || !bar->property("tip").toMap().contains("item"); }));
}

// Every move reports the offset from the point of the press, so the receiver must add it to the
// place where the drag began and not to the last place.
TEST_F(Toolbar, TheGripMovesByTheWholeOffsetSincePressed)
{
    QQuickItem* grip = item("captureToolbarGrip");
    ASSERT_TRUE(grip && grip->isVisible());
    const QPoint from = centreOf(grip);
    QTest::mouseMove(&quick.view(), from);
    QTest::mousePress(&quick.view(), Qt::LeftButton, {}, from);
    // The pointer goes to (10, 5), (20, 0) and (30, 5) from the press. The last step alone is (10,
    // 5), so a last entry of (30, 5) can only be the whole offset.
    for (int step = 1; step <= 3; ++step)
        QTest::mouseMove(&quick.view(), from + QPoint(10 * step, 5 * (step % 2)));
    // Read before the release, so that nothing the release might send can stand in for the last
    // move.
    const QVariantList moves = session->property("moves").toList();
    QTest::mouseRelease(&quick.view(), Qt::LeftButton, {}, from + QPoint(30, 5));
    ASSERT_GE(moves.size(), 3);
    EXPECT_EQ(moves.first().toList(), (QVariantList{0.0, 0.0})) << "a move at the drag's start";
    EXPECT_EQ(moves.last().toList(), (QVariantList{30.0, 5.0})) << "the whole offset, not the last step";

    // With focus, the arrows move by 1, with Shift by 10.
    session->setProperty("moves", QVariantList());
    // The arrow keys go to the item with focus, so the grip has to take it first.
    grip->forceActiveFocus();
    QTest::keyClick(&quick.view(), Qt::Key_Left);
    QTest::keyClick(&quick.view(), Qt::Key_Down, Qt::ShiftModifier);
    const QVariantList keyed = session->property("moves").toList();
    ASSERT_EQ(keyed.size(), 2);
    EXPECT_EQ(keyed[0].toList(), (QVariantList{-1.0, 0.0}));
    EXPECT_EQ(keyed[1].toList(), (QVariantList{0.0, 10.0}));
}

// Opens the list three times to try its three ways of closing: a press outside it, closeKeys(),
// and the loss of the help button.
TEST_F(Toolbar, TheKeyListOpensFromHelpAndClosesOnAPressElsewhere)
{
    ASSERT_TRUE(tap("captureToolbarHelp"));
    ASSERT_TRUE(bar->property("keysOpen").toBool());
    ASSERT_TRUE(waitUntil([this] { return keysShown(); }));
    QQuickItem* card = keysCard();
    EXPECT_EQ(int(card->width()) % 4, 0);
    EXPECT_EQ(int(card->height()) % 4, 0);
    // Taller than the window: beside the rows, clear of them, the rest scrolled.
    const QRectF list = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    // The QML places the bar at (20, 20), so this is the area of both rows in the window.
    const QRectF rows(20, 20, bar->property("width").toDouble(), bar->property("height").toDouble());
    EXPECT_FALSE(list.intersects(rows)) << "the key list covers the toolbar";
    // The window is 900 by 420; a margin of 4 on each side leaves 892 by 412 for the list.
    EXPECT_TRUE(QRectF(4, 4, 892, 412).contains(list));
    QQuickItem* view = card->findChild<QQuickItem*>(QStringLiteral("captureKeysView"));
    ASSERT_TRUE(view);
    // The content is taller than the view that shows it, so the list really does have to scroll at
    // this window size.
    EXPECT_GT(view->property("contentHeight").toDouble(), view->height());
    quick.saveReview(QStringLiteral("toolbar-keys"));
    clickAt(QPoint(880, 400));
    EXPECT_FALSE(bar->property("keysOpen").toBool());
    EXPECT_FALSE(keysShown());

    ASSERT_TRUE(tap("captureToolbarHelp"));
    EXPECT_TRUE(call(bar, "closeKeys").toBool());
    // closeKeys() tells whether there was a list to close, so the second call in a row returns
    // false.
    EXPECT_FALSE(call(bar, "closeKeys").toBool());

    // Hiding the help button closes the list.
    ASSERT_TRUE(tap("captureToolbarHelp"));
    session->setProperty("hiddenButtons", QStringList{"help"});
    EXPECT_FALSE(bar->property("keysOpen").toBool());
}

// The list's right edge meets the rows' at 100 + 300 = 400, so a width of 200 gives x = 200. Under
// the rows it starts at 200 + 92 + 4 = 296. A height of 250 ends at 546 and fits in 600; a height
// of 320 would end at 616, so it goes above, where 200 - 4 - 320 = -124 is raised to 4. Opening
// upwards, 150 gives 200 - 4 - 150 = 46, while 250 would give -54 and so goes below.
TEST_F(Toolbar, TheKeyListOpensOnTheSideWithRoomAlignedToTheRowsRightEdge)
{
    // Rows at (100, 200) 300 × 92 in a 1000 × 600 window; the list is 200 wide.
    bar->setProperty("blockRect", QRectF(100, 200, 300, 92));
    struct Case {
        bool opensDown;
        double listHeight;
        QPointF place;
    } cases[] = {
        {true, 250, {200, 296}}, // room below: under the rows
        {true, 320, {200, 4}}, // no room below: above, kept off the edge
        {false, 150, {200, 46}}, // room above: over the rows
        {false, 250, {200, 296}}, // no room above: below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listHeight);
        bar->setProperty("opensDown", c.opensDown);
        EXPECT_EQ(keysPlace(200, c.listHeight, 1000, 600), c.place);
    }
    // Near the window's right edge the list keeps its margin.
    bar->setProperty("blockRect", QRectF(10, 200, 100, 92));
    // The rows end at x = 110, so a list 200 wide would begin at -90; it is held at 4 instead.
    EXPECT_EQ(keysPlace(200, 100, 1000, 600).x(), 4);
}

// A popup host changes where the list lives: it gets a top-level window and may reach beyond the
// toolbar's window.
TEST_F(Toolbar, WithAPopupHostTheKeyListOpensInAWindowOfItsOwn)
{
    // The host reports a large area from (0, 0), so there is room below the toolbar, and it counts
    // how often a window is handed to it for preparation.
    QObject* host = createQml(quick.engine(), R"(
import QtQuick
QtObject {
    property int prepared: 0
    function screenArea(point) { return Qt.rect(0, 0, 4000, 3000) }
    function prepareMenuWindow(window) { prepared += 1 }
}
)");
    ASSERT_TRUE(host);
    bar->setProperty("popupHost", QVariant::fromValue(host));
    ASSERT_TRUE(tap("captureToolbarHelp"));
    QWindow* own = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The list's window is not part of the view's item tree, so it is looked for among the
        // application's top-level windows.
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            if (w->objectName() == QStringLiteral("captureKeysWindow") && w->isVisible())
                own = w;
        }
        return own != nullptr;
    }));
    EXPECT_EQ(host->property("prepared").toInt(), 1);
    EXPECT_FALSE(keysShown()) << "nothing opens inside the toolbar's window";
    // Below the toolbar's window, its right edge on the rows' right edge.
    const QRect view = quick.view().geometry();
    // The gap of 4 is counted from the bottom of the whole view and not from the rows, so the list
    // does not overlap the toolbar's window.
    EXPECT_EQ(own->y(), view.y() + view.height() + 4);
    const QPoint corner = quick.view().mapToGlobal(QPoint(20 + int(bar->property("width").toDouble()), 20));
    // A list wider than the space to the left of the rows' right edge would start below 0, where
    // the host's area begins, so it is moved to 0.
    EXPECT_EQ(own->x(), std::max(0, corner.x() - own->width())) << "kept inside the work area";
    EXPECT_TRUE(call(bar, "closeKeys").toBool());
    EXPECT_FALSE(own->isVisible());
}

// The editor has a single row without the grip and the rounded corners button, and its requests
// come out in the order of the taps. The table button is one of its own here, while over a capture
// the table is a right click on the OCR button.
TEST(EditorToolbar, OneCardOfTheEditorsRowSendsActionsOut)
{
    ViewFixture f;
    f.editor();
    ASSERT_TRUE(f.show(editorToolbar, QSize(900, 120)));
    QQuickTest::qWaitForPolish(&f.quick.view());
    QObject* bar = f.quick.root()->property("bar").value<QObject*>();
    ASSERT_TRUE(bar);
    EXPECT_FALSE(f.shown("captureToolbarRow2"));
    EXPECT_FALSE(f.shown("captureToolbarGrip"));
    const QStringList row = strings(bar->property("firstRow"));
    EXPECT_EQ(row.first(), QStringLiteral("rect"));
    EXPECT_EQ(row.count(QStringLiteral("|")), 5);
    EXPECT_EQ(row.last(), QStringLiteral("copy"));
    EXPECT_FALSE(f.shown("captureToolbarRound"));
    ASSERT_TRUE(f.tap("captureToolbar_copy"));
    ASSERT_TRUE(f.tap("captureToolbar_pin"));
    ASSERT_TRUE(f.tap("captureToolbarTable"));
    const QVariantList actions = f.quick.root()->property("actions").toList();
    EXPECT_EQ(
        actions, (QVariantList{int(CaptureSession::Copy), int(CaptureSession::Pin), int(CaptureSession::OcrTable)}));
}

// Makes pictures for a person to look at. The only checks are that the toolbar loads, takes a tap
// and draws a frame.
TEST(ToolbarLook, ReviewPicturesLightAndDark)
{
    for (const bool dark : {false, true}) {
        // Set before the fixture is built, so that the window is created with the colour scheme
        // already in place.
        qx::SystemTheme::setDarkScheme(dark);
        ViewFixture f;
        f.capture();
        ASSERT_TRUE(f.show(capturedToolbar, QSize(760, 140)));
        ASSERT_TRUE(f.tap("captureToolbarTool2"));
        // The tap changes how the tool button looks, so a frame has to be drawn before the picture
        // is saved.
        ASSERT_TRUE(f.quick.waitForFrame());
        f.quick.saveReview(dark ? QStringLiteral("toolbar-dark") : QStringLiteral("toolbar-light"));
    }
    // The scheme is shared by the whole process, and every case runs in the same one, so it is put
    // back to light for the tests that follow.
    qx::SystemTheme::setDarkScheme(false);
}
