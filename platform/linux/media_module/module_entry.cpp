// The media module's one export: the table of its calls, each the back end's
// own function or member reached through the opaque pointer it made.
#include "media_table.h"

namespace {

using namespace qx::platform;
using mediamodule::HResult;

// Undoes the conversion to void* made when an object left the module. The cast checks nothing: T
// must be the very type the matching create, open or make entry returned, so a reader handed to a
// sink entry would be misread without any error.
template <typename T> T* as(void* object)
{
    return static_cast<T*>(object);
}
// Chosen when an entry takes a const pointer, so such an entry can call const members only.
template <typename T> const T* as(const void* object)
{
    return static_cast<const T*>(object);
}

using audio::CaptureStream;
using media::Mp4Sink;
using media::VideoReader;

// The designated initializers must follow the order in which Table declares its fields. The
// loading side compares version and size before it calls any other entry, so a table of another
// layout is turned down first. Create and open entries give up ownership with release(), and a
// null result stays null; the matching free entry deletes the object here, in the module that
// allocated it.
const mediamodule::Table table{
    .version = mediamodule::tableVersion,
    .size = sizeof(mediamodule::Table),

    .fromAvError = &media::fromAvError,
    .fromWin32 = &media::fromWin32,
    .fromErrno = &media::fromErrno,
    .hardwareEncodersBuilt = &media::hardwareEncodersBuilt,

    .sinkCreate
    = [](const std::string& path, HResult* error) -> void* { return Mp4Sink::create(path, error).release(); },
    .sinkFree = [](void* sink) { delete as<Mp4Sink>(sink); },
    .sinkTimeSoftwareEncoding = &Mp4Sink::timeSoftwareEncoding,
    .sinkAddVideo = [](void* sink, const media::VideoSettings& s) { return as<Mp4Sink>(sink)->addVideo(s); },
    .sinkAddHardwareVideo = [](void* sink, const media::VideoSettings& s,
                                std::string* refusals) { return as<Mp4Sink>(sink)->addHardwareVideo(s, refusals); },
    .sinkAddAudio = [](void* sink) { return as<Mp4Sink>(sink)->addAudio(); },
    .sinkBegin = [](void* sink) { return as<Mp4Sink>(sink)->begin(); },
    .sinkNv12Stride = [](const void* sink) { return as<Mp4Sink>(sink)->nv12Stride(); },
    .sinkWriteVideo = [](void* sink, const std::uint8_t* planes,
                          std::int64_t time) { return as<Mp4Sink>(sink)->writeVideo(planes, time); },
    .sinkWriteAudio = [](void* sink, const std::int16_t* samples, int frames,
                          std::int64_t time) { return as<Mp4Sink>(sink)->writeAudio(samples, frames, time); },
    .sinkFinalize = [](void* sink) { return as<Mp4Sink>(sink)->finalize(); },
    .sinkEncoderName = [](const void* sink) -> const std::string& { return as<Mp4Sink>(sink)->encoderName(); },
    .sinkHardwareEncoder = [](const void* sink) { return as<Mp4Sink>(sink)->hardwareEncoder(); },
    .sinkHasAudio = [](const void* sink) { return as<Mp4Sink>(sink)->hasAudio(); },

    .readerOpen
    = [](const std::string& path, HResult* error) -> void* { return VideoReader::open(path, error).release(); },
    .readerFree = [](void* reader) { delete as<VideoReader>(reader); },
    .readerWidth = [](const void* reader) { return as<VideoReader>(reader)->width(); },
    .readerHeight = [](const void* reader) { return as<VideoReader>(reader)->height(); },
    .readerDuration = [](const void* reader) { return as<VideoReader>(reader)->duration(); },
    .readerNext
    = [](void* reader, VideoReader::Frame* frame, bool* end) { return as<VideoReader>(reader)->next(frame, end); },
    .readerPixels = [](void* reader, std::uint8_t* bgra) { return as<VideoReader>(reader)->pixels(bgra); },

    .captureOpen = [](audio::Device device, std::string* step, HResult* error) -> void* {
        // When opening fails, release() on the empty pointer gives null, which the plug-in's side
        // tests before it builds its own wrapper.
        return CaptureStream::open(device, step, error).release();
    },
    .captureFree = [](void* stream) { delete as<CaptureStream>(stream); },
    .captureStart = [](void* stream) { return as<CaptureStream>(stream)->start(); },
    .captureStop = [](void* stream) { as<CaptureStream>(stream)->stop(); },
    .captureDelivering = [](const void* stream) { return as<CaptureStream>(stream)->delivering(); },
    .captureTake = [](void* stream) { return as<CaptureStream>(stream)->take(); },

    .wakeMake = []() -> void* { return new audio::OutputWake; },
    .wakeFree = [](void* wake) { delete as<audio::OutputWake>(wake); },

    .gifCreate = [](int fd, int width, int height, ErrorCode* error) -> void* {
        // The descriptor goes along with the call. The plug-in's side closes it itself only when
        // there is no table, and so must not close it after this call, even if null comes back.
        return gif::Writer::create(fd, width, height, error).release();
    },
    .gifFree = [](void* writer) { delete as<gif::Writer>(writer); },
    .gifAdd = [](void* writer, const gif::Frame& frame) { return as<gif::Writer>(writer)->add(frame); },
    .gifClose = [](void* writer) { return as<gif::Writer>(writer)->close(); },
};

} // namespace

// C linkage keeps the name unmangled so that it can be looked up as a plain string, and default
// visibility exports it even in a build that hides symbols.
extern "C" __attribute__((visibility("default"))) const qx::platform::mediamodule::Table* quilletCaptureMediaTable()
{
    // The table has static storage, so the pointer holds for as long as the module stays loaded.
    return &table;
}
