/*
 * Turns each packet's counted time and reading into a correction by way of the smallest difference
 * between them in each window. The correction stays 0 until four windows are complete; their
 * minimum becomes the baseline, and the correction then chases the distance from it.
 */
#include "platform/linux/media/clock_drift.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qx::platform::audio {

ClockDrift::Stamp ClockDrift::follow(std::int64_t counted, std::int64_t reading)
{
    const std::int64_t offset = reading - counted;
    if (windowEnd_ < 0) {
        windowEnd_ = counted + window;
        earliest_ = offset;
        lastCounted_ = counted;
    } else if (counted >= windowEnd_) {
        windows_.push_back(earliest_);
        if (windows_.size() > windowsSeen)
            windows_.pop_front();
        windowEnd_ = counted + window;
        earliest_ = offset;
    } else {
        earliest_ = std::min(earliest_, offset);
    }

    Stamp stamp;
    const std::int64_t passed = std::max<std::int64_t>(0, counted - lastCounted_);
    lastCounted_ = counted;
    if (windows_.size() == windowsSeen) {
        const std::int64_t earliest = *std::min_element(windows_.begin(), windows_.end());
        if (!baseline_)
            baseline_ = earliest;
        const std::int64_t target = earliest - *baseline_;
        // Only a target more than 0.2 s ahead causes a jump; one that lies behind is approached by
        // slewing, however far it is.
        if (target - correction_ > jumpOver) {
            stamp.jumped = true;
            correction_ = target;
            owed_ = 0;
        } else {
            // What is not needed now is not saved up for a step later.
            owed_ += static_cast<double>(passed) * maxSlew;
            // A 10 ms packet passes 100,000 ticks and earns 180 of slew. The distance left caps
            // the step, so the target is not overshot.
            const auto step = static_cast<std::int64_t>(
                std::min(std::floor(owed_), static_cast<double>(std::llabs(target - correction_))));
            correction_ += target > correction_ ? step : -step;
            owed_ = std::min(owed_ - static_cast<double>(step), 1.0);
        }
    }
    stamp.correction = correction_;
    return stamp;
}

} // namespace qx::platform::audio
