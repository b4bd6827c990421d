// The overlay memory check of the preview run: the real capture controller's
// overlays, opened and closed through the launcher, and their graphics given back.
#include "tests/capture/preview/overlay_check_run.h"

#include <gtest/gtest.h>

using namespace qx::testhost;
using namespace overlay_check;

namespace {

// The capture steps in the order the check runs them, and whether each one waits for the trim.
const std::pair<const char*, bool> steps[] = {{"capture 1", false}, {"capture 1 again at once", true},
    {"capture 2", false}, {"capture 2 again at once", true}, {"capture 3", false}, {"capture 3 again at once", true},
    {"capture 4", true}, {"capture after the devices went", true}};

} // namespace

TEST(OverlayMemoryCheck, EveryCaptureComesUpAtTheMonitorsSizeClosesAndGivesItsGraphicsBack)
{
    HostFolder host;
    TempFolder out;
    const auto run = runCheck(host, out / "memory", {"--overlay-memory"});
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_EQ(run.log.find("FAIL: "), std::string::npos) << run.log;
    EXPECT_TRUE(run.hasLine("PASS: prewarmed, then trimmed")) << run.log;
    EXPECT_TRUE(run.hasLine("PASS: the devices let go of, unused")) << run.log;
    std::size_t at = 0;
    for (const auto& [step, trimmed] : steps) {
        const std::string frame = std::string("PASS: ") + step + ": each first frame at its monitor's size (1920x1080)";
        const std::size_t found = run.log.find(frame, at);
        ASSERT_NE(found, std::string::npos) << frame << "\n" << run.log;
        at = found;
        EXPECT_NE(run.log.find(std::string(step) + ": overlay up "), std::string::npos) << step;
        EXPECT_EQ(run.hasLine(std::string("PASS: ") + step + ": trimmed once closed"), trimmed) << step;
    }
    // No per-process GPU figures here: the memory lines say so and the drivers' sub-checks stay out.
    for (const char* stage : {"before the overlays", "prewarmed", "capture 4, closed and trimmed", "devices let go of"})
        EXPECT_NE(run.log.find(std::string(stage) + ": commit "), std::string::npos) << stage;
    EXPECT_NE(run.log.find(" MB, no GPU memory counters\n"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("the drivers' memory given back"), std::string::npos) << run.log;
}

TEST(OverlayMemoryCheck, AFrameOfAnotherSizeFailsItsLine)
{
    HostFolder host;
    TempFolder out;
    const auto run = runCheck(host, out / "memory", {"--overlay-memory"}, "overlay-memory-size");
    // The check goes on: a wrong frame size does not stop it.
    expectFailure(run, 4,
        {"FAIL: capture 1: each first frame at its monitor's size (1920x1080)\n",
            "PASS: capture after the devices went: trimmed once closed\n"});
}
