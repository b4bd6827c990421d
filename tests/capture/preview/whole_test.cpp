/*
 * Checks the captures that need no drag: the run copies the whole monitor and the window in front
 * at once, then opens a capture that stays to annotate. Whether a window manager runs decides what
 * is expected of the window step, copied with one and skipped without. Both of those tests build
 * their expected lines from the same two lists and compare them in order.
 */
#include "tests/capture/preview/overlay_check_run.h"
#include "tests/support/window_manager.h"

using namespace overlay_check;
using qx::testhost::HostFolder;
using qx::testhost::TempFolder;
using qx::testsupport::WindowManager;
using qx::testsupport::windowManagerRuns;

namespace {

const std::vector<std::string> screenLines = {"PASS: current screen: copied at once, the capture closed",
    "PASS: current screen: the whole monitor under the pointer, 1920x1080 of 1920x1080"};
const std::vector<std::string> annotateLines = {
    "PASS: stay to annotate: the capture is open with its selection, nothing copied",
    "PASS: stay to annotate: the monitor is selected", "PASS: again while a capture is up: nothing", "PASS: closed"};

} // namespace

TEST(WholeCheck, OnAManagedDesktopCopiesTheScreenAndTheWindowAtOnceAndStaysOpenToAnnotate)
{
    // Has to live as long as the run, which needs the focus given back after the first overlay
    // closes.
    const WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "whole", {"--whole"});
    EXPECT_EQ(run.code, 0) << run.log;
    // The shared list is const, so a copy is extended; the window's lines go between those of the
    // screen and those of the annotation, the order in which they are expected.
    std::vector<std::string> lines = screenLines;
    for (const char* line : {"PASS: current window: copied at once, the capture closed",
             "PASS: current window: the window in front, 640x400 of 640x400",
             "PASS: current window: its own picture (#2e7d32)"})
        lines.push_back(line);
    lines.insert(lines.end(), annotateLines.begin(), annotateLines.end());
    lines.push_back("whole captures: passed");
    expectInOrder(run, lines);
    EXPECT_FALSE(run.has("FAIL")) << run.log;
    // A run that skips the window step ends with code 0 as well, so a skip has to be ruled out
    // here.
    EXPECT_FALSE(run.has("SKIP")) << run.log;
}

// Without a window manager nobody gives the fixture the focus back once the
// first overlay has closed: the window step is skipped, never failed.
TEST(WholeCheck, WithoutAWindowManagerSkipsTheWindowStep)
{
    ASSERT_FALSE(windowManagerRuns());
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "whole", {"--whole"});
    EXPECT_EQ(run.code, 0) << run.log;
    std::vector<std::string> lines = screenLines;
    lines.push_back("SKIP: current window (our window is not in front: someone is using the PC)");
    lines.insert(lines.end(), annotateLines.begin(), annotateLines.end());
    lines.push_back("whole captures: passed");
    expectInOrder(run, lines);
}

TEST(WholeCheck, FailsWhenTheDriverExpectsAnotherMonitorSize)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "whole", {"--whole"}, "whole-monitor-size");
    EXPECT_EQ(run.code, 1) << run.log;
    EXPECT_TRUE(run.has("FAIL: current screen: the whole monitor under the pointer, 1920x1080 of 1921x1080"))
        << run.log;
    // The run goes on after the first failure, and the wrong width of 1921 shows again in this
    // later step.
    EXPECT_TRUE(run.has("FAIL: stay to annotate: the monitor is selected")) << run.log;
    EXPECT_TRUE(run.has("whole captures: failed")) << run.log;
}
