/*
 * Defines the binary contract between the program and a separately loaded media module: a
 * versioned struct of function pointers covering error conversion, video writing, video reading,
 * audio capture, output wake and GIF writing. An object starts with its group's create, open or
 * make call, is passed back as the first argument of that group's other calls, and ends with the
 * group's free call.
 */
#pragma once

#include "qx/platform/audio.h"
#include "qx/platform/gif_writer.h"
#include "qx/platform/media.h"

#include <cstdint>
#include <string>
#include <vector>

// The calls the media module answers, as one table of plain functions the
// plug-in fetches through the module's single export. Objects cross as
// opaque pointers the module made and frees.
namespace qx::platform::mediamodule {

inline constexpr char tableExport[] = "quilletCaptureMediaTable";
// Raised whenever the table changes: a module of another build is refused.
inline constexpr std::uint32_t tableVersion = 1;

using media::HResult;

// Both sides must compile the same layout, so adding, removing or reordering an entry calls for a
// new tableVersion. A void* carries no type, so the compiler will not notice a reader handed to a
// sink call. Strings and vectors cross as C++ objects, which also ties both sides to one standard
// library ABI.
struct Table {
    std::uint32_t version;
    std::uint32_t size;

    HResult (*fromAvError)(int averror);
    HResult (*fromWin32)(std::uint32_t code);
    HResult (*fromErrno)(int errnoValue);
    bool (*hardwareEncodersBuilt)();

    void* (*sinkCreate)(const std::string& path, HResult* error);
    void (*sinkFree)(void* sink);
    HResult (*sinkTimeSoftwareEncoding)(const media::VideoSettings& settings, const std::uint8_t* const* pictures,
        int count, int warmUp, int stride, double* secondsPerPicture);
    HResult (*sinkAddVideo)(void* sink, const media::VideoSettings& settings);
    HResult (*sinkAddHardwareVideo)(void* sink, const media::VideoSettings& settings, std::string* refusals);
    HResult (*sinkAddAudio)(void* sink);
    HResult (*sinkBegin)(void* sink);
    int (*sinkNv12Stride)(const void* sink);
    HResult (*sinkWriteVideo)(void* sink, const std::uint8_t* planes, std::int64_t time);
    HResult (*sinkWriteAudio)(void* sink, const std::int16_t* samples, int frames, std::int64_t time);
    HResult (*sinkFinalize)(void* sink);
    // Returns a reference, so the string stays owned by the other side and the caller should copy
    // it to keep it beyond the sink.
    const std::string& (*sinkEncoderName)(const void* sink);
    bool (*sinkHardwareEncoder)(const void* sink);
    bool (*sinkHasAudio)(const void* sink);

    void* (*readerOpen)(const std::string& path, HResult* error);
    void (*readerFree)(void* reader);
    int (*readerWidth)(const void* reader);
    int (*readerHeight)(const void* reader);
    std::int64_t (*readerDuration)(const void* reader);
    HResult (*readerNext)(void* reader, media::VideoReader::Frame* frame, bool* end);
    HResult (*readerPixels)(void* reader, std::uint8_t* bgra);

    void* (*captureOpen)(audio::Device device, std::string* step, HResult* error);
    void (*captureFree)(void* stream);
    HResult (*captureStart)(void* stream);
    void (*captureStop)(void* stream);
    bool (*captureDelivering)(const void* stream);
    // The packets come back by value: the vector is filled on one side and released on the other.
    std::vector<audio::Packet> (*captureTake)(void* stream);

    void* (*wakeMake)();
    void (*wakeFree)(void* wake);

    void* (*gifCreate)(int fd, int width, int height, ErrorCode* error);
    void (*gifFree)(void* writer);
    ErrorCode (*gifAdd)(void* writer, const gif::Frame& frame);
    ErrorCode (*gifClose)(void* writer);
};

} // namespace qx::platform::mediamodule
