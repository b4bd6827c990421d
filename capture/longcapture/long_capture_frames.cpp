/*
 * Runs a long capture from its first frame to the finished picture, in one call that blocks until
 * the run is stopped. Setup builds the frame source, the stitcher, the scroll target and the
 * scroll controller in that order; each pass then feeds a changed frame to the stitcher, and the
 * stitcher's verdict steers the status, the hint and the next scroll step. The run object is
 * shared with the capture's windows: they ask for a stop, a direction, a speed or automatic
 * scrolling through it, and its lock guards the diagnostics and the list of own windows. Changing
 * the direction throws the stitched rows away and begins again with a new stitcher and target.
 */
#include "capture/longcapture/long_capture_frames.h"

#include "capture/longcapture/auto_scroll_controller.h"
#include "capture/longcapture/capture_exclusion.h"
#include "capture/longcapture/kept_out_stream.h"
#include "capture/longcapture/screen_copy_stream.h"
#include "capture/longcapture/scroll_dump.h"
#include "capture/longcapture/scroll_stitcher.h"
#include "capture/longcapture/scroll_target.h"
#include "capture/longcapture/window_frame_stream.h"
#include "capture/settings/window_info.h"

#include "qx/platform/window_mirror.h"

#include <QElapsedTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <thread>

namespace qx::capture {

namespace {

using Status = LongCapture::Status;
using Hint = LongCapture::Hint;
using Step = ScrollStitcher::Step;

// Counted from the start of setUp(), so the time spent on setup is part of it.
constexpr std::int64_t firstFrameMs = 3000;
constexpr std::int64_t noFrameMs = 5000;
// A loss must last this long before it is shown, so a single frame that does not fit raises no
// alarm.
constexpr std::int64_t lostGraceMs = 450;
constexpr std::int64_t previewEveryMs = 60;
// Pixels moved back, added up since the last appended frame, that still pass as stitching.
constexpr int behindTolerance = 12;
// Shifts up to this size do not change the remembered direction: 7 is ignored, 8 counts.
constexpr int userScrollPixels = 7;
constexpr const char* productVersion = "0.1.0";

const ScrollStitcher::Limits stitchLimits{1048576, 536870911, 60000000};

// Holds references to the capture, the run and the stream factory and owns the rest, so those
// three must outlive the call of operator().
class FrameThread {
public:
    FrameThread(LongCapture& capture, LongCapture::Run& run, const FrameStreams& streams)
        : capture_(capture)
        , run_(run)
        , streams_(streams)
    {
    }

    void operator()();

private:
    std::int64_t now() const { return clock_.elapsed(); }
    void log(const QString& text);
    void waitOrStop(int ms);
    void restoreCursor() { target_->restoreCursor(true); }
    // The stop value is 0 while the run goes on, 1 to finish with a picture and 2 to cancel
    // without one.
    bool stopped() const { return run_.stop != 0; }

    void setUp();
    bool waitFirstFrame(QString* reason);
    void pass();
    void manualPass();
    void automaticPass();
    void scrollOnce(const scroll::Decision& decision, int len);
    void end(QString reason);

    std::unique_ptr<scroll::FrameStream> makeStream();
    void logSourceChange();
    std::unique_ptr<ScrollStitcher> makeStitcher(bool sideways) const;
    Step stitchFrame(const scroll::RegionFrame& frame, ScrollStitcher::Hint expected);
    void setDirection(bool sideways, const scroll::RegionFrame& frame, bool resetSidewaysTry);
    bool otherAxisMoves(const scroll::RegionFrame& frame) const;
    int pacingLength() const;
    void updateAvoidRects();
    void publish();
    void startAuto(int direction);
    bool autoRunning() const;
    Hint hintForState(int state) const;
    // True once the stitched length exceeds a single frame: with frames of 600 pixels, a length of
    // 600 is not grown and 601 is.
    bool grown() const { return stitcher_->frameCount() > 0 && frameHeight() < stitcher_->height(); }
    // The region's length along the scrolling axis, so its width when scrolling sideways.
    int frameHeight() const { return sideways_ ? run_.region.width() : run_.region.height(); }
    // A negative last frame time counts as 0, so the silence is measured from the source's start:
    // 5200 ms elapsed with a time of -1 is true, with a time of 1000 it is false.
    bool noFrameFor5s() const
    {
        return source_->elapsed() - std::max<std::int64_t>(source_->lastFrameTime(), 0) >= noFrameMs;
    }

