#include "capture/screen/display_pulse.h"

#include "qx/platform/display_pulse.h"

#include <QDebug>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace qx::capture {

namespace {

// Longest single wait for a blank, so that a pause or a stop is seen soon
// even while the display presents nothing.
constexpr int waitSliceMs = 100;

std::int64_t steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

struct DisplayPulse::State {
    struct Gaps {
        std::int64_t last = 0; // steady-clock nanoseconds of the last pulse
        std::int64_t maxGap = 0;
        bool failed = false; // given up until the next start
    };

    std::mutex mutex; // guards everything below
    std::condition_variable changed;
    bool active = false;
    bool stopping = false;
    bool threadsStarted = false;
    int generation = 0;
    std::string display; // the RandR monitor's name
    Gaps vblank;
    Gaps dwm;
    QString error; // of the last vertical-blank failure
};

namespace {

// One pulse thread: the vertical blanks of the measured monitor, or the
// frames of the whole screen. The monitor's source tries again after a
// failure and gives up after maxFailures in a row since the last start; the
// screen's gives up at its first.
struct Source {
    DisplayPulse::State::Gaps DisplayPulse::State::*gaps;
    bool ofMonitor;
    int maxFailures;
};

void measure(const std::shared_ptr<DisplayPulse::State> state, const Source source)
{
    using platform::pulse::FrameClock;
    DisplayPulse::State& s = *state;
    DisplayPulse::State::Gaps& gaps = s.*source.gaps;
    std::unique_ptr<FrameClock> clock;
    std::string clockName;
    int failures = 0;
    int generation = -1;
    std::unique_lock lock(s.mutex);
    for (;;) {
        if (clock && (!s.active || gaps.failed)) {
            lock.unlock();
            clock.reset();
            lock.lock();
        }
        s.changed.wait(lock, [&] { return s.stopping || (s.active && !gaps.failed); });
        if (s.stopping)
            break;
        if (s.generation != generation) {
            generation = s.generation;
            failures = 0;
        }
        const std::string name = source.ofMonitor ? s.display : std::string();
        lock.unlock();

        platform::pulse::Status status = platform::pulse::success;
        if (!clock || clockName != name) {
            clock.reset();
            clock = FrameClock::open(name, &status);
            clockName = name;
        }
        if (clock)
            status = clock->wait(waitSliceMs);
        const std::int64_t now = steadyNanoseconds();
        lock.lock();
        if (status == platform::pulse::timeout)
            continue; // no blank yet: the gap keeps growing
        if (status == platform::pulse::success) {
            if (s.active) {
                gaps.maxGap = std::max(gaps.maxGap, now - gaps.last);
                gaps.last = now;
            }
            continue;
        }
        if (source.ofMonitor)
            s.error = QStringLiteral("0x%1").arg(status, 8, 16, QLatin1Char('0'));
        lock.unlock();
        clock.reset();
        lock.lock();
        if (++failures < source.maxFailures) {
            s.changed.wait_for(lock, std::chrono::milliseconds(DisplayPulse::retryMs), [&] { return s.stopping; });
            continue;
        }
        gaps.failed = true;
    }
    lock.unlock();
    clock.reset();
}

int gapMs(DisplayPulse::State::Gaps& gaps, std::int64_t now)
{
    if (gaps.failed)
        return -1;
    const std::int64_t gap = std::max(gaps.maxGap, now - gaps.last);
    gaps.maxGap = 0;
    return int(std::min<std::int64_t>(gap / 1000000, INT32_MAX));
}

} // namespace

DisplayPulse::DisplayPulse()
    : state_(std::make_shared<State>())
{
}

DisplayPulse::~DisplayPulse()
{
    stop();
}

void DisplayPulse::start(const QString& display)
{
    if (!state_)
        return;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->stopping)
            return; // the threads could not be made
        const std::int64_t now = steadyNanoseconds();
        state_->active = true;
        ++state_->generation;
        state_->display = display.toStdString();
        state_->vblank = {now, 0, false};
        state_->dwm = {now, 0, false};
        state_->error.clear();
        if (!state_->threadsStarted) {
            state_->threadsStarted = true;
            try {
                std::thread(measure, state_, Source{&State::vblank, true, maxFailures}).detach();
                std::thread(measure, state_, Source{&State::dwm, false, 1}).detach();
            } catch (const std::system_error& e) {
                qWarning().noquote() << "Screen capture: no display pulse threads:" << e.what();
                state_->active = false;
                state_->stopping = true; // a thread that did start ends
            }
        }
    }
    state_->changed.notify_all();
}

void DisplayPulse::pause()
{
    if (!state_)
        return;
    {
        std::lock_guard lock(state_->mutex);
        state_->active = false;
    }
    state_->changed.notify_all();
}

void DisplayPulse::stop()
{
    if (!state_)
        return;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->changed.notify_all();
    state_.reset();
}

DisplayPulse::Sample DisplayPulse::take()
{
    if (!state_)
        return {};
    std::lock_guard lock(state_->mutex);
    if (!state_->active)
        return {};
    const std::int64_t now = steadyNanoseconds();
    Sample sample;
    sample.vblankGapMs = gapMs(state_->vblank, now);
    sample.dwmGapMs = gapMs(state_->dwm, now);
    sample.error = state_->error;
    return sample;
}

} // namespace qx::capture
