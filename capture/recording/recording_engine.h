#pragma once

#include "capture/recording/worker_protocol.h"

#include <QImage>

#include <functional>

namespace qx::capture::recording {

using ProgressCallback = std::function<void(const Progress&)>;

// One recording of the screen region of `options` into an MP4 file. Every
// failure ends up in Result::error; nothing is thrown.
Result recordScreen(const Options& options, Control& control, const ProgressCallback& progress);
// A test recording of synthetic frames that ends by itself after
// `syntheticMs` of recording time (at least 1).
Result recordSynthetic(const Options& options, int syntheticMs, Control& control, const ProgressCallback& progress);
// Both of the above; a negative `syntheticMs` records the screen.
Result recordRegion(const Options& options, Control& control, const ProgressCallback& progress, int syntheticMs);

// The still picture of a synthetic recording.
QImage syntheticPicture(QSize size);

} // namespace qx::capture::recording
