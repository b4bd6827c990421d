/*
 * Decodes the video stream of a recording frame by frame through libavformat and libavcodec, and
 * converts a frame to BGRA on request. open() builds the chain: a file descriptor feeds readInput
 * and seekInput, these feed the demuxer, and its packets feed the decoder. A caller then repeats
 * next(), which leaves the decoded picture in the shared State, and calls pixels() while that
 * picture is still current.
 */
#include "qx/platform/media.h"

#include "qx/platform/files.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cerrno>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace qx::platform::media {

namespace {

// One tick is 100 ns. A timestamp of 3003 in a 1/90000 time base becomes 333667 ticks.
constexpr AVRational ticks{1, 10'000'000};
constexpr int inputBufferSize = 64 * 1024;

// libavformat expects AVERROR_EOF at the end of the data, so a read of zero bytes becomes that
// code. A short read is passed on as it is, and one interrupted by a signal is repeated.
int readInput(void* opaque, std::uint8_t* into, int capacity)
{
    const int fd = static_cast<FileHandle*>(opaque)->get();
    ssize_t got;
    while ((got = ::read(fd, into, static_cast<std::size_t>(capacity))) < 0 && errno == EINTR) { }
    if (got < 0)
        return AVERROR(errno);
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
}

std::int64_t seekInput(void* opaque, std::int64_t offset, int whence)
{
    const int fd = static_cast<FileHandle*>(opaque)->get();
    // AVSEEK_SIZE asks for the file length and must not move the read position, so fstat answers
    // it.
    if (whence & AVSEEK_SIZE) {
        struct stat info { };
        return ::fstat(fd, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : AVERROR(errno);
    }
    // lseek does not know libavformat's AVSEEK_FORCE flag, so it is masked off.
    const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : static_cast<std::int64_t>(at);
}

} // namespace

struct VideoReader::State {
    FileHandle file;
    AVIOContext* input = nullptr; // reads `file`
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    bool drained = false;

    // The demuxer goes before the I/O context it reads through. avformat_close_input leaves a
    // caller-supplied pb alone, so that context is freed here, its buffer through input->buffer
    // because libavformat may have replaced the first one. The descriptor closes last, as a member
    // destroyed after this body. These calls accept null, so a half-built State from a failed
    // open() unwinds too.
    ~State()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
        if (input)
            av_freep(&input->buffer);
        avio_context_free(&input);
    }
};

VideoReader::VideoReader()
    : state_(std::make_unique<State>())
{
}

VideoReader::~VideoReader() = default;

std::unique_ptr<VideoReader> VideoReader::open(const std::string& path, HResult* error)
{
    std::unique_ptr<VideoReader> reader(new VideoReader);
    State& s = *reader->state_;
    auto fail = [&](int status) {
        if (error)
            *error = fromAvError(status);
        return nullptr;
    };
    // The demuxer reads a file opened here: a FIFO or a device never makes it
    // wait, and a link is not followed (the input is a recording of ours).
    // It streams the file, so its size bounds no memory and is not limited.
    ErrorCode opened = error::success;
    s.file = openRegularFile(path, std::numeric_limits<std::uint64_t>::max(), nullptr, &opened);
    if (!s.file.isValid()) {
        if (error)
            *error = fromWin32(opened);
        return nullptr;
    }
    auto* buffer = static_cast<std::uint8_t*>(av_malloc(inputBufferSize));
    // The callbacks keep the address of s.file, which holds because State lives on the heap and
    // stays put when the reader changes hands.
    s.input = buffer ? avio_alloc_context(buffer, inputBufferSize, 0, &s.file, readInput, nullptr, seekInput) : nullptr;
    s.format = s.input ? avformat_alloc_context() : nullptr;
    if (!s.format) {
        // Without an I/O context nothing else owns the buffer; once there is one, ~State frees it.
        if (!s.input)
            av_free(buffer);
        return fail(AVERROR(ENOMEM));
    }
    s.format->pb = s.input;
    // With pb set, the path is not opened again. On failure this call frees the format context and
    // nulls s.format, so ~State has nothing left to close.
    int status = avformat_open_input(&s.format, path.c_str(), nullptr, nullptr);
    if (status < 0)
        return fail(status);
    status = avformat_find_stream_info(s.format, nullptr);
    if (status < 0)
        return fail(status);
    const AVCodec* decoder = nullptr;
    s.stream = av_find_best_stream(s.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (s.stream < 0 || !decoder)
        return fail(s.stream < 0 ? s.stream : AVERROR_DECODER_NOT_FOUND);
    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        if (static_cast<int>(i) != s.stream)
            s.format->streams[i]->discard = AVDISCARD_ALL;
    }
    s.codec = avcodec_alloc_context3(decoder);
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (!s.codec || !s.packet || !s.frame)
        return fail(AVERROR(ENOMEM));
    status = avcodec_parameters_to_context(s.codec, s.format->streams[s.stream]->codecpar);
    if (status >= 0)
        status = avcodec_open2(s.codec, decoder, nullptr);
    if (status < 0)
        return fail(status);
    if (error)
        *error = okResult;
    return reader;
}

