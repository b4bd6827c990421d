#pragma once

#include <QString>

#include <cstdint>
#include <deque>
#include <vector>

namespace qx::capture::recording {

struct AudioChunk {
    std::int64_t start = 0; // timeline frame of its first frame
    std::vector<std::int16_t> samples; // interleaved left/right
    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
};

// One sound source's packets placed in frames of 1/48,000 s since the
// recording began; small clock drifts are absorbed by stretching packets.
// What the writer has not mixed yet is kept.
class AudioTimeline {
public:
    // `samples` may be null for silence; `count` frames either way.
    void place(std::int64_t position, const std::int16_t* samples, std::int64_t count, bool discontinuity);
    // Adds this timeline's samples for [first, first + frames) to `buffer` (frames x 2 values).
    void mixInto(std::int32_t* buffer, std::int64_t frames, std::int64_t first);
    QString statistics() const;

    const std::deque<AudioChunk>& chunks() const { return chunks_; }
    std::int64_t expected() const { return expected_; }
    std::int64_t packets() const { return packets_; }
    std::int64_t breaks() const { return breaks_; }
    std::int64_t late() const { return late_; }
    std::int64_t framesCorrected() const { return framesCorrected_; }

private:
    std::deque<AudioChunk> chunks_;
    std::int64_t packets_ = 0;
    std::int64_t breaks_ = 0;
    std::int64_t late_ = 0;
    std::int64_t framesCorrected_ = 0;
    std::int64_t shift_ = 0;
    std::int64_t maxDeviation_ = 0;
    std::int64_t expected_ = 0;
    std::int64_t consumed_ = 0;
    bool hasPrevious_ = false;
    bool correcting_ = false;
    double drift_ = 0;
};

} // namespace qx::capture::recording
