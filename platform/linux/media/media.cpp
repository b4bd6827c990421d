/*
 * Encodes H.264 video and optional AAC audio into a fragmented MP4 through FFmpeg. A sink is
 * created for a path, given its streams, begun, fed and finalised; adding, beginning, writing or
 * finalising out of that order answers `unexpected`. Pictures arrive as NV12 and reach the encoder
 * directly or through a pool on the device, while samples pass a resampler and a FIFO that cuts
 * them into encoder-sized frames. Both kinds end in the same loop that writes packets, and
 * FFmpeg's status codes leave as HResult values.
 */
#include "qx/platform/media.h"

#include "qx/platform/errors.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace qx::platform::media {

namespace {

constexpr int audioRate = 48000;
constexpr std::int64_t ticksPerSecond = 10'000'000;

struct HardwareEncoder {
    const char* name;
    AVHWDeviceType device; // the device it needs made first; NONE when it makes its own
};

const std::array<HardwareEncoder, 3>& hardwareEncoders();

// Set on a thread while it probes the hardware encoders: a missing driver or
// device is an expected answer there, told by the caller's one refusal line,
// so FFmpeg's own lines about it are dropped. FFmpeg logs from any thread and
// its log callback is the process's, so every other line goes on as before.
thread_local bool probingHardware = false;

// The log level set in `create` still holds, because the default callback checks it itself.
void logUnlessProbing(void* object, int level, const char* format, va_list arguments)
{
    if (!probingHardware)
        av_log_default_callback(object, level, format, arguments);
}

// Raises the thread's flag for one scope, so that each return lowers it again. It does not nest:
// the end of an inner probe would lower the flag for the outer one, and a copy would do the same,
// hence no copying.
class HardwareProbe {
public:
    HardwareProbe() { probingHardware = true; }
    ~HardwareProbe() { probingHardware = false; }
    HardwareProbe(const HardwareProbe&) = delete;
    HardwareProbe& operator=(const HardwareProbe&) = delete;
};

} // namespace

HResult fromWin32(std::uint32_t code)
{
    // Packs a Win32 code the way HRESULT_FROM_WIN32 does: 5 becomes 0x80070005. Only the low 16
    // bits survive.
    return code ? 0x80070000u | (code & 0xFFFFu) : okResult;
}

HResult fromErrno(int errnoValue)
{
    const ErrorCode code = qx::platform::fromErrno(errnoValue);
    // Memory and argument errors have HResult values of their own; the rest carry the Win32 code.
    if (code == error::notEnoughMemory)
        return outOfMemory;
    if (code == error::invalidParameter)
        return invalidArgument;
    return fromWin32(code);
}

HResult fromAvError(int averror)
{
    // FFmpeg returns counts as well as 0 on success, so no positive value is an error.
    if (averror >= 0)
        return okResult;
    // FFmpeg's own codes are large negative tags far outside the errno range, so they are matched
    // by name before the range test below.
    switch (averror) {
    case AVERROR_ENCODER_NOT_FOUND:
    case AVERROR_MUXER_NOT_FOUND:
        return codecNotFound;
    case AVERROR_PATCHWELCOME:
        return notImplemented;
    case AVERROR_BUG:
    case AVERROR_BUG2:
    case AVERROR_EXTERNAL:
    case AVERROR_UNKNOWN:
    case AVERROR_EOF:
        return failResult;
    default:
        break;
    }
    // AVERROR(e) is -e for every errno value.
    if (averror > -4096)
        return fromErrno(-averror);
    return failResult;
}

