#pragma once

#include "capture/recording/gif_export.h"
#include "capture/recording/worker_protocol.h"

#include <QJsonObject>

#include <functional>

// The plug-in side of the recording worker protocol: starts one worker
// process per operation, feeds it the request and control lines, and turns
// its lines, its silence or its death into a Result. Never throws.
namespace qx::capture::recording {

using ProgressHandler = std::function<void(const Progress&)>;

// One worker for one request. `options` (null for a GIF) supplies the clicks
// and keys sent as control lines.
Result supervise(const WorkerProgram& program, const QJsonObject& request, const Options* options, Control& control,
    const ProgressHandler& progress);

// One screen recording with at most one retry in software when the first
// attempt fails at once. The recorder passes -1 for `syntheticMs`.
Result record(const WorkerProgram& program, const Options& options, Control& control, const ProgressHandler& progress,
    int syntheticMs);

// Converts the MP4 `input` into gif.path in a scratch folder of its own.
Result makeGif(const WorkerProgram& program, const QString& input, const GifExport::Options& gif, Control& control,
    const ProgressHandler& progress);

// The record request for `options` (without "software" and "temporary").
QJsonObject recordRequest(const Options& options, int syntheticMs);

} // namespace qx::capture::recording
