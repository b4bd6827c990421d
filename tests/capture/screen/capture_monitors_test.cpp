// The capture over two RandR monitors side by side: an overlay on each, and
// a selection that spans both.

#include "capture/screen/capture_screen.h"
#include "tests/capture/screen/capture_driver.h"
#include "tests/capture/screen/x_display.h"

using namespace capture_test;
using qx::capture::CapturePhase;
using qx::capture::CaptureScreen;
using qx::platform::drag;
using qx::platform::movePointer;
using screen_test::XDisplay;

namespace {

// Checks the capture on a private X server whose 1920 by 1080 desktop is split into two monitors.
// The main function sets the monitors up before the application exists. Each test then paints the
// root window, starts the capture through a CaptureDriver and compares what the session reports
// with desktop coordinates. Monitor changes are made on the server while the application runs, so
// the tests wait for Qt's screen list, the overlays or the warm-up messages to catch up before
// they check.
const QRect leftMonitor(0, 0, 960, 1080);
const QRect rightMonitor(960, 0, 960, 1080);

TEST(CaptureMonitorsTest, OverlayOnEachMonitorAndASelectionAcrossBoth)
{
    XDisplay display;
    // One colour for each monitor, so a copied pixel tells which side it came from.
    display.paintRoot({{leftMonitor, 0x336699}, {rightMonitor, 0xCC5500}});
    movePointer({300, 300});
    CaptureDriver driver;
    ASSERT_TRUE(driver.startAndWait());
    const QList<QQuickWindow*> overlays = CaptureDriver::overlays();
    ASSERT_EQ(overlays.size(), 2);
    CaptureSession& session = driver.capture->session();
    ASSERT_EQ(session.screens().size(), 2);
    for (CaptureScreen* screen : session.screens()) {
        EXPECT_EQ(screen->pixels(), QSize(960, 1080));
        EXPECT_TRUE(screen->hasImage());
    }
    EXPECT_EQ(session.screens()[1]->origin(), QPoint(960, 0));

    drag({800, 500}, {1100, 600});
    ASSERT_TRUE(driver.waitFor([&] { return session.phase() == CapturePhase::Selected; }));
    // A selection over both monitors has no single screen index; this marker stands in its place,
    // and toGlobal accepts it as the screen.
    ASSERT_EQ(session.selection().screen, CaptureScreen::spanning);
    EXPECT_EQ(session.toGlobal(session.selection().screen, session.selection().rect),
        QRect(QPoint(800, 500), QPoint(1100, 600)));
    // Each monitor outlines its own part; the right one carries the toolbar.
    EXPECT_EQ(session.screens()[0]->selection(), QRect(QPoint(800, 500), QPoint(1100, 600)));
    // Each screen holds the whole rectangle relative to its own origin. The right one starts at x
    // 960, so 800 becomes -160 and 1100 becomes 140; the negative edge is the part that lies on
    // the left monitor.
    EXPECT_EQ(session.screens()[1]->selection(), QRect(QPoint(-160, 500), QPoint(140, 600)));
    EXPECT_FALSE(session.screens()[0]->home());
    EXPECT_TRUE(session.screens()[1]->home());
    driver.settle();
    for (QQuickWindow* w : overlays)
        CaptureDriver::review(w, QStringLiteral("spanning-%1").arg(w->screen()->name()));

    driver.key(XK_Return);
    ASSERT_TRUE(driver.waitFor([&] { return driver.seen.copies == 1; }));
    const QImage& copied = driver.seen.copied;
    // A QRect made from two points includes both, so the width is 1100 - 800 + 1 = 301 and the
    // height 600 - 500 + 1 = 101.
    ASSERT_EQ(copied.size(), QSize(301, 101));
    EXPECT_EQ(copied.pixel(0, 0) | 0xFF000000u, 0xFF336699u);
    // Column 159 is desktop x 959, the last of the left monitor, and column 160 is x 960, the
    // first of the right. A gap or overlap at the seam would show here.
    EXPECT_EQ(copied.pixel(159, 50) | 0xFF000000u, 0xFF336699u);
    EXPECT_EQ(copied.pixel(160, 50) | 0xFF000000u, 0xFFCC5500u);
    EXPECT_EQ(copied.pixel(300, 100) | 0xFF000000u, 0xFFCC5500u);
    EXPECT_EQ(driver.seen.taken.first().position, QPoint(800, 500));

    // A selection wholly on the right monitor belongs to it.
    ASSERT_TRUE(driver.waitIdle());
    ASSERT_TRUE(driver.startAndWait());
    drag({1000, 100}, {1200, 200});
    ASSERT_TRUE(driver.waitFor([&] { return session.phase() == CapturePhase::Selected; }));
    EXPECT_EQ(session.selection().screen, 1);
    // In the right monitor's own pixels: 1000 - 960 = 40 and 1200 - 960 = 240.
    EXPECT_EQ(session.selection().rect, QRect(QPoint(40, 100), QPoint(240, 200)));
}

TEST(CaptureMonitorsTest, AMonitorChangeCancelsTheCaptureAndRemakesTheOverlays)
{
    XDisplay display;
    display.paintRoot({{leftMonitor, 0x336699}, {rightMonitor, 0xCC5500}});
    CaptureDriver driver;
    ASSERT_TRUE(driver.startAndWait());
    ASSERT_EQ(CaptureDriver::overlays().size(), 2);
    // The right monitor goes: the capture ends, and the next one has one overlay.
    display.deleteMonitor("right");
    ASSERT_TRUE(driver.waitFor([] { return QGuiApplication::screens().size() == 1; }));
    ASSERT_TRUE(driver.waitIdle());
    EXPECT_EQ(driver.seen.copies, 0);
    // Each poll toggles the capture on. If it comes up with another number of screens, the second
    // toggle closes it again, so that a later poll can start a new one.
    ASSERT_TRUE(driver.waitFor([&] {
        driver.capture->toggle();
        const bool one = driver.capture->state() == Capture::Shown && driver.capture->session().screens().size() == 1;
        if (!one && driver.capture->state() == Capture::Shown)
            driver.capture->toggle();
        return one;
    }));
    ASSERT_TRUE(driver.waitFor([&] { return CaptureDriver::overlays().size() == 1; }));
    EXPECT_EQ(driver.capture->session().screens().first()->pixels(), leftMonitor.size());
}

// The overlay count out of each warm-up message, in order of arrival; the size of the list tells
// how many warm-ups have finished.
QStringList warmed;
QtMessageHandler previousHandler = nullptr;
void collectWarmUps(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String(" overlay(s) warmed in ")))
        warmed << text.section(QLatin1Char(' '), 2, 2);
    previousHandler(type, context, text);
}

