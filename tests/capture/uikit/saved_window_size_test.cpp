/*
 * Drives SavedWindowSize through a real QQuickView and an ini file in a temporary folder. Most of
 * the tests build a Sizing, load a plain 400 by 300 scene, attach a SavedWindowSize to its view
 * and then resize or place the window. Sizes are changed with a held synthetic pointer button,
 * because a resize without one is not remembered. Results are read from the object itself, from
 * the shared store for the path, or from the file once its pending write has ended. Window changes
 * arrive through the event loop, so size and position checks wait rather than compare at once.
 */
#include "quick_fixture.h"

#include "capture/settings/ini_store.h"
#include "capture/settings/ini_writer.h"
#include "capture/uikit/saved_window_size.h"
#include "qx/platform/synthetic_input.h"
#include "tests/support/window_manager.h"

#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using qx::SavedWindowSize;

namespace {

// The order of the members matters: path is made from folder, so folder must be declared first.
// The destructor body runs before the members go, and they go in reverse, so the view is gone
// before the folder is removed.
struct Sizing {
    QTemporaryDir folder;
    QString path = folder.filePath(QStringLiteral("state.ini"));
    QuickFixture fixture;

    // The last write of the file ends before its folder goes.
    ~Sizing() { qx::ini::waitForFile(path, 10000); }

    // The 400 by 300 given here is the default size that the tests compare with later.
    bool load() { return fixture.load("import QtQuick\nRectangle { color: \"white\" }\n", QSize(400, 300)); }
    QRect available() const { return fixture.root()->window()->screen()->availableGeometry(); }
    // Reads through a separate QSettings rather than the store, and waits first so that a pending
    // write is included. QSettings cannot be copied, so it has to be returned as a temporary built
    // in the caller's place.
    QSettings file()
    {
        qx::ini::waitForFile(path, 10000);
        return QSettings(path, QSettings::IniFormat);
    }
};

// A resize the user makes: the pointer button is held while the window changes size.
void userResize(QQuickView& view, QSize size)
{
    using namespace qx::platform;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(pressButton(PointerButton::Left, true), error::success);
    view.resize(size);
    // The content follows once the window has taken the resize.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.rootObject()->size() == QSizeF(size); }, 5000));
    // The wait above only records a failure, so the button is released even when the content never
    // follows.
    ASSERT_EQ(pressButton(PointerButton::Left, false), error::success);
}

// Drags the bottom edge or the bottom-right corner of the manager's frame round the window.
// The frame's place is read anew for each try: a manager that has just placed the
// window may not have told its frame to Qt yet, and a press beside it starts nothing.
void dragFrame(QWindow& window, Qt::Edges edges, QPoint by)
{
    using namespace qx::platform;
    // Success is judged against this size, so any change of either dimension counts as the drag
    // having taken hold.
    const QSize before = window.size();
    bool followed = false;
    for (int attempt = 0; attempt < 10 && !followed; ++attempt) {
        // Lets waiting window system events in, so that frameGeometry can report a frame that was
        // announced late.
        QCoreApplication::processEvents();
        const QRect frame = window.frameGeometry();
        // Only the bottom edge and the bottom-right corner are handled: without RightEdge the
        // press lands at the middle of the bottom. A frame at (100, 50) of 404 by 330 has right()
        // 503 and bottom() 379, the last pixels inside it, so a corner drag by (80, 60) runs from
        // (503, 379) to (583, 439).
        const QPoint start((edges & Qt::RightEdge) ? frame.right() : frame.center().x(), frame.bottom());
        ASSERT_EQ(movePointer({start.x(), start.y()}), error::success);
        ASSERT_EQ(pressButton(PointerButton::Left, true), error::success);
        const QPoint end = start + by;
        // The target's y alternates by one pixel (439, 440, 439 and so on), so each try is a real
        // movement; moving to the place the pointer already has would tell the manager nothing.
        // Each try waits up to 200 ms for the size to change.
        for (int nudge = 0; nudge < 10 && !followed; ++nudge) {
            ASSERT_EQ(movePointer({end.x(), end.y() + nudge % 2}), error::success);
            followed = QTest::qWaitFor([&] { return window.size() != before; }, 200);
        }
        // Released after each attempt, whether it worked or not: this ends the drag, and the next
        // attempt needs a fresh press at the newly read frame.
        ASSERT_EQ(pressButton(PointerButton::Left, false), error::success);
    }
    EXPECT_TRUE(followed);
}

} // namespace