    LongCapture& capture_;
    LongCapture::Run& run_;
    const FrameStreams& streams_;

    QElapsedTimer clock_;
    std::unique_ptr<scroll::FrameSource> source_;
    std::unique_ptr<ScrollStitcher> stitcher_;
    std::unique_ptr<scroll::Target> target_;
    std::optional<scroll::Controller> controller_;
    scroll::ScrollDump dump_;
    bool sideways_ = false;
    int margin_ = 0;
    int parkTolerance_ = 16;
    bool elevated_ = false;
    bool pageScroll_ = false;
    // +1 is forward and -1 reverse. Scrolling by hand updates it, and automatic scrolling switched
    // on later goes the same way.
    int dir_ = 1;
    // Whether the controller is running as far as this thread knows, while run_.autoScroll is what
    // is asked for; pass() starts or pauses when the two differ.
    bool autoActive_ = false;
    Status status_ = Status::Waiting;
    Hint hint_ = Hint::Manual;
    // The time at which the present loss began, or -1 when none is being timed.
    std::int64_t lostSince_ = -1;
    // Set after the first report of a silence so that it is logged once, and cleared by the next
    // frame. Meanwhile it keeps automatic passes from replacing the NoFrames hint with Auto.
    bool watchdogFired_ = false;
    bool endLogged_ = false;
    // Method and status of the last repeatable scroll result, used by scrollOnce() to record a run
    // of equal ones once.
    std::optional<std::pair<int, int>> lastLogged_;
    int behindSum_ = 0;
    int settleCount_ = 0;
    // The last frame placed without help from an expected shift: the reference for
    // otherAxisMoves() and the start of a new stitch when the axis changes by itself.
    scroll::RegionFrame lastGood_;
    scroll::RegionFrame firstFrame_; // the one the stitcher began with
    QString sourceDescribed_;
    // The version of the own-window list last copied; 0 makes the next look copy it again once a
    // list has been set.
    std::int64_t ownSeen_ = 0;
    bool panelOverTop_ = false;
    int lastPreviewFrames_ = -1;
    // One interval in the past, so that the first preview need not wait.
    std::int64_t lastPreviewTime_ = -previewEveryMs;
    std::optional<LongCapture::Snapshot> lastSnapshot_;
};

// Takes run_.lock itself, so it is called outside the blocks that already hold it.
void FrameThread::log(const QString& text)
{
    std::lock_guard lock(run_.lock);
    run_.diagnostics.event(now(), text);
}

// Sleeps in slices of at most 15 ms so that a stop is noticed soon: 50 ms becomes about 15, 15, 15
// and 5.
void FrameThread::waitOrStop(int ms)
{
    const std::int64_t until = now() + ms;
    while (run_.stop == 0 && now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::int64_t>(15, until - now())));
}

std::unique_ptr<ScrollStitcher> FrameThread::makeStitcher(bool sideways) const
{
    return std::make_unique<ScrollStitcher>(run_.region.size(), stitchLimits, margin_, sideways);
}

void FrameThread::setUp()
{
    // Must come first: log entries and diagnostics are stamped with this clock, and makeStream()
    // may already log.
    clock_.start();
    const double scale = run_.scale;
    // Both grow with the monitor's scale: 1.5 gives a margin of 24 and a tolerance of 36. The
    // tolerance never falls below 16.
    margin_ = int(std::lround(16 * scale));
    parkTolerance_ = std::max(16, int(std::lround(24 * scale)));
    sideways_ = run_.sideways;
    source_ = std::make_unique<scroll::FrameSource>(makeStream(), run_.region, margin_, sideways_);
    target_ = std::make_unique<scroll::Target>(run_.region, sideways_);
    elevated_ = winfo::windowIntegrity(target_->deepestChild);
    pageScroll_ = scroll::wheelScrollsPages();
    // Needs target_, which receives the rectangles.
    updateAvoidRects();
    {
        std::lock_guard lock(run_.lock);
        scroll::Diagnostics::Info info;
        info.system = scroll::systemName();
        info.productVersion = QString::fromLatin1(productVersion);
        info.program = target_->program;
        info.elevated = elevated_;
        info.regionSize = run_.region.size();
        info.scale = scale;
        info.hdr = source_->isHdr();
        info.margin = margin_;
        info.autoScroll = run_.autoScroll;
        run_.diagnostics.setInfo(info);
    }
    logSourceChange();
    if (target_->prefersSendInput)
        log(QStringLiteral("target prefers SendInput wheel (WinUI/InputSite)"));
    stitcher_ = makeStitcher(sideways_);
    controller_.emplace(scroll::Settings{elevated_, target_->prefersSendInput, pageScroll_, sideways_, run_.speed});
    if (elevated_) {
        // One step is tried on an elevated program just to have its result in the diagnostics.
        // Held keys put it off, up to 40 times 50 ms or about 2 s, unless the run is stopped.
        scroll::StepResult result = scroll::scrollStep(*target_, scroll::PostWheel, 1.0, +1);
        for (int i = 0; i < 40 && result.status == scroll::KeysHeld && !stopped(); ++i) {
            waitOrStop(50);
            result = scroll::scrollStep(*target_, scroll::PostWheel, 1.0, +1);
        }
        {
            std::lock_guard lock(run_.lock);
            run_.diagnostics.scrollRecord(now(), result, 1.0);
        }
        log(QStringLiteral("the program runs as administrator: scrolling by hand"));
    }
    hint_ = elevated_ ? Hint::Elevated : run_.autoScroll ? Hint::Auto : Hint::Manual;
    status_ = Status::Waiting;
    dir_ = 1;
    lostSince_ = -1;
    if (!run_.dumpFolder.isEmpty()) {
        if (dump_.open(run_.dumpFolder, run_.region.size(), margin_, scale))
            log(QStringLiteral("dumping the frames"));
        else
            run_.dumpFolder.clear();
    }
}

// The frames of the region without the program's own windows: from the
// window that holds the region when there is one, else from the screen with
// those windows left out where they were.
std::unique_ptr<scroll::FrameStream> FrameThread::makeStream()
{
    std::unique_ptr<scroll::FrameStream> screen = streams_ ? streams_(run_.region) : nullptr;
    // The factory may be absent or may return null; the screen copy stands in for both.
    if (!screen)
        screen = std::make_unique<scroll::ScreenCopyStream>(run_.region);
    if (!run_.ownWindowIds.empty()) {
        // Without places to look up, the screen stream stays as it is, unwrapped.
        if (auto places = scroll::ownWindowPlaces(run_.ownWindowIds))
            screen = std::make_unique<scroll::KeptOutStream>(std::move(screen), std::move(places), run_.region);
    }
    if (!run_.sourceWindow)
        return screen;
    // Moves the mirror out of the run, so a second call would find none and fall back to the
    // screen.
    std::unique_ptr<platform::WindowMirror> mirror = std::move(run_.sourceMirror);
    if (!mirror) {
        log(QStringLiteral("the window 0x%1 cannot be read through the Composite extension")
                .arg(run_.sourceWindow, 0, 16));
        return screen;
    }
    // The window stream takes over the screen stream as well as the mirror.
    return std::make_unique<scroll::WindowFrameStream>(std::move(mirror), run_.region, std::move(screen),
        leftOutBlack() ? scroll::ownWindowPlaces(run_.ownWindowIds) : nullptr);
}

void FrameThread::logSourceChange()
{
    // This local hides the method now() here; log() still stamps the entry with the clock.
    QString now = source_->describe();
    if (now == sourceDescribed_)
        return;
    log(QStringLiteral("frames: ") + now);
    sourceDescribed_ = std::move(now);
}

void FrameThread::startAuto(int direction)
{
    // Starting can fail when no scroll method is left, so the flag is read back from the
    // controller's phase instead of being set to true.
    controller_->start(now(), direction);
    autoActive_ = autoRunning();
}

bool FrameThread::autoRunning() const
{
    return controller_->phase != scroll::Controller::Off && controller_->phase != scroll::Controller::Done;
}

Hint FrameThread::hintForState(int state) const
{
    switch (state) {
    case scroll::MethodList::MouseOutsideOnly:
        return Hint::MouseOutside;
    case scroll::MethodList::ManualOnly:
        return Hint::Elevated;
    case scroll::MethodList::NothingWorks:
        return Hint::NothingWorks;
    default:
        return Hint::Manual;
    }
}

bool FrameThread::waitFirstFrame(QString* reason)
{
    scroll::RegionFrame frame;
    // Only a cancel breaks the wait. A request to finish still waits for a frame until the
    // deadline, so that an early finish can yield a picture.
    while (run_.stop != 2 && now() < firstFrameMs) {
        frame = source_->next(40);
        if (!frame.isNull())
            break;
    }
    if (frame.isNull()) {
        *reason = run_.stop == 2 ? QStringLiteral("cancelled")
            : run_.stop == 1     ? QStringLiteral("finished")
                                 : QStringLiteral("no frame came");
        log(QStringLiteral("no first frame"));
        return false;
    }
    stitchFrame(frame, {});
    // Posted after the first frame is stitched, so that frame was taken before the panel is asked
    // to appear.
    capture_.postReveal();
    autoActive_ = false;
    if (run_.autoScroll && !elevated_)
        startAuto(dir_);
    publish();
    return true;
}

// Without a first frame the passes are skipped and the reason found goes to end(); after normal
// passes the reason is empty and end() works it out.
void FrameThread::operator()()
{
    setUp();
    QString reason;
    if (waitFirstFrame(&reason)) {
        while (run_.stop == 0)
            pass();
    }
    end(reason);
}

void FrameThread::pass()
{
    updateAvoidRects();
    logSourceChange();
    // A quarter of the frame, 150 rows of 600, matching the part that updateAvoidRects() tests for
    // the panel. It does not apply sideways.
    stitcher_->setKeptTop(panelOverTop_ && !sideways_ ? frameHeight() / 4 : 0);
    const int speed = run_.speed;
    // Read anew in each pass, so a change takes effect at the next one; a value that is neither
    // Slow nor Fast counts as Normal.
    controller_->settings.speed = speed == scroll::Slow || speed == scroll::Fast ? speed : scroll::Normal;

    // The exchange comes first so that the flag is cleared even when the direction is the same;
    // two switches between passes cancel out and keep the stitched rows.
    if (run_.directionChanged.exchange(false) && run_.sideways != sideways_) {
        setDirection(run_.sideways, source_->last(), true);
        lostSince_ = -1;
        watchdogFired_ = false;
        if (run_.autoScroll && !elevated_)
            startAuto(+1);
        else
            autoActive_ = false;
        hint_ = elevated_ ? Hint::Elevated : autoActive_ ? Hint::Auto : Hint::Manual;
        publish();
        return;
    }

    if (stitcher_->full()) {
        restoreCursor();
        controller_->pause();
        autoActive_ = false;
        run_.autoScroll = false;
        status_ = Status::Full;
        hint_ = Hint::AtLimit;
        publish();
        // Nothing more can be added, so the thread idles here. The direction flag is only looked
        // at, not cleared: the next pass has to find it set to begin again.
        while (run_.stop == 0 && !run_.directionChanged)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
    }

    if (run_.autoScroll) {
        // While automatic scrolling is wanted but could not start, each pass tries again and then
        // goes on by hand.
        if (!autoActive_ && !elevated_) {
            startAuto(dir_);
            hint_ = autoActive_ ? Hint::Auto : hintForState(controller_->methods.state());
            lostSince_ = -1;
            watchdogFired_ = false;
            log(QStringLiteral("auto-scroll started (direction %1)")
                    .arg(dir_ < 0 ? QStringLiteral("reverse") : QStringLiteral("forward")));
            publish();
        }
        if (autoActive_)
            automaticPass();
        else
            manualPass();
        return;
    }
    // Automatic scrolling was just switched off: the controller is paused and the cursor given
    // back once, before the first manual pass.
    if (autoActive_) {
        controller_->pause();
        autoActive_ = false;
        restoreCursor();
        hint_ = elevated_ ? Hint::Elevated : Hint::Manual;
        log(QStringLiteral("auto-scroll paused by user"));
        publish();
    }
    manualPass();
}

// Takes one frame while the user scrolls. The loss timer below is checked even when no frame came,
// so a loss ripens while the page stands still.
void FrameThread::manualPass()
{
    restoreCursor();
    const scroll::RegionFrame frame = source_->next(40);
    if (frame.isNull()) {
        if (!watchdogFired_ && noFrameFor5s()) {
            log(QStringLiteral("no frame for 5 s (by hand: nothing moved)"));
            watchdogFired_ = true;
        }
    } else {
        watchdogFired_ = false;
        Step step = stitchFrame(frame, {});
        if (step.status == ScrollStitcher::Lost && !step.refused && otherAxisMoves(frame)) {
            log(QStringLiteral("scrolled the other way"));
            // The copy is needed: setDirection() takes a reference and empties lastGood_ before it
            // stitches the frame. The present frame is then added again to the new stitcher.
            setDirection(!sideways_, scroll::RegionFrame(lastGood_), false);
            step = stitchFrame(frame, {});
        }
        if ((step.status == ScrollStitcher::Appended || step.status == ScrollStitcher::Behind)
            && std::abs(step.shift) > userScrollPixels)
            dir_ = step.shift < 0 ? -1 : +1;
        // A refused frame says nothing about where the page is: the next one tells.
        if (step.refused) {
        } else if (step.status == ScrollStitcher::Lost) {
            if (lostSince_ < 0)
                lostSince_ = now();
        } else if (status_ != Status::Lost) {
            // While the status is still Lost the timer is kept; stitchFrame() has to lift the
            // status first.
            lostSince_ = -1;
        }
    }
    // With a loss begun at 1000 ms, 1449 is still within the grace and 1450 turns the status to
    // Lost.
    if (lostSince_ >= 0 && now() - lostSince_ >= lostGraceMs) {
        status_ = Status::Lost;
        hint_ = Hint::Reconnect;
    } else if (status_ == Status::Lost) {
        hint_ = Hint::Reconnect;
    } else if (elevated_) {
        hint_ = Hint::Elevated;
    } else {
        const int state = controller_->methods.state();
        hint_ = state == scroll::MethodList::ManualOnly ? Hint::Elevated
            : state == scroll::MethodList::NothingWorks ? Hint::NothingWorks
                                                        : Hint::Manual;
    }
    publish();
}

// Carries out one decision of the controller: wait for a frame, scroll a step, try sideways, or
// come to rest at the end or at a stop.
void FrameThread::automaticPass()
{
    // Settled before the decision is asked for, so the controller already knows that the user took
    // the mouse.
    if (target_->parked && target_->cursorMovedAway()) {
        target_->forgetParking();
        const bool inside = target_->cursorInRegion();
        controller_->userMoved(now(), inside);
        log(inside ? QStringLiteral("user moved mouse inside region: cursor yielded")
                   : QStringLiteral("user moved mouse outside region: pausing"));
    }
    const int len = pacingLength();
    const scroll::Decision decision = controller_->next(now(), len, grown());
    switch (decision.action) {
    case scroll::Decision::Wait: {
        if (decision.state == scroll::MethodList::MouseOutsideOnly)
            hint_ = Hint::MouseOutside;
        else if (!watchdogFired_)
            hint_ = Hint::Auto;
        const scroll::RegionFrame frame = source_->next(decision.waitMs);
        if (frame.isNull()) {
            if (!watchdogFired_ && noFrameFor5s()) {
                log(QStringLiteral("watchdog: no frame for 5 s"));
                watchdogFired_ = true;
                hint_ = Hint::NoFrames;
            }
        } else {
            watchdogFired_ = false;
            const int expected = controller_->expectedShift();
            // An expected shift of 0 is passed as no hint at all.
            Step step = stitchFrame(frame, {expected, expected != 0});
            if (step.refused) {
                // Nothing was learned of the page: the scrolling goes on as it was.
            } else if (step.status == ScrollStitcher::Lost && otherAxisMoves(frame)) {
                log(QStringLiteral("it moved the other way"));
                setDirection(!sideways_, scroll::RegionFrame(lastGood_), false);
                step = stitchFrame(frame, {});
                // setDirection() has set the controller up anew, so it must be started again, in
                // the direction the page was seen to move.
                startAuto(step.shift < 0 ? -1 : +1);
            } else {
                // The length is worked out again because the frame just stitched may have changed
                // the fixed rows that len was based on.
                controller_->observe(now(), step, pacingLength());
                if (controller_->phase == scroll::Controller::Off) {
                    // Without this the next pass would see automatic scrolling still wanted and
                    // start it again.
                    run_.autoScroll = false;
                    autoActive_ = false;
                    restoreCursor();
                    hint_ = Hint::Manual;
                    log(QStringLiteral("auto-scroll yielded after reverse scroll"));
                }
            }
        }
        publish();
        break;
    }
    case scroll::Decision::Scroll:
        scrollOnce(decision, len);
        break;
    case scroll::Decision::TrySideways: {
        log(QStringLiteral("nothing moved up or down: trying sideways"));
        // The steps may have moved the page sideways already, unseen up and
        // down: sideways begins from the first frame, then takes the last.
        const scroll::RegionFrame first = firstFrame_;
        const scroll::RegionFrame last = source_->last();
        // Without a first frame the last one starts the new stitch, and the test below keeps it
        // from being added twice.
        setDirection(true, first.isNull() ? last : first, false);
        if (!first.isNull())
            stitchFrame(last, {});
        startAuto(+1);
        hint_ = Hint::Auto;
        publish();
        break;
    }
    case scroll::Decision::End:
        restoreCursor();
        // The finish is posted once. Further passes only wait 20 ms each until the run's stop
        // value changes.
        if (!endLogged_) {
            endLogged_ = true;
            log(QStringLiteral("auto-scroll reached the end"));
            capture_.postFinish();
        }
        waitOrStop(20);
        break;
    case scroll::Decision::Stop:
        restoreCursor();
        run_.autoScroll = false;
        autoActive_ = false;
        if (decision.lostAfterRecovery) {
            status_ = Status::Lost;
            hint_ = Hint::Reconnect;
            // Dated back by the whole grace, so the next manual pass takes the loss as ripe at
            // once: at 10000 ms it is set to 9550.
            lostSince_ = now() - lostGraceMs;
            log(QStringLiteral("lost after recovery: auto-scroll off"));
        } else {
            hint_ = hintForState(decision.state);
        }
        publish();
        break;
    default:
        break;
    }
}

void FrameThread::scrollOnce(const scroll::Decision& decision, int len)
{
    scroll::StepResult result{decision.method, scroll::Ok, 0};
    bool makeStep = true;
    // Only the sent wheel needs the cursor over the region. Held keys during parking skip the step
    // but still count as its result; after other failures to park, the step is tried anyway.
    if (decision.method == scroll::SendWheel && !target_->cursorInRegion() && decision.park) {
        const int parked = target_->parkCursor(parkTolerance_);
        if (parked == scroll::Ok) {
            log(QStringLiteral("cursor parked in region for send wheel"));
            waitOrStop(15);
        } else if (parked == scroll::KeysHeld) {
            result.status = scroll::KeysHeld;
            makeStep = false;
        }
    }
    // A stop during the wait leaves no step and no record behind.
    if (stopped())
        return;
    if (makeStep)
        result
            = scroll::scrollStep(*target_, static_cast<scroll::Method>(decision.method), decision.amount, decision.dir);
    // These two results can come back at every try, so equal ones in a row are recorded once. A
    // different result clears the memory, and the next such one is recorded again.
    const bool repeatable = result.status == scroll::MouseOutside || result.status == scroll::KeysHeld;
    const std::pair<int, int> key{result.method, result.status};
    if (!repeatable || lastLogged_ != key) {
        std::lock_guard lock(run_.lock);
        run_.diagnostics.scrollRecord(now(), result, decision.amount);
    }
    if (repeatable)
        lastLogged_ = key;
    else
        lastLogged_.reset();
    // Told of each result, also of a step skipped for held keys and of those left out of the
    // record.
    controller_->noteStep(now(), result, decision.amount, len);
    if (controller_->methods.state() == scroll::MethodList::MouseOutsideOnly)
        hint_ = Hint::MouseOutside;
    else if (!watchdogFired_)
        hint_ = Hint::Auto;
    publish();
}

void FrameThread::end(QString reason)
{
    // The order matters: a full picture is reported as such even if the end of the page was
    // reached too.
    if (reason.isEmpty()) {
        reason = run_.stop == 2 ? QStringLiteral("cancelled")
            : stitcher_->full() ? QStringLiteral("at the limit")
            : endLogged_        ? QStringLiteral("at the end")
                                : QStringLiteral("finished");
    }
    restoreCursor();
    if (run_.stop == 1 && stitcher_->frameCount() > 0 && !stitcher_->full()) {
        // The panel and edges are gone now: these frames show the rows they covered.
        const std::int64_t until = now() + 220;
        int changed = 0;
        // Ends at the first wait without a frame. The deadline is tested only between frames, so
        // the last wait may run past the 220 ms.
        while (run_.stop != 2 && now() < until) {
            // Where the windows just were stays unknown for a while after they went.
            const scroll::RegionFrame frame = source_->next(60 + source_->settleMs());
            if (frame.isNull())
                break;
            stitchFrame(frame, {});
            ++changed;
            if (stitcher_->full())
                break;
        }
        log(QStringLiteral("after the panel went: %1 frame(s) changed").arg(changed));
    }
    QImage picture;
    // A cancelled run, or one with nothing stitched, posts a null picture along with its reason.
    if (run_.stop != 2 && stitcher_->height() > 0) {
        picture = stitcher_->picture();
        if (picture.isNull())
            reason = QStringLiteral("image allocation failed");
    }
    {
        std::lock_guard lock(run_.lock);
        run_.diagnostics.endRecord(
            now(), reason, stitcher_->height(), stitcher_->fixedTop(), stitcher_->fixedBottom(), stitcher_->hintUsed());
    }
    // The figures for the diagnostics and the picture are taken by now. Stitcher, target and
    // source go before the completion is posted, and no method that uses them may run after this.
    stitcher_->reset();
    stitcher_.reset();
    target_.reset();
    source_.reset();
    capture_.postComplete(picture, reason);
}

// The one way into the run's stitcher: times the step, records and dumps it, and then moves the
// status on. The caller gets the step back to judge losses and direction.
Step FrameThread::stitchFrame(const scroll::RegionFrame& frame, ScrollStitcher::Hint expected)
{
    QElapsedTimer timer;
    timer.start();
    const Step step = stitcher_->add(frame.picture, frame.unknown, expected, false);
    const int ms = int(timer.elapsed());
    {
        std::lock_guard lock(run_.lock);
        run_.diagnostics.frameRecord(now(), step, ms);
    }
    if (dump_.isOpen())
        dump_.frame(frame.picture, step, expected.valid ? expected.shift : 0, frame.unknown);
    // A refused frame is recorded and dumped but changes neither the status nor the reference
    // frames.
    if (step.refused)
        return step;
    // A frame placed with the help of the expected shift is no independent evidence, so it does
    // not become the reference.
    if (step.status != ScrollStitcher::Lost && !step.hinted)
        lastGood_ = frame;
    if (step.status == ScrollStitcher::Appended && stitcher_->frameCount() == 1)
        firstFrame_ = frame;

    switch (step.status) {
    case ScrollStitcher::Appended:
        behindSum_ = 0;
        settleCount_ = 0;
        // The first frame alone is only a beginning; the status changes from the second on.
        if (stitcher_->frameCount() >= 2)
            status_ = Status::Stitching;
        break;
    case ScrollStitcher::Unchanged:
        // After a loss, one unchanged frame is not enough: two must come without a lost or
        // appended frame between them.
        if (status_ == Status::Lost && ++settleCount_ >= 2) {
            status_ = grown() ? Status::Stitching : Status::Waiting;
            settleCount_ = 0;
        }
        break;
    case ScrollStitcher::Behind:
        // Distances add up whichever way they go: while stitching, shifts of 5 and -6 make 11 and
        // change nothing, one more pixel makes 12 and the status Behind. After a loss a shift
        // under 4 must come twice, while a larger one settles it at once.
        behindSum_ += std::abs(step.shift);
        if (status_ == Status::Lost) {
            if (std::abs(step.shift) < 4 && ++settleCount_ < 2)
                break;
            status_ = behindSum_ < behindTolerance ? (grown() ? Status::Stitching : Status::Waiting) : Status::Behind;
            settleCount_ = 0;
        } else if (!(status_ == Status::Stitching && behindSum_ < behindTolerance)) {
            status_ = Status::Behind;
        }
        break;
    // The status is left alone; the passes decide when a loss has lasted long enough to show.
    case ScrollStitcher::Lost:
        settleCount_ = 0;
        break;
    case ScrollStitcher::Full:
        behindSum_ = 0;
        settleCount_ = 0;
        status_ = Status::Full;
        break;
    default:
        break;
    }
    return step;
}

// Starts over along the given axis, dropping what was stitched. The cursor is restored while the
// old target still exists, and the new target must be in place before the avoid rectangles and the
// controller's settings are worked out. The frame must not be a reference to lastGood_, which is
// emptied on the way.
void FrameThread::setDirection(bool sideways, const scroll::RegionFrame& frame, bool resetSidewaysTry)
{
    restoreCursor();
    sideways_ = sideways;
    run_.sideways = sideways;
    source_->setSideways(sideways);
    stitcher_ = makeStitcher(sideways);
    target_ = std::make_unique<scroll::Target>(run_.region, sideways);
    ownSeen_ = 0;
    updateAvoidRects();
    controller_->init(
        scroll::Settings{elevated_, target_->prefersSendInput, pageScroll_, sideways, run_.speed}, resetSidewaysTry);
    dir_ = 1;
    behindSum_ = 0;
    settleCount_ = 0;
    lastGood_ = {};
    status_ = Status::Waiting;
    // Forces a new preview even if the new stitcher has as many frames as the old one had.
    lastPreviewFrames_ = -1;
    log(sideways ? QStringLiteral("direction: sideways") : QStringLiteral("direction: up and down"));
    // Comes last because stitching sets the status and the reference frames that were just
    // cleared.
    if (!frame.isNull())
        stitchFrame(frame, {});
}

bool FrameThread::otherAxisMoves(const scroll::RegionFrame& frame) const
{
    // Once the stitched length exceeds one frame the axis is settled, so rows already gathered are
    // never thrown away on this test.
    if (lastGood_.isNull() || stitcher_->height() > frameHeight())
        return false;
    ScrollStitcher other(run_.region.size(), stitchLimits, margin_, false);
    other.add(lastGood_.picture, lastGood_.unknown, {}, false);
    return other.add(frame.picture, frame.unknown, {}, false).status == ScrollStitcher::Appended;
}

// The length a scroll step is measured against. From the second frame on, the fixed rows are taken
// off: 600 with 60 above and 40 below leaves 500. Before that they are unknown and four fifths are
// used, here 480. The result is at least 32.
int FrameThread::pacingLength() const
{
    const int h = frameHeight();
    const int len = stitcher_->frameCount() > 1 ? h - stitcher_->fixedTop() - stitcher_->fixedBottom() : 4 * h / 5;
    return std::max(len, 32);
}

void FrameThread::updateAvoidRects()
{
    std::vector<QRect> own;
    bool copied = false;
    {
        std::lock_guard lock(run_.lock);
        // Copies the list only when its version has moved, and leaves the lock before the
        // rectangles are examined.
        if (run_.ownWindowsVersion != ownSeen_) {
            own = run_.ownWindows;
            ownSeen_ = run_.ownWindowsVersion;
            copied = true;
        }
    }
    if (!copied)
        return;
    // Stays true once set: rows at the top that were covered at some time keep their special
    // treatment even if the panel moves off.
    if (!panelOverTop_) {
        const QRect& r = run_.region;
        const QRect top(r.topLeft(), QSize(r.width(), std::max(1, r.height() / 4)));
        panelOverTop_ = std::any_of(own.begin(), own.end(), [&](const QRect& w) { return w.intersects(top); });
    }
    target_->setAvoidRects(std::move(own));
}

void FrameThread::publish()
{
    // A finished controller can still be started again, even when its current method is Manual.
    const bool canAuto = !stitcher_->full() && !elevated_
        && (controller_->methods.current() != scroll::Manual || controller_->phase == scroll::Controller::Done);
    QImage preview;
    // A preview that comes too early is not lost: the count is stored only when one is made, so a
    // later call finds it still due.
    if (stitcher_->frameCount() != lastPreviewFrames_ && now() - lastPreviewTime_ >= previewEveryMs) {
        const QSize box = sideways_ ? QSize(340, 220) : QSize(260, 340);
        preview = stitcher_->preview(
            QSize(int(std::lround(box.width() * run_.scale)), int(std::lround(box.height() * run_.scale))));
        lastPreviewFrames_ = stitcher_->frameCount();
        lastPreviewTime_ = now();
    }
    const LongCapture::Snapshot snapshot{
        status_, stitcher_->height(), stitcher_->hintUsed(), canAuto, sideways_, hint_};
    // Nothing is posted when neither the state nor the preview is new, which keeps idle passes
    // quiet.
    if (lastSnapshot_ && *lastSnapshot_ == snapshot && preview.isNull())
        return;
    lastSnapshot_ = snapshot;
    capture_.postSnapshot(snapshot, preview);
}

} // namespace

LongCapture::FrameLoop longCaptureFrames(FrameStreams streams)
{
    // The returned loop owns the stream factory and FrameThread only refers to it, so the loop
    // must live until its call returns.
    return [streams = std::move(streams)](
               LongCapture& capture, LongCapture::Run& run) { FrameThread(capture, run, streams)(); };
}

} // namespace qx::capture
