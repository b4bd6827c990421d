#pragma once

#include <cstdint>

// The two clocks the callers measure with, in milliseconds.
namespace qx::platform {

// Stands still while the machine sleeps (the unbiased interrupt time):
// CLOCK_MONOTONIC.
std::int64_t unbiasedMilliseconds();

// Goes on while the machine sleeps (the tick count): CLOCK_BOOTTIME.
std::int64_t tickMilliseconds();

} // namespace qx::platform