TEST(CaptureMonitorsTest, WarmUpMakesHiddenOverlaysAgainAfterAMonitorChange)
{
    XDisplay display;
    display.paintRoot({{leftMonitor, 0x336699}});
    previousHandler = qInstallMessageHandler(collectWarmUps);
    int preparing = 0;
    CaptureDriver driver([&](Capture::Callbacks& c) { c.preparingOverlays = [&] { ++preparing; }; });
    driver.capture->prewarmIn(0);
    ASSERT_TRUE(driver.waitFor([&] { return warmed.size() == 1; }));
    EXPECT_EQ(warmed.first(), QString::number(QGuiApplication::screens().size()));
    EXPECT_EQ(preparing, 1);
    EXPECT_TRUE(CaptureDriver::overlays().isEmpty()) << "warm overlays are hidden again";
    // Warm overlays serve the capture.
    ASSERT_TRUE(driver.startAndWait());
    EXPECT_EQ(CaptureDriver::overlays().size(), QGuiApplication::screens().size());
    // Still one: the capture took the warm overlays instead of preparing new ones.
    EXPECT_EQ(preparing, 1);
    driver.key(XK_Escape);
    ASSERT_TRUE(driver.waitIdle());

    // A monitor comes: the overlays are made again and warmed.
    const int before = int(QGuiApplication::screens().size());
    // The new monitor begins at x 1920, where the right one ends, so it overlaps neither.
    display.setMonitor("extra", QRect(1920, 0, 640, 480), false);
    ASSERT_TRUE(driver.waitFor([&] { return warmed.size() == 2; }));
    EXPECT_EQ(warmed.last(), QString::number(QGuiApplication::screens().size()));
    EXPECT_EQ(QGuiApplication::screens().size(), before + 1);
    EXPECT_EQ(preparing, 2);
    display.deleteMonitor("extra");
    ASSERT_TRUE(driver.waitFor([&] { return warmed.size() == 3; }));
    qInstallMessageHandler(previousHandler);
}

} // namespace

// The order matters here. The server must run before anything connects to it, and the application
// sits in its own block so that it is gone before the server is taken down.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    screen_test::PrivateServer server;
    server.SetUp();
    {
        // The monitors exist before the application starts, as at a log-in.
        XDisplay display;
        display.setMonitor("left", leftMonitor, true);
        display.setMonitor("right", rightMonitor, false);
    }
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        qx::icons::loadPhosphorFonts();
        result = RUN_ALL_TESTS();
    }
    server.TearDown();
    return result;
}
