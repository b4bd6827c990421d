#pragma once

#include "capture/screen/capture.h"

namespace qx::captureplugin {

class CaptureApp;

// The capture's hand-offs to the clothesline: a shot sent to the line, and
// the automatic hang after a copy or a save when "Capture/LineAuto" is on.
void fillLineCallbacks(CaptureApp& app, capture::Capture::Callbacks& c);

} // namespace qx::captureplugin
