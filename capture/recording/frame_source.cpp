/*
 * Opens a screen region for recording and delivers its pictures while watching that its monitor
 * stays as it was. openSource() finds the monitor that holds the region and builds a ScreenSource,
 * which grabs into one buffer and has the kept-out places filled by UnderPanelFill. nextFrame()
 * also runs checkDisplay(), so a lost or resized monitor reaches the caller as a Failure from an
 * ordinary frame request.
 */
#include "capture/recording/frame_source.h"

#include "capture/recording/failure.h"

#include "qx/platform/media.h"

#include <QCoreApplication>

namespace qx::capture::recording {

namespace {
constexpr std::uint32_t invalidArgument = 0x80070057;
constexpr std::uint32_t generalFailure = 0x80004005;
constexpr std::uint32_t accessLost = 0x887A0026;
constexpr auto displayCheckInterval = std::chrono::milliseconds(500);
} // namespace

void checkDisplay(const platform::grab::Rect& display, const std::vector<platform::grab::Rect>& monitors)
{
    bool moved = true;
    for (const platform::grab::Rect& m : monitors) {
        if (m == display)
            return;
        // No return or throw yet, since a later monitor in the list may still match exactly. If
        // 1920 x 1080 at (0, 0) has become 2560 x 1440 at (0, 0), the loop ends with moved false
        // and the size is reported.
        if (m.x == display.x && m.y == display.y)
            moved = false;
    }
    if (!moved)
        throw Failure(QStringLiteral("display size changed"), accessLost);
    throw Failure(QCoreApplication::translate("Recording", "录制屏幕已断开或关闭"), accessLost);
}

ScreenSource::ScreenSource(const Options& options, const QRect& region, const platform::grab::Rect& display)
    : display_(display)
    , displayChecked_(std::chrono::steady_clock::now())
{
    // With a trail the grabbed pictures stay without a pointer, and pointerInFrames tells the
    // caller so.
    pointerInFrames = options.cursor && !options.cursorTrail;
    platform::ErrorCode code = 0;
    grabber_ = platform::grab::RegionGrabber::open(
        {region.x(), region.y(), region.width(), region.height()}, pointerInFrames, &code);
    if (!grabber_)
        throw Failure(
            QStringLiteral("screen device context"), code ? platform::media::fromWin32(code) : generalFailure);
    underPanel_ = std::make_unique<UnderPanelFill>(*grabber_);
    // The callback holds `this` and uses underPanel_, so the fill is made first and the object
    // must stay at its address while the grabber lives.
    grabber_->keepOut(options.keptOut,
        [this](std::uint8_t* bgra, const platform::grab::Rect& area, const std::vector<platform::grab::Rect>& places) {
            underPanel_->fill(bgra, area, places);
        });
}

const std::uint8_t* ScreenSource::nextFrame()
{
    // A refused copy leaves the buffer's last picture in place.
    const std::uint8_t* grabbed = grabber_->grabInPlace();
    const auto now = std::chrono::steady_clock::now();
    // The monitor list is read twice a second at most while copies succeed, but at once after a
    // refused copy, as a vanished display is a likely cause.
    if (!grabbed || now - displayChecked_ >= displayCheckInterval) {
        displayChecked_ = now;
        checkDisplay(display_, platform::grab::monitors());
    }
    if (grabbed)
        last_ = grabbed;
    return last_;
}

bool ScreenSource::pointerPosition(int* x, int* y) const
{
    return grabber_->pointerPosition(x, y);
}

std::unique_ptr<Source> openSource(const Options& options, QString* label)
{
    const QRect& r = options.region;
    const platform::grab::Rect region{r.x(), r.y(), r.width(), r.height()};
    // The monitor that holds most of the region, as the monitor lookup of a rectangle does.
    const platform::grab::Rect* monitor = nullptr;
    // Starting at 0 means that a monitor without overlap is not chosen, and on equal areas the
    // earlier one stays.
    std::int64_t best = 0;
    const std::vector<platform::grab::Rect> monitors = platform::grab::monitors();
    for (const platform::grab::Rect& m : monitors) {
        const QRect overlap = QRect(m.x, m.y, m.width, m.height).intersected(r);
        const std::int64_t area = static_cast<std::int64_t>(overlap.width()) * overlap.height();
        if (area > best) {
            best = area;
            monitor = &m;
        }
    }
    if (!monitor)
        throw Failure(QStringLiteral("recording display"), invalidArgument);
    // Most of the region is not enough. A region 1000 wide from x = 1500 over two monitors 1920
    // wide has 420 columns on the first and 580 on the second; the second is picked, then refused
    // here.
    if (!monitor->contains(region))
        throw Failure(QStringLiteral("recording region crosses displays"), invalidArgument);
    // `monitor` points into the local list; ScreenSource keeps its own copy of the rectangle, so
    // it may outlive that list.
    auto source = std::make_unique<ScreenSource>(options, r, *monitor);
    if (label)
        *label = source->sharedMemory() ? QStringLiteral("X11 shared memory") : QStringLiteral("X11 GetImage");
    return source;
}

} // namespace qx::capture::recording
