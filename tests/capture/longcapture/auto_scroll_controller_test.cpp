/*
 * Drives the automatic scrolling controller with an invented clock and invented results, so no
 * window, wheel or real waiting is involved. A test calls start, asks next for a decision, reports
 * a Scroll back through noteStep and passes what the picture did to observe, all with times in
 * milliseconds that it chooses itself. A step's Ok does not mean that the page moved; that comes
 * from observe alone. The phases run from Probe through Run and CheckEnd to Done, with Recover and
 * Off as side ways, and some tests set public fields directly to reach a state quickly.
 */
#include "capture/longcapture/auto_scroll_controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace qx::capture::scroll {
namespace {

constexpr int len = 800;

ScrollStitcher::Step stitched(int status, int shift = 0)
{
    ScrollStitcher::Step step;
    step.status = status;
    step.shift = shift;
    return step;
}

StepResult ok(int method)
{
    return StepResult{method, Ok, 0};
}

TEST(AutoScrollPace, FollowsTheSpeedTables)
{
    // The amount counts notches for the wheel methods and a fraction of the view for UI
    // automation. With a measured unit, amount times unit over interval gives the speed: 1.0 x 100
    // px in 86 ms is about 1160 px/s, and factor 0.5 gives 49.3 px in 85 ms, about 580 px/s. A
    // unit of 0 means that the wheel has not been measured yet.
    const struct {
        const char* name;
        int speed;
        int length;
        int method;
        double unit;
        bool pageScroll;
        bool coarse;
        double factor;
        double amount;
        int interval;
    } cases[] = {
        {"normal, one notch of 100 px", Normal, 800, PostWheel, 100, false, false, 1.0, 1.0, 86},
        {"normal, unmeasured wheel", Normal, 800, SendWheel, 0, false, false, 1.0, 1.0, 95},
        {"slow, short frame", Slow, 100, UiAutomation, 0, false, false, 1.0, 0.35, 162},
        {"ui automation, unmeasured", Normal, 1000, UiAutomation, 0, false, false, 1.0, 0.22, 152},
        {"page scrolling", Normal, 800, PostWheel, 0, true, false, 1.0, 0.375, 207},
        {"coarse fast wheel", Fast, 800, SendWheel, 40, false, true, 1.0, 1.568, 32},
        {"slow fine steps", Slow, 2000, PostWheel, 300, false, false, 1.0, 0.35, 117},
        {"half speed after reconnections", Normal, 800, PostWheel, 100, false, false, 0.5, 0.493, 85},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings settings;
        settings.speed = c.speed;
        settings.pageScroll = c.pageScroll;
        Controller controller(settings);
        controller.unitPixels = c.unit;
        controller.coarse = c.coarse;
        controller.speedFactor = c.factor;
        const Pace p = controller.pace(c.length, c.method);
        EXPECT_NEAR(p.amount, c.amount, 1e-9);
        EXPECT_EQ(p.intervalMs, c.interval);
    }
}

TEST(AutoScroll, ProbeWithoutMovementHandsOverAndMovementStartsTheRun)
{
    Controller c{Settings{}};
    c.start(1000, +1);
    EXPECT_EQ(c.phase, Controller::Probe);
    Decision d = c.next(1000, len, false);
    ASSERT_EQ(d.action, Decision::Scroll);
    EXPECT_EQ(d.method, PostWheel);
    EXPECT_EQ(d.amount, 1.0);
    EXPECT_FALSE(d.park);
    c.noteStep(1000, ok(PostWheel), d.amount, len);

    // The probe has 320 ms from its step at 1000 to show movement, and a single wait is at most 40
    // ms: at 1200 there are 120 ms left but 40 are asked for, at 1300 the remaining 20.
    d = c.next(1200, len, false);
    EXPECT_EQ(d.action, Decision::Wait);
    EXPECT_EQ(d.waitMs, 40);
    d = c.next(1300, len, false);
    EXPECT_EQ(d.waitMs, 20);

    d = c.next(1320, len, false); // 320 ms without movement: the next method
    ASSERT_EQ(d.action, Decision::Scroll);
    EXPECT_EQ(d.method, SendWheel);
    EXPECT_TRUE(d.park);
    c.noteStep(1320, ok(SendWheel), d.amount, len);
    c.observe(1400, stitched(ScrollStitcher::Appended, 120), len);
    EXPECT_EQ(c.phase, Controller::Run);
    EXPECT_DOUBLE_EQ(c.unitPixels, 120.0);
    EXPECT_EQ(c.expectedShift(), 120);
    EXPECT_TRUE(c.methods.entries()[1].worked);
    // The first step of the run follows the move, not the probe's step, and comes at most 90 ms
    // after it even where the pace is slower.
    EXPECT_EQ(c.nextStep, 1400 + std::min(c.pace(len, SendWheel).intervalMs, 90));
}

// A controller in Run with post wheel measured at 100 px a notch.
Controller running(std::int64_t now)
{
    Controller c{Settings{}};
    c.start(now, +1);
    Decision d = c.next(now, len, false);
    c.noteStep(now, ok(d.method), d.amount, len);
    // One notch that brought 100 px sets the unit. The next step is then due 86 ms after this
    // move, so running(0) has its nextStep at 136.
    c.observe(now + 50, stitched(ScrollStitcher::Appended, 100), len);
    return c;
}

TEST(AutoScroll, RunPacesStepsAndCalibrates)
{
    Controller c = running(0);
    ASSERT_EQ(c.phase, Controller::Run);
    std::int64_t now = c.nextStep;
    Decision d = c.next(now, len, false);
    ASSERT_EQ(d.action, Decision::Scroll);
    EXPECT_EQ(d.amount, 1.0);
    c.noteStep(now, ok(PostWheel), d.amount, len);
    EXPECT_EQ(c.nextStep, now + 86);
    EXPECT_EQ(c.stepsWithoutMove, 1);
    // 76 ms are left until the next step; the wait is cut to 40 ms.
    EXPECT_EQ(c.next(now + 10, len, false).waitMs, 40);
    // The probe's notch and its 100 px are still in the count, so the average is (100 + 130) / 2 =
    // 115 and the new unit 105.25. Calibrating empties the count.
    c.observe(now + 40, stitched(ScrollStitcher::Appended, 130), len);
    // 2 units since the probe's calibration brought 230 px: 0.65 x 100 + 0.35 x 115.
    EXPECT_NEAR(c.unitPixels, 0.65 * 100 + 0.35 * 115, 1e-9);
    EXPECT_EQ(c.unitsSinceCal, 0.0);
}

// A run of the wheel on a page that moves `unit` px a notch, in whole notches
// only (X wheels turn by button presses), the frame thread passing every 8 ms
// or after the wait asked for. Answers the page's speed in px/s from 1 s to 6 s.
double wheelSpeed(int speed, int length, double unit)
{
    Settings settings;
    settings.speed = speed;
    Controller c{settings};
    c.start(0, +1);
    std::int64_t now = 0;
    // -1 means that no move is on its way. Steps taken before the arrival add to the same move,
    // which keeps the arrival time of the first of them.
    std::int64_t arrival = -1;
    int coming = 0;
    int moved = 0;
    int movedAtStart = -1;
    while (now < 6000) {
        if (arrival >= 0 && now >= arrival) {
            c.observe(now, stitched(ScrollStitcher::Appended, coming), length);
            moved += coming;
            coming = 0;
            arrival = -1;
        }
        // The first second, with the probe and the start of the run, stays out of the measurement.
        if (movedAtStart < 0 && now >= 1000)
            movedAtStart = moved;
        const Decision d = c.next(now, length, true);
        if (d.action == Decision::Scroll) {
            EXPECT_EQ(d.amount, std::floor(d.amount)) << "a fraction of a notch asked at " << now;
            // Turns the amount into button presses, at least one, as a device without fractions
            // would. The check above makes sure that this rounding changes nothing.
            const int notches = std::max(1, int(std::lround(d.amount)));
            c.noteStep(now, ok(d.method), d.amount, length);
            coming += notches * int(unit);
            if (arrival < 0)
                arrival = now + 20; // the page shows the move a little later
            now += 8;
            continue;
        }
        EXPECT_EQ(d.action, Decision::Wait) << "at " << now;
        if (d.action != Decision::Wait)
            break;
        // At least 8 ms pass even on a wait of 0, otherwise the loop would never reach its end.
        now += std::max(d.waitMs, 8);
    }
    return (moved - movedAtStart) / 5.0;
}

TEST(AutoScroll, WholeWheelNotchesKeepTheSpeed)
{
    // The wheel's 72 px do not fit these speeds evenly, so the interval has to make up for whole
    // notches: 520 px/s needs one about every 138 ms. The 15 % tolerance accepts 986 to 1334 px/s
    // for 1160.
    const struct {
        int speed;
        int length;
        double pxPerSecond; // the speed table's figure
    } cases[] = {
        {Normal, 300, 520},
        {Normal, 800, 1160},
        {Slow, 300, 260},
        {Fast, 500, 1225},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", " << c.length << " px high");
        EXPECT_NEAR(wheelSpeed(c.speed, c.length, 72), c.pxPerSecond, 0.15 * c.pxPerSecond);
    }
}

