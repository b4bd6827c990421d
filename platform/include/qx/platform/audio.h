#pragma once

#include "qx/platform/media.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Sound capture of the default playback device (its monitor) or the default
// microphone, as 16-bit stereo PCM at 48 kHz in packets of about 10 ms.
namespace qx::platform::audio {

enum class Device { SystemSound, Microphone };

struct Packet {
    std::vector<std::int16_t> samples; // interleaved left/right
    int frames = 0;
    std::int64_t time = 0; // CLOCK_MONOTONIC, 100-ns units, of the first frame
    bool timeValid = true;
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
    // The packets captured since the last call; never blocks.
    std::vector<Packet> take();

private:
    CaptureStream();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform::audio
