#include "capture/longcapture/frame_source.h"

#include "qx/platform/grab.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace qx::capture::scroll {

namespace {

constexpr std::int64_t grabIntervalMs = 16;

} // namespace

FrameSource::FrameSource(std::unique_ptr<FrameStream> stream, QRect region, int margin, bool sideways)
    : region_(region)
    , margin_(std::max(margin, 0))
    , sideways_(sideways)
    , stream_(std::move(stream))
{
    clock_.start();
    if (!stream_ && !region_.isEmpty()) {
        platform::ErrorCode error = platform::error::success;
        grabber_ = platform::grab::RegionGrabber::open(
            {region_.x(), region_.y(), region_.width(), region_.height()}, false, &error);
    }
}

FrameSource::~FrameSource() = default;

QString FrameSource::describe() const
{
    if (stream_)
        return QStringLiteral("X11 screen stream (the region copied on the grabber's thread)");
    if (!grabber_)
        return QStringLiteral("none (no X11 display to copy the region from)");
    return grabber_->sharedMemory() ? QStringLiteral("X11 screen copies through MIT-SHM, at most one per 16 ms")
                                    : QStringLiteral("X11 screen copies by GetImage, at most one per 16 ms");
}

QImage FrameSource::grab()
{
    if (!grabber_)
        return {};
    QImage picture(region_.size(), QImage::Format_RGB32);
    if (picture.isNull() || picture.bytesPerLine() != region_.width() * 4)
        return {};
    if (!grabber_->grab(picture.bits()))
        return {};
    return picture;
}

bool FrameSource::changedFromLast(const QImage& frame) const
{
    if (last_.isNull() || frame.size() != last_.size() || frame.depth() != 32 || last_.depth() != 32)
        return true;
    const int width = frame.width();
    const int height = frame.height();
    const int columns = sideways_ ? width : std::max(std::min(width, 32), width - margin_);
    const int rows = sideways_ ? std::max(std::min(height, 32), height - margin_) : height;
    const size_t bytes = static_cast<size_t>(columns) * 4;
    for (int y = 0; y < rows; ++y) {
        if (std::memcmp(frame.constScanLine(y), last_.constScanLine(y), bytes) != 0)
            return true;
    }
    return false;
}

QImage FrameSource::next(int timeoutMs)
{
    const std::int64_t deadline = clock_.elapsed() + std::max(timeoutMs, 0);
    while (true) {
        QImage frame;
        if (stream_) {
            const std::int64_t left = std::max<std::int64_t>(deadline - clock_.elapsed(), 0);
            FrameStream::Frame f = stream_->next(lastSeq_, static_cast<int>(left));
            if (f.sequence <= lastSeq_)
                return {};
            lastSeq_ = f.sequence;
            lastFrameTime_ = clock_.elapsed();
            frame = std::move(f.picture);
        } else {
            const std::int64_t now = clock_.elapsed();
            if (now < nextGrab_) {
                if (deadline < nextGrab_)
                    return {};
                std::this_thread::sleep_for(std::chrono::milliseconds(nextGrab_ - now));
            }
            nextGrab_ = clock_.elapsed() + grabIntervalMs;
            frame = grab();
            if (!frame.isNull())
                lastFrameTime_ = clock_.elapsed();
        }
        if (!frame.isNull() && changedFromLast(frame)) {
            last_ = frame;
            return frame;
        }
        if (clock_.elapsed() >= deadline)
            return {};
    }
}

} // namespace qx::capture::scroll