// Owns the FFmpeg objects of one sink, except the two streams, which belong to `format` and are
// freed with it. The free functions accept null, so a sink that failed halfway is taken down by
// the same destructor.
struct Mp4Sink::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVStream* videoStream = nullptr;
    AVFrame* videoFrame = nullptr;
    // Bytes from one row of the caller's pictures to the next; 0 until a video encoder is open.
    int stride = 0;

    AVCodecContext* audio = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* audioFrame = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    // Stays -1 until the first samples give the start time.
    std::int64_t audioNext = -1; // pts (samples) of the next encoded audio frame

    AVPacket* packet = nullptr;
    std::string name;
    bool begun = false;
    bool finished = false;

    ~State()
    {
        // Freeing the format context does not close its file, so that comes first. After
        // `finalize` the pointer is already null.
        if (format && format->pb && !(format->oformat->flags & AVFMT_NOFILE))
            avio_closep(&format->pb);
        avformat_free_context(format);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&videoFrame);
        av_frame_free(&audioFrame);
        swr_free(&resampler);
        av_frame_free(&upload);
        av_buffer_unref(&surfaces);
        av_buffer_unref(&device);
        if (fifo)
            av_audio_fifo_free(fifo);
        av_packet_free(&packet);
    }

    AVBufferRef* device = nullptr; // the hardware encoder's device
    AVBufferRef* surfaces = nullptr; // its pool of pictures on the device
    AVFrame* upload = nullptr; // a picture of that pool
    bool hardware = false; // the encoder runs on a graphics device

    // Opens the encoder for the settings: its device and pool of pictures when
    // it has one, the rate control, the stream.
    HResult openVideo(const VideoSettings& settings, const HardwareEncoder& encoder)
    {
        const AVCodec* codec = avcodec_find_encoder_by_name(encoder.name);
        if (!codec)
            return codecNotFound;
        // NVENC and Quick Sync need no device made here either, so the device alone does not tell
        // x264 from them.
        const bool software = encoder.device == AV_HWDEVICE_TYPE_NONE && std::strcmp(encoder.name, "libx264") == 0;
        AVBufferRef* newDevice = nullptr;
        AVBufferRef* newSurfaces = nullptr;
        // Until the encoder is open, everything hangs on local variables. A refusal thus leaves
        // the State as it was, and the next encoder can be tried on it.
        const auto fail = [&](int status) {
            av_buffer_unref(&newSurfaces);
            av_buffer_unref(&newDevice);
            return fromAvError(status);
        };
        if (encoder.device != AV_HWDEVICE_TYPE_NONE) {
            int status = av_hwdevice_ctx_create(&newDevice, encoder.device, nullptr, nullptr, 0);
            if (status < 0)
                return fail(status);
            newSurfaces = av_hwframe_ctx_alloc(newDevice);
            if (!newSurfaces)
                return fail(AVERROR(ENOMEM));
            // Pictures in the pool live on the device in its own format; `sw_format` is the layout
            // they have when filled from memory. All of this must be set before the pool is
            // initialised.
            auto* frames = reinterpret_cast<AVHWFramesContext*>(newSurfaces->data);
            frames->format = AV_PIX_FMT_VAAPI;
            frames->sw_format = AV_PIX_FMT_NV12;
            frames->width = settings.width;
            frames->height = settings.height;
            frames->initial_pool_size = 12;
            status = av_hwframe_ctx_init(newSurfaces);
            if (status < 0)
                return fail(status);
        }
        AVCodecContext* c = avcodec_alloc_context3(codec);
        if (!c)
            return fail(AVERROR(ENOMEM));
        c->width = settings.width;
        c->height = settings.height;
        c->time_base = AVRational{1, settings.fps};
        c->framerate = AVRational{settings.fps, 1};
        // NVENC and Quick Sync are fed NV12 from ordinary memory; only an encoder with a pool
        // takes device pictures.
        c->pix_fmt = newSurfaces ? AV_PIX_FMT_VAAPI : AV_PIX_FMT_NV12;
        // The encoder gets a reference of its own, and the one kept here serves the uploads in
        // `writeVideo`.
        if (newSurfaces)
            c->hw_frames_ctx = av_buffer_ref(newSurfaces);
        c->gop_size = settings.gop;
        // Hardware encoders run without B-frames, so their packets leave in picture order; x264
        // keeps its default.
        c->max_b_frames = software ? c->max_b_frames : 0;
        // These four fields only label the stream. No pixel is converted, so the caller's NV12
        // must already be BT.709 in limited range.
        c->color_primaries = AVCOL_PRI_BT709;
        c->color_trc = AVCOL_TRC_BT709;
        c->colorspace = AVCOL_SPC_BT709;
        c->color_range = AVCOL_RANGE_MPEG;
        c->sample_aspect_ratio = AVRational{1, 1};
        c->profile = FF_PROFILE_H264_HIGH;
        // MP4 keeps the parameter sets in its header and not in the packets. The encoder has to
        // know before it is opened.
        if (format->oformat->flags & AVFMT_GLOBALHEADER)
            c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        std::string name = std::string("FFmpeg ") + encoder.name;
        if (software) {
            av_opt_set(c->priv_data, "profile", "high", 0);
            c->thread_count = settings.threads;
            const char* preset = settings.preset.c_str();
            av_opt_set(c->priv_data, "preset", preset, 0);
            // "ultrafast" turns the 8x8 transform off, which drops the stream to
            // Constrained Baseline; the transform alone makes it High again.
            av_opt_set(c->priv_data, "x264-params", "8x8dct=1", 0);
            name = std::string("x264 ") + preset;
        }
        // The encoder takes its rate options when it opens, so they cannot be set after the next
        // call.
        setRate(c, settings, software);
        int status = avcodec_open2(c, codec, nullptr);
        // Added only once the encoder is open, so a refused encoder leaves no empty stream in the
        // file.
        AVStream* stream = status >= 0 ? avformat_new_stream(format, nullptr) : nullptr;
        if (status >= 0 && !stream)
            status = AVERROR(ENOMEM);
        if (status < 0) {
            avcodec_free_context(&c);
            return fail(status);
        }
        // Must follow the opening, which fills in the parameter sets that are copied here.
        avcodec_parameters_from_context(stream->codecpar, c);
        // Only a wish: the muxer may pick another time base when the header is written, which is
        // why `encode` rescales.
        stream->time_base = c->time_base;
        stream->avg_frame_rate = c->framerate;
        video = c;
        videoStream = stream;
        device = newDevice;
        surfaces = newSurfaces;
        hardware = !software;
        // Rounds up to a multiple of 64: 1920 stays 1920, and 1366 becomes 1408.
        stride = (settings.width + 63) & ~63;
        this->name = name;
        return okResult;
    }

    // The rate control of the settings' mode in the encoder's own options.
    static void setRate(AVCodecContext* c, const VideoSettings& settings, bool software)
    {
        const int qp = std::clamp(settings.qp, 0, 51);
        switch (settings.mode) {
        case RateMode::ConstantQuality:
            if (software) {
                // x264 takes the number as its crf, so the quantiser still varies with the
                // content.
                av_opt_set_double(c->priv_data, "crf", qp, 0);
            } else {
                // Each encoder knows only some of these options. The results are not looked at, so
                // one it lacks is simply refused and the others still apply.
                av_opt_set(c->priv_data, "rc_mode", "CQP", 0); // VA-API
                av_opt_set(c->priv_data, "rc", "constqp", 0); // NVENC
                av_opt_set_int(c->priv_data, "qp", qp, 0);
                c->global_quality = qp; // Quick Sync
            }
            break;
        // A quality of 75 gives 46 - 0.36 * 75 = 19. x264 takes fractions, the others the nearest
        // whole number.
        case RateMode::Quality:
            // 100 % is visually lossless (crf 10), 0 % the coarsest useful (crf 46).
            if (software)
                av_opt_set_double(c->priv_data, "crf", 46.0 - 0.36 * std::clamp(settings.quality, 0, 100), 0);
            else
                c->global_quality = static_cast<int>(std::lround(46.0 - 0.36 * std::clamp(settings.quality, 0, 100)));
            break;
        case RateMode::PeakBitrate:
            c->bit_rate = settings.meanBitrate;
            c->rc_max_rate = settings.peakBitrate;
            // The buffer holds one second at the peak rate, cut to what the int field can take.
            c->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(settings.peakBitrate, INT32_MAX));
            break;
        case RateMode::Defaults:
            c->bit_rate = settings.averageBitrate;
            break;
        }
    }

    // Sends one frame (or null to drain) and writes every packet that comes out.
    int encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame)
    {
        int status = avcodec_send_frame(codec, frame);
        if (status < 0)
            return status;
        for (;;) {
            status = avcodec_receive_packet(codec, packet);
            // The two normal ends: the encoder wants more input, or it has been drained. Reading
            // on until one of them comes keeps the next frame from being refused for packets left
            // waiting.
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
                return 0;
            if (status < 0)
                return status;
            // With an encoder base of 1/60 and a stream base of 1/15360, a time of 1 becomes 256.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's data and leaves it blank for the next round. The muxer may
            // hold packets back to order the two streams by time.
            status = av_interleaved_write_frame(format, packet);
            if (status < 0)
                return status;
        }
    }

    // Encodes every whole AAC frame waiting in the FIFO; with `all`, the rest too.
    int drainAudio(bool all)
    {
        const int frameSize = audio->frame_size;
        // With frames of 1024 samples and 2500 waiting, two frames are encoded and 452 samples
        // stay. With `all` those 452 go out as a short frame, which the encoder accepts only as
        // the last one, so `all` belongs to `finalize`.
        while (av_audio_fifo_size(fifo) >= frameSize || (all && av_audio_fifo_size(fifo) > 0)) {
            const int count = std::min(frameSize, av_audio_fifo_size(fifo));
            // The encoder may still refer to the previous buffer, so each round takes a new one.
            // Unreferencing also resets the fields, which is why they are set again.
            av_frame_unref(audioFrame);
            audioFrame->nb_samples = count;
            audioFrame->format = audio->sample_fmt;
            audioFrame->sample_rate = audioRate;
            int status = av_channel_layout_copy(&audioFrame->ch_layout, &audio->ch_layout);
            if (status >= 0)
                status = av_frame_get_buffer(audioFrame, 0);
            if (status < 0)
                return status;
            if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(audioFrame->data), count) < count)
                return AVERROR_BUG;
            // Times come from counting samples, so the audio runs on without gaps or overlaps
            // whatever times later writes bring.
            audioFrame->pts = audioNext;
            audioNext += count;
            status = encode(audio, audioStream, audioFrame);
            if (status < 0)
                return status;
        }
        return 0;
    }
};

