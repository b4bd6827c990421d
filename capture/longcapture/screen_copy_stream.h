#pragma once

#include "capture/longcapture/frame_pace.h"
#include "capture/longcapture/frame_source.h"

namespace qx::platform::grab {
class RegionGrabber;
}

namespace qx::capture::scroll {

// Copies of the region from the screen, made when asked and at most one
// every 16 ms. A copy that fails counts as a frame without a picture.
class ScreenCopyStream final : public FrameStream {
public:
    explicit ScreenCopyStream(QRect region);
    ~ScreenCopyStream() override;

    Frame next(std::uint64_t lastSeen, int timeoutMs) override;
    bool isHdr() const override { return false; }
    QString describe() const override;

private:
    QImage copy();

    QRect region_;
    std::unique_ptr<platform::grab::RegionGrabber> grabber_;
    FramePace pace_;
    std::uint64_t sequence_ = 0;
};

} // namespace qx::capture::scroll