// The arguments are the wanted size, the minimum and the available area. The margin takes 40 from
// each dimension, so 1920 by 1040 leaves 1880 by 1000. A minimum width of 1900 overrides the 1880,
// but a minimum of 5000 is still cut to the whole area.
TEST(SavedWindowSize, FitKeepsAMarginUnlessTheMinimumForbidsIt)
{
    EXPECT_EQ(SavedWindowSize::fit({400, 300}, {0, 0}, {1920, 1040}), QSize(400, 300));
    EXPECT_EQ(SavedWindowSize::fit({3000, 2000}, {0, 0}, {1920, 1040}), QSize(1880, 1000));
    EXPECT_EQ(SavedWindowSize::fit({3000, 2000}, {1900, 500}, {1920, 1040}), QSize(1900, 1000));
    EXPECT_EQ(SavedWindowSize::fit({300, 200}, {5000, 5000}, {1920, 1040}), QSize(1920, 1040));
}

TEST(SavedWindowSize, FirstPlacingCentresTheQmlSize)
{
    Sizing s;
    ASSERT_TRUE(s.load());
    SavedWindowSize saved(s.path, QStringLiteral("SettingsWindow"));
    saved.attach(&s.fixture.view());
    saved.place(s.fixture.view().screen(), true);
    EXPECT_EQ(s.fixture.view().size(), QSize(400, 300));
    // Half of 400 by 300 is taken from the centre. On an area of 1920 by 1040 at the origin,
    // center() is (959, 519), which puts the window at (759, 369).
    const QPoint expected = s.available().center() - QPoint(200, 150);
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.fixture.view().position() == expected; }, 5000));
}

TEST(SavedWindowSize, WritesResizesAndRestoresThem)
{
    Sizing s;
    ASSERT_TRUE(s.load());
    {
        SavedWindowSize saved(s.path, QStringLiteral("SettingsWindow"));
        saved.attach(&s.fixture.view());
        userResize(s.fixture.view(), QSize(520, 300)); // only the width
        EXPECT_TRUE(QTest::qWaitFor([&] { return saved.currentSize() == QSize(520, 300); }, 5000));
        // Both dimensions are expected in the file although only the width changed, since a lone
        // value would be ignored on reading.
        QSettings file = s.file();
        EXPECT_EQ(file.value(QStringLiteral("SettingsWindow/Width")).toInt(), 520);
        EXPECT_EQ(file.value(QStringLiteral("SettingsWindow/Height")).toInt(), 300);
    }
    // The first object is gone by now and this one has no window attached, so its size can only
    // come from what was stored.
    SavedWindowSize again(s.path, QStringLiteral("SettingsWindow"));
    EXPECT_EQ(again.savedSize(), QSize(520, 300));
}

TEST(SavedWindowSize, OutOfRangeOrHalfSavedSizesAreIgnored)
{
    struct Case {
        QVariant width, height;
        QSize saved;
    };
    // Each dimension must lie in 100 to 20000, both ends included, and one bad dimension discards
    // the pair. The cases are one below, one above, text that is no number, a missing width, and
    // both limits at once.
    const Case cases[] = {
        {99, 700, QSize()},
        {700, 20001, QSize()},
        {QStringLiteral("wide"), 500, QSize()},
        {QVariant(), 500, QSize()},
        {100, 20000, QSize(100, 20000)},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("state.ini"));
        qx::ini::Store& store = qx::ini::store(path);
        // An invalid QVariant stands for a key that was never saved, so nothing is written for it.
        if (c.width.isValid())
            store.setValue(QStringLiteral("W/Width"), c.width);
        store.setValue(QStringLiteral("W/Height"), c.height);
        SavedWindowSize saved(path, QStringLiteral("W"));
        EXPECT_EQ(saved.savedSize(), c.saved);
        // The write must end before this round's temporary folder is removed.
        qx::ini::waitForFile(path, 10000);
    }
}

TEST(SavedWindowSize, TooLargeOpensInsideTheScreen)
{
    Sizing s;
    ASSERT_TRUE(s.load());
    // Both values are within the accepted range, so the size is read as saved and it is place that
    // has to shrink it.
    qx::ini::store(s.path).setValue(QStringLiteral("Big/Width"), 19000);
    qx::ini::store(s.path).setValue(QStringLiteral("Big/Height"), 15000);
    SavedWindowSize saved(s.path, QStringLiteral("Big"));
    saved.attach(&s.fixture.view());
    saved.place(nullptr, false);
    const QSize expected = s.available().size() - QSize(40, 40);
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.fixture.view().size() == expected; }, 5000));
}

