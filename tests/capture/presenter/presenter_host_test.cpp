// The presenter host on a desktop of two RandR monitors with a window manager
// and a compositor: one ink window per monitor, click-through, keeping on
// top, the toolbar's mask and place, presenter.ini and monitor changes.
#include "capture/presenter/presenter_host.h"

#include "capture/settings/ini_writer.h"
#include "capture/uikit/quillet_module.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window_stacking.h"
#include "tests/capture/screen/x_display.h"
#include "tests/support/window_manager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>
#include <QTemporaryDir>

#include <xcb/shape.h>

#include <functional>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

using qx::PresenterHost;
using qx::capture::Presenter;
using screen_test::XDisplay;

namespace {

// main gives the X server these same two rectangles, side by side on a 1920 by 1080 screen, and
// the tests compare window places with them.
const QRect leftMonitor(0, 0, 960, 1080);
const QRect rightMonitor(960, 0, 960, 1080);

// Keeps Qt's events running between checks, since windows, the window manager and the compositor
// answer later. The condition is tested before the deadline, so it is tried at least once.
bool waitUntil(const std::function<bool()>& condition, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Counts the rectangles of the window's input shape, asked over a connection of its own. 0 means
// that the pointer passes through everywhere, -1 that the server gave no reply.
int inputRectangles(xcb_window_t window)
{
    XDisplay display;
    auto* reply = xcb_shape_get_rectangles_reply(
        display.connection(), xcb_shape_get_rectangles(display.connection(), window, XCB_SHAPE_SK_INPUT), nullptr);
    const int count = reply ? reply->rectangles_len : -1;
    std::free(reply);
    return count;
}

QImage desktop()
{
    // Window 0 stands for the whole desktop, so the picture holds what the user would see, other
    // programs included.
    return QGuiApplication::primaryScreen()->grabWindow(0, 0, 0, 1920, 1080).toImage();
}

// The desktop once the toolbar's fade-in is over and its area on screen
// shows more than `background` (by default the desktop's own colour).
QImage desktopShowing(QQuickWindow* toolbar, std::optional<QRgb> background = std::nullopt)
{
    auto* column = toolbar->findChild<QQuickItem*>(QStringLiteral("presenterColumn"));
    // An expectation rather than an assertion, because GoogleTest's fatal assertions need a
    // function that returns void. A null column stops the condition before it is used.
    EXPECT_TRUE(column && waitUntil([&] { return column->opacity() == 1.0; })) << "the toolbar faded in";
    QImage picture;
    // Takes a new picture on each try and keeps the last, so the caller gets the very picture in
    // which the toolbar was found.
    const bool drawn = waitUntil([&] {
        picture = desktop();
        // Without a given colour, a pixel near the bottom left corner stands for the desktop. That
        // fails to fit when a board lies under the toolbar, so such a caller passes the board's
        // colour.
        const QRgb behind = background.value_or(picture.pixel(2, picture.height() - 2));
        // Cut to the picture, because pixel() needs coordinates inside it. Steps of 2 in both
        // directions check about a quarter of the pixels.
        const QRect area = toolbar->geometry() & picture.rect();
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2)
                if (picture.pixel(x, y) != behind)
                    return true;
        return false;
    });
    EXPECT_TRUE(drawn) << "the toolbar shows on the desktop";
    return picture;
}

// Walks the visual tree depth first, starting with the item itself. QObject's findChild follows
// object parents instead, which can differ from the visual ones.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findItem(child, name))
            return found;
    return nullptr;
}

void saveReview(const QImage& picture, const QString& name)
{
    // Pictures are kept only when this variable names a folder; otherwise the tests run without
    // writing any.
    const QString folder = qEnvironmentVariable("QUILLET_REVIEW_DIR");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        picture.save(QDir(folder).filePath(name));
}

