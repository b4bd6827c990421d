/*
 * Runs the window picking check through the launcher and reads its log: once in full at scale 1,
 * once at 1.25, and once with a fault that must make it fail. The full run compares the log with a
 * fixed sequence, because each Tab press changes the mode that the next step starts from.
 */
#include "tests/capture/preview/overlay_check_run.h"

using namespace overlay_check;
using qx::testhost::HostFolder;
using qx::testhost::TempFolder;

TEST(PickWindowsCheck, TabSwitchesBetweenElementsAndWholeWindowsAsThePersonSeesIt)
{
    HostFolder host;
    TempFolder out;
    const std::string folder = out / "pick";
    const CheckRun run = runCheck(host, folder, {"--pick-windows"});
    EXPECT_EQ(run.code, 0) << run.log;
    // Each search begins where the last match ended, so a step logged too early is not found.
    // Several texts are cut before a measured value. A missing one ends only the helper, and the
    // checks below still run.
    expectInOrder(run,
        {"PASS: interface elements: the button under the pointer", "PASS: the size label, no window mark",
            "PASS: the hints say: Tab 只检测窗口：关", "PASS: Tab: windows only, told once",
            "PASS: the whole window outlined at once, the pointer still", "PASS: said at the top: ",
            "PASS: the size label marks it, as high as before (", "PASS: the hints say: 只检测窗口：开",
            "PASS: over the list in it: still the window", "PASS: Tab held down: no more switching",
            "PASS: Shift+Tab: interface elements again, the list under the pointer",
            "PASS: no mark; the hints say: 只检测窗口：关", "PASS: an icon in the taskbar",
            "PASS: windows only: the whole taskbar",
            "PASS: a selection: the toolbar up, the keys still the overlay's, no window mark, Tab's notice gone",
            "PASS: Tab with a selection: to the toolbar (",
            "PASS: the right button: the selection gone, the keys the overlay's again", "PASS: then Tab switches again",
            "PASS: 识别屏幕文字: the button", "PASS: 识别屏幕文字: Tab, the whole window",
            "PASS: 识别屏幕文字: no size label; the hints say: 只检测窗口：开", "pick windows checks: passed",
            "0 warning(s)"});
    EXPECT_FALSE(run.has("FAIL")) << run.log;
    expectPictureSizes(
        run, {"pick-elements.png", "pick-windows.png", "pick-toolbar-focus.png", "pick-ocr.png"}, QSize(1280, 800));
    // The copy has to happen while the temporary folder still exists.
    keepForReview(folder, "pick");
}

// At 1.25 the rectangles' edges fall on half pixels: the session gets them and
// the check expects them rounded the same way.
TEST(PickWindowsCheck, PassesAtAScaleWhereEdgesFallOnHalfPixels)
{
    HostFolder host;
    TempFolder out;
    const std::string folder = out / "pick";
    const CheckRun run = runCheck(host, folder, {"--pick-windows", "--scale", "1.25"});
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_FALSE(run.has("FAIL")) << run.log;
    EXPECT_TRUE(run.has("pick windows checks: passed")) << run.log;
    // The desktop of 1280 x 800 at 1.25 gives 1600 x 1000 device pixels.
    EXPECT_EQ(run.picture("pick-elements.png").size(), QSize(1600, 1000));
}

TEST(PickWindowsCheck, FailsWhenAHeldTabArrivesAsAFreshPress)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "pick", {"--pick-windows"}, "pick-tab-repeat");
    // The last line shows that the check ran to its verdict after the failed step.
    expectFailure(run, 4, {"FAIL: Tab held down: no more switching", "pick windows checks: failed"});
}
