// The two pills beside a pin, its hint and its status, laid out next to the
// picture after every change and faded while their texts last.

#include "capture/pins/pin_window.h"

#include "capture/pins/pin_window_drawing.h"

#include "qx/platform/screen.h"
#include "qx/platform/surface.h"

#include <algorithm>
#include <cmath>

namespace qx::capture {

namespace {

namespace ps = qx::platform::screen;

// The work area of the monitor nearest to the picture when it meets the picture, else the whole monitor.
QRect screenAreaOf(const QRect& picture)
{
    const std::vector<ps::Monitor> monitors = ps::monitors();
    const QPoint centre = picture.center();
    const int index = ps::monitorAt(monitors, centre.x(), centre.y(), ps::Fallback::Nearest);
    // Without any monitor to ask, a fixed area still gives the pills something to be placed in.
    if (index < 0)
        return QRect(0, 0, 1920, 1080);
    const ps::Monitor& monitor = monitors[std::size_t(index)];
    const QRect work(monitor.workArea.x, monitor.workArea.y, monitor.workArea.width, monitor.workArea.height);
    if (work.intersects(picture))
        return work;
    return QRect(monitor.rect.x, monitor.rect.y, monitor.rect.width, monitor.rect.height);
}

} // namespace

PinPill::Look PinWindow::pillLook(bool failure) const
{
    PinPill::Look look;
    const auto& colour = failure ? callbacks_.errorColor : callbacks_.accentColor;
    const QColor fill = colour ? colour() : QColor();
    // With no valid colour from the callback, a failure gets its own fallback, while an ordinary
    // pill keeps the accent that Look starts with.
    if (fill.isValid())
        look.accent = fill;
    else if (failure)
        look.accent = PinPill::failureColor();
    const double radius = callbacks_.pillRadius ? callbacks_.pillRadius() : 4.0;
    look.radius = radius > 0 ? radius : 0.0;
    return look;
}

// Safe to call repeatedly: it works out both pills from the current state and starts or stops the
// timer to match. A hidden or collapsed pin shows neither.
void PinWindow::layoutPills()
{
    if (!surface_ || !isVisible() || form_ != 0) {
        hintPill_.hide();
        statusPill_.hide();
        pillTimer_.stop();
        return;
    }
    const double s = scale();
    const QRect picture = pictureRect();
    const QRect area = screenAreaOf(picture);
    // The gaps grow with the scale but have a lower limit. At scale 1.5 they are 9 and 12, and at
    // 0.25 they are 2 and 4.
    const int gap = std::max(2, roundAway(6 * s));
    const int margin = std::max(4, roundAway(8 * s));
    const QRect buttons = closeButtonRect().united(menuButtonRect());
    const PinPill::Look look = pillLook();
    const std::uint32_t owner = surface_->nativeId();

    // Stays null unless the hint is really shown. The status is placed second and is given this
    // rectangle, so the hint has first choice of the place.
    QRect hintRect;
    const int hint = hintAlpha();
    if (hint >= 1 && !hintText_.isEmpty()) {
        const std::optional<QRect> at = PinPill::place(
            picture, borderWidth_, PinPill::size(hintText_, s), area, false, gap, margin, buttons, QRect());
        if (at) {
            hintPill_.show(owner, topmost_, hintText_, *at, s, hintFailure_ ? pillLook(true) : look, hint);
            hintRect = *at;
        } else {
            hintPill_.hide();
        }
    } else {
        hintPill_.hide();
    }

    const int status = statusAlpha();
    // The status is held back while text is being dragged over, which is why startDirectDrag lays
    // the pills out again.
    const QString text = status >= 1 && statusKind_ != 0 && !selecting_ ? statusText() : QString();
    const std::optional<QRect> at = text.isEmpty()
        ? std::nullopt
        : PinPill::place(picture, borderWidth_, PinPill::size(text, s), area, false, gap, margin, buttons, hintRect);
    if (at)
        statusPill_.show(owner, topmost_, text, *at, s, look, status);
    else
        statusPill_.hide();

    // While a pill fades it is laid out again on every tick.
    const bool fading = (hint >= 1 && !hintSticky_) || (status >= 1 && statusKind_ != 2);
    // A running timer is left as it is, since this function is also what each tick calls. A sticky
    // hint or status 2, shown while the text is being read, does not need ticks.
    if (fading && !pillTimer_.isActive())
        pillTimer_.start();
    else if (!fading)
        pillTimer_.stop();
}

void PinWindow::tickPills()
{
    layoutPills();
}

} // namespace qx::capture
