// Runs with QT_SCALE_FACTOR=1.25: thin surfaces keep the desktop pixels they
// were given, where Qt's own rounding of a logical geometry would move or grow
// them by a pixel.
#include "qx/platform/surface.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace qx::platform::surface {
namespace {

QRect serverGeometry(xcb_connection_t* c, std::uint32_t window)
{
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!reply)
        return {};
    const QRect rect(reply->x, reply->y, reply->width, reply->height);
    std::free(reply);
    return rect;
}

// Lets Qt handle what the server sent back about its windows.
void settle(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

TEST(ScaledSurface, KeepsTheDesktopPixelsItWasGiven)
{
    int argc = 1;
    char name[] = "platform_surface_scaled_test";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    ASSERT_DOUBLE_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.25);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));

    // Strips beside a region at (520, 304), as a frame drawn around it has.
    const QRect rects[] = {{518, 302, 358, 2}, {518, 304, 2, 240}, {875, 304, 2, 240}, {1, 1, 3, 3}, {-7, 9, 101, 33}};
    for (const QRect& rect : rects) {
        Surface surface(Options{});
        QImage picture(rect.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(0xffff0000);
        surface.setPicture(picture);
        surface.setGeometry(rect);
        surface.show();
        settle(c);
        EXPECT_EQ(serverGeometry(c, surface.nativeId()), rect);

        // Moved while shown.
        const QRect moved = rect.translated(3, 5);
        surface.setGeometry(moved);
        settle(c);
        EXPECT_EQ(serverGeometry(c, surface.nativeId()), moved);
    }
    xcb_disconnect(c);
}

} // namespace
} // namespace qx::platform::surface
