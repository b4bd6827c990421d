#include "platform/linux/media/clock_drift.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using qx::platform::audio::ClockDrift;

namespace {

constexpr std::int64_t ms = ClockDrift::second / 1000;
constexpr std::int64_t packet = 10 * ms;
constexpr std::int64_t minimalLatency = 5 * ms + packet;

// A device clock as the reader sees it, packet by packet.
struct Device {
    const char* name;
    double fast = 0; // its clock's rate off the monotonic one: 0.001 is 0.1 % fast
    double jitter = 0; // mean lateness of a read past the server's latency, ms
    double spikes = 0; // share of reads a further 20-80 ms late
    int burst = 1; // packets the source hands over at once
    std::int64_t stallAt = -1, stall = 0; // the reader asleep from then, for so long (monotonic)
    std::int64_t silentAt = -1, silence = 0; // the device delivers nothing from then, for so long
};

} // namespace

// Stamps follow the monotonic clock within a few milliseconds over three
// minutes whatever the device's clock does, never stepping except once over
// sound that never came.
TEST(ClockDrift, StampsFollowTheMonotonicClockWithoutSteps)
{
    const Device devices[] = {
        {"steady", 0},
        {"0.1 % fast", 0.001},
        {"0.1 % slow", -0.001},
        {"0.15 % fast, jittery and bursty", 0.0015, 4, 0.05, 4},
        {"0.1 % slow, jittery", -0.001, 8, 0.1},
        {"0.1 % fast, handing over 2 s at once", 0.001, 2, 0, 200},
        {"the reader asleep 1.5 s", 0.001, 2, 0, 1, 60'000 * ms, 1'500 * ms},
        {"silent 3 s", 0.001, 2, 0, 1, -1, 0, 60'000 * ms, 3'000 * ms},
    };
    for (const Device& d : devices) {
        SCOPED_TRACE(d.name);
        std::mt19937 random(7);
        std::exponential_distribution<double> late(d.jitter > 0 ? 1.0 / d.jitter : 1.0);
        std::uniform_real_distribution<double> unit(0, 1);
        ClockDrift drift;
        std::int64_t previous = 0;
        int jumps = 0;
        double worst = 0;
        for (std::int64_t i = 0; i < 18'000; ++i) {
            // When its first frame was captured, and when the reader had it.
            auto captured = static_cast<std::int64_t>(std::llround(static_cast<double>(i * packet) / (1 + d.fast)));
            if (d.silentAt >= 0 && captured >= d.silentAt)
                captured += d.silence;
            const std::int64_t handedOver = captured + (packet * (d.burst - i % d.burst));
            double lateness = 5 + (d.jitter > 0 ? late(random) : 0); // ms
            if (unit(random) < d.spikes)
                lateness += 20 + 60 * unit(random);
            std::int64_t reading = handedOver + static_cast<std::int64_t>(lateness * ms);
            if (d.stallAt >= 0 && reading >= d.stallAt && reading < d.stallAt + d.stall)
                reading = d.stallAt + d.stall;

            // Counted from the start as measured: the earliest read less
            // the frames before it, the server's least latency and a packet after.
            const std::int64_t counted = i * packet + minimalLatency;
            const ClockDrift::Stamp stamp = drift.follow(counted, reading);
            if (stamp.jumped) {
                ++jumps;
                EXPECT_GT(stamp.correction, previous) << "at " << counted / ms << " ms";
            } else {
                EXPECT_LE(std::llabs(stamp.correction - previous), packet * ClockDrift::maxSlew + 1)
                    << "a step at " << counted / ms << " ms";
            }
            previous = stamp.correction;
            // Where the stamp puts the sound against where it belongs, once
            // the follower has seen a few seconds (of sound, after a silence).
            const bool settling = counted < 5'000 * ms
                || (d.silentAt >= 0 && captured >= d.silentAt && captured < d.silentAt + d.silence + 6'000 * ms);
            if (!settling)
                worst = std::max(
                    worst, std::fabs(static_cast<double>(counted + stamp.correction - minimalLatency - captured)) / ms);
        }
        EXPECT_LT(worst, 10) << "ms off";
       
        EXPECT_EQ(jumps, d.silentAt >= 0 ? 1 : 0);
    }
}
