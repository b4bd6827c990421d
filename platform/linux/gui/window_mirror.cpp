#include "qx/platform/window_mirror.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>

namespace qx::platform {

struct WindowMirror::Connection {
    Display* display = nullptr;
    ~Connection()
    {
        if (display)
            XCloseDisplay(display);
    }
};

std::unique_ptr<WindowMirror> WindowMirror::open(WindowId window, QRgb stale)
{
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(nullptr);
    Display* display = connection->display;
    int event = 0, error = 0, major = 0, minor = 2;
    if (!display || !window || !XCompositeQueryExtension(display, &event, &error)
        || !XCompositeQueryVersion(display, &major, &minor) || (major == 0 && minor < 2))
        return nullptr;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, Window(window), &attributes))
        return nullptr;
    std::unique_ptr<WindowMirror> mirror(new WindowMirror);
    mirror->window_ = window;
    mirror->width_ = attributes.width;
    mirror->height_ = attributes.height;
    XCompositeRedirectWindow(display, Window(window), CompositeRedirectAutomatic);
    // The new pixmap starts as a copy of the screen; paint it over and let
    // the owner draw its window again.
    GC gc = XCreateGC(display, Window(window), 0, nullptr);
    XSetForeground(display, gc, stale & 0xFFFFFFu);
    XFillRectangle(display, Window(window), gc, 0, 0, unsigned(attributes.width), unsigned(attributes.height));
    XFreeGC(display, gc);
    XClearArea(display, Window(window), 0, 0, 0, 0, True);
    XSync(display, False);
    mirror->connection_ = std::move(connection);
    return mirror;
}

WindowMirror::~WindowMirror()
{
    if (connection_ && connection_->display) {
        XCompositeUnredirectWindow(connection_->display, Window(window_), CompositeRedirectAutomatic);
        XSync(connection_->display, False);
    }
}

QImage WindowMirror::read(const WindowRect& source) const
{
    Display* display = connection_->display;
    const WindowRect area = source.width > 0 && source.height > 0 ? source : WindowRect{0, 0, width_, height_};
    if (area.x < 0 || area.y < 0 || area.x + area.width > width_ || area.y + area.height > height_)
        return {};
    const Pixmap pixmap = XCompositeNameWindowPixmap(display, Window(window_));
    XSync(display, False);
    XImage* image
        = XGetImage(display, pixmap, area.x, area.y, unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
    QImage picture;
    if (image && image->bits_per_pixel == 32) {
        picture = QImage(area.width, area.height, QImage::Format_RGB32);
        for (int y = 0; y < area.height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < area.width; ++x)
                row[x] = QRgb(XGetPixel(image, x, y)) | 0xFF000000u;
        }
    }
    if (image)
        XDestroyImage(image);
    XFreePixmap(display, pixmap);
    XSync(display, False);
    return picture;
}

} // namespace qx::platform
