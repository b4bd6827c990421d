/*
 * Builds a solid frame around a rectangle from four thin windows. placement() works out the
 * strips, forRecording() paints a picture of each strip's size, and show() pairs strip, picture
 * and window by index, so the three arrays must keep one order.
 */
#include "capture/recording/edge_windows.h"

#include <QImage>

#include <cmath>

namespace qx::capture::recording {

std::array<QRect, 4> EdgeWindows::placement(const QRect& region, double devicePixelRatio)
{
    int t = static_cast<int>(std::lround(devicePixelRatio));
    if (t < 2)
        t = 1;
    // The top and bottom strips take the corners; the side strips cover just the region's height,
    // so nothing overlaps. Region (100, 100, 800 x 600) at ratio 2 gives top (98, 98, 804 x 2),
    // bottom (98, 700, 804 x 2), left (98, 100, 2 x 600) and right (900, 100, 2 x 600).
    const QRect outer = region.adjusted(-t, -t, t, t);
    return {
        QRect(outer.left(), outer.top(), outer.width(), t),
        QRect(outer.left(), region.top() + region.height(), outer.width(), t),
        QRect(outer.left(), region.top(), t, region.height()),
        QRect(region.left() + region.width(), region.top(), t, region.height()),
    };
}

EdgeWindows::EdgeWindows(const std::string& className)
{
    for (auto& window : windows_)
        window = std::make_unique<platform::surface::Surface>(platform::surface::Options{true, true, className});
}

void EdgeWindows::show(const std::array<QRect, 4>& strips, const std::array<QImage, 4>& pictures)
{
    for (std::size_t i = 0; i < strips.size(); ++i) {
        if (strips[i].isEmpty()) {
            windows_[i]->hide();
            continue;
        }
        // Place and picture are set before the window is shown, so it does not appear with old
        // ones.
        windows_[i]->setGeometry(strips[i]);
        windows_[i]->setPicture(pictures[i]);
        windows_[i]->show();
    }
}

void EdgeWindows::hide()
{
    for (auto& window : windows_)
        window->hide();
}

std::unique_ptr<EdgeWindows> EdgeWindows::forRecording(const QRect& region, double devicePixelRatio)
{
    auto edges = std::make_unique<EdgeWindows>("QuilletRecordingEdge");
    const std::array<QRect, 4> strips = placement(region, devicePixelRatio);
    std::array<QImage, 4> pictures;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        pictures[i] = QImage(strips[i].size(), QImage::Format_ARGB32_Premultiplied);
        pictures[i].fill(QColor(220, 55, 55));
    }
    edges->show(strips, pictures);
    return edges;
}

} // namespace qx::capture::recording
