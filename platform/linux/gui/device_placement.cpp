#include "platform/linux/gui/device_placement.h"

#include "platform/linux/gui/app_connection.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <optional>

namespace qx::platform::surface {

namespace {

// The whole logical value that Qt scales by `factor` (rounding) to exactly
// `device`, if there is one.
std::optional<int> exactLogical(int device, qreal factor)
{
    const int near = int(std::floor(device / factor));
    for (int logical = near - 1; logical <= near + 2; ++logical)
        if (qRound(logical * factor) == device)
            return logical;
    return std::nullopt;
}

int nearestLogical(int device, qreal factor)
{
    return qRound(device / factor);
}

} // namespace

void DevicePlacement::choose(const QWindow& window, const QRect& rect)
{
    device_ = QRect(rect.topLeft(), rect.size().expandedTo(QSize(1, 1)));
    const qreal factor = window.devicePixelRatio();
    QPoint origin;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect native(screen->geometry().topLeft(), screen->geometry().size() * factor);
        if (native.contains(device_.center())) {
            origin = native.topLeft();
            break;
        }
    }
    const QPoint at = device_.topLeft() - origin;
    const auto x = exactLogical(at.x(), factor), y = exactLogical(at.y(), factor);
    const auto w = exactLogical(device_.width(), factor), h = exactLogical(device_.height(), factor);
    exact_ = x && y && w && h && *w > 0 && *h > 0;
    logical_ = exact_
        ? QRect(QPoint(*x, *y) + origin, QSize(*w, *h))
        : QRect(QPoint(nearestLogical(at.x(), factor), nearestLogical(at.y(), factor)) + origin,
            QSize(qMax(1, nearestLogical(device_.width(), factor)), qMax(1, nearestLogical(device_.height(), factor))));
    const QPoint fromOrigin = logical_.topLeft() - origin;
    qtTopLeft_ = origin + QPoint(qRound(fromOrigin.x() * factor), qRound(fromOrigin.y() * factor));
}

void DevicePlacement::setGeometry(QWindow& window, const QRect& rect)
{
    choose(window, rect);
    if (window.handle())
        place(window);
    else
        window.setGeometry(logical_);
}

void DevicePlacement::made(QWindow& window)
{
    // Qt made it where it scales `logical_` to.
    placed_ = exact_ ? device_ : QRect();
    place(window);
}

void DevicePlacement::place(QWindow& window)
{
    if (!window.handle() || device_.isNull() || placed_ == device_)
        return;
    // Unmapped, the window stands nowhere to be seen: Qt is told the logical
    // geometry even where it misses, so that it asks a window manager to keep
    // the position; the exact configure after it comes before the map.
    bool qtPlaces = false;
    if ((exact_ || !window.isVisible()) && window.geometry() != logical_) {
        window.setGeometry(logical_);
        qtPlaces = exact_;
    }
    if (xcb_connection_t* c = appConnection(); c && !qtPlaces) {
        const std::uint32_t values[] = {std::uint32_t(device_.x()), std::uint32_t(device_.y()),
            std::uint32_t(device_.width()), std::uint32_t(device_.height())};
        xcb_configure_window(c, static_cast<xcb_window_t>(window.winId()),
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_flush(c);
    }
    placed_ = device_;
}

} // namespace qx::platform::surface
