#pragma once

#include <cstdint>

// The two clocks the callers measure with, in milliseconds.
namespace qx::platform {

// Stands still while the machine sleeps (the unbiased interrupt time):
// CLOCK_MONOTONIC.
std::int64_t unbiasedMilliseconds();

// CLOCK_MONOTONIC in 100-ns units: the clock recordings stamp clicks, keys,
// frames and sound with, the same in every process.
std::int64_t unbiasedTicks();

// Goes on while the machine sleeps (the tick count): CLOCK_BOOTTIME.
std::int64_t tickMilliseconds();

} // namespace qx::platform
