#include "qx/platform/audio.h"

#include "qx/platform/clock.h"
#include "qx/platform/errors.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace qx::platform::audio {

namespace {

constexpr int rate = 48000;
constexpr int packetFrames = 480;
constexpr std::size_t maxQueued = 200; // 2 s of packets when nobody takes them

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

} // namespace

struct CaptureStream::State {
    pa_simple* stream = nullptr;
    std::thread reader;
    std::atomic<bool> running{false};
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

    void readLoop()
    {
        while (running) {
            Packet packet;
            packet.frames = packetFrames;
            packet.samples.resize(packetFrames * 2);
            int code = 0;
            if (pa_simple_read(stream, packet.samples.data(), packet.samples.size() * sizeof(std::int16_t), &code) < 0)
                return;
            const pa_usec_t latency = pa_simple_get_latency(stream, &code);
            const std::int64_t end = unbiasedTicks() - (latency == static_cast<pa_usec_t>(-1) ? 0 : latency * 10);
            packet.time = end - static_cast<std::int64_t>(packetFrames) * 10'000'000 / rate;
            packet.timeValid = latency != static_cast<pa_usec_t>(-1);
            std::lock_guard lock(mutex);
            if (queue.size() >= maxQueued) {
                queue.erase(queue.begin());
                dropped = true;
            }
            packet.discontinuity = dropped;
            dropped = false;
            queue.push_back(std::move(packet));
        }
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

std::vector<Packet> CaptureStream::take()
{
    std::lock_guard lock(state_->mutex);
    std::vector<Packet> packets;
    packets.swap(state_->queue);
    return packets;
}

} // namespace qx::platform::audio