int VideoReader::width() const
{
    return state_->codec->width;
}

int VideoReader::height() const
{
    return state_->codec->height;
}

// The stream's own duration is preferred, then the container's, which is in microseconds: 2500000
// gives 25000000 ticks. An unknown duration is not positive and ends as 0.
std::int64_t VideoReader::duration() const
{
    const AVStream* stream = state_->format->streams[state_->stream];
    if (stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, ticks);
    return state_->format->duration > 0 ? av_rescale_q(state_->format->duration, AV_TIME_BASE_Q, ticks) : 0;
}

// Asks the decoder for a picture first and feeds it a packet only when it answers EAGAIN, so
// pictures it still holds come out before more input is read. At the end both the result is
// okResult and *end is true, with *out left untouched.
HResult VideoReader::next(Frame* out, bool* end)
{
    State& s = *state_;
    *end = false;
    for (;;) {
        int status = avcodec_receive_frame(s.codec, s.frame);
        if (status >= 0) {
            const AVRational base = s.format->streams[s.stream]->time_base;
            const std::int64_t pts
                = s.frame->best_effort_timestamp != AV_NOPTS_VALUE ? s.frame->best_effort_timestamp : 0;
            out->time = av_rescale_q(pts, base, ticks);
            out->duration = s.frame->pkt_duration > 0 ? av_rescale_q(s.frame->pkt_duration, base, ticks) : 0;
            out->width = s.frame->width;
            out->height = s.frame->height;
            return okResult;
        }
        if (status == AVERROR_EOF) {
            *end = true;
            return okResult;
        }
        if (status != AVERROR(EAGAIN))
            return fromAvError(status);
        if (s.drained) {
            *end = true;
            return okResult;
        }
        status = av_read_frame(s.format, s.packet);
        if (status == AVERROR_EOF) {
            s.drained = true;
            // A null packet tells the decoder that no more input follows, so it releases the
            // pictures it held back for reordering.
            status = avcodec_send_packet(s.codec, nullptr);
        } else if (status >= 0) {
            if (s.packet->stream_index == s.stream)
                status = avcodec_send_packet(s.codec, s.packet);
            av_packet_unref(s.packet);
        }
        if (status < 0 && status != AVERROR_EOF)
            return fromAvError(status);
    }
}

// Converts the picture the last successful next() left in s.frame; the following next() replaces
// it. The caller's buffer must hold width * 4 * height bytes with no row padding, so 1920 x 1080
// needs rows of 7680 bytes and 8294400 in all. The size comes from the frame, and the scaler is
// rebuilt only if size or format changes.
HResult VideoReader::pixels(std::uint8_t* bgra)
{
    State& s = *state_;
    const AVFrame* f = s.frame;
    s.scaler = sws_getCachedContext(s.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width,
        f->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (!s.scaler)
        return outOfMemory;
    std::uint8_t* planes[1] = {bgra};
    int pitches[1] = {f->width * 4};
    if (sws_scale(s.scaler, f->data, f->linesize, 0, f->height, planes, pitches) != f->height)
        return failResult;
    return okResult;
}

} // namespace qx::platform::media
