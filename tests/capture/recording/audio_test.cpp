/*
 * Checks how sound packets become one continuous track, without a sound device. An AudioTimeline
 * places each packet and decides whether it continues, restarts, is stretched or is moved.
 * placePacket first cuts away what a PauseClock puts before the start or in a pause, and
 * AudioWriter mixes the timelines into blocks and hands them to a callback. Timeline positions
 * count frames at 48,000 a second, while clock and block times are in ticks of 100 ns.
 */
#include "capture/recording/audio_source.h"
#include "capture/recording/audio_timeline.h"

#include <gtest/gtest.h>

#include <vector>

using namespace qx::capture::recording;

namespace {

std::vector<std::int16_t> packet(std::int64_t frames, std::int16_t value)
{
    // Two samples a frame, left and right, both of the same value.
    return std::vector<std::int16_t>(static_cast<std::size_t>(frames) * 2, value);
}

} // namespace

TEST(AudioTimeline, PacketsWithinFiftyMillisecondsContinueExactly)
{
    AudioTimeline timeline;
    auto p = packet(480, 100);
    timeline.place(1000, p.data(), 480, false);
    EXPECT_EQ(timeline.expected(), 1480);
    // At 48,000 frames a second 50 ms is 2400 frames, so 2352 is just inside the limit and 2448
    // just outside.
    timeline.place(1480 + 2352, p.data(), 480, false); // 49 ms off: continues
    EXPECT_EQ(timeline.chunks().back().start, 1480);
    EXPECT_EQ(timeline.breaks(), 0);
    timeline.place(1960 + 2448, p.data(), 480, false); // 51 ms off: restarts
    EXPECT_EQ(timeline.chunks().back().start, 1960 + 2448);
    EXPECT_EQ(timeline.breaks(), 1);
    // The flag counts as a break although the packet does not jump: time 0 is long past, so it
    // continues at 4408 + 480 = 4888.
    timeline.place(0, p.data(), 480, true); // a discontinuity never goes back in time
    EXPECT_EQ(timeline.chunks().back().start, 1960 + 2448 + 480);
    EXPECT_EQ(timeline.breaks(), 2);
}

TEST(AudioTimeline, SilenceStillTakesItsPlace)
{
    AudioTimeline timeline;
    timeline.place(0, nullptr, 480, false);
    EXPECT_EQ(timeline.expected(), 480);
    std::vector<std::int32_t> mix(960, 7);
    // Mixing adds to what the buffer holds, so silence leaves the 7 as it was.
    timeline.mixInto(mix.data(), 480, 0);
    EXPECT_EQ(mix[0], 7);
    EXPECT_EQ(timeline.chunks().size(), 1u);
    timeline.place(0, nullptr, 0, false); // empty packets are ignored
    EXPECT_EQ(timeline.packets(), 1);
}

TEST(AudioTimeline, SteadyDriftIsCorrectedByStretching)
{
    AudioTimeline timeline;
    auto p = packet(480, 1);
    std::int64_t arrival = 0;
    for (int i = 0; i < 3000; ++i) {
        timeline.place(arrival, p.data(), 480, false);
        arrival += 481; // the device clock runs 0.2 % fast
    }
    // Uncorrected, one frame a packet would add up to 2999 frames, about 62 ms, and pass the 50 ms
    // limit, so no break means that the drift was taken up on the way.
    EXPECT_EQ(timeline.breaks(), 0);
    EXPECT_GT(timeline.framesCorrected(), 0);
    // Once correcting, each packet of 480 frames grows by one frame.
    EXPECT_EQ(timeline.chunks().back().frames(), 481);
}

TEST(AudioTimeline, LatePacketsMovePastTheWriter)
{
    AudioTimeline timeline;
    auto p = packet(480, 1);
    timeline.place(0, p.data(), 480, false);
    std::vector<std::int32_t> mix(2 * 4800, 0);
    timeline.mixInto(mix.data(), 4800, 0); // the writer is at 4800
    timeline.place(480, p.data(), 480, false);
    EXPECT_EQ(timeline.late(), 1);
    // The packet belongs at 480, which is already mixed. It goes to 5280, one packet length past
    // the writer, and that move of 4800 frames is the 100.0 ms in the statistics.
    EXPECT_EQ(timeline.chunks().back().start, 4800 + 480);
    EXPECT_NE(timeline.statistics().indexOf("1 late (moved 100.0 ms)"), -1);
}

