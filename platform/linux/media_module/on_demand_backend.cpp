// The media back end of the capture plug-in: every call of media.h, the sound
// capture and wake of audio.h and gif_writer.h goes to the module beside the
// plug-in's own library, loaded by the first one. A missing or damaged
// module makes each call fail as the back end fails, never crash.
#include "media_table.h"
#include "qx/platform/media_backend.h"
#include "qx/platform/module.h"

#include <unistd.h>

#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace qx::platform {

namespace mediamodule {
namespace {

struct Loaded {
    Module module;
    const Table* table = nullptr;
    std::string problem;
};

Loaded load()
{
    OwnModule own = loadOwnModule(media::moduleName, tableExport);
    Loaded loaded;
    loaded.module = std::move(own.module);
    if (!loaded.module.isLoaded()) {
        loaded.problem = std::move(own.problem);
        return loaded;
    }
    using Entry = const Table* (*)();
    const Table* table = own.entry ? reinterpret_cast<Entry>(own.entry)() : nullptr;
    if (!table || table->version != tableVersion || table->size != sizeof(Table)) {
        loaded.problem = own.path + ": not the media module of this build";
        return loaded;
    }
    loaded.table = table;
    return loaded;
}

// Loaded once, by the first caller while others wait, and never unloaded: a
// thread of the module's may still run as the process exits.
const Loaded& loaded()
{
    static const Loaded* const once = new Loaded(load());
    return *once;
}

const Table* table()
{
    return loaded().table;
}

template <typename Result> Result failWith(HResult* error, Result result)
{
    if (error)
        *error = media::moduleMissingResult;
    return result;
}

} // namespace
} // namespace mediamodule

using mediamodule::table;

namespace media {

bool loadBackend(std::string* problem)
{
    const auto& loaded = mediamodule::loaded();
    if (!loaded.table && problem)
        *problem = loaded.problem;
    return loaded.table != nullptr;
}

HResult fromAvError(int averror)
{
    return table() ? table()->fromAvError(averror) : failResult;
}

HResult fromWin32(std::uint32_t code)
{
    return table() ? table()->fromWin32(code) : failResult;
}

HResult fromErrno(int errnoValue)
{
    return table() ? table()->fromErrno(errnoValue) : failResult;
}

bool hardwareEncodersBuilt()
{
    return table() && table()->hardwareEncodersBuilt();
}

// The object the module made, owned: freed through the module.
struct Mp4Sink::State {
    void* sink = nullptr;
};

Mp4Sink::Mp4Sink()
    : state_(std::make_unique<State>())
{
}

Mp4Sink::~Mp4Sink()
{
    if (state_->sink)
        table()->sinkFree(state_->sink);
}

std::unique_ptr<Mp4Sink> Mp4Sink::create(const std::string& path, HResult* error)
{
    if (!table())
        return mediamodule::failWith(error, std::unique_ptr<Mp4Sink>());
    void* made = table()->sinkCreate(path, error);
    if (!made)
        return nullptr;
    std::unique_ptr<Mp4Sink> sink(new Mp4Sink);
    sink->state_->sink = made;
    return sink;
}

HResult Mp4Sink::timeSoftwareEncoding(const VideoSettings& settings, const std::uint8_t* const* pictures, int count,
    int warmUp, int stride, double* secondsPerPicture)
{
    return table() ? table()->sinkTimeSoftwareEncoding(settings, pictures, count, warmUp, stride, secondsPerPicture)
                   : moduleMissingResult;
}

HResult Mp4Sink::addVideo(const VideoSettings& settings)
{
    return table()->sinkAddVideo(state_->sink, settings);
}

HResult Mp4Sink::addHardwareVideo(const VideoSettings& settings, std::string* refusals)
{
    return table()->sinkAddHardwareVideo(state_->sink, settings, refusals);
}

HResult Mp4Sink::addAudio()
{
    return table()->sinkAddAudio(state_->sink);
}

HResult Mp4Sink::begin()
{
    return table()->sinkBegin(state_->sink);
}

int Mp4Sink::nv12Stride() const
{
    return table()->sinkNv12Stride(state_->sink);
}

HResult Mp4Sink::writeVideo(const std::uint8_t* planes, std::int64_t time)
{
    return table()->sinkWriteVideo(state_->sink, planes, time);
}

HResult Mp4Sink::writeAudio(const std::int16_t* samples, int frames, std::int64_t time)
{
    return table()->sinkWriteAudio(state_->sink, samples, frames, time);
}

HResult Mp4Sink::finalize()
{
    return table()->sinkFinalize(state_->sink);
}

const std::string& Mp4Sink::encoderName() const
{
    return table()->sinkEncoderName(state_->sink);
}

bool Mp4Sink::hardwareEncoder() const
{
    return table()->sinkHardwareEncoder(state_->sink);
}

bool Mp4Sink::hasAudio() const
{
    return table()->sinkHasAudio(state_->sink);
}

struct VideoReader::State {
    void* reader = nullptr;
};

VideoReader::VideoReader()
    : state_(std::make_unique<State>())
{
}

VideoReader::~VideoReader()
{
    if (state_->reader)
        table()->readerFree(state_->reader);
}

std::unique_ptr<VideoReader> VideoReader::open(const std::string& path, HResult* error)
{
    if (!table())
        return mediamodule::failWith(error, std::unique_ptr<VideoReader>());
    void* made = table()->readerOpen(path, error);
    if (!made)
        return nullptr;
    std::unique_ptr<VideoReader> reader(new VideoReader);
    reader->state_->reader = made;
    return reader;
}

int VideoReader::width() const
{
    return table()->readerWidth(state_->reader);
}

int VideoReader::height() const
{
    return table()->readerHeight(state_->reader);
}

std::int64_t VideoReader::duration() const
{
    return table()->readerDuration(state_->reader);
}

HResult VideoReader::next(Frame* frame, bool* end)
{
    return table()->readerNext(state_->reader, frame, end);
}

HResult VideoReader::pixels(std::uint8_t* bgra)
{
    return table()->readerPixels(state_->reader, bgra);
}

} // namespace media

