#pragma once

#include <cstdint>

namespace qx::capture::recording {

// The recording clock in 100-ns ticks. It is system-wide (monotonic since
// boot), so times taken in the plug-in and in the worker compare directly.
std::int64_t clockNow();

} // namespace qx::capture::recording
