/*
 * Reads recorded files back through the FFmpeg libraries, and through the ffmpeg program for
 * silences. probeMp4 takes its facts from headers and packets without decoding. soundSeconds,
 * forEachFrame and, through the latter, decodeFrames share decodeStream, which owns the demuxer,
 * decoder and frame and lends each frame to a callback for the length of the call. A file that
 * cannot be opened gives default facts, 0 or no frames, whereas silences throws.
 */
#include "mp4_probe.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

Mp4Facts probeMp4(const QString& path)
{
    Mp4Facts facts;
    AVFormatContext* format = nullptr;
    const QByteArray name = path.toLocal8Bit();
    // On failure avformat_open_input frees the context itself, so there is nothing to close; the
    // facts keep their defaults, with opened false.
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return facts;
    if (avformat_find_stream_info(format, nullptr) < 0) {
        avformat_close_input(&format);
        return facts;
    }
    facts.opened = true;
    // FFmpeg counts the duration in microseconds, and an unknown one is negative, which becomes 0
    // here.
    facts.durationSeconds = format->duration > 0 ? static_cast<double>(format->duration) / AV_TIME_BASE : 0;
    int videoIndex = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVCodecParameters* p = format->streams[i]->codecpar;
        if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
            videoIndex = static_cast<int>(i);
            facts.videoCodec = QString::fromLatin1(avcodec_get_name(p->codec_id));
            facts.profile = p->profile;
            facts.width = p->width;
            facts.height = p->height;
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
            facts.audioCodec = QString::fromLatin1(avcodec_get_name(p->codec_id));
            facts.audioRate = p->sample_rate;
            facts.audioChannels = p->ch_layout.nb_channels;
        }
    }
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == videoIndex) {
            ++facts.videoPackets;
            const AVStream* stream = format->streams[videoIndex];
            // Rounds the time to a whole picture number: at 30 fps with a time base of 1/15360, a
            // pts of 1024 becomes 1024 x 30 / 15360 = 2.
            const std::int64_t pts = av_rescale_q(packet->pts, stream->time_base, av_inv_q(stream->avg_frame_rate));
            // Packets come in decoding order, so with B-frames the last one read need not be the
            // last one shown.
            facts.lastVideoPts = std::max(facts.lastVideoPts, pts);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Pictures count from 0 and the last one lasts a frame too: number 59 at 30 fps ends at 60 /
    // 30 = 2 s.
    if (videoIndex >= 0 && facts.lastVideoPts >= 0)
        facts.videoSeconds
            = static_cast<double>(facts.lastVideoPts + 1) / av_q2d(format->streams[videoIndex]->avg_frame_rate);
    avformat_close_input(&format);
    return facts;
}

namespace {

// Decodes the best stream of that type, handing each decoded frame with its stream to `each`.
void decodeStream(
    const QString& path, AVMediaType type, const std::function<void(const AVFrame&, const AVStream&)>& each)
{
    AVFormatContext* format = nullptr;
    const QByteArray name = path.toLocal8Bit();
    if (avformat_open_input(&format, name.constData(), nullptr, nullptr) < 0)
        return;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, type, -1, -1, nullptr, 0);
    // Without such a stream the index is negative; codec and context then stay null, decoding is
    // skipped, and avcodec_free_context accepts the null.
    const AVCodec* codec = index >= 0 ? avcodec_find_decoder(format->streams[index]->codecpar->codec_id) : nullptr;
    AVCodecContext* context = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (context && avcodec_parameters_to_context(context, format->streams[index]->codecpar) >= 0
        && avcodec_open2(context, codec, nullptr) >= 0) {
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        // One packet may give no frame or several, so the decoder is emptied after each. The frame
        // is reused, so a callback must copy what it wants to keep.
        const auto take = [&] {
            while (avcodec_receive_frame(context, frame) >= 0)
                each(*frame, *format->streams[index]);
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index && avcodec_send_packet(context, packet) >= 0)
                take();
            av_packet_unref(packet);
        }
        // A null packet ends the input and makes the decoder hand out the frames it still holds;
        // without it the last ones could be missing.
        avcodec_send_packet(context, nullptr);
        take();
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&context);
    avformat_close_input(&format);
}

} // namespace