Mp4Sink::Mp4Sink()
    : state_(std::make_unique<State>())
{
}

Mp4Sink::~Mp4Sink() = default;

std::unique_ptr<Mp4Sink> Mp4Sink::create(const std::string& path, HResult* error)
{
    // The libraries' own chatter would reach the plug-in's log as warnings.
    static std::once_flag quiet;
    // Level and callback belong to the whole process, so they are set once however many sinks are
    // made.
    std::call_once(quiet, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(logUnlessProbing);
    });
    std::unique_ptr<Mp4Sink> writer(new Mp4Sink);
    State& s = *writer->state_;
    // Returning null destroys `writer`, and its State closes and frees whatever had been made by
    // then.
    auto fail = [&](int status) {
        if (error)
            *error = fromAvError(status);
        return nullptr;
    };
    int status = avformat_alloc_output_context2(&s.format, nullptr, "mp4", path.c_str());
    if (status < 0 || !s.format)
        return fail(status < 0 ? status : AVERROR_MUXER_NOT_FOUND);
    // Screen contents are the user's alone: the file is made (or kept) 0600
    // before the muxer opens it, and never followed through a link.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(AVERROR(errno));
    struct stat info { };
    // The mode given to open counts only for a file it creates, so one that was already there gets
    // 0600 here. Anything but a regular file, such as a device, is refused.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::fchmod(fd, 0600) == 0;
    ::close(fd);
    if (!regular)
        return fail(AVERROR(EACCES));
    // The open above does not truncate; the old contents go here.
    status = avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (status < 0)
        return fail(status);
    s.packet = av_packet_alloc();
    s.videoFrame = av_frame_alloc();
    s.audioFrame = av_frame_alloc();
    if (!s.packet || !s.videoFrame || !s.audioFrame)
        return fail(AVERROR(ENOMEM));
    if (error)
        *error = okResult;
    return writer;
}

