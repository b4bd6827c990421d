/*
 * Finds the window behind a screen region and delivers frames read from that window's mirror, with
 * a screen stream as the fallback. A call to next() waits for the pace, tries the mirror, then
 * gives the fallback the time that is left. fromWindow_ remembers which source the last attempt
 * used, and the stream describes itself accordingly. Frames from both sources share one outgoing
 * sequence, so numbers keep rising across a switch.
 */
#include "capture/longcapture/window_frame_stream.h"

#include "qx/platform/window_list.h"
#include "qx/platform/window_mirror.h"

#include <algorithm>

namespace qx::capture::scroll {

// The first listed window that passes the tests and contains the centre decides. If it covers the
// region only partly the answer is 0, and no window behind it is tried.
platform::WindowId sourceWindowFor(const QRect& region, const std::vector<platform::WindowId>& own)
{
    const QPoint centre = region.center();
    for (const platform::TopLevelWindow& window : platform::listTopLevelWindows()) {
        if (window.hidden || window.transparent || std::find(own.begin(), own.end(), window.id) != own.end())
            continue;
        const platform::WindowId top = platform::topLevelOf(window.id);
        const auto facts = top ? platform::windowFacts(top) : std::nullopt;
        if (!facts || !facts->mapped || !facts->rect.contains(centre.x(), centre.y()))
            continue;
        return facts->rect.covers({region.x(), region.y(), region.width(), region.height()}) ? top : 0;
    }
    return 0;
}

WindowFrameStream::WindowFrameStream(std::unique_ptr<platform::WindowMirror> mirror, QRect region,
    std::unique_ptr<FrameStream> screen, std::unique_ptr<OwnWindowPlaces> black)
    : mirror_(std::move(mirror))
    , region_(region)
    , screen_(std::move(screen))
    , black_(std::move(black))
{
}

// Defined here because the header only declares WindowMirror, and unique_ptr needs the complete
// type to delete it.
WindowFrameStream::~WindowFrameStream() = default;

QString WindowFrameStream::describe() const
{
    if (!fromWindow_)
        return screen_->describe()
            + QStringLiteral(" (the window 0x%1 no longer holds the region)").arg(mirror_->window(), 0, 16);
    return QStringLiteral("the window 0x%1 read through the Composite extension, at most one per 16 ms; "
                          "nothing in front of it is in the frames")
        .arg(mirror_->window(), 0, 16);
}

WindowFrameStream::Frame WindowFrameStream::next(std::uint64_t, int timeoutMs)
{
    const std::int64_t asked = pace_.elapsed();
    if (!pace_.take(timeoutMs))
        return {};
    QImage picture(region_.size(), QImage::Format_RGB32);
    // readArea gets no stride, so the rows must lie back to back at 4 bytes a pixel. The null test
    // comes first, before bits() is used.
    fromWindow_ = !picture.isNull() && picture.bytesPerLine() == region_.width() * 4
        && mirror_->readArea({region_.x(), region_.y(), region_.width(), region_.height()}, picture.bits());
    if (fromWindow_) {
        if (black_)
            paintBlack(picture, region_, black_->sample());
        return {std::move(picture), ++sequence_};
    }
    // Time already spent comes off the wait: of 100 ms with 30 gone, the screen stream gets 70,
    // and never less than 0.
    Frame frame = screen_->next(screenSeen_, std::max<int>(0, timeoutMs - int(pace_.elapsed() - asked)));
    // screenSeen_ follows the screen stream's own numbering, apart from sequence_; a number not
    // above it is no new frame.
    if (frame.sequence <= screenSeen_)
        return {};
    screenSeen_ = frame.sequence;
    frame.sequence = ++sequence_;
    return frame;
}

} // namespace qx::capture::scroll
