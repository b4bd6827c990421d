#pragma once

#include <cstdint>
#include <deque>
#include <vector>

namespace qx::platform::audio {

// Follows a sound device's clock against the monotonic clock. Packets are
// stamped by the frames counted since the stream began, which keeps the sound
// whole, but a device whose clock runs a little fast or slow drifts from the
// picture by seconds an hour. The follower compares each packet's counted time
// with when it was read: a read may come late (the server's jitter, a reader
// that woke late, a backlog read at once) but never early, so a low quantile
// of a second of readings tells the device's offset, and the median of the
// last three such seconds outvotes one spoiled by a stall. The stamps are
// moved toward that offset slowly, at most `maxSlew` of the time that passes,
// so that the sound is stretched or squeezed inaudibly; only sound that the
// server did not deliver at all (a paused or starved device) makes them jump,
// forward, by the time that went missing.
class ClockDrift {
public:
    static constexpr std::int64_t second = 10'000'000; // 100-ns ticks
    static constexpr std::int64_t window = second; // readings summed up together
    static constexpr double quantile = 0.1;
    static constexpr double maxSlew = 0.0018; // of the time that passes
    static constexpr std::int64_t jumpOver = second / 5; // missing sound worth a jump

    struct Stamp {
        std::int64_t correction = 0; // added to the counted time
        bool jumped = false; // sound went missing before this packet
    };

    // `counted`: the packet's time counted in frames since the stream began;
    // `reading`: when it was read, on the monotonic clock, less its length.
    // Packets come in order.
    Stamp follow(std::int64_t counted, std::int64_t reading);
    std::int64_t correction() const { return correction_; }

private:
    std::int64_t estimate() const;

    std::vector<std::int64_t> offsets_; // of the window being filled
    std::int64_t windowEnd_ = -1;
    std::deque<std::int64_t> estimates_; // of the last windows
    bool hasBaseline_ = false;
    std::int64_t baseline_ = 0; // the first window's offset
    std::int64_t correction_ = 0;
    std::int64_t lastCounted_ = 0;
    double owed_ = 0; // slew allowed but not yet used, below a tick
};

} // namespace qx::platform::audio
