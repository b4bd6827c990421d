#pragma once

#include "capture/ocr/mapped_file.h"
#include "capture/ocr/model_form.h"
#include "capture/ocr/ort_runtime.h"

#include <QString>

#include <memory>
#include <optional>

// Models prepared for the runtime at install: "<name>.prepared.onnx" beside
// "<name>.onnx", its graph already folded and fused, carrying a stamp of the
// model it was made from; and "<name>.optimized.ort", the prepared graph with
// every optimisation of the runtime that made it, the layouts for the
// processor it ran on included, in the runtime's own format, recording both.
// A prepared or optimized file is used only when it is as safe from others as
// the runtime library and its records name the model as it is now (and, for
// the optimized file, this runtime and processor); otherwise the next one
// down, finally the model itself. The 8-bit form of a model lies beside it
// likewise: "<name>.8bit.onnx", prepared (a stamp recorded) with quantize
// steps about its convolutions, and "<name>.8bit.optimized.ort", made from it
// where the processor has 8-bit dot products.
namespace qx::capture::ocr {

// The metadata keys of the records.
inline constexpr const char* preparedFromKey = "prepared_from";
inline constexpr const char* optimizedForKey = "optimized_for";

// "<folder>/<name>.prepared.onnx" for "<folder>/<name>.onnx".
QString preparedModelFile(const QString& modelPath);
// "<folder>/<name>.optimized.ort" for "<folder>/<name>.onnx".
QString optimizedModelFile(const QString& modelPath);
// "<folder>/<name>.8bit.onnx" and "<folder>/<name>.8bit.optimized.ort".
QString eightBitModelFile(const QString& modelPath);
QString eightBitOptimizedModelFile(const QString& modelPath);
// The model file's byte size and modification time in milliseconds, as
// "<size>:<msecs>"; empty when there is no such file.
QString modelStamp(const QString& modelPath);
// What an optimized file made here now records: the loaded runtime's version
// and the vector extensions of this processor that the runtime picks its
// layouts by. Only after a successful runtime load.
QString optimizationTarget();
// `file` (links resolved) when it exists and is safe to load: its folder and
// the file are this user's and writable by nobody else, and it lies in that
// folder; empty otherwise.
QString trustedModelFile(const QString& file);

// Which file a session was made from, and of which form.
enum class ModelFile { Model, Prepared, Optimized };
struct ModelSource {
    ModelFile file = ModelFile::Model;
    ModelForm form = ModelForm::Float;
};

// A session and, when it was made from a mapped file whose bytes it uses in
// place, that mapping; released after the session.
struct ModelSession {
    std::shared_ptr<const MappedFile> bytes;
    OrtPtr<OrtSession> session;

    OrtSession* get() const { return session.get(); }
    explicit operator bool() const { return session != nullptr; }
};

// A session for a model: from its trusted optimized file when that loads and
// its records match, else from its trusted prepared file likewise, else from
// the model itself. `options` apply to all three, but for the optimized file,
// which no optimisation is run over again. Asked for the 8-bit form, the
// 8-bit optimized and prepared files are tried first (on a processor without
// VNNI the prepared one computed exactly, in float); without either the
// float form loads. An optimized file made for another runtime or processor
// is passed over with a line in the log.
ModelSession createModelSession(OrtEnv* env, const QString& modelPath, const OrtSessionOptions* options,
    ModelSource* source = nullptr, ModelForm form = ModelForm::Float);

// The model's metadata value for `key`, if it has one.
std::optional<QString> sessionMetadata(const OrtSession* session, const char* key);

} // namespace qx::capture::ocr