TEST(AutoScroll, APageThatMovedLessThanExpectedIsScrolledOn)
{
    Controller c = running(0);
    const std::int64_t now = c.nextStep;
    const Decision d = c.next(now, len, true);
    ASSERT_EQ(d.action, Decision::Scroll);
    c.noteStep(now, ok(d.method), d.amount, len);
    // Set by hand, so that the 40 px seen next fall far short of what is expected. Any movement
    // still resets stepsWithoutMove, and the missing pixels must not hold the run up for good.
    c.pendingPixels = 500; // the steps so far should bring far more than one frame's worth
    c.observe(now + 30, stitched(ScrollStitcher::Appended, 40), len);
    ASSERT_EQ(c.stepsWithoutMove, 0);
    EXPECT_EQ(c.next(now + 100, len, true).action, Decision::Wait); // the rest may still come
    // Once the page has stood still after that move, the next step goes.
    EXPECT_EQ(c.next(c.lastMove + 260, len, true).action, Decision::Scroll);
    EXPECT_EQ(c.phase, Controller::Run);
}

TEST(AutoScroll, AStalledRunChecksTheEndThenEnds)
{
    Controller c = running(0);
    std::int64_t now = c.nextStep;
    for (int i = 0; i < 2; ++i) { // two steps that bring nothing
        Decision d = c.next(now, len, true);
        ASSERT_EQ(d.action, Decision::Scroll);
        c.noteStep(now, ok(d.method), d.amount, len);
        now = c.nextStep;
    }
    // The time counts from the last movement, at 50, and not from the steps that brought nothing:
    // the end check begins at 430.
    now = c.lastMove + 380;
    EXPECT_EQ(c.next(now, len, true).action, Decision::Wait);
    EXPECT_EQ(c.phase, Controller::CheckEnd);
    // 140 ms later one probe per method; none moves; the list runs out.
    now += 140;
    // The guard only keeps a controller that never finishes from hanging the test. Each probe gets
    // 280 ms without movement before the next decision.
    for (int guard = 0; guard < 10 && c.phase == Controller::CheckEnd; ++guard) {
        Decision d = c.next(now, len, true);
        if (d.action == Decision::Scroll) {
            c.noteStep(now, ok(d.method), d.amount, len);
            now += 280;
        } else {
            EXPECT_EQ(d.action, Decision::End);
        }
    }
    EXPECT_EQ(c.phase, Controller::Done);
    EXPECT_TRUE(c.methods.exhausted());
    EXPECT_EQ(c.next(now, len, true).action, Decision::End);
}

