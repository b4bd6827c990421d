#pragma once

// Long capture takes its frames from the grabber's stream of its region.

#include "capture/longcapture/frame_source.h"
#include "capture/screen/grabber.h"

#include <QRect>

#include <memory>

namespace qx::capture {

// The grabber's stream of `region` as long capture's frame stream; null when
// the grabber gives none (long capture then copies the region itself).
std::unique_ptr<scroll::FrameStream> longCaptureStream(Grabber& grabber, const QRect& region);

} // namespace qx::capture
