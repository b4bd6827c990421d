#include "capture/recording/edge_windows.h"

#include <QImage>

#include <cmath>

namespace qx::capture::recording {

std::array<QRect, 4> EdgeWindows::placement(const QRect& region, double devicePixelRatio)
{
    int t = static_cast<int>(std::lround(devicePixelRatio));
    if (t < 2)
        t = 1;
    const QRect outer = region.adjusted(-t, -t, t, t);
    return {
        QRect(outer.left(), outer.top(), outer.width(), t),
        QRect(outer.left(), region.top() + region.height(), outer.width(), t),
        QRect(outer.left(), region.top(), t, region.height()),
        QRect(region.left() + region.width(), region.top(), t, region.height()),
    };
}

std::unique_ptr<EdgeWindows> EdgeWindows::forRecording(const QRect& region, double devicePixelRatio)
{
    auto edges = std::make_unique<EdgeWindows>();
    const std::array<QRect, 4> strips = placement(region, devicePixelRatio);
    for (std::size_t i = 0; i < strips.size(); ++i) {
        auto surface = std::make_unique<platform::surface::Surface>(
            platform::surface::Options{true, true, "QuilletRecordingEdge"});
        QImage picture(strips[i].size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(QColor(220, 55, 55));
        surface->setGeometry(strips[i]);
        surface->setPicture(picture);
        surface->show();
        edges->windows_[i] = std::move(surface);
    }
    return edges;
}

} // namespace qx::capture::recording
