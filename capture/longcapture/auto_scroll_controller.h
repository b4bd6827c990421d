#pragma once

#include "capture/longcapture/scroll_methods.h"
#include "capture/longcapture/scroll_stitcher.h"

#include <cstdint>
#include <optional>

// Automatic scrolling of a long capture: on every pass of the frame thread it
// decides whether to wait, scroll one step (method, amount, direction, cursor
// parking), try the other axis, end the page or give up. It probes which
// method moves the page, measures the pixels one unit moves, paces the steps
// to a speed and recovers when the stitcher loses track. Times are the frame
// thread's clock in milliseconds; no I/O, no allocation.
namespace qx::capture::scroll {

enum Speed { Slow = 0, Normal = 1, Fast = 2 };

struct Settings {
    bool elevated = false; // manual only
    bool prefersSendInput = false;
    bool pageScroll = false; // the wheel scrolls whole pages
    bool sideways = false;
    int speed = Normal;
};

struct Decision {
    enum Action { Wait = 0, Scroll = 1, TrySideways = 2, End = 3, Stop = 4 };
    int action = Wait;
    int waitMs = 40;
    int method = Manual;
    double amount = 1.0;
    int dir = 1;
    bool park = false;
    int state = 0; // the method list's state where it matters
    bool lostAfterRecovery = false;
};

struct Pace {
    double amount = 1.0;
    int intervalMs = 0;
};

class Controller {
public:
    enum Phase { Off = 0, Probe = 1, Run = 2, CheckEnd = 3, Recover = 4, Done = 5 };

    explicit Controller(const Settings& settings);

    // After a direction switch.
    void init(const Settings& settings, bool resetSidewaysTry);
    void start(std::int64_t now, int dir);
    void pause();
    // len: the pacing length of the frame; grown: the picture is taller than one frame.
    Decision next(std::int64_t now, int len, bool grown);
    void noteStep(std::int64_t now, const StepResult& result, double amount, int len);
    void observe(std::int64_t now, const ScrollStitcher::Step& step, int len);
    // The user moved the parked cursor; `inside` the region or not.
    void userMoved(std::int64_t now, bool inside);
    // The shift the stitcher should expect from one step, 0 before it is measured.
    int expectedShift() const;

    // The amount of one step and the time until the next for `method`.
    Pace pace(int len, int method) const;

    Settings settings;
    MethodList methods;
    int phase = Off;
    int dir = 1;
    bool sidewaysTried = false;
    bool userMovedCursor = false;
    double unitPixels = 0;
    double unitsSinceCal = 0;
    double pixelsSinceCal = 0;
    double pendingPixels = 0;
    double speedFactor = 1.0;
    double lastAmount = 1.0;
    double wheelCarry = 0; // notches paced in the run but not sent yet
    bool fineWorks = false;
    bool coarse = false;
    int stepsWithoutMove = 0;
    int moveCount = 0;
    int backMoves = 0;
    int lostInProbe = 0;
    std::int64_t lastMove = 0;
    std::int64_t nextStep = 0;
    std::int64_t holdUntil = 0;
    std::int64_t probeTime = -1;
    double probeAmount = 0;
    bool checkStarted = false;
    std::int64_t checkSince = 0;
    std::int64_t recoverSince = 0;
    bool backtracked = false;
    std::int64_t backtrackTime = -1;

private:
    std::optional<Decision> terminal(bool grown);
    // Pixels one unit of `method` is taken to move before it is measured.
    double defaultUnit(int method, int len) const;
    Decision scrollDecision(double wheelAmount, double automationAmount) const;
    // The page moves (again): waiting, probing and recovering start over.
    void resume(std::int64_t now);
};

} // namespace qx::capture::scroll