TEST(AutoScroll, AnExhaustedFirstFrameTriesSidewaysOnce)
{
    Controller c = running(0);
    // With the last argument of next false, an exhausted list leads to TrySideways; the stalled
    // run above passes true and gets End.
    c.methods.react(AtEnd); // post wheel worked: exhausted
    EXPECT_EQ(c.next(500, len, false).action, Decision::TrySideways);
    EXPECT_TRUE(c.sidewaysTried);
    Settings sideways;
    sideways.sideways = true;
    c.init(sideways, false);
    c.start(600, +1);
    // Records a move without a real step, since AtEnd exhausts the list only after the current
    // method has worked. A run that is already sideways then ends instead of trying sideways
    // again.
    c.methods.record(10, 1.0);
    c.methods.react(AtEnd);
    EXPECT_EQ(c.next(700, len, false).action, Decision::End);
}

TEST(AutoScroll, NothingWorkingStopsWithItsState)
{
    Controller c{Settings{}};
    c.start(0, +1);
    std::int64_t now = 0;
    for (int guard = 0; guard < 10; ++guard) {
        Decision d = c.next(now, len, true);
        if (d.action != Decision::Scroll) {
            EXPECT_EQ(d.action, Decision::Stop);
            EXPECT_EQ(d.state, MethodList::NothingWorks);
            break;
        }
        // Whichever method was asked for reports NoWindow, so the list loses them one after
        // another until Stop names NothingWorks.
        c.noteStep(now, StepResult{d.method, NoWindow, 0}, d.amount, len);
    }
    EXPECT_EQ(c.phase, Controller::Off);

    Controller denied{Settings{}};
    denied.start(0, +1);
    Decision d = denied.next(0, len, false);
    denied.noteStep(0, StepResult{d.method, AccessDenied, 5}, d.amount, len);
    // A refused step switches off at once, without trying the remaining methods; next then only
    // reports the state. With elevated set, the very first decision is already Stop.
    EXPECT_EQ(denied.phase, Controller::Off);
    d = denied.next(10, len, false);
    EXPECT_EQ(d.action, Decision::Stop);
    EXPECT_EQ(d.state, MethodList::ManualOnly);

    Settings elevated;
    elevated.elevated = true;
    Controller manual(elevated);
    manual.start(0, +1);
    EXPECT_EQ(manual.next(0, len, false).action, Decision::Stop);
}

