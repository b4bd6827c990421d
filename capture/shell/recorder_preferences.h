#pragma once

#include "capture/recording/recorder.h"
#include "capture/settings/capture_options.h"

namespace qx::captureplugin {

// The recorder's remembered choices as the "Capture/Recording…" options keep them.
capture::Recorder::Preferences recorderPreferences(const CaptureOptions& options);
void storeRecorderPreferences(CaptureOptions& options, const capture::Recorder::Preferences& preferences);

} // namespace qx::captureplugin
