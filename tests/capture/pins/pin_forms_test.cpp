// Where a collapsed pin's tab goes on the top edge of its screen.

#include "capture/pins/pin_window.h"

#include <gtest/gtest.h>

using namespace qx::capture;

// A tab is centred on the wished point, so centre 500 and width 112 give x 444. If that place is
// taken, it goes 4 pixels past the tab in the way, to 560, and past a second one to 676.
TEST(PinEdgeTab, TabsKeepAFourPixelGapAndWrapToTheLeftWhenTheRightIsFull)
{
    const QRect work(0, 0, 1000, 800);
    const QSize tab(112, 28);
    struct Case {
        const char* name;
        // The wished middle, not the left edge: 10 would put the left at -46, which is held at 0.
        int centre;
        std::vector<QRect> others;
        int x;
    } cases[] = {
        {"alone, centred", 500, {}, 444},
        {"clamped to the left edge", 10, {}, 0},
        {"clamped to the right edge", 990, {}, 889},
        {"beside a tab at the same place", 500, {QRect(444, 0, 112, 28)}, 444 + 112 + 4},
        {"past two tabs", 500, {QRect(444, 0, 112, 28), QRect(560, 0, 112, 28)}, 560 + 112 + 4},
        {"no room right: from the left edge", 950, {QRect(889, 0, 112, 28), QRect(770, 0, 112, 28)}, 0},
        {"nowhere free: the wished place", 500, {QRect(0, 0, 1001, 28)}, 444},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeEdgeTabRect(c.centre, tab, work, c.others), QRect(c.x, 0, 112, 28)) << c.name;
}
