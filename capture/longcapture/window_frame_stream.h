#pragma once

#include "capture/longcapture/frame_pace.h"
#include "capture/longcapture/kept_out_stream.h"

#include "qx/platform/window.h"

#include <memory>
#include <vector>

namespace qx::platform {
class WindowMirror;
}

namespace qx::capture::scroll {

// The top-level window that holds the whole region: the front-most window at
// the region's centre that is none of `own` (the long capture's windows), when
// its rectangle covers the region; 0 otherwise.
platform::WindowId sourceWindowFor(const QRect& region, const std::vector<platform::WindowId>& own);

// The region read out of the window that holds it, through the Composite
// extension: the window's own drawing, so nothing in front of it (the
// program's own windows among them) is in the frames. Read when asked and at
// most one every 16 ms. While the window does not hold the region (it moved,
// or it went) the frames come from `screen` instead. With `black`, the
// program's windows given the affinity "monitor" are painted black over it.
class WindowFrameStream final : public FrameStream {
public:
    WindowFrameStream(std::unique_ptr<platform::WindowMirror> mirror, QRect region, std::unique_ptr<FrameStream> screen,
        std::unique_ptr<OwnWindowPlaces> black);
    ~WindowFrameStream() override;

    Frame next(std::uint64_t lastSeen, int timeoutMs) override;
    bool isHdr() const override { return false; }
    QString describe() const override;
    int settleMs() const override { return fromWindow_ ? 0 : screen_->settleMs(); }
    std::vector<QRect> unknown() const override { return fromWindow_ ? std::vector<QRect>() : screen_->unknown(); }

private:
    std::unique_ptr<platform::WindowMirror> mirror_;
    QRect region_;
    std::unique_ptr<FrameStream> screen_;
    std::unique_ptr<OwnWindowPlaces> black_;
    FramePace pace_;
    std::uint64_t sequence_ = 0;
    std::uint64_t screenSeen_ = 0;
    bool fromWindow_ = true;
};

} // namespace qx::capture::scroll
