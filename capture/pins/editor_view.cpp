/*
 * Computes the geometry of the editor's view and of its pin window from plain numbers; the
 * functions share no state. Zoom and pan link the picture to the viewport: a device point is the
 * pan plus the picture point times the zoom. pinWindowGeometry chooses the window's logical size,
 * the side of its band and the picture's offset, in the terms pinViewport takes to place the
 * viewport. Apart from the geometry, enterOutcome decides how an edit ends.
 */
#include "capture/pins/editor_view.h"

#include <algorithm>
#include <cmath>

namespace qx::capture::editorview {

namespace {

// For values from zero up: 7 with unit 4 gives 8, and 8 stays 8.
int roundedUp(int value, int unit)
{
    return (value + unit - 1) / unit * unit;
}

// The smallest logical step that is a whole number of device pixels.
int wholeUnit(double dpr)
{
    // A ratio of 1.5 gives 2 (3 device pixels) and 1.25 gives 4 (5 device pixels).
    for (int u = 1; u <= 4; ++u)
        if (std::abs(u * dpr - std::round(u * dpr)) < 1e-6)
            return u;
    return 1;
}

} // namespace

double clampZoom(double zoom)
{
    // Checked first, since std::clamp would let NaN through.
    if (!std::isfinite(zoom))
        return 1.0;
    return std::clamp(zoom, 0.1, 8.0);
}

double fitZoomFor(QSize picture, QSize view)
{
    if (picture.isEmpty() || view.isEmpty())
        return 1.0;
    const double a = double(view.width()) / picture.width();
    const double b = double(view.height()) / picture.height();
    double c = std::min({1.0, a, b});
    // A very long picture would shrink to a sliver, so it fills the other direction instead:
    // 1000x10000 in a 1000x800 view gets 1.0, not 0.08.
    if (c < 0.25)
        c = std::min(std::max(a, b), 1.0);
    return std::isfinite(c) ? clampZoom(c) : 1.0;
}

QSize zoomedSize(QSize size, double zoom)
{
    return {int(std::max(1L, std::lround(size.width() * zoom))), int(std::max(1L, std::lround(size.height() * zoom)))};
}

QPoint clampPan(QPoint desired, QSize content, QSize view)
{
    const auto axis = [](int want, int content, int view) {
        // Smaller content is centred whatever pan is wanted. Larger content may not leave a gap:
        // 1000 in a view of 600 pans from -400 to 0.
        if (content <= view)
            return (view - content) / 2;
        return std::clamp(want, view - content, 0);
    };
    return {axis(desired.x(), content.width(), view.width()), axis(desired.y(), content.height(), view.height())};
}

QPoint toImagePoint(QPoint device, QPoint pan, double zoom)
{
    if (zoom <= 0)
        zoom = 1.0;
    // Floor, not truncation, so a point just left of the picture gives -1 and not 0.
    return {int(std::floor(double(device.x() - pan.x()) / zoom)), int(std::floor(double(device.y() - pan.y()) / zoom))};
}

QRectF visibleRect(QPoint pan, double zoom, QSize viewport)
{
    if (zoom <= 0)
        zoom = 1.0;
    return {-pan.x() / zoom, -pan.y() / zoom, viewport.width() / zoom, viewport.height() / zoom};
}

int deviceMargin(double dpr)
{
    return int(std::max(1L, std::lround(dpr)));
}

QRect pinViewport(QSize window, QSize content, int band, int offsetX, int margin, bool below)
{
    const int top = below ? margin : band;
    const int bottomLimit = below ? window.height() - band : window.height() - margin;
    const int w = std::min(std::max(content.width(), 0), std::max(window.width() - 2 * margin, 0));
    const int h = std::min(std::max(content.height(), 0), std::max(bottomLimit - top, 0));
    const int x = std::min(std::max(offsetX, margin), std::max(margin, window.width() - w - margin));
    return {x, top, w, h};
}

PinWindowGeometry pinWindowGeometry(QRect picture, double dpr, int band, int chromeWidth, QRect area)
{
    if (dpr <= 0)
        dpr = 1.0;
    const int m = deviceMargin(dpr);
    const int u = wholeUnit(dpr);
    const auto maxLength = [&](int device) {
        // The tiny addition keeps rounding noise from costing a whole pixel.
        const int logical = int(std::floor(device / dpr + 1e-9)) / u * u;
        return std::max(u, logical);
    };
    const int height
        = std::min(maxLength(area.height()), roundedUp(band + int(std::ceil((picture.height() + m) / dpr - 1e-9)), u));
    const int width = std::min(maxLength(area.width()),
        roundedUp(std::max(chromeWidth, int(std::ceil((picture.width() + 2 * m) / dpr - 1e-9))), u));

    const int W = int(std::lround(width * dpr));
    const int H = int(std::lround(height * dpr));
    const int B = int(std::lround(band * dpr));
    const int S = area.top() + area.height();
    const int top = picture.top();

    bool below;
    // Above is preferred, then below if the window fits there, otherwise the side with more room.
    if (top - B >= area.top() && top - B + H <= S + m)
        below = false;
    else if (top + H - m <= S + m)
        below = true;
    else
        below = (S - top - picture.height()) > (top - area.top());

    // Centres the picture in a wider window: 200 in a window of 602 with margin 1 puts x 201 left
    // of the picture.
    const int shown = std::min(picture.width(), W - 2 * m);
    int x = picture.left() - (W - 2 * m - shown) / 2 - m;
    x = std::clamp(x, area.left() - m, std::max(area.left() - m, area.left() + area.width() + m - W));
    // Taken after x was clamped, so the picture keeps its place on the screen when the edge pushes
    // the window aside.
    const int offset = std::clamp(picture.left() - x, m, std::max(m, W - shown - m));
    return {QSize(width, height), offset, below};
}

// A pin or an entry that is gone by now cannot be the target, so the result is copied as an edited
// picture.
EnterOutcome enterOutcome(EditOrigin origin, bool modified, bool stillThere)
{
    switch (origin) {
    case EditOrigin::Entry:
        return {!modified && stillThere ? EnterExit::CopyEntry : EnterExit::CopyEdited, false};
    case EditOrigin::Pin:
        if (!stillThere)
            return {EnterExit::CopyEdited, false};
        return modified ? EnterOutcome{EnterExit::ApplyToPin, true} : EnterOutcome{EnterExit::Nothing, false};
    case EditOrigin::Lent:
        return {EnterExit::ReturnLent, false};
    case EditOrigin::Picture:
        break;
    }
    return {EnterExit::CopyEdited, false};
}

} // namespace qx::capture::editorview