// A window of no process of ours beneath the ink that counts the presses it gets.
class ForeignWindow {
public:
    // Uses its own X connection, so the server treats it as a separate client and its events never
    // pass through Qt.
    explicit ForeignWindow(const QRect& rect)
    {
        xcb_connection_t* c = display_.connection();
        id_ = xcb_generate_id(c);
        // xcb reads the values in ascending order of the mask's bits: background,
        // override-redirect, event mask. Another order would set the wrong attributes.
        const std::uint32_t values[] = {0x808080, 1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, id_, display_.root(), std::int16_t(rect.x()), std::int16_t(rect.y()),
            std::uint16_t(rect.width()), std::uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, id_);
        // Beneath everything, as the desktop's programs are beneath the ink.
        const std::uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c, id_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
        display_.sync();
    }
    // Where the window manager put it.
    qx::platform::ScreenPoint centre() const
    {
        const std::optional<qx::platform::WindowFacts> facts = qx::platform::windowFacts(id_);
        return facts
            ? qx::platform::ScreenPoint{facts->rect.x + facts->rect.width / 2, facts->rect.y + facts->rect.height / 2}
            : qx::platform::ScreenPoint{};
    }
    // Returns the running total, not the presses since the last call, so it can be polled until it
    // reaches a number. The sync first brings in events the server has already sent; the loop then
    // empties the queue without blocking.
    int presses()
    {
        display_.sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(display_.connection())) {
            // The top bit of the type marks events sent by other clients and is masked off before
            // comparing.
            presses_ += (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
            std::free(event);
        }
        return presses_;
    }

private:
    XDisplay display_;
    xcb_window_t id_ = 0;
    int presses_ = 0;
};

class PresenterHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qx::uikit::prepareEngine(engine_);
        iniPath_ = folder_.filePath(QStringLiteral("presenter.ini"));
    }
    // Pending ini writes are flushed while the temporary folder still exists; it goes with the
    // fixture right after.
    void TearDown() override { qx::ini::flush(5000); }

    // The host keeps using the fixture's engine, so it must be destroyed before the fixture, as a
    // local of the test is.
    std::unique_ptr<PresenterHost> makeHost()
    {
        auto host = std::make_unique<PresenterHost>(&engine_, iniPath_);
        host->presenter().setHotkeyText(QStringLiteral("Ctrl+F9"));
        return host;
    }

    // Requires the toolbar and each ink window that exists to be exposed. A null entry is
    // accepted, since it marks a monitor whose ink window could not be made.
    static bool shown(PresenterHost& host)
    {
        const QList<QQuickWindow*> windows = host.inkWindows();
        return !windows.isEmpty() && host.toolbarWindow() && host.toolbarWindow()->isExposed()
            && std::all_of(windows.begin(), windows.end(), [](QQuickWindow* w) { return !w || w->isExposed(); });
    }

    QTemporaryDir folder_;
    QString iniPath_;
    QQmlEngine engine_;
};

} // namespace

TEST_F(PresenterHostTest, OpensOnEveryMonitorTwiceInARowAndKeepsItsSettings)
{
    auto host = makeHost();
    int closed = 0;
    QObject::connect(host.get(), &PresenterHost::closed, [&closed] { ++closed; });
    // The second round shows that one host can open again after closing, and that each closing is
    // announced once.
    for (int round = 0; round < 2; ++round) {
        host->presenter().open();
        ASSERT_TRUE(waitUntil([&] { return shown(*host); })) << "round " << round;
        const QList<QQuickWindow*> windows = host->inkWindows();
        ASSERT_EQ(windows.size(), 2);
        EXPECT_EQ(windows[0]->geometry(), leftMonitor);
        EXPECT_EQ(windows[1]->geometry(), rightMonitor);
        // The window manager applies the state some time after the window shows, so it is waited
        // for instead of read once.
        for (QQuickWindow* window : windows)
            EXPECT_TRUE(waitUntil([&] { return qx::platform::isKeptAbove(xcb_window_t(window->winId())); }))
                << "the ink is topmost";
        EXPECT_TRUE(waitUntil([&] { return qx::platform::isKeptAbove(xcb_window_t(host->toolbarWindow()->winId())); }));
        host->presenter().close();
        ASSERT_TRUE(waitUntil([&] { return closed == round + 1; }));
        for (QQuickWindow* window : host->inkWindows())
            EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(host->toolbarWindow()->isVisible());
    }
    // Settings are written in the background; without the flush the file might not be there yet or
    // lack the last changes.
    ASSERT_TRUE(qx::ini::flush(5000));
    QFile file(iniPath_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QLatin1String("[Presenter]"))) << text.toStdString();
    for (const char* key : {"Styles=", "Tool="})
        EXPECT_TRUE(text.contains(QLatin1String(key))) << key;
    EXPECT_TRUE(text.contains(QLatin1String("[Toolbar]"))) << "the toolbar's place is kept";
}

