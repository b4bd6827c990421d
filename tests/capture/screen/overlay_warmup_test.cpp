// The overlays' warm-up loads their QML on the engine's loader thread; a
// capture asked for meanwhile finishes that load itself and comes up, and the
// load's end makes no second set of windows.
#include "tests/capture/screen/capture_driver.h"
#include "tests/capture/screen/log_lines.h"
#include "tests/capture/screen/x_display.h"

namespace {

using namespace capture_test;
using screen_test::XDisplay;

// Every overlay window made, shown or hidden.
int overlayWindows()
{
    int count = 0;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        count += qobject_cast<QQuickWindow*>(w) && w->title() == QStringLiteral("截图");
    return count;
}

TEST(OverlayWarmUp, ACaptureAskedForWhileTheOverlayLoadsComesUpAndTheLoadMakesNoSecondWindow)
{
    XDisplay display;
    display.paintRoot({{QRect(0, 0, 1920, 1080), 0x336699}});
    const LogLines warmed(QStringLiteral("Screen capture: 1 overlay(s) warmed in "));
    CaptureDriver driver;
    driver.capture->prewarmIn(0);
    QCoreApplication::processEvents(); // the warm-up's timer: the load starts
    ASSERT_EQ(overlayWindows(), 0) << "the warm-up made its windows before the load was over";

    ASSERT_TRUE(driver.startAndWait());
    EXPECT_EQ(CaptureDriver::overlays().size(), 1);
    driver.key(XK_Escape);
    ASSERT_TRUE(driver.waitIdle());
    ASSERT_TRUE(driver.waitFor([&] { return !warmed.lines().isEmpty(); }));
    driver.settle();
    EXPECT_EQ(overlayWindows(), 1);

    // The windows serve the next capture as warm ones do.
    ASSERT_TRUE(driver.startAndWait());
    EXPECT_EQ(overlayWindows(), 1);
    driver.key(XK_Escape);
    ASSERT_TRUE(driver.waitIdle());
}

} // namespace

int main(int argc, char** argv)
{
    return runCaptureTests(argc, argv);
}
