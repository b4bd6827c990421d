#pragma once

#include <cstdint>
#include <memory>
#include <string>

// MP4 files: writing one H.264 video stream fed NV12 pictures and an
// optional AAC stream fed 16-bit stereo PCM at 48 kHz; reading a video's
// pictures back. Errors are HRESULTs, the vocabulary of the callers' messages.
namespace qx::platform::media {

using HResult = std::uint32_t;

inline constexpr HResult okResult = 0;
inline constexpr HResult failResult = 0x80004005; // E_FAIL
inline constexpr HResult notImplemented = 0x80004001; // E_NOTIMPL
inline constexpr HResult invalidArgument = 0x80070057; // E_INVALIDARG
inline constexpr HResult outOfMemory = 0x8007000E; // E_OUTOFMEMORY
inline constexpr HResult unexpected = 0x8000FFFF; // E_UNEXPECTED
inline constexpr HResult codecNotFound = 0xC00D5212; // no transform for the format

// An FFmpeg error (negative AVERROR) as an HRESULT; errno-based ones keep
// their Win32 number (0x8007xxxx).
HResult fromAvError(int averror);

// A Win32 error number as an HRESULT (0x8007xxxx); 0 stays 0.
HResult fromWin32(std::uint32_t code);

// An errno value as an HRESULT (0x8007xxxx with the Win32 number).
HResult fromErrno(int errnoValue);

enum class RateMode {
    ConstantQuality, // quality-based VBR at a fixed quantizer
    Quality, // quality-based VBR from the quality percentage
    PeakBitrate, // mean bitrate with a peak
    Defaults, // the encoder's own defaults at the mean bitrate
};

struct VideoSettings {
    int width = 0; // even
    int height = 0; // even
    int fps = 30;
    int gop = 60;
    RateMode mode = RateMode::ConstantQuality;
    int quality = 80; // 0..100
    int qp = 22; // 0..51
    std::int64_t averageBitrate = 0;
    std::int64_t meanBitrate = 0;
    std::int64_t peakBitrate = 0;
    // The software encoder's speed preset, x264's name for it ("ultrafast",
    // "superfast", "veryfast", ...), and its threads (0: its own choice).
    std::string preset = "ultrafast";
    int threads = 0;
};

// Whether this FFmpeg has any of the hardware H.264 encoders (the machine may
// still lack the device each needs).
bool hardwareEncodersBuilt();

class Mp4Sink {
public:
    ~Mp4Sink();
    Mp4Sink(const Mp4Sink&) = delete;
    Mp4Sink& operator=(const Mp4Sink&) = delete;

    // Creates (or replaces) the regular file at `path`, readable by its owner
    // only. The file is written in fragments and plays up to its last one
    // even when finalize() never runs.
    static std::unique_ptr<Mp4Sink> create(const std::string& path, HResult* error);

    // Encodes `count` NV12 pictures (rows of `stride` bytes, as writeVideo
    // takes them) with the software encoder at the settings, keeping nothing,
    // and gives the CPU seconds the process spent a picture after the first
    // `warmUp` (which open the encoder and fill its buffers): what each
    // picture of a recording at these settings costs this machine now.
    static HResult timeSoftwareEncoding(const VideoSettings& settings, const std::uint8_t* const* pictures, int count,
        int warmUp, int stride, double* secondsPerPicture);

    // Streams are added before begin(). The video encoder refuses settings
    // it cannot take; the caller then tries others.
    HResult addVideo(const VideoSettings& settings);
    // The same through the first hardware encoder that opens on this machine:
    // VA-API, then NVENC, then Quick Sync. Each one that refuses adds "name
    // 0xHRESULT" to `refusals`; the last refusal is returned.
    HResult addHardwareVideo(const VideoSettings& settings, std::string* refusals = nullptr);
    HResult addAudio();
    HResult begin();

    // Bytes per row the NV12 pictures must have (Y and UV planes alike).
    int nv12Stride() const;
    // One NV12 picture: `planes` holds height rows of Y, then height / 2 rows of UV,
    // each nv12Stride() bytes; `time` in 100-ns units on the frame grid.
    HResult writeVideo(const std::uint8_t* planes, std::int64_t time);
    // Interleaved stereo samples, `frames` of them, starting at `time` (100-ns).
    HResult writeAudio(const std::int16_t* samples, int frames, std::int64_t time);
    // Drains the encoders and writes the index; the file is playable after it.
    HResult finalize();

    const std::string& encoderName() const;
    bool hardwareEncoder() const;
    bool hasAudio() const;

private:
    Mp4Sink();
    struct State;
    std::unique_ptr<State> state_;
};

// Reading the pictures of a video file's first video stream in order.
class VideoReader {
public:
    ~VideoReader();
    VideoReader(const VideoReader&) = delete;
    VideoReader& operator=(const VideoReader&) = delete;

    static std::unique_ptr<VideoReader> open(const std::string& path, HResult* error);

    int width() const;
    int height() const;
    // The stream's duration in 100-ns units; 0 when unknown.
    std::int64_t duration() const;

    struct Frame {
        std::int64_t time = 0; // 100-ns units
        std::int64_t duration = 0; // 0 when unknown
        int width = 0;
        int height = 0;
    };
    // Decodes the next picture. At the end of the stream `end` is set and no
    // frame is given.
    HResult next(Frame* frame, bool* end);
    // The picture of the last next() as opaque BGRA rows of width x 4 bytes.
    HResult pixels(std::uint8_t* bgra);

private:
    VideoReader();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform::media
