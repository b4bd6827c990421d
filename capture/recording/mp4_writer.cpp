/*
 * Encodes the frames and sound of a recording into an MP4 file. encoderCandidates lists the ways
 * to try, and a VideoPipeline is built for one of them, creating an Mp4Writer whose constructor
 * opens the file and settles the encoder's rate control. Each frame is scaled or padded and
 * converted to NV12 on the caller's thread, then handed to an encoding thread that calls the
 * writer. Failed steps surface as exceptions, those of the encoding thread at a later call. One of
 * the two finalize methods has to come last.
 */
#include "capture/recording/mp4_writer.h"

#include "capture/recording/encoder_speed.h"
#include "capture/recording/failure.h"
#include "capture/recording/frame_conversion.h"
#include "capture/recording/recording_clock.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace qx::capture::recording {

using platform::media::RateMode;
using platform::media::VideoSettings;

std::vector<EncoderCandidate> encoderCandidates(const Options& options, bool videoSupport, bool hardwareEncoders)
{
    const bool doubling = options.scale == 2 && videoSupport;
    // In software, doubling is offered up to 2,073,600 region pixels: 1280 x 720 (921,600)
    // qualifies, 2560 x 1440 (3,686,400) does not. The cast keeps the product from overflowing an
    // int.
    const bool softwareDoubling
        = doubling && static_cast<std::int64_t>(options.region.width()) * options.region.height() <= 2'073'600;
    std::vector<EncoderCandidate> list;
    if (!options.software && videoSupport && hardwareEncoders) {
        if (doubling)
            list.push_back({true, 2});
        list.push_back({true, 1});
    }
    if (softwareDoubling)
        list.push_back({false, 2});
    // Added unconditionally, so the list is never empty and ends with the least demanding way.
    list.push_back({false, 1});
    return list;
}