namespace {

// The hardware H.264 encoders, tried in this order: VA-API (Intel, AMD and
// others through Mesa), NVENC (NVIDIA), Quick Sync (Intel's own runtime).
const std::array<HardwareEncoder, 3>& hardwareEncoders()
{
    static const std::array<HardwareEncoder, 3> list{{
        {"h264_vaapi", AV_HWDEVICE_TYPE_VAAPI},
        {"h264_nvenc", AV_HWDEVICE_TYPE_NONE},
        {"h264_qsv", AV_HWDEVICE_TYPE_NONE},
    }};
    return list;
}

} // namespace

// Tells only whether this FFmpeg was built with one of the encoders. Whether a driver and a device
// are there shows when `addHardwareVideo` opens it.
bool hardwareEncodersBuilt()
{
    for (const HardwareEncoder& e : hardwareEncoders())
        if (avcodec_find_encoder_by_name(e.name))
            return true;
    return false;
}

// Encodes the pictures with x264, throws the packets away and reports the processor time per
// picture after the warm-up. The clock counts all threads of the process, so other work going on
// at the time is included.
HResult Mp4Sink::timeSoftwareEncoding(const VideoSettings& settings, const std::uint8_t* const* pictures, int count,
    int warmUp, int stride, double* secondsPerPicture)
{
    // OR-ing the sizes tests both for oddness at once, as NV12 has one chroma sample for each 2 x
    // 2 pixels. A warm-up of at least 1 makes sure the clock is started, and more pictures than
    // that keep the divisor above 0.
    if (settings.width < 2 || settings.height < 2 || (settings.width | settings.height) & 1 || settings.fps < 1
        || stride < settings.width || warmUp < 1 || count <= warmUp)
        return invalidArgument;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return codecNotFound;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    const auto processSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    };
    double started = 0;
    // The three allocations are judged together, and the frees at the end accept whichever of them
    // is null.
    int status = c && frame && packet ? 0 : AVERROR(ENOMEM);
    if (status >= 0) {
        c->width = settings.width;
        c->height = settings.height;
        c->time_base = AVRational{1, settings.fps};
        c->framerate = AVRational{settings.fps, 1};
        c->pix_fmt = AV_PIX_FMT_NV12;
        c->gop_size = settings.gop;
        c->thread_count = settings.threads;
        // The preset, the transform option and the rate control repeat the x264 branch of
        // `openVideo`; if they differ, the measured time no longer speaks for a real recording.
        av_opt_set(c->priv_data, "preset", settings.preset.c_str(), 0);
        av_opt_set(c->priv_data, "x264-params", "8x8dct=1", 0);
        State::setRate(c, settings, true);
        status = avcodec_open2(c, codec, nullptr);
    }
    // The packets must be taken out even though nobody wants them, or the encoder would stop
    // accepting pictures.
    const auto drain = [&] {
        int received = 0;
        while ((received = avcodec_receive_packet(c, packet)) >= 0)
            av_packet_unref(packet);
        return received == AVERROR(EAGAIN) || received == AVERROR_EOF ? 0 : received;
    };
    for (int i = 0; i < count && status >= 0; ++i) {
        frame->format = AV_PIX_FMT_NV12;
        frame->width = settings.width;
        frame->height = settings.height;
        frame->data[0] = const_cast<std::uint8_t*>(pictures[i]);
        // The chroma plane follows the luma plane directly, `stride` times the height further on.
        frame->data[1] = const_cast<std::uint8_t*>(pictures[i]) + static_cast<std::ptrdiff_t>(stride) * settings.height;
        frame->linesize[0] = frame->linesize[1] = stride;
        frame->pts = i;
        status = avcodec_send_frame(c, frame);
        if (status >= 0)
            status = drain();
        // With a warm-up of 10 the clock starts once picture index 9 has been sent.
        if (i + 1 == warmUp)
            started = processSeconds();
    }
    // A null frame ends the input. Pictures the encoder was still holding are finished before the
    // clock is read, so their cost is counted.
    if (status >= 0)
        status = avcodec_send_frame(c, nullptr);
    if (status >= 0)
        status = drain();
    if (frame)
        frame->data[0] = frame->data[1] = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&c);
    // Filled in after a failure as well, so the number means something only when the call returns
    // `okResult`.
    if (secondsPerPicture)
        *secondsPerPicture = (processSeconds() - started) / (count - warmUp);
    return fromAvError(status);
}