TEST(AudioTimeline, KeepsWhatTheWriterHasNotMixed)
{
    // A writer that waits for slow sound: a second of packets ahead of it.
    AudioTimeline timeline;
    for (std::int16_t i = 0; i < 100; ++i) {
        auto p = packet(480, static_cast<std::int16_t>(i + 1));
        timeline.place(std::int64_t{i} * 480, p.data(), 480, false);
    }
    std::vector<std::int32_t> mix(2 * 48'000, 0);
    timeline.mixInto(mix.data(), 48'000, 0);
    // Packet i holds the value i + 1, so a sample tells which packet it came from: frame 479 is
    // still in the first and gives 1, 480 gives 2 and 47,999 gives 100.
    for (std::int64_t frame : {0, 479, 480, 24'480, 47'999})
        EXPECT_EQ(mix[static_cast<std::size_t>(frame * 2)], frame / 480 + 1) << "frame " << frame;
}

// Where the frames of one packet land: captured across the start, or across
// a pause's edges, and arriving after the pause began or ended.
TEST(AudioPlacement, LeavesOutWhatCameBeforeTheStartAndInAPause)
{
    constexpr std::int64_t start = 1'000'000;
    constexpr std::int64_t second = 10'000'000;
    constexpr std::int64_t frame = second / 48'000; // 208 ticks, rounded down
    struct Case {
        const char* name;
        std::int64_t pausedAt; // 0: none
        std::int64_t resumedAt; // 0: still paused
        std::int64_t time;
        std::vector<std::pair<std::int64_t, std::int64_t>> pieces; // timeline start, frames
    };
    // A pause takes no room on the timeline: four seconds in, with two paused, is 2 × 48,000 =
    // 96,000. A packet lasts 100,000 ticks, so one that begins 50,000 before an edge is cut into
    // halves of 240 frames. 100 frames are 20,833 ticks, hence the 33 beside 100 × 208.
    const Case cases[] = {
        {"across the start", 0, 0, start - 100 * frame - 33, {{0, 380}}},
        {"all before the start", 0, 0, start - 481 * frame, {}},
        {"across the pause's beginning", start + second, 0, start + second - 50'000, {{47'760, 240}}},
        {"all in the pause", start + second, 0, start + second + 1, {}},
        {"across the pause's end", start + second, start + 3 * second, start + 3 * second - 50'000, {{48'000, 240}}},
        {"from before the pause, after it", start + second, start + 3 * second, start + second - 100'000,
            {{47'520, 480}}},
        {"after the pause", start + second, start + 3 * second, start + 4 * second, {{96'000, 480}}},
    };
    for (const Case& c : cases) {
        PauseClock clock;
        clock.start = start;
        if (c.pausedAt)
            clock.pause(c.pausedAt);
        if (c.resumedAt)
            clock.resume(c.resumedAt);
        AudioTimeline timeline;
        auto p = packet(480, 1);
        placePacket(timeline, clock, c.time, p.data(), 480, false);
        std::vector<std::pair<std::int64_t, std::int64_t>> pieces;
        for (const AudioChunk& chunk : timeline.chunks())
            pieces.emplace_back(chunk.start, chunk.frames());
        EXPECT_EQ(pieces, c.pieces) << c.name;
    }
}

TEST(AudioWriter, MixesInTenMillisecondBlocksAndClips)
{
    AudioTimeline a, b;
    auto loud = packet(1000, 30000);
    a.place(0, loud.data(), 1000, false);
    b.place(0, loud.data(), 1000, false);
    AudioWriter writer(false);
    std::vector<int> sizes;
    std::vector<std::int16_t> first;
    std::vector<std::int64_t> times;
    writer.write(1000, {&a, &b}, [&](const std::int16_t* samples, int frames, std::int64_t time) {
        sizes.push_back(frames);
        times.push_back(time);
        if (first.empty())
            first.assign(samples, samples + 2);
    });
    // 1000 frames are two full blocks and a rest of 40; each full block takes the time on by
    // 100,000 ticks, 10 ms.
    EXPECT_EQ(sizes, (std::vector<int>{480, 480, 40}));
    EXPECT_EQ(times, (std::vector<std::int64_t>{0, 100'000, 200'000}));
    // 30,000 twice is 60,000, held at the largest 16-bit value instead of wrapping round.
    EXPECT_EQ(first, (std::vector<std::int16_t>{32767, 32767}));
    EXPECT_EQ(writer.position(), 1000);
}

TEST(AudioWriter, SyntheticRecordingsCarryATestTone)
{
    AudioWriter writer(true);
    std::vector<std::int16_t> all;
    writer.write(48, {}, [&](const std::int16_t* samples, int frames, std::int64_t) {
        all.insert(all.end(), samples, samples + frames * 2);
    });
    ASSERT_EQ(all.size(), 96u);
    EXPECT_EQ(all[0], 0);
    EXPECT_EQ(all[54], all[55]); // both channels
    EXPECT_EQ(all[54], 4999); // frame 27, a quarter period of 440 Hz: the top, truncated
}
