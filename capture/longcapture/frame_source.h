#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The long-capture region's frames, handed out only when their content
// changed. They come from a frame stream: the grabber's stream of the screen,
// the window under the region read through the Composite extension, or copies
// of the region made here.
namespace qx::capture::scroll {

// A continuous stream of the region's frames with rising sequence numbers.
class FrameStream {
public:
    struct Frame {
        QImage picture;
        std::uint64_t sequence = 0; // 0 with a null picture when none came in time
    };
    virtual ~FrameStream() = default;
    // The newest frame when its number is above `lastSeen`; otherwise waits
    // up to `timeoutMs` (not at all for 0 or less) for a newer one.
    virtual Frame next(std::uint64_t lastSeen, int timeoutMs) = 0;
    virtual bool isHdr() const = 0;
    // Places of the frame `next` gave last (its own pixels) that show the
    // program's own windows, not the region's content.
    virtual std::vector<QRect> unknown() const { return {}; }
    // Where the frames come from now, for the diagnostics.
    virtual QString describe() const;
    // How long, in milliseconds, a place where one of the program's windows
    // was stays unknown after it went.
    virtual int settleMs() const { return 0; }
};

// One frame of the region as the frame thread takes it.
struct RegionFrame {
    QImage picture;
    std::vector<QRect> unknown; // as FrameStream::unknown gives them
    bool isNull() const { return picture.isNull(); }
};

class FrameSource {
public:
    // Without a stream the region is copied from the screen. `margin`: columns
    // at the right (rows at the bottom when sideways) left out of the change test.
    FrameSource(std::unique_ptr<FrameStream> stream, QRect region, int margin, bool sideways);
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // The next changed frame; null when none came within `timeoutMs`. A frame
    // whose unknown places changed counts as changed.
    RegionFrame next(int timeoutMs);
    void setSideways(bool sideways) { sideways_ = sideways; }

    const RegionFrame& last() const { return last_; }
    bool isHdr() const { return stream_->isHdr(); }
    // Where the frames come from, for the diagnostics.
    QString describe() const { return stream_->describe(); }
    int settleMs() const { return stream_->settleMs(); }
    // Clock time (ms since construction) of the last frame received, changed or not; -1 before any.
    std::int64_t lastFrameTime() const { return lastFrameTime_; }
    // Milliseconds since construction: the clock of lastFrameTime.
    std::int64_t elapsed() const { return clock_.elapsed(); }

private:
    bool changedFromLast(const RegionFrame& frame) const;

    int margin_;
    bool sideways_;
    std::unique_ptr<FrameStream> stream_;
    std::uint64_t lastSeq_ = 0;
    RegionFrame last_;
    QElapsedTimer clock_;
    std::int64_t lastFrameTime_ = -1;
};

} // namespace qx::capture::scroll
