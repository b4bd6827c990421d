#pragma once

#include "capture/recording/encoding_thread.h"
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
// Frames are converted on the caller's thread and encoded on the pipeline's
// own while the caller takes the next one; sound goes through the same
// thread, in order with the frames.
class VideoPipeline {
public:
    VideoPipeline(const Options& options, const QString& path, const EncoderCandidate& candidate);

    // The output size: the scaled region rounded up to even numbers.
    static QSize outputSize(QSize region, int scale);

    // One frame of the region's size (rows of width x 4 bytes, BGR and a
    // fourth byte never read), read only during the call. `time` in 100-ns
    // units on the frame grid. The first frame is encoded before this
    // returns, so that a candidate that refuses it fails here; a later
    // frame's failure is thrown by the next call.
    void write(const std::uint8_t* bgra, std::int64_t time);
    void writeAudio(const std::int16_t* samples, int frames, std::int64_t time);
    bool hasAudio() const { return encoder_->hasAudio(); }
    // Waits for what was written, then finishes the file; a failed write
    // is thrown instead.
    void finalize();
    // The same after the recording failed: the file is finished whatever
    // write failed.
    void finalizeAfterFailure();

    const Mp4Writer& encoder() const { return *encoder_; }
    std::int32_t scale() const { return scale_; }
    // Time spent converting and encoding frames (and writing sound), in 100-ns ticks.
    std::int64_t busyTicks() const { return convertTicks_ + thread_->busyTicks(); }

private:
    QSize region_;
    QSize output_;
    std::int32_t scale_;
    std::vector<std::uint8_t> prepared_; // the doubled or padded frame
    std::vector<std::uint8_t> nv12_[2]; // one being encoded, one being filled
    int next_ = 0;
    bool first_ = true;
    std::int64_t convertTicks_ = 0;
    std::unique_ptr<Mp4Writer> encoder_;
    std::unique_ptr<EncodingThread> thread_; // ends before the encoder goes
};

} // namespace qx::capture::recording
