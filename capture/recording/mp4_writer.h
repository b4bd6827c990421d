#pragma once

#include "capture/recording/worker_protocol.h"

#include "qx/platform/media.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace qx::capture::recording {

// One way of encoding, tried in list order.
struct EncoderCandidate {
    bool hardware = false;
    std::int32_t scale = 1;
};

// The candidates for a recording: pixel doubling needs a device that can
// convert pictures (`videoSupport`), hardware candidates a hardware encoder.
std::vector<EncoderCandidate> encoderCandidates(const Options& options, bool videoSupport, bool hardwareEncoders);

// Target bitrate in bits per second for the output size, rate and quality.
std::int64_t targetBitrate(QSize output, int fps, int quality);
// The fixed quantizer of the constant-quality mode.
int quantizer(int quality);

// The MP4 file of one encoder candidate: H.264 High from NV12, and AAC when
// sound is recorded. Throws Failure with the step that failed.
class Mp4Writer {
public:
    Mp4Writer(const Options& options, QSize output, const QString& path, bool hardwareCandidate);

    QString name;
    QString rate;
    bool hardware = false;

    int stride() const { return sink_->nv12Stride(); }
    // One NV12 picture of the output size (rows of stride() bytes).
    void writeVideo(const std::uint8_t* nv12, std::int64_t time);
    void writeAudio(const std::int16_t* samples, int frames, std::int64_t time);
    void finalize();
    bool hasAudio() const { return sink_->hasAudio(); }

private:
    std::unique_ptr<platform::media::Mp4Sink> sink_;
};

// Everything that turns a frame of the region into an encoded picture for
// one candidate: pixel doubling or even padding, NV12 conversion, encoder.
class VideoPipeline {
public:
    VideoPipeline(const Options& options, const QString& path, const EncoderCandidate& candidate);

    // The output size: the scaled region rounded up to even numbers.
    static QSize outputSize(QSize region, int scale);

    // One BGRA frame of the region's size (rows of width x 4 bytes).
    // `time` in 100-ns units on the frame grid.
    void write(const std::uint8_t* bgra, std::int64_t time);

    Mp4Writer& encoder() { return *encoder_; }
    std::int32_t scale() const { return scale_; }

private:
    QSize region_;
    QSize output_;
    std::int32_t scale_;
    std::vector<std::uint8_t> prepared_; // the doubled or padded frame
    std::vector<std::uint8_t> nv12_;
    std::unique_ptr<Mp4Writer> encoder_;
};

} // namespace qx::capture::recording
