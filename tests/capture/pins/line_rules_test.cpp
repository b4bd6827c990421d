// The clothesline's rules that need no window: when the edge drops the line
// and when it goes back up, what a drag starts, the timing of its slides and
// swings, the peek's frame, where a pin from the line goes and its menu.

#include "capture/pins/line_geometry.h"
#include "capture/pins/line_host.h"
#include "capture/pins/line_host_timing.h"
#include "capture/pins/line_peek.h"
#include "capture/pins/line_window.h"

#include <gtest/gtest.h>

using namespace qx::capture::line;
using qx::captureplugin::LineHost;
using qx::captureplugin::LineWindow;
using qx::captureplugin::LineZoom;

namespace {

// QRect counts from its corner, so the zone covers x 640 to 1279 and only the rows 0 and 1: (903,
// 1) is inside, (900, 50) is below it and (100, 0) left of it.
const QRect zone(640, 0, 640, 2);

} // namespace

// A trigger remembers the earlier steps, so the order and times of the steps in a case are part of
// what is tested.
TEST(LineDwell, RestingInTheZoneDropsTheLineAfter250Ms)
{
    // One call of the trigger: now is a time in milliseconds on a clock the test makes up, fires
    // the answer expected from that very call.
    struct Step {
        QPoint cursor;
        bool button;
        std::int64_t now;
        bool keyOk;
        bool fires;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // First case: (903, 1) is 3 pixels off, within the tolerance of 6, so the wait still counts
    // from 0 and fires at 250, once. Second: 7 pixels at time 200 is too far, so it fires at 200 +
    // 250 = 450. Third: the press blocks even 900 ms after the release, until the step at (900,
    // 50). Fourth: time without the key does not count, so the wait runs from 500 to 750.
    const Case cases[] = {
        {"rests",
            {{{900, 0}, false, 0, true, false}, {{903, 1}, false, 249, true, false}, {{903, 1}, false, 250, true, true},
                {{903, 1}, false, 260, true, false}}},
        {"a move beyond the tolerance restarts the wait",
            {{{900, 0}, false, 0, true, false}, {{907, 0}, false, 200, true, false},
                {{907, 0}, false, 300, true, false}, {{907, 0}, false, 450, true, true}}},
        {"a button pressed in the zone latches until the pointer leaves",
            {{{900, 0}, true, 0, true, false}, {{900, 0}, false, 100, true, false},
                {{900, 0}, false, 1000, true, false}, {{900, 50}, false, 1100, true, false},
                {{900, 0}, false, 1200, true, false}, {{900, 0}, false, 1450, true, true}}},
        {"without the key nothing times",
            {{{900, 0}, false, 0, false, false}, {{900, 0}, false, 400, false, false},
                {{900, 0}, false, 500, true, false}, {{900, 0}, false, 750, true, true}}},
        {"outside the zone", {{{100, 0}, false, 0, true, false}, {{100, 0}, false, 400, true, false}}},
    };
    for (const Case& c : cases) {
        // A fresh trigger for each case, so no latch or running wait carries over from the one
        // before.
        DwellTrigger dwell;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            EXPECT_EQ(dwell.step(s.cursor, s.button, s.now, zone, 6, s.keyOk), s.fires) << c.name << " step " << i;
        }
    }
}

TEST(LineLeave, GoesUpAbout120MsAfterThePointerLeftAndNotBeforeTheHold)
{
    // The wait runs from the first step outside, not from the last one inside: from 10, so 129 is
    // 119 ms and still too early, and 130 is the full 120.
    LeaveTimer leave;
    EXPECT_FALSE(leave.step(true, false, 0));
    EXPECT_FALSE(leave.step(false, false, 10));
    EXPECT_FALSE(leave.step(false, false, 129));
    EXPECT_TRUE(leave.step(false, false, 130));
    // Back inside clears the count; keep holds it off.
    EXPECT_FALSE(leave.step(false, false, 200));
    // 200 ms have passed since the step at 200, yet keep wins. It also clears the wait: the step
    // at 410 starts a new one, which ends at 410 + 120 = 530.
    EXPECT_FALSE(leave.step(false, true, 400));
    EXPECT_FALSE(leave.step(false, false, 410));
    EXPECT_TRUE(leave.step(false, false, 530));
    // A hung picture keeps it down for two seconds.
    leave.holdUntil(3000);
    // The hold does not run alongside the wait. The 120 ms start when it ends, so the line goes up
    // at 3000 + 120 = 3120 and not at 3000.
    EXPECT_FALSE(leave.step(false, false, 1000));
    EXPECT_FALSE(leave.step(false, false, 2999));
    EXPECT_FALSE(leave.step(false, false, 3000));
    EXPECT_TRUE(leave.step(false, false, 3120));
}

