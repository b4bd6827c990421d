#pragma once

#include "capture/longcapture/frame_source.h"
#include "capture/longcapture/long_capture.h"

#include <QRect>

#include <functional>
#include <memory>

namespace qx::capture {

// The frame stream of a region; null makes the frame thread copy the region itself.
using FrameStreams = std::function<std::unique_ptr<scroll::FrameStream>(const QRect& region)>;

// The frame thread of a long capture: takes the region's changed frames,
// stitches them, drives the automatic scrolling, decides the status and the
// hint, publishes them and at the end posts the finished picture.
LongCapture::FrameLoop longCaptureFrames(FrameStreams streams);

} // namespace qx::capture