HResult Mp4Sink::addVideo(const VideoSettings& settings)
{
    State& s = *state_;
    if (s.video || s.begun)
        return unexpected;
    if (settings.width < 2 || settings.height < 2 || (settings.width | settings.height) & 1 || settings.fps < 1)
        return invalidArgument;
    return s.openVideo(settings, HardwareEncoder{"libx264", AV_HWDEVICE_TYPE_NONE});
}

// Tries the encoders in order and keeps the first that opens. If none does, the result is the last
// one's error, and `refusals` names each with its code, separated by commas.
HResult Mp4Sink::addHardwareVideo(const VideoSettings& settings, std::string* refusals)
{
    State& s = *state_;
    if (s.video || s.begun)
        return unexpected;
    if (settings.width < 2 || settings.height < 2 || (settings.width | settings.height) & 1 || settings.fps < 1)
        return invalidArgument;
    HResult last = codecNotFound;
    // Lives until the function returns and so covers each attempt on this thread.
    const HardwareProbe probe;
    for (const HardwareEncoder& encoder : hardwareEncoders()) {
        last = s.openVideo(settings, encoder);
        // The top bit of an HResult marks a failure.
        if (!(last & 0x80000000u))
            return last;
        if (refusals) {
            char text[16];
            std::snprintf(text, sizeof text, "0x%08X", last);
            *refusals += std::string(refusals->empty() ? "" : ", ") + encoder.name + " " + text;
        }
    }
    return last;
}

