/*
 * Checks that one selection can span two monitors, by running the preview over layouts set on the
 * X server and comparing log lines and picture sizes. The layout lives in the server and not in
 * the tests, so their order counts: first the single monitor, then two of different heights, then
 * two of equal height. GoogleTest runs the suites in the order they are defined unless told to
 * shuffle.
 */
#include "tests/capture/preview/overlay_check_run.h"
#include "tests/capture/screen/x_display.h"

using namespace overlay_check;
using namespace qx::testhost;

// Runs first, while the server has its one monitor of the whole screen.
TEST(SpanCheckAlone, OneMonitorIsNotEnough)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "span", {"--span"});
    expectFailure(run, 5, {"\nFAIL: two monitors are needed\n"});
}

// Two monitors side by side, the right one shorter: below it lies no monitor.
class SpanCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The object is gone at the end of this function, while the monitors stay set in the
        // server for the runs that follow.
        screen_test::XDisplay display;
        display.setMonitor("left", QRect(0, 0, 960, 1080), true);
        display.setMonitor("right", QRect(960, 0, 960, 800), false);
    }
};

TEST_F(SpanCheck, TheSelectionTheAnnotationAndTheWheelSpanBothMonitors)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "span", {"--span"});
    EXPECT_EQ(run.code, 0) << run.log;
    // Both end pixels belong to the selection: 1260 - 660 + 1 = 601 wide and 939 - 419 + 1 = 521
    // high. Its part from x 960 and y 800 on lies on no monitor, which is where black is expected.
    expectAll(run,
        {"\nmonitors (physical): 0,0 960x1080 at 1 · 960,0 960x800 at 1\n",
            // The shorter monitor's bottom is 799: the drag runs from (660, 939) to (1260, 419).
            "PASS: a real drag over the seam selects both monitors' pixels: 660,419 601x521 (expected 660,419 "
            "601x521)\n",
            "PASS: one toolbar, on one monitor (1, 1)\n",
            "PASS: the picture is both monitors' pixels either side of the seam (#d8e4f8 | #f8e8d0)\n",
            "PASS: black below the shorter monitor (#000000)\n", "PASS: Enter took the picture\n",
            "PASS: the second selection is over both\n", "PASS: the rectangle is on the picture of both monitors\n",
            "PASS: Enter took the annotated picture\n", "PASS: its top edge is in the picture on both monitors\n",
            "PASS: the wheel out past the screen outlines every monitor\n", "PASS: a click picks them all\n",
            "PASS: Enter took all of them: 1920x1080\n", "\nall passed · 0 warning(s)\n"});
    // The selection shows on both monitors, hence two lines, but its size is shown only once.
    EXPECT_EQ(run.count("PASS: the selection shows on "), 2) << run.log;
    EXPECT_EQ(run.count("PASS: the size ("), 1) << run.log;
    EXPECT_EQ(run.count("FAIL"), 0) << run.log;
    // The copied picture has the full size of the selection, the part without a monitor included.
    EXPECT_EQ(run.picture("span-copied.png").size(), QSize(601, 521));
    EXPECT_EQ(run.picture("span-annotated-copied.png").size(), QSize(802, 401));
    for (const char* name :
        {"span-0.png", "span-1.png", "span-annotated-0.png", "span-annotated-1.png", "span-all.png"})
        EXPECT_FALSE(run.picture(name).isNull()) << name;
    keepForReview(run.folder, "span");
}

TEST_F(SpanCheck, ADragThatStopsShortOfTheSeamFailsTheRun)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "span", {"--span"}, "span-short-drag");
    expectFailure(run, 1, {"FAIL: a real drag over the seam selects both monitors' pixels: ", "\nFAILED · "});
}

// Both monitors of the same height: the drag runs between their lower parts
// and no part of the picture lies outside a monitor.
class SpanCheckEven : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        screen_test::XDisplay display;
        // The left monitor is still the one SpanCheck set. The right one is deleted and then set
        // again, 1080 high instead of 800.
        display.deleteMonitor("right");
        display.setMonitor("right", QRect(960, 0, 960, 1080), false);
    }
};

TEST_F(SpanCheckEven, EqualBottomsGiveNoBlackLine)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "span", {"--span"});
    EXPECT_EQ(run.code, 0) << run.log;
    // From (660, 999), 80 above the bottom, to (1260, 699), 380 above it.
    EXPECT_TRUE(run.has("PASS: a real drag over the seam selects both monitors' pixels: 660,699 601x301 (expected "
                        "660,699 601x301)\n"))
        << run.log;
    EXPECT_TRUE(run.has("PASS: the picture is both monitors' pixels either side of the seam (#d8e4f8 | #f8e8d0)\n"))
        << run.log;
    // Searched without PASS or FAIL in front, so neither form of the line may appear.
    EXPECT_FALSE(run.has("black below the shorter monitor")) << run.log;
    EXPECT_TRUE(run.has("\nall passed · 0 warning(s)\n")) << run.log;
}