TEST(LineDrag, SmallMovesClickSidewaysReordersDownwardDragsOut)
{
    // s is the screen's scale, count the number of cards on the line, and reordering says whether
    // the drag has already begun to reorder.
    struct Case {
        QPoint to;
        double s;
        int count;
        bool reordering;
        DragKind kind;
    };
    const QPoint from(100, 100);
    // Distances are measured against the scale: 7 pixels sideways start a reorder at scale 1, 8 do
    // not at 1.5. With a single card there is nothing to reorder, so a sideways move drags it out.
    // Once reordering, a drag stays one even back at its start, and turns into a drag out between
    // 47 and 49 pixels down.
    const Case cases[] = {
        {{103, 103}, 1, 5, false, DragKind::None},
        {{107, 100}, 1, 5, false, DragKind::Reorder},
        {{108, 101}, 1.5, 5, false, DragKind::None},
        {{110, 104}, 1, 5, false, DragKind::Reorder},
        {{102, 110}, 1, 5, false, DragKind::DragOut},
        {{110, 100}, 1, 1, false, DragKind::DragOut},
        {{130, 147}, 1, 5, true, DragKind::Reorder},
        {{130, 149}, 1, 5, true, DragKind::DragOut},
        {{100, 100}, 1, 5, true, DragKind::Reorder},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dragKind(from, c.to, c.s, c.count, c.reordering), c.kind) << c.to.x() << "," << c.to.y();
    // No cards give -1. 24 is 4 from 20 and 6 from 30; 15 is as far from 10 as from 20, and the
    // lower index wins.
    EXPECT_EQ(nearestIndex({}, 3), -1);
    EXPECT_EQ(nearestIndex({10, 20, 30}, 24), 1);
    EXPECT_EQ(nearestIndex({10, 20, 30}, 15), 0);
    EXPECT_EQ(nearestIndex({10, 20, 30}, 99), 2);
}

TEST(LineWindowTiming, FrameIntervalSlidesAndSwings)
{
    // 1000 / 60 is 16.7 and becomes 17, while 1000 / 144 is 6.9 and still gives 8. A rate of 0
    // must not divide by zero.
    EXPECT_EQ(LineWindow::frameIntervalFor(144), 8);
    EXPECT_EQ(LineWindow::frameIntervalFor(60), 17);
    EXPECT_EQ(LineWindow::frameIntervalFor(0), 1000);
    EXPECT_EQ(LineWindow::metrics(true).pegHeight, 20);
    EXPECT_EQ(LineWindow::metrics(false).gap, 3);

    // Progress runs from 0, out of sight, to 1, fully down; the way down takes 200 ms and the way
    // up 140.
    EXPECT_NEAR(LineWindow::slideProgress(0, true, 0), 0, 1e-9);
    EXPECT_DOUBLE_EQ(LineWindow::slideProgress(0, true, 200), 1);
    EXPECT_GT(LineWindow::slideProgress(0, true, 50), 0.5); // eases out
    EXPECT_DOUBLE_EQ(LineWindow::slideProgress(1, false, 140), 0);
    // Reversed after 100 ms down, the slide up starts where it was.
    const double reached = LineWindow::slideProgress(0, true, 100);
    EXPECT_NEAR(LineWindow::slideProgress(reached, false, 0), reached, 1e-9);
    EXPECT_LT(LineWindow::slideProgress(reached, false, 70), reached);

    // A new card falls from 36 above its place in 200 ms, while its swing goes on to 680 ms,
    // turning to the other side with a smaller angle at each peak.
    EXPECT_DOUBLE_EQ(LineWindow::appearDrop(0), -36);
    EXPECT_DOUBLE_EQ(LineWindow::appearDrop(200), 0);
    EXPECT_DOUBLE_EQ(LineWindow::appearAngle(0), 9);
    EXPECT_NEAR(LineWindow::appearAngle(260), -5, 1e-9);
    EXPECT_NEAR(LineWindow::appearAngle(480), 2.5, 1e-9);
    EXPECT_DOUBLE_EQ(LineWindow::appearAngle(680), 0);
    EXPECT_NEAR(LineWindow::nudgeAngle(90), 3, 1e-9);
    EXPECT_NEAR(LineWindow::nudgeAngle(260), -1.5, 1e-9);
    EXPECT_DOUBLE_EQ(LineWindow::nudgeAngle(410), 0);
}

