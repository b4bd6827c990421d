/*
 * Drives a Presenter through its hooks instead of a real desktop: the monitors, the cursor's
 * screen and the foreground window are made up, and the settings go to an ini file in a temporary
 * folder. Tests open the presenter, send mouse and key events to its screens, then look at the
 * items on each page, the mode and the recorded activations. The screens share one tool, one set
 * of styles and one undo order, so many tests act on one screen and check another. A screen is
 * fetched only after open() has made it.
 */
#include "capture/presenter/presenter.h"

#include "capture/annotation/hit_testing.h"
#include "capture/settings/ini_store.h"
#include "capture/settings/ini_writer.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace qx::capture;
using namespace qx::capture::annot;

namespace {

// Two monitors side by side, the presenter's settings in an ini file.
struct PresenterTest : ::testing::Test {
    // Declared before the presenter, so it is destroyed after it and the ini file's folder
    // outlives the presenter.
    QTemporaryDir folder;
    Presenter presenter;
    int atCursor = 0;
    // The window reported as being in front before the presenter; the tests expect this same
    // number back in activated when the presenter closes or lets input through.
    quint64 foreground = 77;
    QList<quint64> activated;

    QString iniPath() const { return folder.filePath(QStringLiteral("presenter.ini")); }

    void SetUp() override
    {
        Presenter::Hooks hooks;
        // The second monitor is 640x400 picture pixels at ratio 2, which makes it 320x200 in the
        // logical pixels that stroke() uses, the same as the first.
        hooks.monitors = [] { return QList<Presenter::Monitor>{{QSize(320, 200), 1.0}, {QSize(640, 400), 2.0}}; };
        hooks.screenAtCursor = [this] { return atCursor; };
        hooks.foreignForeground = [this] { return foreground; };
        hooks.activate = [this](quint64 w) {
            activated.append(w);
            return true;
        };
        hooks.windowAtCursor = [] { return quint64(5); };
        // The lambdas hold their own copy of the path, and each call asks for the store again, so
        // a value a test writes straight to the file's store is seen by the next presenter that
        // opens.
        const QString path = iniPath();
        hooks.readSetting
            = [path](const QString& key) { return qx::ini::store(path).value(QStringLiteral("Presenter/") + key); };
        hooks.writeSetting = [path](const QString& key, const QVariant& value) {
            qx::ini::store(path).setValue(QStringLiteral("Presenter/") + key, value);
        };
        presenter.setHooks(hooks);
    }

    // The settings writer finishes with the file before its folder goes.
    void TearDown() override { EXPECT_TRUE(qx::ini::waitForFile(iniPath(), 10000)); }

    // Reads past the presenter, so a test sees what was really handed to the settings and not what
    // the presenter remembers.
    QVariant setting(const char* key) const
    {
        return qx::ini::store(iniPath()).value(QStringLiteral("Presenter/") + QLatin1String(key));
    }

    // Dereferences without a check: the index must be that of a screen that exists.
    PresenterScreen& screen(int i) { return *presenter.screenAt(i); }

    // A stroke in logical pixels of screen i.
    void stroke(int i, QPointF from, QPointF to)
    {
        // The halfway move gives freehand tools a point between the ends, and the last move
        // reaches the end before the button is released there.
        screen(i).mousePressed(from.x(), from.y(), Qt::LeftButton, 0);
        screen(i).mouseMoved((from.x() + to.x()) / 2, (from.y() + to.y()) / 2, 0);
        screen(i).mouseMoved(to.x(), to.y(), 0);
        screen(i).mouseReleased(to.x(), to.y(), Qt::LeftButton);
    }
};

} // namespace

TEST_F(PresenterTest, OpensOnceWithAPageForEveryMonitor)
{
    int modes = 0;
    QObject::connect(&presenter, &Presenter::modeChanged, [&] { ++modes; });
    presenter.open();
    presenter.open();
    // The second open() changes nothing. The two close() calls below likewise add one change,
    // which brings the count to 2.
    EXPECT_EQ(modes, 1);
    ASSERT_EQ(presenter.screenCount(), 2);
    EXPECT_EQ(presenter.mode(), Presenter::Mode::Draw);
    EXPECT_EQ(screen(1).desk()->picture().size(), QSize(640, 400));
    EXPECT_EQ(screen(1).desk()->document().dpr, 2.0);
    EXPECT_TRUE(screen(0).desk()->compositor().transparent);
    EXPECT_EQ(presenter.tool(), int(Kind::Pen));
    EXPECT_EQ(toolStyle(presenter.styles(), Kind::Pen).width, 6);
    EXPECT_FALSE(presenter.hint().isEmpty());
    EXPECT_TRUE(setting("RecordHintSeen").toBool());
    presenter.close();
    presenter.close();
    EXPECT_EQ(modes, 2);
    // The window is given back once, although close() was called twice.
    EXPECT_EQ(activated, QList<quint64>{77});
    presenter.open();
    EXPECT_TRUE(presenter.hint().isEmpty()) << "the record hint shows once";
}