TEST_F(PresenterHostTest, TheBoardCoversItsMonitorAndTheDesktopShowsElsewhere)
{
    auto host = makeHost();
    host->presenter().open();
    ASSERT_TRUE(waitUntil([&] { return shown(*host); }));
    host->presenter().toggleBoard(int(Presenter::Board::Black));
    // The presenter picks the current screen, so the test takes either monitor and expects the
    // desktop on the other one.
    const int boardScreen = host->presenter().currentScreen()->index();
    const QRect boardRect = boardScreen == 0 ? leftMonitor : rightMonitor;
    const QRect otherRect = boardScreen == 0 ? rightMonitor : leftMonitor;
    const QRgb black = Presenter::blackBoardColor().rgb();
    QImage picture;
    // The compositor may round the board's colour by one step.
    auto isBlack = [black](QRgb pixel) {
        return std::abs(qRed(pixel) - qRed(black)) <= 2 && std::abs(qGreen(pixel) - qGreen(black)) <= 2
            && std::abs(qBlue(pixel) - qBlue(black)) <= 2;
    };
    EXPECT_TRUE(waitUntil([&] {
        picture = desktop();
        // Samples 200 pixels below the centre, well away from a toolbar near the top edge.
        return isBlack(picture.pixel(boardRect.center() + QPoint(0, 200)));
    })) << "the black board shows on its monitor";
    // The toolbar now lies on the board, so a pixel counts as toolbar when it differs from black.
    // The default sample might come from the other monitor.
    picture = desktopShowing(host->toolbarWindow(), black);
    EXPECT_TRUE(waitUntil([&] { return boardRect.contains(host->toolbarWindow()->geometry()); }))
        << "the toolbar is on the current monitor";
    saveReview(picture, QStringLiteral("black-board.png"));
    EXPECT_FALSE(isBlack(picture.pixel(otherRect.center() + QPoint(0, 200)))) << "the other monitor shows the desktop";
    host->presenter().close();
}

TEST_F(PresenterHostTest, ThroughModeLetsClicksReachTheProgramBeneath)
{
    ForeignWindow beneath(QRect(200, 600, 300, 200));
    // Read back from the server instead of computed from the rectangle, so the clicks land where
    // the window really is.
    const qx::platform::ScreenPoint point = beneath.centre();
    ASSERT_TRUE(leftMonitor.contains(point.x, point.y));
    auto host = makeHost();
    host->presenter().open();
    ASSERT_TRUE(waitUntil([&] { return shown(*host); }));
    const auto ink = xcb_window_t(host->inkWindows()[0]->winId());
    EXPECT_NE(inputRectangles(ink), 0) << "the ink takes the mouse while drawing";
    qx::platform::click(point);
    // The condition is never true, so this simply waits 200 ms. A press that must not arrive
    // cannot be waited for in any other way.
    waitUntil([&] { return false; }, 200);
    EXPECT_EQ(beneath.presses(), 0);

    host->presenter().through();
    ASSERT_EQ(host->presenter().mode(), Presenter::Mode::Through);
    // With no input rectangles the server hands the pointer to the next window below, while the
    // ink stays visible.
    EXPECT_EQ(inputRectangles(ink), 0) << "an empty input shape";
    qx::platform::click(point);
    EXPECT_TRUE(waitUntil([&] { return beneath.presses() == 1; }));
    saveReview(desktop(), QStringLiteral("through.png"));

    host->presenter().draw();
    // Drawing again must give the ink its input shape back, or strokes would land in the program
    // beneath.
    EXPECT_NE(inputRectangles(ink), 0);
    host->presenter().close();
}

