#pragma once

#include <algorithm>
#include <cstdint>

namespace qx::capture::recording {

// Turns clock times into recording time, which stands still while paused.
struct PauseClock {
    std::int64_t start = 0;
    std::int64_t pausedAt = -1;
    std::int64_t pausedTotal = 0;

    std::int64_t recordingTime(std::int64_t t) const
    {
        return std::max<std::int64_t>(0, (pausedAt < 0 ? t : pausedAt) - pausedTotal - start);
    }
};

} // namespace qx::capture::recording
