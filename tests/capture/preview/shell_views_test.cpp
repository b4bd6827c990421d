// The shell pop-up checks of the preview run: the capture and bringToFront
// over a search menu and a full-screen view of another client, started
// through the launcher.
#include "capture/preview/preview_shell_views.h"
#include "qx/platform/process.h"
#include "qx/platform/spawn.h"
#include "qx/platform/window.h"
#include "tests/capture/preview/overlay_check_run.h"
#include "tests/support/window_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace qx::captureplugin::preview;
using namespace qx::testhost;
using namespace overlay_check;

// The share is the changed pixels over all 200 of the picture: 10 / 200 is 0.05 and 9 / 200 is
// 0.045. A change of 24 counts for nothing and one of 25 counts in full, which puts the limit
// between them.
TEST(ShellViewTools, PictureDifferenceCountsPixelsMoreThan24OffInAnyChannel)
{
    struct Case {
        int changed; // pixels of the 20 x 10 picture changed
        int by; // in the green channel
        double share;
    } cases[] = {{0, 100, 0.0}, {10, 24, 0.0}, {10, 25, 0.05}, {9, 200, 0.045}};
    for (const auto& c : cases) {
        QImage a(20, 10, QImage::Format_RGB32);
        a.fill(QColor(10, 20, 30));
        QImage b = a.copy();
        // The changes lie in the first row, so a case can change at most 20 pixels. 20 + by has to
        // stay within 255, since qRgb keeps only eight bits of it.
        for (int i = 0; i < c.changed; ++i)
            b.setPixel(i, 0, qRgb(10, 20 + c.by, 30));
        EXPECT_DOUBLE_EQ(pictureDifference(a, b), c.share) << c.changed << " by " << c.by;
    }
    // Empty pictures and pictures of different heights cannot be compared and count as wholly
    // different, so a missing picture does not pass for a match.
    EXPECT_EQ(pictureDifference(QImage(), QImage()), 1.0);
    EXPECT_EQ(pictureDifference(QImage(20, 10, QImage::Format_RGB32), QImage(20, 11, QImage::Format_RGB32)), 1.0);
}

TEST(ShellViewChecks, TheCaptureAndAWindowComeOverTheMenuAndTheViewAndCloseThem)
{
    HostFolder host;
    TempFolder out;
    const auto start = runCheck(host, out / "start", {"--start-search"});
    EXPECT_EQ(start.code, 0) << start.log;
    EXPECT_EQ(start.log.find("FAIL: "), std::string::npos) << start.log;
    expectAllLines(start,
        {"PASS: prewarmed", "capture: typed into the menu: \"zqx\"",
            "PASS: capture: Start in front with words typed (QuilletCapture (QuilletShellPopup))",
            "PASS: capture: closed with Cancel", "PASS: capture: Start is closed after it (no window)",
            "PASS: window: Start is closed after it (no window)"});
    // These two lines go on inside the bracket with details the test leaves open, so only their
    // beginnings are searched for.
    EXPECT_NE(start.log.find("PASS: capture: the overlay in front over Start with words typed ("), std::string::npos);
    EXPECT_NE(start.log.find("PASS: window: in front over Start with words typed (bringToFront, "), std::string::npos);

    const auto view = runCheck(host, out / "view", {"--task-view", "--frames"});
    EXPECT_EQ(view.code, 0) << view.log;
    EXPECT_EQ(view.log.find("FAIL: "), std::string::npos) << view.log;
    expectAllLines(view,
        {"PASS: capture: Task View opened (QuilletCapture (QuilletShellPopup))",
            "PASS: capture: no Start menu on the way (Ctrl+Esc)",
            "PASS: capture: Task View is in the picture (0.0% of the pixels differ)",
            "PASS: capture: closed with Cancel",
            "PASS: window: Task View opened (QuilletCapture (QuilletShellPopup))"});
    for (const char* start : {"PASS: capture: the overlay in front over Task View (",
             "PASS: capture: Task View closed only once Ctrl was up (closed at ",
             "PASS: window: in front over Task View (bringToFront, ",
             "PASS: window: Task View closed only once Ctrl was up ("})
        EXPECT_NE(view.log.find(start), std::string::npos) << start << "\n" << view.log;
    // rfind with position 0 looks at the start of the name only. Each matching file adds 1 to the
    // sum, so other pictures in the folder do not count.
    int frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out / "view"))
        frames += entry.path().filename().string().rfind("frame-", 0) == 0 && entry.path().extension() == ".jpg";
    EXPECT_GE(frames, 3);
}

// Each run breaks one step through its fault name, and both the exit code and the very line of
// that step have to show it.
TEST(ShellViewChecks, ABrokenDriverFailsTheLineItBreaks)
{
    HostFolder host;
    TempFolder out;
    // Escape typed into the menu closes it: the check ends there.
    const auto start = runCheck(host, out / "start", {"--start-search"}, "start-search-escape");
    EXPECT_EQ(start.code, 4) << start.log;
    EXPECT_TRUE(start.hasLine("FAIL: capture: Start in front with words typed (no window)")) << start.log;
    EXPECT_EQ(start.log.find("capture: closed with Cancel"), std::string::npos) << start.log;

    // Ctrl never let go: the capture's Escape comes with it after a while, and the view sees Ctrl+Esc.
    const auto view = runCheck(host, out / "view", {"--task-view"}, "task-view-ctrl-held");
    EXPECT_EQ(view.code, 4) << view.log;
    EXPECT_TRUE(view.hasLine("FAIL: capture: no Start menu on the way (Ctrl+Esc)")) << view.log;
    // A time of -1 stands for a Ctrl release that did not come during the run.
    EXPECT_NE(view.log.find(", Ctrl up at -1 ms)"), std::string::npos) << view.log;
}

// On a desktop an ordinary program is in front, and the window manager's
// active window never names an override-redirect pop-up or overlay.
TEST(ShellViewChecks, UnderAWindowManagerWithAProgramInFront)
{
    // Declared first and so destroyed last: the window manager outlives the program and both runs.
    const qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    qx::platform::Process program = qx::platform::spawn(
        qx::platform::SpawnRequest("/usr/bin/xmessage", {"-geometry", "400x200+300+300", "an ordinary program"}));
    ASSERT_TRUE(program.isOpen());
    // Waits up to 500 × 10 ms, 5 seconds, for a window to be in front. The loop also ends when
    // that time is over, so the assertion after it tells the two endings apart.
    for (int tries = 0; tries < 500 && !qx::platform::foregroundWindow(); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(qx::platform::foregroundWindow(), 0u);
    HostFolder host;
    TempFolder out;
    for (const char* check : {"--start-search", "--task-view"}) {
        // check + 2 skips the two dashes, so each check writes to a folder of its own, such as
        // start-search.
        const auto run = runCheck(host, out / (check + 2), {check});
        EXPECT_EQ(run.code, 0) << run.log;
        EXPECT_EQ(run.log.find("FAIL: "), std::string::npos) << run.log;
    }
    // The one program serves both runs and is ended only here; wait gives it up to 5 seconds.
    program.terminate();
    program.wait(5000);
    program.exitCode();
}
