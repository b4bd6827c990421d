#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>

namespace qx::platform::grab {
class RegionGrabber;
}

// The long-capture region's frames, handed out only when their content
// changed: from a continuous frame stream when there is one, else by copying
// the region from the screen at most once every 16 ms.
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
};

class FrameSource {
public:
    // Without a stream the region is copied from the screen. `margin`: columns
    // at the right (rows at the bottom when sideways) left out of the change test.
    FrameSource(std::unique_ptr<FrameStream> stream, QRect region, int margin, bool sideways);
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // The next changed frame; null when none came within `timeoutMs`.
    QImage next(int timeoutMs);
    // One copy of the region from the screen (RGB32); null when it failed.
    QImage grab();
    void setSideways(bool sideways) { sideways_ = sideways; }

    const QImage& last() const { return last_; }
    bool hasStream() const { return stream_ != nullptr; }
    bool isHdr() const { return stream_ && stream_->isHdr(); }
    // Where the frames come from, for the diagnostics.
    QString describe() const;
    // Clock time (ms since construction) of the last frame received, changed or not; -1 before any.
    std::int64_t lastFrameTime() const { return lastFrameTime_; }
    // Milliseconds since construction: the clock of lastFrameTime.
    std::int64_t elapsed() const { return clock_.elapsed(); }

private:
    bool changedFromLast(const QImage& frame) const;

    QRect region_;
    int margin_;
    bool sideways_;
    std::unique_ptr<FrameStream> stream_;
    std::unique_ptr<platform::grab::RegionGrabber> grabber_;
    std::uint64_t lastSeq_ = 0;
    QImage last_;
    QElapsedTimer clock_;
    std::int64_t lastFrameTime_ = -1;
    std::int64_t nextGrab_ = 0;
};

} // namespace qx::capture::scroll
