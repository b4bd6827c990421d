#include "qx/platform/media.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace qx::platform::media {

namespace {
constexpr AVRational ticks{1, 10'000'000};
}

struct VideoReader::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    bool drained = false;

    ~State()
    {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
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

std::int64_t VideoReader::duration() const
{
    const AVStream* stream = state_->format->streams[state_->stream];
    if (stream->duration > 0)
        return av_rescale_q(stream->duration, stream->time_base, ticks);
    return state_->format->duration > 0 ? av_rescale_q(state_->format->duration, AV_TIME_BASE_Q, ticks) : 0;
}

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