TEST(SavedWindowSize, EdgeDoubleClickRestoresTheDefaultSize)
{
    Sizing s;
    ASSERT_TRUE(s.load());
    SavedWindowSize saved(s.path, QStringLiteral("SettingsWindow"));
    saved.attach(&s.fixture.view());
    userResize(s.fixture.view(), QSize(600, 450));
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.currentSize() == QSize(600, 450); }, 5000));
    // The double click below aims at x 599, the last column of a window 600 wide, so the view must
    // have that width first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.fixture.view().width() == 600; }, 5000));
    QTest::mouseDClick(&s.fixture.view(), Qt::LeftButton, {}, QPoint(599, 200));
    EXPECT_EQ(saved.currentSize(), QSize(400, 300));
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.fixture.view().size() == QSize(400, 300); }, 5000));
    QSettings file = s.file();
    // The default size is kept as the absence of both keys, not as 400 and 300.
    EXPECT_FALSE(file.contains(QStringLiteral("SettingsWindow/Width")));
    EXPECT_FALSE(file.contains(QStringLiteral("SettingsWindow/Height")));
}

TEST(SavedWindowSize, TheSwitchOffForgetsEverything)
{
    Sizing s;
    ASSERT_TRUE(s.load());
    qx::ini::Store& store = qx::ini::store(s.path);
    store.setValue(QStringLiteral("SettingsWindow/Width"), 700);
    store.setValue(QStringLiteral("SettingsWindow/Height"), 500);
    store.setValue(QStringLiteral("SettingsWindow/Maximized"), true);
    {
        SavedWindowSize saved(s.path, QStringLiteral("SettingsWindow"));
        EXPECT_TRUE(saved.maximized());
        // The switch is static, so it reaches the object that is already alive: its stored keys go
        // and its maximized state is dropped too.
        SavedWindowSize::setEnabled(false);
        EXPECT_FALSE(store.contains(QStringLiteral("SettingsWindow/Width")));
        EXPECT_FALSE(store.contains(QStringLiteral("SettingsWindow/Maximized")));
        EXPECT_FALSE(saved.maximized());
    }
    SavedWindowSize next(s.path, QStringLiteral("SettingsWindow"));
    EXPECT_FALSE(next.savedSize().isValid());
    next.attach(&s.fixture.view());
    userResize(s.fixture.view(), QSize(640, 480));
    ASSERT_TRUE(QTest::qWaitFor([&] { return next.currentSize() == QSize(640, 480); }, 5000));
    // While the switch is off, a user's resize is followed in memory but not stored. Turning it on
    // again writes the size held, here 640, and also restores the switch for later tests.
    EXPECT_FALSE(store.contains(QStringLiteral("SettingsWindow/Width")));
    SavedWindowSize::setEnabled(true);
    EXPECT_EQ(store.value(QStringLiteral("SettingsWindow/Width")).toInt(), 640);
}

TEST(SavedWindowSize, UnderAManagerOnlyTheUsersDragsAreRemembered)
{
    // Declared before the Sizing so that the manager runs when the window appears and outlives it.
    const qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    Sizing s;
    ASSERT_TRUE(s.load());
    QQuickView& view = s.fixture.view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.frameMargins().top() > 0; }, 10000)) << "openbox frames the window";
    SavedWindowSize saved(s.path, QStringLiteral("SettingsWindow"));
    saved.attach(&view);
    ASSERT_EQ(saved.currentSize(), QSize(400, 300));

    // The user drags the corner: both dimensions are remembered once the drag ends.
    dragFrame(view, Qt::BottomEdge | Qt::RightEdge, QPoint(80, 60));
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.currentSize() != QSize(400, 300); }, 5000));
    const QSize dragged = saved.currentSize();
    EXPECT_EQ(dragged, view.size());
    EXPECT_GT(dragged.width(), 400);
    EXPECT_GT(dragged.height(), 300);

    // A resize the user did not make (the manager fitting the window) is not remembered.
    view.resize(300, 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.size() == QSize(300, 200); }, 5000));
    // Nothing signals that a resize was ignored, so a further frame gives a wrong update time to
    // show before the check.
    ASSERT_TRUE(s.fixture.waitForFrame());
    EXPECT_EQ(saved.currentSize(), dragged);

    // The user then drags only the bottom edge: the width keeps its remembered value.
    dragFrame(view, Qt::BottomEdge, QPoint(0, 50));
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.currentSize().height() != dragged.height(); }, 5000));
    // The view is 300 wide at this point, but its width was not the user's doing. Had the first
    // drag left 480 by 360, the remembered width would stay 480 while the height follows the new
    // drag.
    EXPECT_EQ(saved.currentSize(), QSize(dragged.width(), view.height()));
    QSettings file = s.file();
    EXPECT_EQ(file.value(QStringLiteral("SettingsWindow/Width")).toInt(), dragged.width());
    EXPECT_EQ(file.value(QStringLiteral("SettingsWindow/Height")).toInt(), view.height());
}
