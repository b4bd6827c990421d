#pragma once

#include "capture/recording/click_stream.h"
#include "capture/recording/pointer_overlay.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <span>

namespace qx::capture::recording {

// One visible row of key caps: its part of the key-cap picture, where it goes and how opaque.
struct CapItem {
    QRect source;
    std::int32_t x = 0;
    std::int32_t y = 0;
    float opacity = 0;
};

// Draws the trail, the click rings, the pointer and the key caps over a copy
// of each frame, on the CPU.
class OverlayCompositor {
public:
    OverlayCompositor(QSize size, double pointerScale);

    // The key-cap picture (premultiplied ARGB32) the cap items refer to; a null one drops it.
    void setKeyCaps(const QImage& picture);

    // The frame to encode: `frame` itself when there is nothing to draw, else
    // the compositor's own copy with everything drawn (BGRA rows of width x 4).
    const std::uint8_t* compose(const std::uint8_t* frame, std::span<const Click> clicks, std::int64_t now,
        std::span<const CapItem> caps, const TrailSnapshot& trail, const PointerDraw& pointer);

    // The size of the reused trail picture (empty before the first trail).
    QSize trailAllocation() const { return trailBitmap_.size(); }

private:
    QSize size_;
    float scale_;
    QImage target_;
    QImage keyCaps_;
    QImage trailBitmap_;

    QRect drawTrail(const TrailSnapshot& trail);
    void invertUnder(const QImage& mask, QPoint topLeft);
};

} // namespace qx::capture::recording