// Prepares AAC from 16-bit stereo at 48 kHz. The encoder wants planar float, so the resampler
// changes only the sample format; both sides have the same rate.
HResult Mp4Sink::addAudio()
{
    State& s = *state_;
    if (s.audio || s.begun)
        return unexpected;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec)
        return codecNotFound;
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c)
        return outOfMemory;
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = audioRate;
    av_channel_layout_default(&c->ch_layout, 2);
    c->bit_rate = 128000;
    c->profile = FF_PROFILE_AAC_LOW;
    c->time_base = AVRational{1, audioRate};
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int status = avcodec_open2(c, codec, nullptr);
    AVStream* stream = status >= 0 ? avformat_new_stream(s.format, nullptr) : nullptr;
    if (status >= 0 && !stream)
        status = AVERROR(ENOMEM);
    if (status >= 0) {
        avcodec_parameters_from_context(stream->codecpar, c);
        stream->time_base = c->time_base;
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        status = swr_alloc_set_opts2(
            &s.resampler, &c->ch_layout, c->sample_fmt, audioRate, &stereo, AV_SAMPLE_FMT_S16, audioRate, 0, nullptr);
        if (status >= 0)
            status = swr_init(s.resampler);
        // Room for four frames at first; the FIFO grows by itself when more is written.
        s.fifo = status >= 0 ? av_audio_fifo_alloc(c->sample_fmt, 2, 4 * c->frame_size) : nullptr;
        if (status >= 0 && !s.fifo)
            status = AVERROR(ENOMEM);
    }
    if (status < 0) {
        avcodec_free_context(&c);
        swr_free(&s.resampler);
        return fromAvError(status);
    }
    s.audio = c;
    s.audioStream = stream;
    return okResult;
}

