#pragma once

#include "capture/recording/audio_timeline.h"
#include "capture/recording/pause_clock.h"

#include "qx/platform/audio.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qx::capture::recording {

// One sound device of a recording: system sound or the microphone.
class AudioSource {
public:
    // Opens the device; throws Failure with the step that failed.
    explicit AudioSource(bool systemSound);

    // Starts capturing; what comes before the recording's start is left out
    // when it is pumped.
    void start();
    void stop();
    // Sound has come since start().
    bool delivering() const;
    // Places every packet captured since the last pump on the timeline.
    void pump(const PauseClock& clock);

    const QString& name() const { return name_; }
    AudioTimeline& timeline() { return timeline_; }
    const AudioTimeline& timeline() const { return timeline_; }
    std::int64_t correctedTimes() const { return correctedTimes_; }

private:
    QString name_;
    std::unique_ptr<platform::audio::CaptureStream> stream_;
    AudioTimeline timeline_;
    std::int64_t correctedTimes_ = 0;
};

// Places the frames of a packet captured from clock time `time` on the
// timeline at their recording time, leaving out what was captured before the
// recording's start or during a pause. `samples` may be null for silence.
void placePacket(AudioTimeline& timeline, const PauseClock& clock, std::int64_t time, const std::int16_t* samples,
    std::int64_t frames, bool discontinuity);

// "%1: %2, %3 device times set right" for one source.
QString audioTimingLine(const AudioSource& source);

// Mixes every source's timeline into the sound stream, 10 ms a block.
class AudioWriter {
public:
    using Sink = std::function<void(const std::int16_t* samples, int frames, std::int64_t time)>;

    // With `testTone` every block is a 440 Hz tone instead of the sources.
    explicit AudioWriter(bool testTone)
        : testTone_(testTone)
    {
    }

    // Writes every frame from the current position up to `target` (exclusive),
    // the timelines mixed in order.
    void write(std::int64_t target, const std::vector<AudioTimeline*>& timelines, const Sink& sink);
    std::int64_t position() const { return position_; }

private:
    bool testTone_;
    std::int64_t position_ = 0;
};

} // namespace qx::capture::recording
