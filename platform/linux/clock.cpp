/*
 * Reads the kernel's clocks in milliseconds or 100-nanosecond ticks; the unbiased functions stand
 * still while the system is suspended, tickMilliseconds counts that time too.
 */
#include "qx/platform/clock.h"

#include <time.h>

namespace qx::platform {

namespace {

std::int64_t millisecondsOf(clockid_t clock)
{
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

std::int64_t unbiasedMilliseconds()
{
    return millisecondsOf(CLOCK_MONOTONIC);
}

std::int64_t unbiasedTicks()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // 2 s and 500 ns give 20,000,000 + 5 ticks.
    return static_cast<std::int64_t>(now.tv_sec) * 10'000'000 + now.tv_nsec / 100;
}

std::int64_t tickMilliseconds()
{
    return millisecondsOf(CLOCK_BOOTTIME);
}

} // namespace qx::platform
