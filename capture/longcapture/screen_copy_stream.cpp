/*
 * Serves pictures of one screen region on request. The constructor tries to open the grabber,
 * except for an empty region; next() asks pace_ for a turn, then has copy() fill a fresh image.
 * Without a grabber, turns still yield numbered frames, but with null pictures.
 */
#include "capture/longcapture/screen_copy_stream.h"

#include "qx/platform/grab.h"

namespace qx::capture::scroll {

ScreenCopyStream::ScreenCopyStream(QRect region)
    : region_(region)
{
    if (!region_.isEmpty()) {
        platform::ErrorCode error = platform::error::success;
        grabber_ = platform::grab::RegionGrabber::open(
            {region_.x(), region_.y(), region_.width(), region_.height()}, false, &error);
    }
}

ScreenCopyStream::~ScreenCopyStream() = default;

QString ScreenCopyStream::describe() const
{
    if (!grabber_)
        return QStringLiteral("none (no X11 display to copy the region from)");
    return grabber_->sharedMemory() ? QStringLiteral("X11 screen copies through MIT-SHM, at most one per 16 ms")
                                    : QStringLiteral("X11 screen copies by GetImage, at most one per 16 ms");
}

QImage ScreenCopyStream::copy()
{
    if (!grabber_)
        return {};
    QImage picture(region_.size(), QImage::Format_RGB32);
    // The grabber gets only a bare pointer and no row length, so rows must be packed: a width of
    // 100 needs exactly 400 bytes per line.
    if (picture.isNull() || picture.bytesPerLine() != region_.width() * 4)
        return {};
    if (!grabber_->grab(picture.bits()))
        return {};
    return picture;
}

ScreenCopyStream::Frame ScreenCopyStream::next(std::uint64_t, int timeoutMs)
{
    if (!pace_.take(timeoutMs))
        return {};
    return {copy(), ++sequence_};
}

} // namespace qx::capture::scroll
