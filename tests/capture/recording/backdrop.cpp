/*
 * Covers the X screen with a grid of seeded random colours and compares what the screen shows with
 * that grid. The constructor draws the grid into one window at the bottom of the stack and keeps
 * the colours; colourAt looks them up, while coveredShare and picture read the root window back
 * over the same connection. Both readers take the screen's pixels as 32 bits each.
 */
#include "backdrop.h"

#include <algorithm>
#include <cstdlib>
#include <random>

namespace qx::testhost {

Backdrop::Backdrop()
    : c_(xcb_connect(nullptr, nullptr))
{
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    root_ = screen->root;
    const int width = screen->width_in_pixels, height = screen->height_in_pixels;
    std::mt19937 random(20'111);
    // The extra column and row cover a screen that is no whole number of tiles: 1920 x 1080 gives
    // 61 columns and 34 rows, so 2074 colours. The list and columns_ must both be ready before the
    // drawing loop calls colourAt.
    for (int i = 0; i < (width / tile + 1) * (height / tile + 1); ++i)
        colours_.push_back(random() & 0xFFFFFF);
    columns_ = width / tile + 1;
    const xcb_pixmap_t pattern = xcb_generate_id(c_);
    xcb_create_pixmap(c_, screen->root_depth, pattern, root_, std::uint16_t(width), std::uint16_t(height));
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    xcb_create_gc(c_, gc, pattern, 0, nullptr);
    for (int y = 0; y < height; y += tile) {
        for (int x = 0; x < width; x += tile) {
            const std::uint32_t colour = colourAt(x, y);
            xcb_change_gc(c_, gc, XCB_GC_FOREGROUND, &colour);
            const xcb_rectangle_t r{std::int16_t(x), std::int16_t(y), tile, tile};
            xcb_poly_fill_rectangle(c_, pattern, gc, 1, &r);
        }
    }
    xcb_free_gc(c_, gc);
    const xcb_window_t window = xcb_generate_id(c_);
    // The values stand in the order of the mask's bits: the background pixmap, then
    // override-redirect, which keeps a window manager from framing or moving the window.
    const std::uint32_t values[] = {pattern, 1};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, std::uint16_t(width), std::uint16_t(height), 0,
        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_free_pixmap(c_, pattern);
    xcb_map_window(c_, window);
    const std::uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    // The reply comes only after the server has handled the requests before it, so the window is
    // in place when the constructor returns.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

Backdrop::~Backdrop()
{
    xcb_disconnect(c_);
}

std::uint32_t Backdrop::colourAt(int x, int y) const
{
    return colours_[static_cast<std::size_t>((y / tile) * columns_ + x / tile)];
}

bool Backdrop::mid(int x, int y)
{
    return x % tile >= 8 && x % tile < tile - 8 && y % tile >= 8 && y % tile < tile - 8;
}

double Backdrop::coveredShare(const PluginWindow& w)
{
    xcb_get_image_reply_t* image = xcb_get_image_reply(c_,
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(w.x), std::int16_t(w.y),
            std::uint16_t(w.width), std::uint16_t(w.height), ~0u),
        nullptr);
    if (!image)
        return 0;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
    int covered = 0;
    for (int y = 0; y < w.height; ++y)
        for (int x = 0; x < w.width; ++x)
            covered += (pixels[y * w.width + x] & 0xFFFFFF) != colourAt(w.x + x, w.y + y);
    std::free(image);
    return double(covered) / std::max(1, w.width * w.height);
}

QImage Backdrop::picture(const QRect& r)
{
    xcb_get_image_reply_t* image = xcb_get_image_reply(c_,
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(r.x()), std::int16_t(r.y()),
            std::uint16_t(r.width()), std::uint16_t(r.height()), ~0u),
        nullptr);
    QImage shown;
    // QImage only wraps the reply's bytes, so copy() has to come before the reply is freed.
    if (image && xcb_get_image_data_length(image) >= r.width() * r.height() * 4)
        shown = QImage(xcb_get_image_data(image), r.width(), r.height(), QImage::Format_RGB32).copy();
    std::free(image);
    return shown;
}

bool near(QRgb seen, std::uint32_t wanted, int tolerance)
{
    const auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
    return close(qRed(seen), int(wanted >> 16 & 0xFF)) && close(qGreen(seen), int(wanted >> 8 & 0xFF))
        && close(qBlue(seen), int(wanted & 0xFF));
}

} // namespace qx::testhost
