#include "platform/linux/media/clock_drift.h"

#include <algorithm>
#include <cmath>

namespace qx::platform::audio {

namespace {

constexpr std::size_t windowsVoting = 3;

std::int64_t lowQuantile(std::vector<std::int64_t>& values, double quantile)
{
    const auto at = static_cast<std::ptrdiff_t>(static_cast<double>(values.size() - 1) * quantile);
    std::nth_element(values.begin(), values.begin() + at, values.end());
    return values[static_cast<std::size_t>(at)];
}

} // namespace

std::int64_t ClockDrift::estimate() const
{
    std::vector<std::int64_t> last(estimates_.begin(), estimates_.end());
    std::nth_element(last.begin(), last.begin() + static_cast<std::ptrdiff_t>(last.size() / 2), last.end());
    return last[last.size() / 2];
}

ClockDrift::Stamp ClockDrift::follow(std::int64_t counted, std::int64_t reading)
{
    if (windowEnd_ < 0) {
        windowEnd_ = counted + window;
        lastCounted_ = counted;
    }
    if (counted >= windowEnd_ && !offsets_.empty()) {
        const std::int64_t offset = lowQuantile(offsets_, quantile);
        offsets_.clear();
        windowEnd_ = counted + window;
        if (!hasBaseline_) {
            hasBaseline_ = true;
            baseline_ = offset;
        }
        estimates_.push_back(offset - baseline_);
        if (estimates_.size() > windowsVoting)
            estimates_.pop_front();
    }
    offsets_.push_back(reading - counted);

    Stamp stamp;
    const std::int64_t passed = std::max<std::int64_t>(0, counted - lastCounted_);
    lastCounted_ = counted;
    if (estimates_.size() == windowsVoting) {
        const std::int64_t target = estimate();
        if (target - correction_ > jumpOver) {
            stamp.jumped = true;
            correction_ = target;
            owed_ = 0;
        } else {
            // What is not needed now is not saved up for a step later.
            owed_ += static_cast<double>(passed) * maxSlew;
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