std::int64_t targetBitrate(QSize output, int fps, int quality)
{
    const double q = std::clamp(quality, 0, 100);
    const double f = std::clamp(fps, 1, 60);
    // Bits per pixel: 0.15 at quality 70, doubling with every 10 points and capped at 1.
    const double k = std::min(0.15 * std::pow(2.0, (q - 70) / 10), 1.0);
    // The rate counts less than proportionally: 60 fps weighs as 48 and 15 fps as about 21. For
    // 1920 x 1080 at 30 fps and quality 70 the result is 2,073,600 x 30 x 0.15 = 9,331,200.
    const double u = f <= 30 ? 30 * std::sqrt(f / 30) : 30 + 0.6 * (f - 30);
    const double l = static_cast<double>(output.width()) * output.height() * u * k;
    return static_cast<std::int64_t>(std::clamp(l, 500'000.0, 100'000'000.0));
}

int quantizer(int quality)
{
    // Higher quality means a lower quantizer: 0 gives 46, 70 gives 25, 100 gives 16. The clamp
    // matters only for a quality outside 0 to 100.
    return std::clamp(static_cast<int>(std::lround(46 - 0.3 * quality)), 0, 51);
}

Mp4Writer::Mp4Writer(const Options& options, QSize output, const QString& path, bool hardwareCandidate)
{
    platform::media::HResult hr = platform::media::failResult;
    sink_ = platform::media::Mp4Sink::create(path.toStdString(), &hr);
    if (!sink_)
        throw Failure(QStringLiteral("open MP4"), hr);

    const std::int64_t l = targetBitrate(output, options.fps, options.quality);
    const int qp = quantizer(options.quality);
    VideoSettings settings;
    settings.width = output.width();
    settings.height = output.height();
    settings.fps = options.fps;
    // Two seconds' worth of frames at the chosen rate.
    settings.gop = 2 * options.fps;
    settings.quality = options.quality;
    settings.qp = qp;
    settings.averageBitrate = std::min<std::int64_t>(2 * (l / 5), 60'000'000);
    settings.meanBitrate = l;
    // One and a half times the target: 9,331,200 gives 13,996,800.
    settings.peakBitrate = (l / 2) * 3;
    // Preset and thread count are measured for software encoding only; a hardware candidate keeps
    // the defaults of the settings.
    if (!hardwareCandidate) {
        const EncoderSpeed speed = measureEncoderSpeed(output, options.fps, options.quality);
        settings.preset = speed.preset.toStdString();
        settings.threads = speed.threads;
    }

    // Rate control: the first mode the encoder takes; `rate` names the last one tried.
    struct Mode {
        RateMode mode;
        QString text;
    };
    const Mode ladder[] = {
        {RateMode::ConstantQuality, QStringLiteral("quality %1, QP %2").arg(options.quality).arg(qp)},
        {RateMode::Quality, QStringLiteral("quality %1").arg(options.quality)},
        {RateMode::PeakBitrate, QStringLiteral("bitrate %1 kbps, peak %2").arg(l / 1000).arg((l / 2000) * 3)},
        {RateMode::Defaults, QStringLiteral("bitrate %1 kbps").arg(l / 1000)},
    };
    hr = platform::media::failResult;
    std::string refusals;
    for (const Mode& mode : ladder) {
        settings.mode = mode.mode;
        rate = mode.text;
        // Cleared for each mode, so the warning below quotes the last attempt alone.
        refusals.clear();
        hr = hardwareCandidate ? sink_->addHardwareVideo(settings, &refusals) : sink_->addVideo(settings);
        // The top bit of the result marks failure, so any other value ends the search.
        if (!(hr & 0x80000000u))
            break;
    }
    if (hardwareCandidate && (hr & 0x80000000u)) {
        qWarning().noquote() << "Recording: no hardware encoder opened:" << QString::fromStdString(refusals);
        checkHr("encoder GPU device", hr);
    }
    checkHr("negotiate H.264 encoder", hr);
    // One audio stream serves system sound and microphone alike. It is added before begin(), along
    // with the video stream.
    if (options.systemAudio || options.microphone)
        checkHr("MP4 AAC stream", sink_->addAudio());
    checkHr("start encoder", sink_->begin());
    name = QString::fromStdString(sink_->encoderName());
    if (name.isEmpty())
        name = hardwareCandidate ? QStringLiteral("Media Foundation / D3D11")
                                 : QStringLiteral("Media Foundation / software");
    // Taken from the sink rather than from the candidate, so it tells what the sink reports it is
    // using.
    hardware = sink_->hardwareEncoder();
    if (!hardwareCandidate)
        name += settings.threads == 1 ? QStringLiteral(", 1 thread")
                                      : QStringLiteral(", %1 threads").arg(settings.threads);
}

void Mp4Writer::writeVideo(const std::uint8_t* nv12, std::int64_t time)
{
    checkHr("write video", sink_->writeVideo(nv12, time));
}

void Mp4Writer::writeAudio(const std::int16_t* samples, int frames, std::int64_t time)
{
    checkHr("write audio", sink_->writeAudio(samples, frames, time));
}

void Mp4Writer::finalize()
{
    checkHr("finalize MP4", sink_->finalize());
}

QSize VideoPipeline::outputSize(QSize region, int scale)
{
    return evenSize(region * scale);
}

// The initializers use candidate.scale because output_ is declared, and so initialized, before
// scale_.
VideoPipeline::VideoPipeline(const Options& options, const QString& path, const EncoderCandidate& candidate)
    : region_(options.region.size())
    , output_(outputSize(region_, candidate.scale))
    , scale_(candidate.scale)
{
    // With scale 1 and an even region the caller's frame is converted directly and this buffer
    // stays empty.
    if (scale_ == 2 || output_ != region_)
        prepared_.resize(static_cast<std::size_t>(output_.width()) * output_.height() * 4);
    encoder_ = std::make_unique<Mp4Writer>(options, output_, path, candidate.hardware);
    // NV12 holds a full luma plane and a half-height chroma plane, hence 3/2: stride 1920 and
    // height 1080 take 3,110,400 bytes. The stride comes from the writer, which therefore has to
    // exist first.
    for (std::vector<std::uint8_t>& buffer : nv12_)
        buffer.assign(static_cast<std::size_t>(encoder_->stride()) * output_.height() * 3 / 2, 0);
    thread_ = std::make_unique<EncodingThread>();
}

void VideoPipeline::write(const std::uint8_t* bgra, std::int64_t time)
{
    const std::int64_t started = clockNow();
    const std::uint8_t* frame = bgra;
    if (scale_ == 2) {
        doublePicture(bgra, region_, prepared_.data());
        frame = prepared_.data();
    } else if (output_ != region_) {
        padToEven(bgra, region_, prepared_.data());
        frame = prepared_.data();
    }
    // The other buffer's frame was handed over before the last one, which
    // postFrame waited for: it is written.
    std::uint8_t* nv12 = nv12_[next_].data();
    next_ ^= 1;
    const int stride = encoder_->stride();
    // The chroma plane starts right after the stride x height bytes of luma. The conversion ends
    // before this method returns, so the caller may then reuse its frame.
    bgraToNv12(frame, output_.width() * 4, output_.width(), output_.height(), nv12, stride,
        nv12 + static_cast<std::ptrdiff_t>(stride) * output_.height(), stride);
    // Counted before the handover, so time spent waiting for the encoding thread is left out.
    convertTicks_ += clockNow() - started;
    thread_->postFrame([this, nv12, time] { encoder_->writeVideo(nv12, time); });
    if (first_) {
        first_ = false;
        thread_->drain();
    }
}

void VideoPipeline::writeAudio(const std::int16_t* samples, int frames, std::int64_t time)
{
    // The block is copied because it is written later on the other thread, when the caller's
    // samples may be gone. There are two values per frame, so 480 frames copy 960.
    std::vector<std::int16_t> block(samples, samples + static_cast<std::ptrdiff_t>(frames) * 2);
    thread_->post([this, block = std::move(block), frames, time] { encoder_->writeAudio(block.data(), frames, time); });
}

void VideoPipeline::finalize()
{
    // A failed write is thrown from here, and the file is then left unfinished;
    // finalizeAfterFailure can still finish it.
    thread_->drain();
    encoder_->finalize();
}

void VideoPipeline::finalizeAfterFailure()
{
    thread_->settle();
    encoder_->finalize();
}

} // namespace qx::capture::recording
