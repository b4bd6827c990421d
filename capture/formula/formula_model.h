#pragma once

#include "capture/ocr/prepared_model.h"
#include "capture/ocr/retained_heap.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The formula model: an encoder-decoder network in two ONNX files with a
// byte-level vocabulary, decoded greedily one token per decoder run.
namespace qx::capture::formula {

// Token ids of the decoder sequence.
inline constexpr std::int64_t startTokenId = 1;
inline constexpr std::int64_t endTokenId = 2;
inline constexpr std::int64_t lastSpecialTokenId = 4;
// The longest id sequence the decoder is run on, the start id included.
inline constexpr std::size_t maxSequenceLength = 400;

// A loaded model; used by one thread at a time. Members are released in the
// reverse order of their declaration.
struct Model {
    ocr::RetainedHeap heap; // freed blocks stay for reuse while the model lives
    ocr::OrtPtr<OrtEnv> env;
    ocr::ModelSession encoder;
    ocr::ModelSession decoder;
    std::string encoderInput;
    std::string encoderOutput;
    std::string decoderIds;
    std::string decoderStates;
    std::string decoderOutput;
    std::vector<QByteArray> vocabulary;
};

struct Result {
    QString latex; // trimmed
    double score = 0.0; // geometric mean of the chosen tokens' probabilities
    bool cutShort = false; // stopped at the length limit or a repetition
};

// Loads the runtime from `recognitionFilesDir` and the model from
// `componentDir` ("encoder_model.onnx", "decoder_model.onnx",
// "tokenizer.json"), to run on max(1, `threads`) threads. Null with `error`
// set on failure; nothing stays allocated then.
std::unique_ptr<Model> loadModel(
    const QString& recognitionFilesDir, const QString& componentDir, int threads, QString* error);

// Reads `picture` into LaTeX. A picture without ink gives an empty result.
// `cancel` is read before every decoder run; a set flag ends the decode with
// the error "cancelled". Empty with `error` set on failure; the model stays
// usable.
std::optional<Result> decode(Model& model, const QImage& picture, const std::atomic_bool& cancel, QString* error);

// The length of the repeated tail to drop from `generated` (the ids after the
// start id): (k - 1) x p for the first block length p from 1 to 12 whose last
// k x p ids are one block written k times, k = max(6, (p + 23) / p); 0 when
// none.
std::size_t repeatedTail(std::span<const std::int64_t> generated);

} // namespace qx::capture::formula