TEST_F(PresenterHostTest, TheToolbarMaskIsItsVisibleParts)
{
    auto host = makeHost();
    host->presenter().open();
    ASSERT_TRUE(waitUntil([&] { return shown(*host); }));
    QQuickWindow* toolbar = host->toolbarWindow();
    // Builds the expected region from the rectangles the QML reports, each widened outwards to
    // whole pixels.
    const auto maskOf = [&] {
        QRegion expected;
        for (const QVariant& rect : toolbar->property("inputRects").toList())
            expected += rect.toRectF().toAlignedRect();
        return expected;
    };
    // Checked on its own, because two empty regions would also compare equal, and an empty mask in
    // Qt means that the whole window is in use.
    EXPECT_FALSE(toolbar->mask().isEmpty());
    EXPECT_EQ(toolbar->mask(), maskOf());
    saveReview(desktopShowing(toolbar), QStringLiteral("toolbar.png"));
    const int wide = toolbar->mask().boundingRect().width();
    host->presenter().toggleToolbar();
    // Compares with the width before folding, so the test does not depend on the toolbar's exact
    // size.
    ASSERT_TRUE(waitUntil([&] { return toolbar->mask().boundingRect().width() < wide; })) << "folded is shorter";
    EXPECT_EQ(toolbar->mask(), maskOf());
    saveReview(desktopShowing(toolbar), QStringLiteral("toolbar-folded.png"));
    host->presenter().close();
}

TEST_F(PresenterHostTest, ToolbarButtonsAreClickedWithoutTakingTheKeysFromTheInk)
{
    auto host = makeHost();
    host->presenter().open();
    ASSERT_TRUE(waitUntil([&] { return shown(*host); }));
    QQuickWindow* toolbar = host->toolbarWindow();
    // Called for its waiting alone: the buttons are clicked only once the toolbar has faded in and
    // is drawn.
    desktopShowing(toolbar);
    // A failed assertion leaves only this lambda, not the test; the expectations after each call
    // then report the click that did nothing.
    const auto clickOn = [&](const char* name) {
        QQuickItem* item = findItem(toolbar->contentItem(), QString::fromLatin1(name));
        ASSERT_TRUE(item) << name;
        // Qt knows a move at once; the click goes where the server has put the window.
        ASSERT_TRUE(waitUntil([&] {
            const std::optional<qx::platform::WindowFacts> facts = qx::platform::windowFacts(toolbar->winId());
            return facts && QPoint(facts->rect.x, facts->rect.y) == toolbar->position();
        })) << name;
        // Computed from the position Qt believes in, which is why it had to agree with the
        // server's first.
        const QPointF centre = item->mapToGlobal(QPointF(item->width() / 2, item->height() / 2));
        qx::platform::click({qRound(centre.x()), qRound(centre.y())});
    };
    // A tool is already chosen on opening, and its index names the button. Clicking that button
    // again unchecks it, which the presenter shows as -1.
    const int pen = host->presenter().tool();
    ASSERT_GE(pen, 0);
    clickOn(("presenterTool" + std::to_string(pen)).c_str());
    EXPECT_TRUE(waitUntil([&] { return host->presenter().tool() == -1; })) << "the checked tool clicked leaves none";
    clickOn("presenterTool0");
    EXPECT_TRUE(waitUntil([&] { return host->presenter().tool() == 0; }));
    EXPECT_NE(QGuiApplication::focusWindow(), toolbar) << "the toolbar never takes the focus";

    QQuickItem* through = findItem(toolbar->contentItem(), QStringLiteral("presenterThrough"));
    ASSERT_TRUE(through);
    EXPECT_EQ(through->property("keys").toString(), QStringLiteral("Esc"));
    clickOn("presenterThrough");
    ASSERT_TRUE(waitUntil([&] { return host->presenter().mode() == Presenter::Mode::Through; }));
    // In through mode the same button leads back to the pen: its name changes and no key is shown
    // any more.
    EXPECT_EQ(through->property("name").toString(), QStringLiteral("回到画笔"));
    EXPECT_EQ(through->property("keys").toString(), QString());
    // Only the ink gives up its input shape in through mode, so the toolbar can still bring
    // drawing back.
    clickOn("presenterThrough");
    EXPECT_TRUE(waitUntil([&] { return host->presenter().mode() == Presenter::Mode::Draw; }))
        << "the toolbar takes clicks while through";
    // The grip moves the window by hand, keeping the focus where it was.
    QQuickItem* grip = findItem(toolbar->contentItem(), QStringLiteral("presenterGrip"));
    ASSERT_TRUE(grip);
    const QPoint before = toolbar->position();
    // Towards the desktop's middle: the window manager keeps windows inside its edges.
    const int middle = QGuiApplication::primaryScreen()->virtualGeometry().center().x();
    // With the middle of the desktop at 959, a toolbar centred at 480 moves 200 to the right and
    // one centred at 1440 moves 200 to the left, so neither is stopped by an edge.
    const QPoint by(toolbar->geometry().center().x() < middle ? 200 : -200, 100);
    const QPointF from = grip->mapToGlobal(QPointF(grip->width() / 2, grip->height() / 2));
    qx::platform::drag({qRound(from.x()), qRound(from.y())}, {qRound(from.x()) + by.x(), qRound(from.y()) + by.y()});
    // It ends where the pointer left it, though the window manager was still
    // moving it while the later moves came.
    EXPECT_TRUE(waitUntil([&] { return toolbar->position() - before == by; }))
        << before.x() << "," << before.y() << " to " << toolbar->position().x() << "," << toolbar->position().y();
    // Dragging the grip, like clicking a button, must leave the keys with the ink.
    EXPECT_NE(QGuiApplication::focusWindow(), toolbar);
    clickOn("presenterEnd");
    EXPECT_TRUE(waitUntil([&] { return host->presenter().mode() == Presenter::Mode::Closed; }));
}

