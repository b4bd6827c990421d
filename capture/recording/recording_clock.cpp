/*
 * Reads the monotonic clock as 100-ns ticks, so 1 s is 10'000'000, and ages server stamps by an
 * unsigned subtraction that survives counter wrap.
 */
#include "capture/recording/recording_clock.h"

#include "qx/platform/clock.h"
#include "qx/platform/input_events.h"

namespace qx::capture::recording {

std::int64_t clockNow()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
}

std::uint32_t ageOfServerTime(std::uint32_t serverTime)
{
    return platform::input::serverMilliseconds() - serverTime;
}

} // namespace qx::capture::recording
