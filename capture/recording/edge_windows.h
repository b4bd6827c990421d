#pragma once

#include "qx/platform/surface.h"

#include <QRect>

#include <array>
#include <memory>

namespace qx::capture::recording {

// The red frame just outside a recorded region: four topmost windows (top,
// bottom, left, right) that take no click and no focus and never show in the
// region's pictures.
class EdgeWindows {
public:
    // Makes and shows the frame around `region` (desktop pixels).
    static std::unique_ptr<EdgeWindows> forRecording(const QRect& region, double devicePixelRatio);

    // The four strips for a region: the thickness is the ratio rounded, at least 1.
    static std::array<QRect, 4> placement(const QRect& region, double devicePixelRatio);

    const std::array<std::unique_ptr<platform::surface::Surface>, 4>& windows() const { return windows_; }

private:
    std::array<std::unique_ptr<platform::surface::Surface>, 4> windows_;
};

} // namespace qx::capture::recording