TEST_F(PresenterHostTest, ADraggedToolbarReturnsToItsPlaceAndAPlaceTooNearTheEdgeIsIgnored)
{
    struct Case {
        QPoint saved;
        bool used;
    };
    // On the 1920 by 1080 desktop, x = 1900 leaves 20 pixels to the right edge and y = 1070 leaves
    // 10 to the bottom. Both are too little for the place to be used again.
    for (const Case& c :
        {Case{QPoint(1200, 500), true}, Case{QPoint(1900, 500), false}, Case{QPoint(1200, 1070), false}}) {
        auto host = makeHost();
        host->presenter().open();
        ASSERT_TRUE(waitUntil([&] { return shown(*host); }));
        QQuickWindow* toolbar = host->toolbarWindow();
        // Moving the window from code takes the place of a drag. Closing keeps the position and
        // the next opening of the same host decides whether to use it.
        toolbar->setPosition(c.saved);
        ASSERT_TRUE(waitUntil([&] { return toolbar->position() == c.saved; }));
        host->presenter().close();
        host->presenter().open();
        ASSERT_TRUE(waitUntil([&] { return shown(*host); }));
        const QScreen* screen = QGuiApplication::screens()[host->presenter().currentScreen()->index()];
        // The default place is centred at the top of the current screen: a toolbar 300 wide on the
        // right monitor would start at 960 + (960 - 300) / 2 = 1290, with y = 12.
        const QPoint fallback(screen->geometry().x() + (screen->geometry().width() - toolbar->width()) / 2, 12);
        // A good place counts only on the screen the presenter opens on. If that is the other
        // monitor, the default place is expected even for the first case.
        if (c.used && screen->geometry().contains(c.saved))
            EXPECT_TRUE(waitUntil([&] { return toolbar->position() == c.saved; })) << c.saved.x();
        else
            EXPECT_TRUE(waitUntil([&] { return toolbar->position() == fallback; }))
                << c.saved.x() << "," << c.saved.y();
        host->presenter().close();
    }
}

// Xvfb's RandR monitor changes do not reach Qt's list of screens, so the
// screen's own change signals stand for the system's notices.
TEST_F(PresenterHostTest, AMonitorChangeWhileDrawingClosesThePresenterAndItOpensAgain)
{
    QScreen* right = QGuiApplication::screens()[1];
    // The signals carry the present values, so it is the notice itself, not a real difference,
    // that the host must react to. One stands for a changed layout, the other for a changed scale.
    const std::function<void()> changes[] = {
        [right] { emit right->geometryChanged(right->geometry()); },
        [right] { emit right->logicalDotsPerInchChanged(right->logicalDotsPerInch()); },
    };
    auto host = makeHost();
    int closed = 0;
    QObject::connect(host.get(), &PresenterHost::closed, [&closed] { ++closed; });
    for (const std::function<void()>& change : changes) {
        host->presenter().open();
        ASSERT_TRUE(waitUntil([&] { return shown(*host); }));
        // Taken anew each round, since the normal close at the end of a round may count too.
        const int before = closed;
        change();
        // No events have run since the change, so this sees the presenter before its delayed
        // closing.
        EXPECT_EQ(host->presenter().mode(), Presenter::Mode::Draw) << "closed only once the monitors settle";
        ASSERT_TRUE(waitUntil([&] { return closed == before + 1; })) << "closed after the change";
        EXPECT_EQ(host->presenter().screenCount(), 0) << "the screens of the old layout are gone";
        // After an ordinary close the windows stay and are only hidden; here they must go, because
        // they were made for the old layout.
        EXPECT_TRUE(host->inkWindows().isEmpty());
        host->presenter().open();
        ASSERT_TRUE(waitUntil([&] { return shown(*host); })) << "opening again covers the new layout";
        EXPECT_EQ(host->inkWindows().size(), 2);
        host->presenter().close();
    }
}

