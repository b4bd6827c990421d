#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace qx::capture::recording {

// Turns clock times into recording time, which stands still while paused.
struct PauseClock {
    std::int64_t start = 0;
    std::int64_t pausedAt = -1;
    std::int64_t pausedTotal = 0;
    // The last pause that ended: when it began and ended, and the pauses before it.
    std::int64_t lastPauseBegan = -1;
    std::int64_t lastPauseEnded = -1;
    std::int64_t pausedBeforeLast = 0;

    std::int64_t recordingTime(std::int64_t t) const
    {
        return std::max<std::int64_t>(0, (pausedAt < 0 ? t : pausedAt) - pausedTotal - start);
    }

    void pause(std::int64_t now)
    {
        if (pausedAt < 0)
            pausedAt = std::max(start, now);
    }
    void resume(std::int64_t now)
    {
        if (pausedAt < 0)
            return;
        lastPauseBegan = pausedAt;
        lastPauseEnded = std::max(pausedAt, now);
        pausedBeforeLast = pausedTotal;
        pausedTotal += lastPauseEnded - pausedAt;
        pausedAt = -1;
    }

    // The recording time of sound captured at clock time t, which may arrive
    // after a pause has begun or ended; none for sound from before the start
    // or from a pause.
    std::optional<std::int64_t> soundTime(std::int64_t t) const
    {
        if (t < start || (pausedAt >= 0 && t >= pausedAt))
            return std::nullopt;
        if (lastPauseEnded >= 0 && t < lastPauseEnded)
            return t < lastPauseBegan ? std::optional(t - pausedBeforeLast - start) : std::nullopt;
        return t - pausedTotal - start;
    }
};

} // namespace qx::capture::recording
