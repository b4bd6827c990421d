#pragma once

#include "capture/ocr/ort_runtime.h"

#include <QString>

#include <optional>

// Models prepared for the runtime at install: "<name>.prepared.onnx" beside
// "<name>.onnx", its graph already folded and fused, carrying a stamp of the
// model it was made from. A prepared file is used only when it is as safe
// from others as the runtime library and its stamp names the model as it is
// now; otherwise the model itself is loaded.
namespace qx::capture::ocr {

// The metadata key of the stamp.
inline constexpr const char* preparedFromKey = "prepared_from";

// "<folder>/<name>.prepared.onnx" for "<folder>/<name>.onnx".
QString preparedModelFile(const QString& modelPath);
// The model file's byte size and modification time in milliseconds, as
// "<size>:<msecs>"; empty when there is no such file.
QString modelStamp(const QString& modelPath);
// The prepared file when it exists and is safe to load: its folder and the
// file are this user's and writable by nobody else, and the file (links
// resolved) lies in that folder; empty otherwise.
QString trustedPreparedModel(const QString& modelPath);

// A session for a model: from its trusted prepared file when that loads and
// its stamp matches, else from the model itself. `prepared`, when given,
// tells which one was loaded.
OrtPtr<OrtSession> createModelSession(
    OrtEnv* env, const QString& modelPath, const OrtSessionOptions* options, bool* prepared = nullptr);

// The model's metadata value for `key`, if it has one.
std::optional<QString> sessionMetadata(const OrtSession* session, const char* key);

} // namespace qx::capture::ocr