namespace {

// Sends the ink window's QML file nowhere, as if it could not be made.
class NoOverlay : public QQmlAbstractUrlInterceptor {
public:
    // Redirects one file name to a resource that does not exist and lets all other addresses
    // through, so the toolbar's QML still loads.
    QUrl intercept(const QUrl& url, DataType) override
    {
        return url.fileName() == QLatin1String("PresenterOverlay.qml") ? QUrl(QStringLiteral("qrc:/missing.qml")) : url;
    }
};

} // namespace

TEST_F(PresenterHostTest, InkWindowsThatCannotBeMadeLeaveTheToolbarWorking)
{
    // Declared before the engine, which only borrows it, so it is destroyed later. The test has an
    // engine of its own, so the fixture's engine stays without the redirect.
    NoOverlay interceptor;
    QQmlEngine engine;
    qx::uikit::prepareEngine(engine);
    engine.addUrlInterceptor(&interceptor);
    PresenterHost host(&engine, iniPath_);
    int closed = 0;
    QObject::connect(&host, &PresenterHost::closed, [&closed] { ++closed; });
    host.presenter().open();
    // Each monitor keeps its entry even when its window failed, so the list still matches the
    // screens and its users have to expect null.
    ASSERT_EQ(host.inkWindows().size(), 2);
    EXPECT_EQ(host.inkWindows()[0], nullptr);
    EXPECT_EQ(host.inkWindows()[1], nullptr);
    ASSERT_TRUE(host.toolbarWindow());
    EXPECT_TRUE(waitUntil([&] { return host.toolbarWindow()->isExposed(); }));
    // Both mode changes run over the null entries and must neither crash nor stop the presenter
    // from closing.
    host.presenter().through();
    host.presenter().draw();
    host.presenter().close();
    EXPECT_EQ(closed, 1);
    engine.removeUrlInterceptor(&interceptor);
}

namespace {

// Looks the program up in PATH and gives it this process's environment, so it finds the same
// display. Returns 0 when it could not be started, which callers must not use as a process id.
pid_t spawn(const char* program)
{
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(program), nullptr};
    return posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0 ? pid : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Both variables are set before the application object exists, because Qt reads its platform
    // when that is made. The software backend draws without a GPU.
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("QT_QUICK_BACKEND", "software");
    {
        // The monitors and the background are ready before Qt connects and lists its screens. The
        // colour painted is far from black, so the desktop cannot be mistaken for the black board.
        XDisplay display;
        display.setMonitor("left", leftMonitor, true);
        display.setMonitor("right", rightMonitor, false);
        display.paintRoot({{display.screenRect(), 0x3C6E47}});
    }
    // Started before Qt makes any window and alive until main returns. Keeping windows on top
    // depends on it, so without it the program ends with 1 instead of running the tests.
    const qx::testsupport::WindowManager manager;
    if (!manager.manages()) {
        std::fprintf(stderr, "presenter_host_test: %s\n", manager.failure().c_str());
        return 1;
    }
    const pid_t compositor = spawn("xcompmgr");
    int result = 0;
    {
        // The inner block destroys the application, and with it Qt's X connection, before the
        // compositor is stopped.
        QGuiApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    // The check matters for more than tidiness: kill with 0 would signal the whole process group,
    // this program included. waitpid then collects the ended process.
    if (compositor > 0) {
        kill(compositor, SIGTERM);
        waitpid(compositor, nullptr, 0);
    }
    return result;
}