double soundSeconds(const QString& path)
{
    double seconds = 0;
    decodeStream(path, AVMEDIA_TYPE_AUDIO, [&](const AVFrame& frame, const AVStream&) {
        // nb_samples is per channel, so stereo is not counted twice: 1024 at 48000 Hz add 0.0213
        // s. The max keeps a rate of 0 from being divided by.
        seconds += static_cast<double>(frame.nb_samples) / std::max(1, frame.sample_rate);
    });
    return seconds;
}

std::vector<Silence> silences(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("/usr/bin/ffmpeg"),
        {QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"),
            path, QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-af"),
            QStringLiteral("silencedetect=n=-50dB:d=0.05"), QStringLiteral("-f"), QStringLiteral("null"),
            QStringLiteral("-")});
    if (!ffmpeg.waitForFinished(60'000) || ffmpeg.exitCode() != 0)
        throw std::runtime_error("ffmpeg did not read the sound: " + ffmpeg.readAllStandardError().toStdString());
    std::vector<Silence> found;
    const QRegularExpression mark(QStringLiteral("silence_(start|end): (-?[0-9.]+)"));
    for (const QString& line : QString::fromUtf8(ffmpeg.readAllStandardError()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = mark.match(line);
        if (!m.hasMatch())
            continue;
        // A stretch stays open, with end -1, until its end mark closes it. A start reported before
        // 0 is held to 0.
        if (m.captured(1) == QLatin1String("start"))
            found.push_back({std::max(0.0, m.captured(2).toDouble()), -1});
        else if (!found.empty())
            found.back().end = m.captured(2).toDouble();
    }
    return found;
}

std::string describe(const std::vector<Silence>& silences)
{
    std::string text;
    char span[64];
    for (const Silence& s : silences) {
        if (s.end < 0)
            std::snprintf(span, sizeof span, "%s%.3f s-", text.empty() ? "" : ", ", s.start);
        else
            std::snprintf(span, sizeof span, "%s%.3f-%.3f s", text.empty() ? "" : ", ", s.start, s.end);
        text += span;
    }
    return text;
}

std::vector<QImage> decodeFrames(const QString& path, std::vector<double>* seconds)
{
    std::vector<QImage> frames;
    forEachFrame(path, [&](const QImage& image, double time) {
        // forEachFrame makes a new image for each frame, so no later frame overwrites the ones
        // kept here.
        frames.push_back(image);
        if (seconds)
            seconds->push_back(time);
    });
    return frames;
}

int forEachFrame(const QString& path, const std::function<void(const QImage&, double)>& look)
{
    int frames = 0;
    SwsContext* scaler = nullptr;
    decodeStream(path, AVMEDIA_TYPE_VIDEO, [&](const AVFrame& frame, const AVStream& stream) {
        QImage image(frame.width, frame.height, QImage::Format_RGB32);
        // The scaler is reused while size and format stay the same. It only converts colours; BGRA
        // in memory is Format_RGB32 on a little-endian machine.
        scaler = sws_getCachedContext(scaler, frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
            frame.width, frame.height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        uint8_t* planes[1] = {image.bits()};
        int pitches[1] = {static_cast<int>(image.bytesPerLine())};
        sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, pitches);
        ++frames;
        look(image, static_cast<double>(frame.best_effort_timestamp) * av_q2d(stream.time_base));
    });
    sws_freeContext(scaler);
    return frames;
}

int fileMode(const QString& path)
{
    struct stat info { };
    // The mask drops the file type: 0100600 for a regular file gives 0600.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}
