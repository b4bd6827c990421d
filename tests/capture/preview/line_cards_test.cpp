// The clothesline check's cards on a bare X server, and a run with two of its
// steps broken on purpose.
#include "tests/capture/preview/line_cards_run.h"

#include <gtest/gtest.h>

using namespace qx::testhost;
using namespace overlay_check;

TEST(LineCards, TheCardsTakeTheMouseCopyPinMoveAlongAndGoIntoAnotherProgram)
{
    line_cards::expectTheCardsHold();
}

TEST(LineCards, APointerLeftOnACardFailsTheGapLineAndOneBesideTheControlTakesNothingDown)
{
    HostFolder host;
    TempFolder out;
    const auto run = runCheck(host, out / "line", {"--line", "--pointer"}, "line-gap-on-card,line-take-down-beside",
        std::chrono::seconds(300));
    EXPECT_EQ(run.code, 4) << run.log;
    EXPECT_TRUE(run.hasLine("FAIL: between two cards the mouse goes through")) << run.log;
    EXPECT_TRUE(run.hasLine("FAIL: 取下 takes card 1 from the right down")) << run.log;
    // Without a drop target the drag-out says nothing.
    EXPECT_FALSE(run.has("dragged into another program")) << run.log;
}