HResult Mp4Sink::begin()
{
    State& s = *state_;
    // A file needs video, while audio is optional. Once begun, no stream can be added, as the
    // header describes those there are.
    if (!s.video || s.begun)
        return unexpected;
    // Fragments of half a second, each written out as it closes: a file
    // whose writer dies keeps every fragment before the last one. The index
    // waits for the first fragment, so that it can hold the encoder's delay.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+delay_moov+default_base_moof", 0);
    // Given in microseconds.
    av_dict_set(&options, "frag_duration", "500000", 0);
    s.format->flush_packets = 1;
    const int status = avformat_write_header(s.format, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed on success and on
    // failure.
    av_dict_free(&options);
    if (status < 0)
        return fromAvError(status);
    s.begun = true;
    return okResult;
}

int Mp4Sink::nv12Stride() const
{
    return state_->stride;
}

// `planes` holds the luma rows and then half as many chroma rows, all `nv12Stride` bytes apart:
// 2,073,600 + 1,036,800 bytes for 1920 x 1080. `time` is in 100-ns ticks.
HResult Mp4Sink::writeVideo(const std::uint8_t* planes, std::int64_t time)
{
    State& s = *state_;
    if (!s.begun || s.finished)
        return unexpected;
    AVFrame* frame = s.videoFrame;
    av_frame_unref(frame);
    frame->format = AV_PIX_FMT_NV12;
    frame->width = s.video->width;
    frame->height = s.video->height;
    // The caller's buffer is only borrowed for this call: the encoder copies it.
    frame->data[0] = const_cast<std::uint8_t*>(planes);
    frame->data[1] = const_cast<std::uint8_t*>(planes) + static_cast<std::ptrdiff_t>(s.stride) * s.video->height;
    frame->linesize[0] = s.stride;
    frame->linesize[1] = s.stride;
    // At 60 fps a time of 333,333 ticks comes to 1.999998 steps and is rounded to 2.
    const int fps = s.video->framerate.num;
    // Frames lie on the grid of 1 / fps; the next picture's time ends this one.
    frame->pts = av_rescale(time, fps, ticksPerSecond);
    int status = 0;
    if (s.surfaces) {
        // A device encoder takes its pictures from its own pool, filled from ours.
        if (!s.upload && !(s.upload = av_frame_alloc()))
            status = AVERROR(ENOMEM);
        // Hands the previous picture back to the pool before another is taken.
        av_frame_unref(s.upload);
        if (status >= 0)
            status = av_hwframe_get_buffer(s.surfaces, s.upload, 0);
        if (status >= 0)
            status = av_hwframe_transfer_data(s.upload, frame, 0);
        if (status >= 0) {
            // The transfer copies pixels only, so the time is carried over by hand.
            s.upload->pts = frame->pts;
            status = s.encode(s.video, s.videoStream, s.upload);
        }
    } else {
        status = s.encode(s.video, s.videoStream, frame);
    }
    // The caller may free its buffer after this call, so the frame must not keep pointing into it.
    frame->data[0] = frame->data[1] = nullptr;
    return fromAvError(status);
}

// `frames` counts left and right pairs. `time` matters only in the first call that brings samples;
// after that the position follows from the number of samples written.
HResult Mp4Sink::writeAudio(const std::int16_t* samples, int frames, std::int64_t time)
{
    State& s = *state_;
    if (!s.begun || s.finished || !s.audio)
        return unexpected;
    if (frames <= 0)
        return okResult;
    if (s.audioNext < 0)
        s.audioNext = av_rescale(time, audioRate, ticksPerSecond);
    std::uint8_t* planar[2] = {nullptr, nullptr};
    if (av_samples_alloc(planar, nullptr, 2, frames, s.audio->sample_fmt, 0) < 0)
        return outOfMemory;
    const std::uint8_t* input[1] = {reinterpret_cast<const std::uint8_t*>(samples)};
    int status = swr_convert(s.resampler, planar, frames, input, frames);
    // `status` is the number of samples converted per channel, and the FIFO must take them all.
    if (status >= 0 && av_audio_fifo_write(s.fifo, reinterpret_cast<void**>(planar), status) < status)
        status = AVERROR(ENOMEM);
    // Both channels lie in one block, so freeing the first pointer frees the second channel too.
    av_freep(&planar[0]);
    if (status >= 0)
        status = s.drainAudio(false);
    return fromAvError(status);
}

// Empties the FIFO, then the audio encoder, then the video encoder, and writes the trailer last,
// since no packet may follow it. The first failure skips the remaining steps.
HResult Mp4Sink::finalize()
{
    State& s = *state_;
    if (!s.begun || s.finished)
        return unexpected;
    int status = 0;
    if (s.audio) {
        status = s.drainAudio(true);
        if (status >= 0)
            status = s.encode(s.audio, s.audioStream, nullptr);
    }
    if (status >= 0)
        status = s.encode(s.video, s.videoStream, nullptr);
    if (status >= 0)
        status = av_write_trailer(s.format);
    // Set after a failure too: the file is closed below, so a second attempt could not write
    // anything.
    s.finished = true;
    // The file is closed in any case, but an error from closing is reported only if no earlier
    // step failed.
    const int closed = avio_closep(&s.format->pb);
    return fromAvError(status < 0 ? status : closed);
}

const std::string& Mp4Sink::encoderName() const
{
    return state_->name;
}

bool Mp4Sink::hardwareEncoder() const
{
    return state_->hardware;
}

bool Mp4Sink::hasAudio() const
{
    return state_->audio != nullptr;
}

} // namespace qx::platform::media
