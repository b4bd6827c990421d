/*
 * Turns a stream of numbered frames into a stream of changed ones. next() keeps asking the stream
 * for a frame newer than lastSeq_, compares it with last_ and gives it out when they differ. last_
 * is thus the frame handed out most recently, the one later frames are measured against.
 */
#include "capture/longcapture/frame_source.h"

#include "capture/longcapture/screen_copy_stream.h"

#include <algorithm>
#include <cstring>

namespace qx::capture::scroll {

QString FrameStream::describe() const
{
    return QStringLiteral("X11 screen stream (the region copied on the grabber's thread)");
}

FrameSource::FrameSource(std::unique_ptr<FrameStream> stream, QRect region, int margin, bool sideways)
    : margin_(std::max(margin, 0))
    , sideways_(sideways)
    , stream_(stream ? std::move(stream) : std::make_unique<ScreenCopyStream>(region))
{
    clock_.start();
}

FrameSource::~FrameSource() = default;

bool FrameSource::changedFromLast(const RegionFrame& frame) const
{
    const QImage& picture = frame.picture;
    const QImage& last = last_.picture;
    if (last.isNull() || picture.size() != last.size() || picture.depth() != 32 || last.depth() != 32
        || frame.unknown != last_.unknown)
        return true;
    const int width = picture.width();
    const int height = picture.height();
    // At least 32 columns stay in the test, or the full width when it is narrower: with a margin
    // of 20, a width of 400 compares 380 columns, 40 compares 32 and 20 compares 20.
    const int columns = sideways_ ? width : std::max(std::min(width, 32), width - margin_);
    const int rows = sideways_ ? std::max(std::min(height, 32), height - margin_) : height;
    const size_t bytes = static_cast<size_t>(columns) * 4;
    for (int y = 0; y < rows; ++y) {
        if (std::memcmp(picture.constScanLine(y), last.constScanLine(y), bytes) != 0)
            return true;
    }
    return false;
}

RegionFrame FrameSource::next(int timeoutMs)
{
    // One deadline covers all rounds, so a run of unchanged frames does not restart the timeout.
    const std::int64_t deadline = clock_.elapsed() + std::max(timeoutMs, 0);
    while (true) {
        const std::int64_t left = std::max<std::int64_t>(deadline - clock_.elapsed(), 0);
        FrameStream::Frame f = stream_->next(lastSeq_, static_cast<int>(left));
        // No newer number means that the stream's own wait ran out.
        if (f.sequence <= lastSeq_)
            return {};
        lastSeq_ = f.sequence;
        if (!f.picture.isNull()) {
            lastFrameTime_ = clock_.elapsed();
            RegionFrame frame{std::move(f.picture), stream_->unknown()};
            if (changedFromLast(frame)) {
                last_ = std::move(frame);
                return last_;
            }
        }
        if (clock_.elapsed() >= deadline)
            return {};
    }
}

} // namespace qx::capture::scroll
