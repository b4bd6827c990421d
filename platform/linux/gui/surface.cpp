#include "qx/platform/surface.h"

#include "../x11/display_connection.h"
#include "platform/linux/gui/app_connection.h"
#include "platform/linux/gui/picture_window.h"
#include "qx/platform/window_stacking.h"

#include <QGuiApplication>
#include <QScreen>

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

struct Surface::Window : PictureWindow {
    std::string className;
    bool topmost = true;
    QRect device; // the geometry asked for, in desktop pixels
    QRect placed; // the geometry the server was last asked for
    QRect logical; // the logical geometry given to Qt for `device`
    bool exact = false; // Qt scales `logical` to exactly `device`

    // Qt places a window where it scales its logical geometry to (position
    // from the screen's origin, size on its own, each rounded); at a
    // fractional scale some desktop pixels are no whole logical pixel's.
    void choose(const QRect& rect)
    {
        device = QRect(rect.topLeft(), rect.size().expandedTo(QSize(1, 1)));
        const qreal factor = devicePixelRatio();
        QPoint origin;
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect native(screen->geometry().topLeft(), screen->geometry().size() * factor);
            if (native.contains(device.center())) {
                origin = native.topLeft();
                break;
            }
        }
        const QPoint at = device.topLeft() - origin;
        const auto x = exactLogical(at.x(), factor), y = exactLogical(at.y(), factor);
        const auto w = exactLogical(device.width(), factor), h = exactLogical(device.height(), factor);
        exact = x && y && w && h && *w > 0 && *h > 0;
        logical = exact ? QRect(QPoint(*x, *y) + origin, QSize(*w, *h))
                        : QRect(QPoint(nearestLogical(at.x(), factor), nearestLogical(at.y(), factor)) + origin,
                            QSize(qMax(1, nearestLogical(device.width(), factor)),
                                qMax(1, nearestLogical(device.height(), factor))));
    }

    // Puts the made window on `device` with one configure: Qt's own where its
    // rounding lands there, so that Qt never sends a second one that differs;
    // otherwise the exact pixels, and Qt learns them from the server's notify.
    void place()
    {
        if (!handle() || placed == device)
            return;
        if (exact && geometry() != logical) {
            setGeometry(logical);
        } else if (xcb_connection_t* c = appConnection()) {
            const std::uint32_t values[] = {std::uint32_t(device.x()), std::uint32_t(device.y()),
                std::uint32_t(device.width()), std::uint32_t(device.height())};
            xcb_configure_window(c, static_cast<xcb_window_t>(winId()),
                XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
            xcb_flush(c);
        }
        placed = device;
    }

    void nameClass()
    {
        if (className.empty())
            return;
        xcb_connection_t* c = appConnection();
        if (!c)
            return;
        // Instance and class, each ending in a NUL.
        const std::string value = className + '\0' + className + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(winId()), XCB_ATOM_WM_CLASS,
            XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(value.size()), value.data());
    }
};

Surface::Surface(const Options& options)
    : window_(std::make_unique<Window>())
{
    Qt::WindowFlags flags
        = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint;
    if (options.topmost)
        flags |= Qt::WindowStaysOnTopHint;
    if (options.inputTransparent)
        flags |= Qt::WindowTransparentForInput;
    window_->setFlags(flags);
    QSurfaceFormat format = window_->format();
    format.setAlphaBufferSize(8);
    window_->setFormat(format);
    window_->className = options.className;
    window_->topmost = options.topmost;
}

Surface::~Surface() = default;

void Surface::setGeometry(const QRect& rect)
{
    window_->choose(rect);
    if (!window_->handle()) {
        // Made at this geometry on the first show, and placed exactly before it is mapped.
        window_->setGeometry(window_->logical);
        return;
    }
    window_->place();
}

void Surface::setPicture(const QImage& picture)
{
    window_->picture = picture;
    window_->update();
}

void Surface::setTitle(const QString& title)
{
    window_->setTitle(title);
}

void Surface::show()
{
    if (!window_->handle()) {
        window_->create();
        window_->nameClass();
        if (window_->exact)
            window_->placed = window_->device;
    }
    window_->place();
    window_->show();
    if (window_->topmost)
        window_->raise();
    // A round trip: the window is made and mapped on the server before a
    // restack sent on another connection looks for it.
    if (xcb_connection_t* c = appConnection())
        x11::roundTrip(c);
}

void Surface::hide()
{
    window_->hide();
}

void Surface::stackJustAbove(std::uint32_t sibling)
{
    if (window_->handle() && window_->isVisible())
        qx::platform::stackJustAbove(WindowId(window_->winId()), sibling);
}

std::uint32_t Surface::nativeId() const
{
    return window_->handle() ? static_cast<std::uint32_t>(window_->winId()) : 0;
}

} // namespace qx::platform::surface