namespace audio {

struct CaptureStream::State {
    void* stream = nullptr;
};

CaptureStream::CaptureStream()
    : state_(std::make_unique<State>())
{
}

CaptureStream::~CaptureStream()
{
    if (state_->stream)
        table()->captureFree(state_->stream);
}

std::unique_ptr<CaptureStream> CaptureStream::open(Device device, std::string* step, media::HResult* error)
{
    if (!table()) {
        if (step)
            *step = "load the media module";
        return mediamodule::failWith(error, std::unique_ptr<CaptureStream>());
    }
    void* made = table()->captureOpen(device, step, error);
    if (!made)
        return nullptr;
    std::unique_ptr<CaptureStream> stream(new CaptureStream);
    stream->state_->stream = made;
    return stream;
}

media::HResult CaptureStream::start()
{
    return table()->captureStart(state_->stream);
}

void CaptureStream::stop()
{
    table()->captureStop(state_->stream);
}

bool CaptureStream::delivering() const
{
    return table()->captureDelivering(state_->stream);
}

std::vector<Packet> CaptureStream::take()
{
    return table()->captureTake(state_->stream);
}

// Neither making nor dropping a wake waits: made on the GUI thread as a
// recording is set up, it never waits on the module's load either. The
// module's wake is made on a thread of its own, which loads the module
// first, unless this one was dropped meanwhile. Without the module nothing
// is kept awake; the recording itself then reports the missing module.
struct OutputWake::State {
    struct Shared {
        std::mutex mutex;
        bool dropped = false;
        void* wake = nullptr;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

OutputWake::OutputWake()
    : state_(std::make_unique<State>())
{
    try {
        std::thread([shared = state_->shared] {
            if (!table())
                return;
            const std::lock_guard lock(shared->mutex);
            if (!shared->dropped)
                shared->wake = table()->wakeMake();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: nothing is kept awake.
    }
}

OutputWake::~OutputWake()
{
    const std::lock_guard lock(state_->shared->mutex);
    state_->shared->dropped = true;
    if (state_->shared->wake)
        table()->wakeFree(state_->shared->wake);
    state_->shared->wake = nullptr;
}

} // namespace audio

namespace gif {

struct Writer::State {
    void* writer = nullptr;
};

Writer::Writer()
    : state_(std::make_unique<State>())
{
}

Writer::~Writer()
{
    if (state_->writer)
        table()->gifFree(state_->writer);
}

std::unique_ptr<Writer> Writer::create(int fd, int width, int height, ErrorCode* error)
{
    if (!table()) {
        // The writer owns `fd` from the call on, made or not.
        ::close(fd);
        if (error)
            *error = platform::error::modNotFound;
        return nullptr;
    }
    void* made = table()->gifCreate(fd, width, height, error);
    if (!made)
        return nullptr;
    std::unique_ptr<Writer> writer(new Writer);
    writer->state_->writer = made;
    return writer;
}

ErrorCode Writer::add(const Frame& frame)
{
    return table()->gifAdd(state_->writer, frame);
}

ErrorCode Writer::close()
{
    return table()->gifClose(state_->writer);
}

} // namespace gif

} // namespace qx::platform
