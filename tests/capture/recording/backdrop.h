#pragma once

// The desktop under everything in a run test: tiles of seeded random colours,
// so that a flat block anywhere in a picture of the screen is not the desktop,
// and what lies under a window is known at every pixel.

#include "tests/capture/shell/plugin_windows.h"

#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace qx::testhost {

class Backdrop {
public:
    static constexpr int tile = 32;

    // Puts the tiles below every window, on the whole screen.
    Backdrop();
    ~Backdrop();
    Backdrop(const Backdrop&) = delete;
    Backdrop& operator=(const Backdrop&) = delete;

    // The tile's colour at a point of the screen, 0xRRGGBB.
    std::uint32_t colourAt(int x, int y) const;
    // A point in the middle of a tile, away from the edges an encoder blurs.
    static bool mid(int x, int y);
    // The share of the window's pixels on the screen that are not the desktop.
    double coveredShare(const PluginWindow& w);
    // The screen's picture of a rectangle; null when the server gives none.
    QImage picture(const QRect& r);

private:
    xcb_connection_t* c_;
    xcb_window_t root_;
    std::vector<std::uint32_t> colours_;
    int columns_ = 0;
};

// Whether a pixel seen is a colour (0xRRGGBB) within `tolerance` in each channel.
bool near(QRgb seen, std::uint32_t wanted, int tolerance = 40);

} // namespace qx::testhost
