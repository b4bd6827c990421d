#pragma once

#include "qx/platform/surface.h"

#include <QRect>

#include <QImage>

#include <array>
#include <memory>
#include <string>

namespace qx::capture::recording {

// The red frame just outside a recorded region: four topmost windows (top,
// bottom, left, right) that take no click and no focus and never show in the
// region's pictures.
class EdgeWindows {
public:
    // Four hidden strip windows of the window class `className`.
    explicit EdgeWindows(const std::string& className);

    // Puts each window on its strip (top, bottom, left, right) with its
    // picture and shows it; a window whose strip is empty stays hidden.
    void show(const std::array<QRect, 4>& strips, const std::array<QImage, 4>& pictures);
    void hide();

    // Makes and shows the frame around `region` (desktop pixels).
    static std::unique_ptr<EdgeWindows> forRecording(const QRect& region, double devicePixelRatio);

    // The four strips for a region: the thickness is the ratio rounded, at least 1.
    static std::array<QRect, 4> placement(const QRect& region, double devicePixelRatio);

    const std::array<std::unique_ptr<platform::surface::Surface>, 4>& windows() const { return windows_; }

private:
    std::array<std::unique_ptr<platform::surface::Surface>, 4> windows_;
};

} // namespace qx::capture::recording
