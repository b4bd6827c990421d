#pragma once

#include <cstdint>

namespace qx::capture::recording {

// The recording clock in 100-ns ticks. It is system-wide (monotonic since
// boot), so times taken in the plug-in and in the worker compare directly.
std::int64_t clockNow();

// How many milliseconds ago an X server time stamp was (as unsigned 32-bit
// arithmetic, so a stamp ahead of now is very old).
std::uint32_t ageOfServerTime(std::uint32_t serverTime);

} // namespace qx::capture::recording
