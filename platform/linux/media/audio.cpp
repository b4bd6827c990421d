#include "qx/platform/audio.h"

#include "platform/linux/media/clock_drift.h"
#include "qx/platform/clock.h"
#include "qx/platform/errors.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace qx::platform::audio {

namespace {

constexpr int rate = 48000;
constexpr int packetFrames = 480;
constexpr std::size_t maxQueued = 500; // 5 s of packets when nobody takes them
// A reading of a packet's time further than this from its counted time, in 100-ns ticks.
constexpr std::int64_t offReading = 200'000;

media::HResult fromPulseError(int code)
{
    switch (code) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_CONNECTIONTERMINATED:
        return media::fromWin32(error::connectionRefused);
    case PA_ERR_NOENTITY:
        return media::fromWin32(error::notFound);
    case PA_ERR_ACCESS:
        return media::fromWin32(error::accessDenied);
    case PA_ERR_TIMEOUT:
        return media::fromWin32(error::waitTimeout);
    default:
        return media::failResult;
    }
}

std::int64_t ticksOf(std::int64_t frames)
{
    return frames * 10'000'000 / rate;
}

// When a stream's sound began on the monotonic clock, measured once: the
// earliest of what its first half second of packets say, each packet taken
// to have ended when it was read and taken back by the frames before it. The
// sound server's latency readings are left out: they start from a latency
// the server has not settled on yet (for a monitor, the sink's old one) and
// are seconds off until its timing catches up. A packet is never read before
// its sound was captured, only after: a reader that woke late, or sound the
// source held and hands over at once, says a later start than the others.
class StreamStart {
public:
    static constexpr std::size_t packets = 50;

    // `reading`: when the first frame of the packet that has `framesBefore`
    // frames before it was captured, as far as its reading says.
    void add(std::int64_t reading, std::int64_t framesBefore)
    {
        const std::int64_t said = reading - ticksOf(framesBefore);
        origin_ = added_++ > 0 ? std::min(origin_, said) : said;
    }
    bool settled() const { return added_ >= packets; }
    std::int64_t origin() const { return origin_; }

private:
    std::size_t added_ = 0;
    std::int64_t origin_ = 0;
};

} // namespace

struct CaptureStream::State {
    pa_simple* stream = nullptr;
    std::thread reader;
    std::atomic<bool> running{false};
    std::atomic<bool> delivering{false};
    std::mutex mutex;
    std::vector<Packet> queue;
    bool dropped = false;

    ~State()
    {
        running = false;
        if (reader.joinable())
            reader.join();
        if (stream)
            pa_simple_free(stream);
    }

    void publish(Packet packet)
    {
        std::lock_guard lock(mutex);
        if (queue.size() >= maxQueued) {
            queue.erase(queue.begin());
            dropped = true;
        }
        packet.discontinuity = packet.discontinuity || dropped;
        dropped = false;
        queue.push_back(std::move(packet));
    }

    // Every packet is stamped by counting frames from the stream's measured
    // start, so that one read late is stamped where its sound belongs, not
    // when it came, and the count follows the monotonic clock where the
    // device's clock drifts from it. The first half second waits here until
    // the start is known.
    void readLoop()
    {
        StreamStart start;
        ClockDrift drift;
        std::vector<Packet> early;
        std::vector<std::int64_t> earlyReadings;
        std::int64_t origin = -1;
        std::int64_t frames = 0;
        const auto stamp = [&](Packet& packet, std::int64_t framesBefore, std::int64_t reading) {
            const std::int64_t counted = origin + ticksOf(framesBefore);
            const ClockDrift::Stamp followed = drift.follow(counted, reading);
            packet.time = counted + followed.correction;
            packet.timeCorrected = std::llabs(reading - packet.time) > offReading;
            if (followed.jumped)
                packet.discontinuity = true;
        };
        const auto stampTheEarlyOnes = [&] {
            if (early.empty())
                return;
            origin = start.origin();
            for (std::size_t i = 0; i < early.size(); ++i) {
                stamp(early[i], static_cast<std::int64_t>(i) * packetFrames, earlyReadings[i]);
                publish(std::move(early[i]));
            }
            early.clear();
        };
        while (running) {
            Packet packet;
            packet.frames = packetFrames;
            packet.samples.resize(packetFrames * 2);
            int code = 0;
            if (pa_simple_read(stream, packet.samples.data(), packet.samples.size() * sizeof(std::int16_t), &code) < 0)
                break;
            delivering = true;
            const std::int64_t reading = unbiasedTicks() - ticksOf(packetFrames);
            const std::int64_t before = frames;
            frames += packetFrames;
            if (origin < 0) {
                start.add(reading, before);
                early.push_back(std::move(packet));
                earlyReadings.push_back(reading);
                if (start.settled())
                    stampTheEarlyOnes();
                continue;
            }
            stamp(packet, before, reading);
            publish(std::move(packet));
        }
        stampTheEarlyOnes();
    }
};

CaptureStream::CaptureStream()
    : state_(std::make_unique<State>())
{
}

CaptureStream::~CaptureStream() = default;

std::unique_ptr<CaptureStream> CaptureStream::open(Device device, std::string* step, media::HResult* error)
{
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_S16LE;
    spec.channels = 2;
    spec.rate = rate;
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.fragsize = packetFrames * 4;
    const bool system = device == Device::SystemSound;
    int code = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Quillet", PA_STREAM_RECORD, system ? "@DEFAULT_MONITOR@" : nullptr,
        system ? "system sound" : "microphone", &spec, nullptr, &attributes, &code);
    if (!stream) {
        if (step)
            *step = system ? "system audio device" : "microphone device";
        if (error)
            *error = fromPulseError(code);
        return nullptr;
    }
    std::unique_ptr<CaptureStream> capture(new CaptureStream);
    capture->state_->stream = stream;
    if (error)
        *error = media::okResult;
    return capture;
}

media::HResult CaptureStream::start()
{
    State& s = *state_;
    if (s.running)
        return media::okResult;
    int code = 0;
    pa_simple_flush(s.stream, &code);
    s.running = true;
    s.reader = std::thread([&s] { s.readLoop(); });
    return media::okResult;
}

void CaptureStream::stop()
{
    state_->running = false;
    if (state_->reader.joinable())
        state_->reader.join();
}

bool CaptureStream::delivering() const
{
    return state_->delivering;
}

std::vector<Packet> CaptureStream::take()
{
    std::lock_guard lock(state_->mutex);
    std::vector<Packet> packets;
    packets.swap(state_->queue);
    return packets;
}

} // namespace qx::platform::audio
