/*
 * Carries sound from a capture device to the recording's sound stream. An AudioSource takes
 * packets from its platform stream, and placePacket cuts them at the recording's start and pause
 * edges and puts the kept pieces on that source's timeline. AudioWriter then draws on the
 * timelines block by block and hands 16-bit stereo to a sink. Pump the sources before writing,
 * because a timeline has to move sound that arrives after its place was mixed.
 */
#include "capture/recording/audio_source.h"

#include "capture/recording/failure.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qx::capture::recording {

namespace {
constexpr std::int64_t clockFrequency = 10'000'000; // the recording clock counts 100-ns ticks
constexpr std::int64_t rate = 48'000; // sound frames a second
} // namespace

AudioSource::AudioSource(bool systemSound)
    : name_(systemSound ? QStringLiteral("system") : QStringLiteral("microphone"))
{
    // The result starts as a failure code, so the exception below carries one even if open()
    // leaves it untouched.
    std::string step;
    platform::media::HResult hr = platform::media::failResult;
    stream_ = platform::audio::CaptureStream::open(
        systemSound ? platform::audio::Device::SystemSound : platform::audio::Device::Microphone, &step, &hr);
    if (!stream_)
        throw Failure(QString::fromStdString(step), hr);
}

void AudioSource::start()
{
    checkHr("start audio capture", stream_->start());
}

void AudioSource::stop()
{
    stream_->stop();
}

bool AudioSource::delivering() const
{
    return stream_->delivering();
}

void AudioSource::pump(const PauseClock& clock)
{
    for (const platform::audio::Packet& packet : stream_->take()) {
        if (packet.timeCorrected)
            ++correctedTimes_;
        // An empty sample list is passed as null, so the packet still takes up its frames, as
        // silence.
        placePacket(timeline_, clock, packet.time, packet.samples.empty() ? nullptr : packet.samples.data(),
            packet.frames, packet.discontinuity);
    }
}

void placePacket(AudioTimeline& timeline, const PauseClock& clock, std::int64_t time, const std::int16_t* samples,
    std::int64_t frames, bool discontinuity)
{
    // The frames where the packet crosses the start or a pause's edges.
    std::vector<std::int64_t> cuts{0, frames};
    for (const std::int64_t edge : {clock.start, clock.lastPauseBegan, clock.lastPauseEnded, clock.pausedAt}) {
        if (edge <= time)
            continue;
        // Rounds up to the first frame that starts at or after the edge: 1,000 ticks into the
        // packet is frame 4.8, so the cut falls at 5.
        const std::int64_t frame = ((edge - time) * rate + clockFrequency - 1) / clockFrequency;
        if (frame < frames)
            cuts.push_back(frame);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const std::int64_t first = cuts[i];
        // Each piece lies wholly on one side of every edge: its first frame's middle tells which.
        const std::int64_t middle = time + (2 * first + 1) * clockFrequency / (2 * rate);
        const std::optional<std::int64_t> at = clock.soundTime(middle);
        if (!at)
            continue;
        // Converting the frame's middle keeps the division from landing one frame low: frame 1
        // starts at 208.3 ticks, and 208 would give 0, while its middle, 312, gives 1.
        timeline.place(
            *at * rate / clockFrequency, samples ? samples + first * 2 : nullptr, cuts[i + 1] - first, discontinuity);
        // Only the first piece placed carries the flag; a piece left out passes it on to the next.
        discontinuity = false;
    }
}

QString audioTimingLine(const AudioSource& source)
{
    return QStringLiteral("%1: %2, %3 device times set right")
        .arg(source.name(), source.timeline().statistics())
        .arg(source.correctedTimes());
}

void AudioWriter::write(std::int64_t target, const std::vector<AudioTimeline*>& timelines, const Sink& sink)
{
    std::vector<std::int32_t> mix;
    std::vector<std::int16_t> block;
    while (position_ < target) {
        const std::int64_t count = std::min<std::int64_t>(target - position_, 480);
        mix.assign(static_cast<std::size_t>(count) * 2, 0);
        // This runs for the test tone too, since mixing is also what lets a timeline drop its used
        // chunks.
        for (AudioTimeline* timeline : timelines)
            timeline->mixInto(mix.data(), count, position_);
        if (testTone_) {
            for (std::int64_t i = 0; i < count; ++i) {
                const auto tone = static_cast<std::int32_t>(
                    std::sin(static_cast<double>(i + position_) * 2 * std::numbers::pi * 440 / 48'000) * 5000);
                mix[static_cast<std::size_t>(i * 2)] = mix[static_cast<std::size_t>(i * 2 + 1)] = tone;
            }
        }
        block.resize(mix.size());
        // The sum is limited only here, after all sources are added: 30,000 + 30,000 becomes
        // 32,767 instead of wrapping round.
        std::transform(mix.begin(), mix.end(), block.begin(),
            [](std::int32_t v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); });
        // The time comes from the total position, so rounding does not build up from block to
        // block; frame 480 gives 100,000 ticks.
        sink(block.data(), static_cast<int>(count), position_ * 10'000'000 / 48'000);
        position_ += count;
    }
}

} // namespace qx::capture::recording
