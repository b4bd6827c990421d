#pragma once

#include "capture/screen/capture.h"

namespace qx::captureplugin {

class CaptureApp;

// The capture's hand-offs to the clothesline: a shot sent to the line, the
// automatic hang after a copy or a save when "Capture/LineAuto" is on, and the
// line taken off the screen when a capture starts.
void fillLineCallbacks(CaptureApp& app, capture::Capture::Callbacks& c);

} // namespace qx::captureplugin
