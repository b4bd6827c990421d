#pragma once

#include "qx/platform/media.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The default playback device's volume, and sound capture of the default
// playback device (its monitor) or the default microphone, as 16-bit stereo
// PCM at 48 kHz in packets of 10 ms.
namespace qx::platform::audio {

enum class Device { SystemSound, Microphone };

struct Packet {
    std::vector<std::int16_t> samples; // interleaved left/right
    int frames = 0;
    // CLOCK_MONOTONIC, 100-ns units, of the first frame: counted in frames
    // from the stream's measured start, following the monotonic clock
    // gradually where the device's clock drifts from it.
    std::int64_t time = 0;
    bool timeCorrected = false; // the clock's reading of this packet was more than 20 ms off the count
    bool discontinuity = false; // frames were lost before this packet
};

class CaptureStream {
public:
    ~CaptureStream();
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;

    // Connects to the sound server. Without one, or without the device, no
    // stream: `error` gets the HRESULT and `step` the step that failed.
    static std::unique_ptr<CaptureStream> open(Device device, std::string* step, media::HResult* error);

    media::HResult start();
    void stop();
    // The server has handed over sound since start(): a sink's monitor
    // begins only when the sink next renders, up to its latency later.
    bool delivering() const;
    // The packets captured since the last call; never blocks.
    std::vector<Packet> take();

private:
    CaptureStream();
    struct State;
    std::unique_ptr<State> state_;
};

// Keeps the default playback device awake while it lives. A device with
// nothing playing idles or is suspended, and a capture of its monitor gets
// its first sound only when it next renders, up to two seconds later; a
// capture begun while this lives gets it at once. The sound read to keep it
// awake is dropped. Neither making nor dropping one waits on the sound
// server; without one it does nothing.
class OutputWake {
public:
    OutputWake();
    ~OutputWake();
    OutputWake(const OutputWake&) = delete;
    OutputWake& operator=(const OutputWake&) = delete;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The master volume and mute of the default playback device (the sound
// server's default sink). A change made with a context is told with that
// context, so its maker can tell its own changes from others'.
struct OutputVolume {
    float level = 0; // 0..1, the server's volume scale
    bool muted = false;
    std::string name; // the device's description
};

inline constexpr media::HResult notFoundResult = 0x80070490; // HRESULT_FROM_WIN32(ERROR_NOT_FOUND)
inline constexpr media::HResult unchangedResult = 1; // S_FALSE
inline constexpr media::HResult noServerResult = 0x800704C9; // HRESULT_FROM_WIN32(ERROR_CONNECTION_REFUSED)

class OutputVolumeControl {
public:
    // Called on the sound server's thread.
    struct Events {
        // The default output changed, or a device came, went or was renamed.
        std::function<void()> outputChanged;
        // The default output's level or mute changed; `context` is the one
        // the change was made with, 0 for a change made by someone else.
        std::function<void(std::uint64_t context)> volumeChanged;
    };

    ~OutputVolumeControl();
    OutputVolumeControl(const OutputVolumeControl&) = delete;
    OutputVolumeControl& operator=(const OutputVolumeControl&) = delete;

    // Connects without starting a server; none with noServerResult when none answers.
    static std::unique_ptr<OutputVolumeControl> connect(Events events, media::HResult* error);

    // notFoundResult when there is no default output.
    media::HResult read(OutputVolume* volume);
    media::HResult setLevel(float level, std::uint64_t context);
    // unchangedResult when the mute already was as asked.
    media::HResult setMute(bool muted, std::uint64_t context);

private:
    OutputVolumeControl();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform::audio
