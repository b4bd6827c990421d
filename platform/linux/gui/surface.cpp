/*
 * Shows a picture in a frameless tool window that bypasses the window manager and takes no focus.
 * The constructor only settles flags, pixel format and options; the native window is made by the
 * first show(). Stacking and nativeId() depend on that native window: without it the one does
 * nothing and the other gives 0.
 */
#include "qx/platform/surface.h"

#include "../x11/display_connection.h"
#include "platform/linux/gui/app_connection.h"
#include "platform/linux/gui/device_placement.h"
#include "platform/linux/gui/picture_window.h"
#include "qx/platform/window_stacking.h"

#include <xcb/xcb.h>

namespace qx::platform::surface {

struct Surface::Window : PictureWindow {
    std::string className;
    bool topmost = true;
    DevicePlacement placement;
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
    // The alpha channel is asked for before create(), because a QWindow's format is settled when
    // its native window is made.
    QSurfaceFormat format = window_->format();
    format.setAlphaBufferSize(8);
    window_->setFormat(format);
    window_->className = options.className;
    window_->topmost = options.topmost;
}

Surface::~Surface() = default;

void Surface::setGeometry(const QRect& rect)
{
    window_->placement.setGeometry(*window_, rect);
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
    // create() makes the native window without mapping it, so the class name and the placement are
    // applied before show() puts it on the screen.
    if (!window_->handle()) {
        window_->create();
        window_->nameClass(window_->className);
        window_->placement.made(*window_);
    }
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
    // A hidden window is skipped, and the sibling is not remembered for the next show().
    if (window_->handle() && window_->isVisible())
        qx::platform::stackJustAbove(WindowId(window_->winId()), sibling);
}

std::uint32_t Surface::nativeId() const
{
    // winId() would make the native window as a side effect, so the handle is tested first.
    return window_->handle() ? static_cast<std::uint32_t>(window_->winId()) : 0;
}

} // namespace qx::platform::surface