TEST(LinePeekFrame, TheShadowMarginIsEighteenPixelsTimesTheScale)
{
    // At scale 1.5 the margin is 27: 100 - 27 = 73 and 400 + 2 * 27 = 454.
    EXPECT_EQ(LineZoom::frameRect(QRect(100, 200, 400, 300), 1), QRect(82, 182, 436, 336));
    EXPECT_EQ(LineZoom::frameRect(QRect(100, 200, 400, 300), 1.5), QRect(73, 173, 454, 354));
    QImage picture(40, 30, QImage::Format_ARGB32_Premultiplied);
    picture.fill(qRgb(200, 10, 10));
    const QImage framed = LineZoom::frameImage(picture, 1);
    ASSERT_EQ(framed.size(), QSize(76, 66));
    EXPECT_EQ(framed.pixel(18, 18), qRgb(200, 10, 10));
    // The picture's last pixel: 18 + 40 - 1 = 57 across and 18 + 30 - 1 = 47 down.
    EXPECT_EQ(framed.pixel(57, 47), qRgb(200, 10, 10));
    EXPECT_EQ(qAlpha(framed.pixel(0, 0)), 0);
    // The shadow lies lower than it reaches above.
    EXPECT_GT(qAlpha(framed.pixel(37, 53)), qAlpha(framed.pixel(37, 15)));
}

TEST(LineHostRules, APinGoesCentredBelowTheLineAndTheMenuFollowsTheKeptState)
{
    const QRect monitor(0, 0, 1920, 1080);
    const int h = stripHeight(1920);
    // Centred: (1920 - 800) / 2 = 560. The height of 1000 below leaves 1080 - 1000 = 80 as the
    // lowest top edge.
    EXPECT_EQ(LineHost::pinPoint(QSize(800, 600), monitor, 1), QPoint(560, h));
    // Too tall to fit below the line: moved up as far as needed.
    EXPECT_EQ(LineHost::pinPoint(QSize(800, 1000), monitor, 1), QPoint(560, 80));
    // Larger than the monitor both ways, the pin starts at the monitor's own corner, here (100,
    // 50), so its top left stays in view.
    EXPECT_EQ(LineHost::pinPoint(QSize(2560, 1440), QRect(100, 50, 1920, 1080), 1), QPoint(100, 50));

    const auto unkept = LineHost::menuEntries(false);
    ASSERT_EQ(unkept.size(), 11u);
    std::vector<int> ids;
    for (const auto& item : unkept)
        ids.push_back(item.id);
    // The order is that of the menu, not of the numbers; 0 is the separator at index 7, so the
    // entry whose text follows the kept state is at index 8.
    EXPECT_EQ(ids, (std::vector<int>{1, 10, 2, 3, 4, 5, 6, 0, 7, 8, 9}));
    EXPECT_TRUE(unkept[0].isDefault);
    EXPECT_TRUE(unkept[7].isSeparator());
    EXPECT_EQ(unkept[8].text, QStringLiteral("固定在绳上"));
    EXPECT_EQ(LineHost::menuEntries(true)[8].text, QStringLiteral("取消固定"));
    EXPECT_EQ(LineHost::menuEntries(true)[8].icon, QString(QChar(0xE77A)));
}
