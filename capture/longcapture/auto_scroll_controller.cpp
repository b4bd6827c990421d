/*
 * Runs the phase machine that scrolls a page during a long capture. The caller asks next() for a
 * decision, sends the step, reports its outcome to noteStep() and passes the stitcher's results to
 * observe(). Movement takes the phase from Probe to Run, a standstill takes it to CheckEnd, and a
 * lost place takes it to Recover. The method list holds the current method, and unitPixels turns
 * amounts into pixels. Deadlines are differences between the `now` values, so these must share one
 * clock.
 */
#include "capture/longcapture/auto_scroll_controller.h"

#include <algorithm>
#include <cmath>

namespace qx::capture::scroll {

namespace {

// The wait is clamped to between `low` and 40 ms, so a longer deadline is met over several passes:
// 320 ms left gives 40, and 3 ms left gives 10.
Decision waitFor(std::int64_t ms, int low = 10)
{
    Decision d;
    d.waitMs = static_cast<int>(std::clamp<std::int64_t>(ms, low, 40));
    return d;
}

Decision withAction(int action, int state = 0)
{
    Decision d;
    d.action = action;
    d.state = state;
    return d;
}

} // namespace

Controller::Controller(const Settings& s)
    : settings(s)
{
    methods.init(s.elevated, s.prefersSendInput);
}

void Controller::init(const Settings& s, bool resetSidewaysTry)
{
    settings = s;
    methods.init(s.elevated, s.prefersSendInput);
    phase = Off;
    dir = 1;
    if (resetSidewaysTry)
        sidewaysTried = false;
    userMovedCursor = false;
    speedFactor = lastAmount = 1.0;
    unitPixels = unitsSinceCal = pixelsSinceCal = pendingPixels = 0;
    fineWorks = coarse = false;
    wheelCarry = 0;
    stepsWithoutMove = moveCount = backMoves = lostInProbe = 0;
    probeTime = -1;
    checkStarted = false;
    backtracked = false;
    backtrackTime = -1;
    wheelCarry = 0;
}

void Controller::start(std::int64_t now, int d)
{
    userMovedCursor = false;
    dir = d < 0 ? -1 : 1;
    speedFactor = 1.0;
    resume(now);
    nextStep = now;
    if (settings.elevated) {
        methods.init(true, settings.prefersSendInput);
        phase = Off;
        return;
    }
    // A list that ran out or fell back to manual is started over, so a new start can try the
    // methods again. The unit measured for the earlier method goes with it.
    if (methods.exhausted() || methods.current() == Manual) {
        methods.init(false, settings.prefersSendInput);
        unitPixels = unitsSinceCal = pixelsSinceCal = 0;
        moveCount = 0;
    }
    phase = methods.anyWorked() ? Run : Probe;
}

// unitPixels, speedFactor and the calibration sums are left alone, so what was measured outlives a
// recovery.
void Controller::resume(std::int64_t now)
{
    lastMove = now;
    holdUntil = 0;
    pendingPixels = 0;
    stepsWithoutMove = backMoves = lostInProbe = 0;
    probeTime = -1;
    probeAmount = 0;
    checkStarted = false;
    backtracked = false;
    backtrackTime = -1;
}

void Controller::pause()
{
    probeTime = -1;
    phase = Off;
    pendingPixels = 0;
    stepsWithoutMove = backMoves = lostInProbe = 0;
}

// A wheel unit is a notch; a unit of another method is a whole view length. Lengths under 120
// count as 120, which keeps the divisor in pace() away from zero.
double Controller::defaultUnit(int method, int len) const
{
    const double f = std::max(len, 120);
    if (!isWheelMethod(method))
        return f;
    return settings.pageScroll ? 0.8 * f : 110.0;
}

Pace Controller::pace(int len, int method) const
{
    const double f = std::max(len, 120);
    double v = 0;
    switch (settings.speed) {
    case Slow:
        v = std::min(std::max(0.7 * f, 260.0), 900.0);
        break;
    case Fast:
        v = std::min(std::max(2.45 * f, 900.0), 3400.0);
        break;
    default:
        v = std::min(std::max(1.45 * f, 520.0), 1900.0);
        break;
    }
    // With len 1000 at Normal speed v is 1450 pixels a second, and an unmeasured wheel without
    // page scrolling has g = 110. A step may move s = 300 pixels, but 85 ms at this speed allow
    // only 123, so the result is about 1.12 notches every 85 ms.
    v *= speedFactor;
    const double g = unitPixels > 0 ? unitPixels : defaultUnit(method, len);

    Pace p;
    if (!isWheelMethod(method)) {
        p.amount = std::min(std::max(std::max(0.22 * f, 48.0) / g, 0.05), 0.35);
        p.intervalMs = static_cast<int>(std::clamp(std::lround(p.amount * g * 1000 / v), 60L, 280L));
        return p;
    }
    const double s = std::max(0.3 * f, 32.0);
    const double t = settings.speed == Slow ? 115 : settings.speed == Fast ? 65 : 85;
    const double allowed = t / 1000 * v;
    if (!coarse && !settings.pageScroll) {
        const double upper = std::max(std::min(s / g, 2.0), 0.35);
        p.amount = std::min(std::max(std::min(s, allowed) / g, 0.35), upper);
        // At len 800 and Normal speed the step is 98.6 of 110 pixels, or 0.9 of a notch. A full
        // notch takes 95 ms, within the 110 allowed, so it is rounded up to 1.
        if (p.amount > 0.85 && p.amount < 1 && g * 1000 / v <= t + 25)
            p.amount = 1;
    } else if (settings.pageScroll && g > s) {
        p.amount = std::min(std::max(s / g, 0.25), 1.0);
    } else {
        p.amount = 1;
        if (g * 1000 / v < 32) {
            p.amount = std::max(v * 0.032 / g, 1.0);
            p.amount = std::min(p.amount, std::min(s / g, 2.0));
        }
    }
    p.intervalMs = static_cast<int>(std::clamp(std::lround(p.amount * g * 1000 / v), 32L, 240L));
    return p;
}

Decision Controller::scrollDecision(double wheelAmount, double automationAmount) const
{
    Decision d;
    d.action = Decision::Scroll;
    d.method = methods.current();
    d.dir = dir;
    d.amount = isWheelMethod(d.method) ? wheelAmount : automationAmount;
    d.park = d.method == SendWheel && !userMovedCursor && moveCount < 3;
    return d;
}

// Gives the decision that ends scrolling on this axis, or nothing while the current method can go
// on. The sideways turn is offered once, and not when the picture has grown, as this axis then
// does scroll. End and Stop also set the phase, so later passes repeat the answer.
std::optional<Decision> Controller::terminal(bool grown)
{
    const bool mayTurn = !sidewaysTried && !settings.sideways && !settings.elevated && !grown;
    if (methods.exhausted()) {
        if (mayTurn) {
            sidewaysTried = true;
            return withAction(Decision::TrySideways);
        }
        phase = Done;
        return withAction(Decision::End);
    }
    if (methods.current() == Manual) {
        if (methods.state() == MethodList::NothingWorks && mayTurn) {
            sidewaysTried = true;
            return withAction(Decision::TrySideways);
        }
        phase = Off;
        return withAction(Decision::Stop, methods.state());
    }
    return std::nullopt;
}

Decision Controller::next(std::int64_t now, int len, bool grown)
{
    if (phase == Off)
        return withAction(Decision::Stop, methods.state());
    if (phase == Done)
        return withAction(Decision::End);
    if (now < holdUntil) {
        Decision d = waitFor(holdUntil - now);
        d.state = methods.state();
        return d;
    }
    if (auto decided = terminal(grown))
        return *decided;

    switch (phase) {
    case Probe:
        // A probe has 320 ms to show movement, which makes observe() leave this phase. After that
        // a zero is recorded; this may change or use up the method, so the unit is cleared and
        // terminal() is asked again.
        if (probeTime >= 0) {
            const std::int64_t e = now - probeTime;
            if (e < 320)
                return waitFor(320 - e);
            methods.record(0, probeAmount);
            probeTime = -1;
            unitPixels = unitsSinceCal = pixelsSinceCal = 0;
            if (auto decided = terminal(grown))
                return *decided;
        }
        return scrollDecision(settings.pageScroll ? 0.25 : 1.0, 0.2);

    case Run: {
        // No step goes out while this many pixels are still expected, 420 at len 1000, or after
        // three steps without movement. This keeps the scrolling from running far ahead of the
        // frames.
        const double limit = std::max(0.42 * len, 80.0);
        const std::int64_t since = now - lastMove;
        // The page moved after the last step and has stood still since: the
        // pixels still expected of the steps are not coming.
        if (stepsWithoutMove == 0 && pendingPixels >= limit && since >= 260)
            pendingPixels = 0;
        const bool waiting = pendingPixels >= limit || stepsWithoutMove > 2;
        if (!fineWorks && !coarse && isWheelMethod(methods.current()) && lastAmount < 0.99 && stepsWithoutMove > 1
            && since >= 180) {
            coarse = true;
            stepsWithoutMove = 0;
            pendingPixels = unitsSinceCal = pixelsSinceCal = 0;
            nextStep = now;
        }
        // A page that stopped answering may be at its end or just slow, so the run goes to
        // CheckEnd for a few more tries instead of ending here.
        if ((stepsWithoutMove > 0 && waiting && since >= 260) || (stepsWithoutMove > 1 && since >= 380)) {
            phase = CheckEnd;
            checkStarted = false;
            checkSince = now;
            probeTime = -1;
            return waitFor(40);
        }
        if (nextStep <= now) {
            if (waiting)
                return waitFor(40);
            const Pace p = pace(len, methods.current());
            if (!isWheelMethod(methods.current()))
                return scrollDecision(p.amount, p.amount);
            // X wheels turn by whole notches: the fractions add up, and a
            // notch goes at the pass where they reach one.
            wheelCarry += p.amount;
            // With 0.4 a pass the carry reads 0.4, 0.8, 1.2: the third pass sends one notch and
            // keeps 0.2. The tiny addend lets a sum that rounding left just under 1 count as a
            // notch.
            const double notches = std::floor(wheelCarry + 1e-9);
            if (notches < 1) {
                // No step is sent, so noteStep() won't set the next time; without this line the
                // fraction would be added again on the very next pass.
                nextStep = now + p.intervalMs;
                return waitFor(p.intervalMs, 8);
            }
            wheelCarry -= notches;
            return scrollDecision(notches, p.amount);
        }
        return waiting ? waitFor(40) : waitFor(nextStep - now, 8);
    }

    case CheckEnd:
        // The page gets 140 ms to settle, then single steps are tried, each with 280 ms to show
        // movement. Movement makes observe() return to Run; unanswered tries are recorded as zero
        // until terminal() gives an answer.
        if (!checkStarted) {
            const std::int64_t e = now - checkSince;
            if (e < 140)
                return waitFor(140 - e);
            checkStarted = true;
            probeTime = -1;
        }
        if (probeTime >= 0) {
            const std::int64_t e = now - probeTime;
            if (e < 280)
                return waitFor(280 - e);
            methods.record(0, probeAmount);
            probeTime = -1;
            if (auto decided = terminal(grown))
                return *decided;
        }
        return scrollDecision(1.0, 0.2);

    case Recover: {
        // The stitcher gets 320 ms to find its place by itself before one step back is tried. If
        // no method has worked, backtrackTime stays -1 and the scrolling stops at once.
        if (!backtracked) {
            const std::int64_t e = now - recoverSince;
            if (e < 320)
                return waitFor(320 - e);
            backtracked = true;
            if (methods.anyWorked() && methods.current() != Manual) {
                // One step back, against the capture's direction, which stays as it is.
                Decision d = scrollDecision(1.0, 0.15);
                d.dir = -dir;
                d.park = false;
                return d;
            }
        }
        if (backtrackTime >= 0 && now - backtrackTime < 300)
            return waitFor(300 - (now - backtrackTime));
        phase = Off;
        Decision d = withAction(Decision::Stop);
        d.lostAfterRecovery = true;
        return d;
    }
    default:
        return withAction(Decision::Stop, methods.state());
    }
}

// Has to follow each step next() asked for: the probe timer, the next step time and the expected
// pixels are set here, so an unreported step would be asked for again on the next pass.
void Controller::noteStep(std::int64_t now, const StepResult& result, double amount, int len)
{
    if (phase == Off || phase == Done)
        return;
    if (result.status == KeysHeld) {
        probeTime = -1;
        stepsWithoutMove = 0;
        holdUntil = now + 120;
        pendingPixels = 0;
        // Time spent with keys held must not count as the page standing still, or Run would take
        // it for a possible end.
        lastMove = now;
        return;
    }
    if (result.status != Ok) {
        if (phase == Recover && backtracked) {
            // A backward step that failed has nothing to wait for; dating it 300 ms back lets the
            // next pass stop as lost.
            backtrackTime = now - 300;
            return;
        }
        methods.react(result.status);
        probeTime = -1;
        if (result.status == MouseOutside && methods.state() == MethodList::MouseOutsideOnly) {
            stepsWithoutMove = 0;
            holdUntil = now + 150;
            pendingPixels = 0;
            lastMove = now;
        }
        if (methods.current() == Manual && methods.state() == MethodList::ManualOnly)
            phase = Off;
        return;
    }
    switch (phase) {
    case Recover:
        backtrackTime = now;
        break;
    case Probe:
    case CheckEnd:
        probeAmount = amount;
        probeTime = now;
        break;
    case Run: {
        ++stepsWithoutMove;
        nextStep = now + pace(len, result.method).intervalMs;
        lastAmount = amount;
        unitsSinceCal += amount;
        pendingPixels += amount * (unitPixels > 0 ? unitPixels : defaultUnit(result.method, len));
        break;
    }
    default:
        break;
    }
}

void Controller::observe(std::int64_t now, const ScrollStitcher::Step& step, int len)
{
    if (phase == Off || phase == Done)
        return;
    if (step.status == ScrollStitcher::Full) {
        phase = Done;
        return;
    }
    const int e = dir * step.shift;

    if (phase == Recover) {
        if (step.status == ScrollStitcher::Lost)
            return;
        // Each recovery that needed the step back costs speed: 1, then 0.75, 0.56 and at the
        // lowest 0.5, until start() or init() restores it.
        if (backtracked)
            speedFactor = std::max(0.75 * speedFactor, 0.5);
        phase = methods.anyWorked() ? Run : Probe;
        resume(now);
        nextStep = now + 60;
        return;
    }

    if (step.status == ScrollStitcher::Lost) {
        if (phase == Probe && !methods.anyWorked() && ++lostInProbe <= 2)
            return;
        phase = Recover;
        pendingPixels = 0;
        stepsWithoutMove = 0;
        recoverSince = now;
        backtracked = false;
        backtrackTime = -1;
        probeTime = -1;
        return;
    }

    lostInProbe = 0;
    if (step.status == ScrollStitcher::Unchanged)
        return;
    if (e < 1) {
        // Backward shifts of up to 23 pixels are ignored; two larger ones with no forward movement
        // between them end the run.
        if (phase == Run && e < -23 && ++backMoves >= 2)
            phase = Off; // the user scrolls back
        return;
    }

    const Method method = methods.current();
    if (method == PostWheel || method == UiAutomation)
        ++moveCount;
    // If a one-notch probe moved 50 pixels, less than the 60 needed for a measurement, the unit
    // becomes the default of 110 and 60 pixels stay pending. The order around resume() matters,
    // because it clears both the probe amount and the pending pixels.
    if (phase == Probe || phase == CheckEnd) {
        const double h = probeAmount > 0 ? probeAmount : 1.0;
        methods.record(e, h);
        unitsSinceCal = h;
        pixelsSinceCal = e;
        if (unitPixels <= 0) {
            const double u = e / h;
            unitPixels = u >= 60 ? std::min(u, std::max(1.2 * len, 160.0)) : defaultUnit(method, len);
        }
        phase = Run;
        resume(now);
        pendingPixels = std::max(unitPixels * h - e, 0.0);
        nextStep = now + std::min(pace(len, method).intervalMs, 90);
        return;
    }
    if (phase == Run) {
        methods.record(e, 0);
        if (isWheelMethod(method) && lastAmount < 0.99)
            fineWorks = true;
        lastMove = now;
        backMoves = 0;
        stepsWithoutMove = 0;
        pendingPixels = std::max(pendingPixels - e, 0.0);
        pixelsSinceCal += e;
        // A new sample weighs 35 percent: with a unit of 110, two notches that moved 260 pixels
        // give a sample of 130, and the unit becomes 117.
        if (unitsSinceCal >= 1.5 && pixelsSinceCal >= 40) {
            const double sample = std::min(std::max(pixelsSinceCal / unitsSinceCal, 24.0), std::max(1.5 * len, 240.0));
            unitPixels = unitPixels > 0 ? 0.65 * unitPixels + 0.35 * sample : sample;
            unitsSinceCal = pixelsSinceCal = 0;
        }
    }
}

void Controller::userMoved(std::int64_t now, bool inside)
{
    userMovedCursor = true;
    // For SendWheel a cursor outside the region is handled like a step that reported MouseOutside,
    // with a 150 ms hold; other methods carry on.
    if (inside || methods.current() != SendWheel)
        return;
    methods.react(MouseOutside);
    probeTime = -1;
    stepsWithoutMove = 0;
    pendingPixels = 0;
    holdUntil = now + 150;
    lastMove = now;
}

int Controller::expectedShift() const
{
    return unitPixels > 0 ? dir * static_cast<int>(std::lround(unitPixels)) : 0;
}

} // namespace qx::capture::scroll
