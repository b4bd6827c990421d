/*
 * Lays packets end to end in a queue of chunks, although their device times jitter and drift.
 * place() compares each packet's position with expected_, the end of the previous one, and either
 * restarts there or joins it on, slightly stretched or shrunk. mixInto() reads the chunks and
 * moves consumed_ forward, which place() uses to spot sound that came too late. Chunks stay in
 * order and never overlap.
 */
#include "capture/recording/audio_timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qx::capture::recording {

void AudioTimeline::place(std::int64_t position, const std::int16_t* samples, std::int64_t count, bool discontinuity)
{
    if (count < 1)
        return;
    ++packets_;
    // Applies the delay from earlier late packets, so that position and expected_ stay comparable.
    position += shift_;

    std::int64_t point = 0;
    std::int64_t n = count;
    // A jump of more than 2,400 frames (50 ms) counts as a gap, not as drift.
    if (!hasPrevious_ || discontinuity || std::llabs(position - expected_) > 2400) {
        point = position;
        if (packets_ > 1) { // a restart after an earlier packet
            ++breaks_;
            point = std::max(position, expected_);
        }
        drift_ = 0;
        correcting_ = false;
    } else {
        const double diff = static_cast<double>(position - expected_);
        maxDeviation_ = std::max<std::int64_t>(maxDeviation_, std::llround(std::fabs(diff - drift_)));
        // Moves 1/32 of the way to the new difference, so one jittery packet hardly counts: a jump
        // from 0 to 320 frames raises the drift by 10.
        drift_ += (diff - drift_) * 0.03125;
        // Correction starts above 240 frames (5 ms) and ends below 48 (1 ms); the distance between
        // the two keeps it from switching on and off.
        if (std::fabs(drift_) > 240)
            correcting_ = true;
        else if (std::fabs(drift_) < 48)
            correcting_ = false;
        if (correcting_ && count >= 240) {
            // One frame per 480, at least one: with positive drift a 960-frame packet becomes 962,
            // and the drift falls by the same 2.
            const std::int64_t k = std::max<std::int64_t>(1, count / 480) * (drift_ > 0 ? 1 : -1);
            drift_ -= static_cast<double>(k);
            framesCorrected_ += k;
            n = count + k;
        }
        point = expected_;
        if (point < consumed_) {
            // The place is already mixed, so this packet and all later ones move to 10 ms past it:
            // with point 1,000 and consumed_ 1,200, shift_ grows by 680 and the chunk starts at
            // 1,680.
            shift_ += consumed_ - point + 480;
            ++late_;
            point = consumed_ + 480;
        }
    }

    AudioChunk chunk;
    chunk.start = point;
    chunk.samples.assign(static_cast<std::size_t>(n) * 2, 0);
    if (samples && n == count) {
        std::copy(samples, samples + count * 2, chunk.samples.begin());
    } else if (samples) {
        for (std::int64_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(i) * static_cast<double>(count) / static_cast<double>(n);
            const std::int64_t j = std::min(count - 1, static_cast<std::int64_t>(std::floor(x)));
            // Past the last source frame there is nothing to blend with, so it is repeated.
            const std::int64_t j2 = std::min(count - 1, j + 1);
            for (int c = 0; c < 2; ++c) {
                const double a = samples[j * 2 + c];
                const double b = samples[j2 * 2 + c];
                chunk.samples[static_cast<std::size_t>(i * 2 + c)]
                    = static_cast<std::int16_t>(std::lround(a + (b - a) * (x - static_cast<double>(j))));
            }
        }
    }
    expected_ = point + n;
    hasPrevious_ = true;
    chunks_.push_back(std::move(chunk));
}

void AudioTimeline::mixInto(std::int32_t* buffer, std::int64_t frames, std::int64_t first)
{
    const std::int64_t last = first + frames;
    consumed_ = std::max(consumed_, last);
    // A chunk reaching beyond first stays, as one chunk can span several blocks.
    while (!chunks_.empty() && chunks_.front().start + chunks_.front().frames() <= first)
        chunks_.pop_front();
    for (const AudioChunk& chunk : chunks_) {
        const std::int64_t from = std::max(first, chunk.start);
        const std::int64_t to = std::min(last, chunk.start + chunk.frames());
        for (std::int64_t f = from; f < to; ++f) {
            // Adds to what is there, so the caller must clear the buffer before the first
            // timeline.
            buffer[(f - first) * 2] += chunk.samples[static_cast<std::size_t>((f - chunk.start) * 2)];
            buffer[(f - first) * 2 + 1] += chunk.samples[static_cast<std::size_t>((f - chunk.start) * 2 + 1)];
        }
    }
}

QString AudioTimeline::statistics() const
{
    return QStringLiteral("%1 packets, %2 breaks, %3 late (moved %4 ms), %5 frames corrected, times within %6 ms")
        .arg(packets_)
        .arg(breaks_)
        .arg(late_)
        .arg(static_cast<double>(shift_) * 1000.0 / 48000.0, 0, 'f', 1)
        .arg(framesCorrected_)
        .arg(static_cast<double>(maxDeviation_) * 1000.0 / 48000.0, 0, 'f', 1);
}

} // namespace qx::capture::recording
