// The clothesline check of the preview run with the real pointer, started
// through the launcher the way the preview export starts it. Its timing
// sub-checks depend on the machine's load and are the check's own business;
// here the run must end with its verdict matching its lines, the sub-checks
// about what the line does and about the memory it gives back must pass, and
// it must leave its pictures and performance lines behind and its scratch
// folder gone.
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/compositor.h"
#include "tests/support/window_manager.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qx::testhost;

namespace {

void expectEveryStageRuns()
{
    HostFolder host;
    TempFolder out;
    PluginProcess process(StandInHost::launcher(
        "QuilletCapture", host.path(), {"--preview-capture-tools", out / "line", "--line", "--pointer"}));
    process.closeInput();
    const int code = process.waitExit(300s).value_or(-1);
    const std::string log = readFile(out / "line/preview.log");
    const bool failed = log.find("FAIL: ") != std::string::npos;
    EXPECT_EQ(log.find("WARNING: "), std::string::npos) << log;
    EXPECT_EQ(code, failed ? 4 : 0) << log;
    EXPECT_NE(log.find(failed ? "line checks: failed" : "line checks: passed"), std::string::npos) << log;
    const char* behaviour[] = {
        "PASS: the capture's overlays prewarmed, as in the plugin",
        "PASS: 5 pictures hang",
        "PASS: hung without a look (LinePeek off): the line stays up",
        "PASS: brought down",
        "PASS: the window is 1920x202 at the monitor's top (1920x202 at 0,0)",
        "PASS: topmost, never activated",
        "PASS: the program in front stays in front",
        "PASS: line-down.png",
        "PASS: card 1 (2560x1440 shown 152x86): its picture pixel for pixel on the screen (0 of 13072 differ)",
        "PASS: card 3 (300x900 shown 35x104): its picture pixel for pixel on the screen (0 of 3640 differ)",
        "PASS: card 5 (40x30 shown 40x30): its picture pixel for pixel on the screen (0 of 1200 differ)",
        "PASS: the mouse goes through it while the pointer is elsewhere",
        "PASS: sent back up",
        "PASS: its window is gone once it has slid up",
        "PASS: passing along the edge does not bring it down",
        "PASS: with Ctrl to hold, resting at the edge alone does not bring it down",
        "PASS: Ctrl held with the pointer resting there brings it down",
        "PASS: the pointer's leaving takes it back up as ever",
        "PASS: resting at the middle of the top edge brings it down",
        "PASS: on a card the window takes the mouse (brought down from the tray)",
        "PASS: the mouse goes through it\n",
        "PASS: and it takes no focus",
        "PASS: on a card the window takes the mouse\n",
        "PASS: between two cards the mouse goes through",
        "PASS: and the click takes no focus",
        "PASS: the other cards hang where they were",
        "PASS: 取下 takes card 2 from the right down",
        "PASS: the end of the band is aside of the one picture that hangs",
        "PASS: resting there it stays down: went up 0 times",
        "PASS: little of it stays in memory once it is up (the pictures written and read here, not the window)",
        "PASS: what a use takes is given back",
        "PASS: a picture hung on request brings the line down with LinePeek off",
        "PASS: its folder is empty and gone",
    };
    for (const char* line : behaviour)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const char* picture : {"line-down.png", "line-arrive.png"})
        EXPECT_TRUE(std::filesystem::is_regular_file(out / ("line/" + std::string(picture)))) << picture;
    const std::string performance = readFile(out / "line/performance.txt");
    EXPECT_EQ(std::count(performance.begin(), performance.end(), '\n'), 9) << performance;
    EXPECT_EQ(performance.rfind("before the line: commit ", 0), 0u) << performance;
    EXPECT_FALSE(std::filesystem::exists(out / "line/line-data"));
}

} // namespace

TEST(LinePreviewCheck, RunsEveryStageWithThePointerAndLeavesItsPicturesAndPerformanceLines)
{
    expectEveryStageRuns();
}

// A window manager gives the focus to any new window that takes it: the line never does.
TEST(LinePreviewCheck, RunsEveryStageOnADesktopWithAWindowManager)
{
    const qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    expectEveryStageRuns();
}

// With a compositing manager the line is not cut to its cards: the mouse still goes through where it draws nothing.
TEST(LinePreviewCheck, RunsEveryStageOnADesktopWithAWindowManagerAndACompositor)
{
    const qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    const qx::testsupport::Compositor compositor;
    ASSERT_TRUE(compositor.up());
    expectEveryStageRuns();
}
