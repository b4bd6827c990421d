// The capture-save check on two monitors with the pointer resting on the
// monitor without the fixture: the check takes the pointer to its fixture's
// monitor, so that the overlay it drives is the one over the fixture.
#include "tests/capture/preview/overlay_check_run.h"
#include "tests/capture/preview/two_monitors.h"

#include "qx/platform/synthetic_input.h"

#include <gtest/gtest.h>

using namespace qx::testhost;
using namespace overlay_check;

TEST(CaptureSaveCheckOnTwoMonitors, DrivesTheOverlayOverItsFixtureWhereverThePointerRests)
{
    const struct {
        const char* fault;
        int code;
        const char* line;
    } cases[] = {
        {"", 0, "capture save checks: passed"},
        // The pointer left where it was: the overlay over the fixture never takes the input.
        {"capture-save-pointer-stays", 4, "real capture is focused: FAIL"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(qx::platform::movePointer({1600, 240}), qx::platform::error::success);
        HostFolder host;
        TempFolder out;
        const auto run = runCheck(host, out / "save", {"--save-options"}, c.fault);
        EXPECT_EQ(run.code, c.code) << c.fault << "\n" << run.log;
        EXPECT_TRUE(run.hasLine(c.line)) << c.fault << "\n" << run.log;
        if (c.code == 0) {
            EXPECT_EQ(run.log.find(": FAIL\n"), std::string::npos) << run.log;
        }
    }
}

int main(int argc, char** argv)
{
    return runOnTwoMonitors(argc, argv);
}