TEST(AutoScroll, HeldKeysAndAMouseOutsideHoldTheSteps)
{
    Controller c = running(0);
    std::int64_t now = c.nextStep;
    Decision d = c.next(now, len, false);
    // Held keys postpone the step without dropping the method: it is due again 120 ms later, so 20
    // ms remain at now + 100.
    c.noteStep(now, StepResult{d.method, KeysHeld, 0}, d.amount, len);
    d = c.next(now + 100, len, false);
    EXPECT_EQ(d.action, Decision::Wait);
    EXPECT_EQ(d.waitMs, 20);
    EXPECT_EQ(c.next(now + 120, len, false).action, Decision::Scroll);

    Settings sendFirst;
    sendFirst.prefersSendInput = true;
    Controller s(sendFirst);
    s.start(0, +1);
    // Leave send wheel alone: the other two offer nothing.
    s.methods.react(MouseOutside);
    // MouseOutside only passed send wheel over, while NoScrollPattern removes the other two, so
    // the list comes back to send wheel.
    s.methods.react(NoScrollPattern);
    s.methods.react(NoScrollPattern);
    ASSERT_EQ(s.methods.current(), SendWheel);
    s.userMoved(1000, false);
    EXPECT_EQ(s.methods.state(), MethodList::MouseOutsideOnly);
    // The user's movement at 1000 still holds the step back after 100 ms; after 150 ms it goes.
    d = s.next(1100, len, false);
    EXPECT_EQ(d.action, Decision::Wait);
    EXPECT_EQ(d.state, MethodList::MouseOutsideOnly);
    d = s.next(1150, len, false);
    ASSERT_EQ(d.action, Decision::Scroll);
    EXPECT_FALSE(d.park); // the user moved the cursor: not parked again
}

TEST(AutoScroll, TwoBackwardMovesSwitchAutomaticScrollingOff)
{
    Controller c = running(0);
    c.observe(200, stitched(ScrollStitcher::Behind, -30), len);
    EXPECT_EQ(c.phase, Controller::Run);
    c.observe(250, stitched(ScrollStitcher::Behind, -23), len); // under 24 px: not counted
    EXPECT_EQ(c.backMoves, 1);
    // Exactly 24 px back does count. With the 30 px from before this is the second backward move,
    // and automatic scrolling goes off.
    c.observe(300, stitched(ScrollStitcher::Behind, -24), len);
    EXPECT_EQ(c.phase, Controller::Off);
    EXPECT_EQ(c.next(310, len, false).action, Decision::Stop);
}

TEST(AutoScroll, LostTrackRecoversByStepsBackAndSlowsDown)
{
    Controller c = running(0);
    std::int64_t now = 1000;
    // Each recovery multiplies the speed by 0.75, but never below one half: 0.75, 0.5625, then 0.5
    // instead of 0.421875.
    for (double expected : {0.75, 0.5625, 0.5}) {
        c.observe(now, stitched(ScrollStitcher::Lost), len);
        ASSERT_EQ(c.phase, Controller::Recover);
        EXPECT_EQ(c.next(now + 100, len, false).action, Decision::Wait);
        Decision d = c.next(now + 320, len, false);
        ASSERT_EQ(d.action, Decision::Scroll);
        // Only this decision points backwards. The controller's own direction stays +1, so the run
        // goes on forwards once the picture connects again.
        EXPECT_EQ(d.dir, -1);
        EXPECT_EQ(c.dir, +1);
        c.noteStep(now + 320, ok(d.method), d.amount, len);
        EXPECT_EQ(c.next(now + 400, len, false).action, Decision::Wait);
        c.observe(now + 450, stitched(ScrollStitcher::Appended, 40), len);
        EXPECT_EQ(c.phase, Controller::Run);
        EXPECT_DOUBLE_EQ(c.speedFactor, expected);
        now += 1000;
    }

    c.observe(now, stitched(ScrollStitcher::Lost), len);
    Decision d = c.next(now + 320, len, false);
    c.noteStep(now + 320, ok(d.method), d.amount, len);
    // Losing track again after the step back ends the recovery: there is no second step back, and
    // Stop carries the reason.
    c.observe(now + 400, stitched(ScrollStitcher::Lost), len);
    d = c.next(now + 620, len, false);
    EXPECT_EQ(d.action, Decision::Stop);
    EXPECT_TRUE(d.lostAfterRecovery);
}

TEST(AutoScroll, AFullPictureIsTheEnd)
{
    Controller c = running(0);
    // A full picture ends the run even though the page was still moving and the methods still
    // work.
    c.observe(100, stitched(ScrollStitcher::Full), len);
    EXPECT_EQ(c.next(110, len, true).action, Decision::End);
}

} // namespace
} // namespace qx::capture::scroll
