// The overlay pixel check over two monitors of different sizes: every
// monitor is selected once, the other one shows all of it dimmed.
#include "tests/capture/preview/overlay_check_run.h"
#include "tests/capture/preview/two_monitors.h"

#include <gtest/gtest.h>

using namespace qx::testhost;
using namespace overlay_check;

// The run has one round for each monitor and one more that returns to the first, so here it ends
// at round 3. The pixel totals follow from the sizes: 640 x 480 is 307200 and 1280 x 720 is
// 921600, each the whole of the monitor that is not selected. The 76800 in round 2 is a quarter of
// monitor 1, as 320 x 240 would be.
TEST(OverlayPixelCheck, EachOfTwoMonitorsIsSelectedOnceAndMonitor0Again)
{
    HostFolder host;
    TempFolder out;
    const auto run = runCheck(host, out / "pixels", {"--overlay-pixels"});
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_EQ(run.log.find("FAIL: "), std::string::npos) << run.log;
    expectAllLines(run,
        {
            "monitor 0: 1280x720 at 0,0, DPR 1",
            "monitor 1: 640x480 at 1280,0, DPR 1",
            "PASS: round 1: the selection made on monitor 0",
            "PASS: round 1, monitor 1: the frozen picture is the noise as shown",
            "PASS: round 1, monitor 1: all of it dimmed, edges included: 0 of 307200 px differ",
            "PASS: round 1, monitor 0: the service's mirror of the overlay is the overlay: 0 px differ",
            "PASS: round 1, monitor 1: the service's mirror of the overlay is the overlay: 0 px differ",
            "PASS: round 2: the selection made on monitor 1",
            "PASS: round 2, monitor 1: the middle of the selection is the frozen picture exactly: 0 of 76800 px differ",
            "PASS: round 2, monitor 0: all of it dimmed, edges included: 0 of 921600 px differ",
            "PASS: round 3: the selection made on monitor 0",
            "overlay pixel checks: passed",
        });
    EXPECT_EQ(run.log.find("round 4"), std::string::npos);
}

int main(int argc, char** argv)
{
    // The expected sizes and positions hold only on the two-monitor desktop, so the tests start
    // through this helper and its result is the exit code.
    return runOnTwoMonitors(argc, argv);
}
