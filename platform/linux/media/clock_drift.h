#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

namespace qx::platform::audio {

// Follows a sound device's clock against the monotonic clock. Packets are
// stamped by the frames counted since the stream began, which keeps the sound
// whole, but a device whose clock runs a little fast or slow drifts from the
// picture by seconds an hour. The follower compares each packet's stamp with
// when it was read: a read may come late (the server's jitter, a reader that
// woke late, a source that hands over two seconds at once) but never before
// its sound was captured, so the earliest of the last few seconds of reads
// tells where the device's clock is, against where it was in the first
// seconds, so that the stream's measured start holds. The stamps are moved
// toward it slowly, at most `maxSlew` of the time that passes, so that the
// sound is stretched or squeezed inaudibly; only sound the server never
// delivered (a paused or starved device) makes them jump, forward, by the
// time that went missing.
class ClockDrift {
public:
    static constexpr std::int64_t second = 10'000'000; // 100-ns ticks
    static constexpr std::int64_t window = second;
    static constexpr std::size_t windowsSeen = 4; // longer than a source's longest burst
    static constexpr double maxSlew = 0.0018; // of the time that passes
    static constexpr std::int64_t jumpOver = second / 5; // missing sound worth a jump

    struct Stamp {
        std::int64_t correction = 0; // added to the counted time
        bool jumped = false; // sound went missing before this packet
    };

    // `counted`: the packet's time counted in frames from the stream's
    // measured start; `reading`: when it was read, on the same clock, less
    // its length. Packets come in order.
    Stamp follow(std::int64_t counted, std::int64_t reading);

private:
    std::int64_t windowEnd_ = -1;
    std::int64_t earliest_ = 0; // of the window being filled: reading less count
    std::deque<std::int64_t> windows_; // the earliest of each of the last windows
    std::optional<std::int64_t> baseline_; // the earliest of the first windows
    std::int64_t correction_ = 0;
    std::int64_t lastCounted_ = 0;
    double owed_ = 0; // slew allowed but not yet used, below a tick
};

} // namespace qx::platform::audio