TEST_F(PresenterTest, EveryToolDrawsOnAPage)
{
    presenter.open();
    AnnotationModel* desk = screen(0).desk();
    // The tool numbers are the values of Kind, 0 to 7, so a new kind needs this bound and the
    // expected list below changed together.
    for (int tool = 0; tool <= 7; ++tool) {
        presenter.setTool(tool);
        EXPECT_EQ(desk->tool(), tool);
        // The drags start at y = 20, 40 and so on to 160 and are 10 high, so none begins on an
        // earlier item and all stay within the screen's 200 pixels.
        const double y = 20 + tool * 20;
        stroke(0, QPointF(20, y), QPointF(80, y + 10));
        // The text and number tools leave a box open for typing.
        if (desk->textEdit())
            desk->commitText(QStringLiteral("t"));
    }
    QList<Kind> kinds;
    for (const Item& item : desk->document().items)
        kinds.append(item.kind);
    // Sorting makes the check independent of the order of items in the document; the expected list
    // has to be in the order of the enum's values.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds,
        (QList<Kind>{
            Kind::Rect, Kind::Ellipse, Kind::Arrow, Kind::Line, Kind::Pen, Kind::Marker, Kind::Text, Kind::Number}));
}

TEST_F(PresenterTest, UndoAndRedoFollowTheOrderOfEditsAcrossScreens)
{
    presenter.open();
    presenter.setTool(int(Kind::Rect));
    // Screen 1 is drawn on first and screen 0 last, so an undo that followed the screen's number
    // or the current screen would take away the wrong item.
    stroke(1, QPointF(10, 10), QPointF(60, 60));
    stroke(0, QPointF(10, 10), QPointF(60, 60));
    EXPECT_TRUE(presenter.canUndo());

    presenter.undo();
    EXPECT_EQ(screen(0).desk()->itemCount(), 0) << "the later drawing goes first";
    EXPECT_EQ(screen(1).desk()->itemCount(), 1);
    presenter.undo();
    EXPECT_EQ(screen(1).desk()->itemCount(), 0) << "whichever screen is current";
    EXPECT_FALSE(presenter.canUndo());
    EXPECT_TRUE(presenter.canRedo());
    presenter.redo();
    EXPECT_EQ(screen(1).desk()->itemCount(), 1);
    presenter.redo();
    EXPECT_EQ(screen(0).desk()->itemCount(), 1);
    EXPECT_FALSE(presenter.canRedo());

    // Ctrl+Z on a screen is the presenter's undo; a new edit empties the redo order.
    EXPECT_TRUE(screen(1).keyPressed(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(screen(0).desk()->itemCount(), 0);
    // The undone item belongs to screen 0 and the new stroke to screen 1: an edit on any screen
    // has to drop the redo steps of the others.
    stroke(1, QPointF(100, 100), QPointF(150, 150));
    EXPECT_FALSE(presenter.canRedo());
}

TEST_F(PresenterTest, BoardsOpenSwitchAndCloseKeepingTheirInk)
{
    presenter.open();
    EXPECT_TRUE(presenter.canThrough());
    EXPECT_TRUE(screen(0).keyPressed(Qt::Key_W, 0));
    EXPECT_EQ(presenter.board(), int(Presenter::Board::White));
    ASSERT_TRUE(screen(0).boardModel());
    EXPECT_EQ(screen(0).page(), screen(0).boardModel());
    EXPECT_FALSE(presenter.canThrough());
    // The call is made although canThrough() is false, to show that through() itself refuses and
    // does not rely on a disabled button.
    presenter.through();
    EXPECT_EQ(presenter.mode(), Presenter::Mode::Draw) << "no through while a board shows";

    presenter.setTool(int(Kind::Rect));
    stroke(0, QPointF(10, 10), QPointF(60, 60));
    EXPECT_EQ(screen(0).boardModel()->itemCount(), 1);
    EXPECT_EQ(screen(0).desk()->itemCount(), 0);

    // A board's key switches from the other board, and closes the board when it is already
    // showing: K goes from white to black, and K again to none.
    screen(0).keyPressed(Qt::Key_K, 0);
    EXPECT_EQ(presenter.board(), int(Presenter::Board::Black));
    EXPECT_EQ(screen(0).boardModel()->itemCount(), 1) << "one board model for both colours";
    screen(0).keyPressed(Qt::Key_K, 0);
    EXPECT_EQ(presenter.board(), int(Presenter::Board::None));
    EXPECT_EQ(screen(0).page(), screen(0).desk());
    screen(0).keyPressed(Qt::Key_W, 0);
    EXPECT_EQ(screen(0).boardModel()->itemCount(), 1) << "W twice keeps the ink for the next W";
    EXPECT_EQ(Presenter::whiteBoardColor(), QColor(255, 255, 255));
    EXPECT_EQ(Presenter::blackBoardColor(), QColor(30, 33, 36));
    presenter.close();
    // Closing the presenter drops the board with its ink, while the screen itself can still be
    // asked for.
    EXPECT_FALSE(screen(0).boardModel());
}

TEST_F(PresenterTest, EscapeTwiceEndsAPolylineThenGoesThrough)
{
    presenter.setHotkeyText(QStringLiteral("Ctrl+F9"));
    presenter.open();
    // The record hint from the first open is put away, so the hint checked later is the one that
    // going through sets.
    presenter.dismissHint();
    presenter.setTool(int(Kind::Line));
    screen(0).desk()->setPanel({{QStringLiteral("lineMode"), QStringLiteral("polyline")}});
    // In polyline mode each press and release without a drag sets one point; the path stays active
    // after the second until something ends it.
    screen(0).mousePressed(10, 10, Qt::LeftButton, 0);
    screen(0).mouseReleased(10, 10, Qt::LeftButton);
    screen(0).mousePressed(50, 10, Qt::LeftButton, 0);
    screen(0).mouseReleased(50, 10, Qt::LeftButton);
    ASSERT_TRUE(screen(0).desk()->pathActive());
    EXPECT_TRUE(screen(0).keyPressed(Qt::Key_Escape, 0));
    EXPECT_FALSE(screen(0).desk()->pathActive());
    EXPECT_EQ(screen(0).desk()->itemCount(), 1) << "the polyline is kept";
    EXPECT_EQ(screen(0).desk()->selectedCount(), 0);
    EXPECT_EQ(presenter.mode(), Presenter::Mode::Draw);
    EXPECT_TRUE(screen(0).keyPressed(Qt::Key_Escape, 0));
    EXPECT_EQ(presenter.mode(), Presenter::Mode::Through);
    EXPECT_TRUE(presenter.hint().contains(QStringLiteral("Ctrl+F9")));
    EXPECT_EQ(activated.last(), 77u);
    // A false return means the key was not used, which is right once the presenter no longer takes
    // input.
    EXPECT_FALSE(screen(0).keyPressed(Qt::Key_Escape, 0)) << "keys go to the programs beneath";
    // From Through, toggle() returns to drawing; from Draw it closes. Two calls are therefore
    // needed to close from here.
    presenter.toggle();
    EXPECT_EQ(presenter.mode(), Presenter::Mode::Draw);
    presenter.toggle();
    EXPECT_EQ(presenter.mode(), Presenter::Mode::Closed);
}

TEST_F(PresenterTest, ToolsAndStylesAreKeptInTheSettings)
{
    presenter.open();
    presenter.setTool(int(Kind::Arrow));
    // The change is made on the page's model, not on the presenter, so the check of the saved
    // styles also shows that the presenter picks it up from there.
    presenter.currentModel()->setPanel({{QStringLiteral("width"), 9}});
    presenter.close();
    EXPECT_EQ(setting("Tool").toString(), QStringLiteral("2"));
    EXPECT_EQ(toolStyle(parseToolStyles(setting("Styles").toString()), Kind::Arrow).width, 9);

    // This presenter has no hook for writing, and its tool and styles can only have come from the
    // file that the first one left.
    Presenter again;
    Presenter::Hooks hooks;
    hooks.monitors = [] { return QList<Presenter::Monitor>{{QSize(320, 200), 1.0}}; };
    const QString path = iniPath();
    hooks.readSetting
        = [path](const QString& key) { return qx::ini::store(path).value(QStringLiteral("Presenter/") + key); };
    again.setHooks(hooks);
    again.open();
    EXPECT_EQ(again.tool(), int(Kind::Arrow));
    EXPECT_EQ(toolStyle(again.styles(), Kind::Arrow).width, 9);
    EXPECT_EQ(toolStyle(again.screenAt(0)->desk()->toolStyles(), Kind::Arrow).width, 9);
    again.close();

    // "laser" turns the laser on with tool 4, the pen, kept behind it; "9" lies outside 0 to 7 and
    // falls back to the same pen.
    for (const auto& [stored, laser, tool] :
        {std::tuple{QStringLiteral("laser"), true, 4}, std::tuple{QStringLiteral("9"), false, 4}}) {
        qx::ini::store(path).setValue(QStringLiteral("Presenter/Tool"), stored);
        Presenter fresh;
        fresh.setHooks(hooks);
        fresh.open();
        EXPECT_EQ(fresh.laser(), laser) << stored.toStdString();
        EXPECT_EQ(fresh.tool(), tool) << stored.toStdString();
        // With the laser on, the page's own tool is -1, so that a drag adds no item.
        EXPECT_EQ(fresh.screenAt(0)->desk()->tool(), laser ? -1 : tool);
    }
}

TEST_F(PresenterTest, StylesFollowTheUserFromScreenToScreen)
{
    presenter.open();
    presenter.setTool(int(Kind::Rect));
    screen(0).desk()->setPanel({{QStringLiteral("color"), QStringLiteral("#123456")}});
    // Moving onto screen 1 and pressing there must make it current and bring the colour set on
    // screen 0 with it; #123456 is stored with full alpha as 0xFF123456.
    screen(1).mouseMoved(5, 5, 0);
    screen(1).mousePressed(10, 10, Qt::LeftButton, 0);
    screen(1).mouseReleased(60, 60, Qt::LeftButton);
    EXPECT_EQ(presenter.currentScreen(), &screen(1));
    EXPECT_EQ(toolStyle(screen(1).desk()->toolStyles(), Kind::Rect).color, 0xFF123456u);
}

TEST_F(PresenterTest, DeleteWithoutASelectionClearsThePage)
{
    presenter.open();
    presenter.setTool(int(Kind::Pen));
    stroke(0, QPointF(10, 10), QPointF(60, 60));
    stroke(0, QPointF(10, 80), QPointF(60, 120));
    // Delete acts on a selection when there is one, so the clearing below is only tested if the
    // strokes left nothing selected.
    EXPECT_EQ(screen(0).desk()->selectedCount(), 0) << "a pen stroke drops its selection";
    EXPECT_TRUE(presenter.canClear());
    EXPECT_TRUE(screen(0).keyPressed(Qt::Key_Delete, 0));
    EXPECT_EQ(screen(0).desk()->itemCount(), 0);
    presenter.undo();
    // One undo has to bring back both strokes; a step for each removed item would leave the count
    // at 1.
    EXPECT_EQ(screen(0).desk()->itemCount(), 2) << "clearing is one step";
}

TEST_F(PresenterTest, LaserDrawsNothingAndShowsItsDot)
{
    presenter.open();
    EXPECT_TRUE(screen(0).keyPressed(Qt::Key_X, 0));
    EXPECT_TRUE(presenter.laser());
    EXPECT_EQ(screen(0).desk()->tool(), -1);
    stroke(0, QPointF(10, 10), QPointF(60, 60));
    EXPECT_EQ(screen(0).desk()->itemCount(), 0);
    EXPECT_TRUE(screen(0).lastCursor().dot);
    EXPECT_EQ(screen(0).lastCursor().size, Presenter::laserWidth());
    presenter.setTool(int(Kind::Pen));
    EXPECT_FALSE(presenter.laser());
}

TEST_F(PresenterTest, EscapeTwiceEndsATextEditThenGoesThrough)
{
    presenter.open();
    presenter.setTool(int(Kind::Text));
    screen(0).mousePressed(30, 30, Qt::LeftButton, 0);
    screen(0).mouseReleased(30, 30, Qt::LeftButton);
    ASSERT_TRUE(screen(0).desk()->textEdit());
    // The first Escape only ends the edit and leaves the mode alone; the second, with nothing left
    // to end, goes through.
    EXPECT_TRUE(screen(0).keyPressed(Qt::Key_Escape, 0));
    EXPECT_FALSE(screen(0).desk()->textEdit());
    EXPECT_EQ(presenter.mode(), Presenter::Mode::Draw);
    EXPECT_TRUE(screen(0).keyPressed(Qt::Key_Escape, 0));
    EXPECT_EQ(presenter.mode(), Presenter::Mode::Through);
    // Exactly one activation: ending the text edit must not hand the foreground back.
    EXPECT_EQ(activated, QList<quint64>{77});
}
