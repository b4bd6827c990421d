#pragma once

// The clothesline check's stages with the real pointer on the cards: the
// larger picture under a card, the mouse taken and let through, a click,
// double clicks, a card moved along the rope, a card dragged into another
// program and cards taken down, started through the launcher beside a
// program that takes dropped files.

#include "qx/platform/process.h"
#include "qx/platform/spawn.h"
#include "qx/platform/window.h"
#include "tests/capture/preview/overlay_check_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace line_cards {

// The drop target's window, at the middle of the lower half of the 1920 x 1080 screen.
constexpr int dropX = 960, dropY = 800;

// The program that takes dropped files, running until the fixture ends.
struct DropTarget {
    explicit DropTarget(const std::string& log)
    {
        process = qx::platform::spawn(qx::platform::SpawnRequest(std::getenv("QX_TEST_DROP_TARGET"),
            {log, std::to_string(dropX - 150) + "," + std::to_string(dropY - 100) + ",300,200"}));
        for (int tries = 0; tries < 500 && !qx::platform::windowHitAt(dropX, dropY); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~DropTarget()
    {
        process.terminate();
        process.wait(5000);
        process.exitCode();
    }
    qx::platform::Process process;
};

// Runs the check with the drop target: every sub-check of the cards passes
// and the target is given the picture's file.
inline void expectTheCardsHold()
{
    const qx::testhost::HostFolder host;
    const qx::testhost::TempFolder out;
    const std::string dropLog = out / "dropped.txt";
    const DropTarget target(dropLog);
    ASSERT_NE(qx::platform::windowHitAt(dropX, dropY), 0u);
    const std::string at = std::to_string(dropX) + "," + std::to_string(dropY);
    const auto run = overlay_check::runCheck(host, out / "line",
        {"--line", "--pointer", "--drop-target", at, "--drop-log", dropLog}, {}, std::chrono::seconds(300));
    overlay_check::expectAllLines(run,
        {"PASS: on a card the window takes the mouse (brought down from the tray)",
            "PASS: its larger picture not at once: the pointer has only just come",
            "PASS: at its own size, or as much of it as the room under the card takes",
            "PASS: the mouse goes through it", "PASS: it goes as the pointer leaves its card",
            "PASS: a picture the card shows whole already is not shown again",
            "PASS: on a card the window takes the mouse", "PASS: between two cards the mouse goes through",
            "PASS: a click copies the picture", "PASS: a double click pins when that is chosen",
            "PASS: and the line stays for the next one", "PASS: a card moved along the rope holds the line down",
            "PASS: let go of two places along, it hangs there and the two between have made room",
            "PASS: no click of it, and the line still down", "PASS: and moved back, the row is as it was",
            "PASS: the line stays down while a card is dragged", "PASS: and the picture is still on the line",
            "PASS: the mouse button is up again", "PASS: a double click edits unless chosen otherwise",
            "PASS: and the line gets out of the editing window's way", "PASS: a card is under the pointer for 取下 1",
            "PASS: 取下 takes card 1 from the right down", "PASS: the other cards hang where they were",
            "PASS: a card is under the pointer for 取下 2", "PASS: 取下 takes card 2 from the right down",
            "PASS: and goes up once the pointer has left"});
    EXPECT_TRUE(run.has("PASS: dragged into another program, it is given the picture's file (Quillet_")) << run.log;
    EXPECT_TRUE(run.has("PASS: resting on a card shows its picture larger (")) << run.log;
    EXPECT_TRUE(run.has("PASS: it is under its card, on the monitor: ")) << run.log;
    EXPECT_NE(qx::testhost::readFile(dropLog).find(".png"), std::string::npos);
}

} // namespace line_cards
