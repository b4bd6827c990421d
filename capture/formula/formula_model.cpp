/*
 * Reads a formula picture with two ONNX sessions: the encoder runs once per picture, then the
 * decoder runs once per token over the whole id sequence so far. loadModel creates the sessions
 * and records the input and output names that decode passes to them, so decode needs a Model that
 * loadModel has returned. The helpers signal failure by throwing, and both public entry points
 * turn a std::exception into an error text. Tensors borrow their buffers, so decode keeps the
 * picture data, the encoder's output and the ids alive around the runs that use them.
 */
#include "capture/formula/formula_model.h"

#include "capture/formula/formula_tokenizer.h"
#include "capture/formula/picture_preparation.h"
#include "capture/ocr/prepared_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace qx::capture::formula {

namespace {

using ocr::check;
using ocr::ort;
using ocr::OrtPtr;

// ONNX's element type number of 64-bit integers (the binding names only float).
constexpr auto int64Element = static_cast<ONNXTensorElementDataType>(7);

// GetTensorElementType, slot 60 of the API table, which the binding keeps untyped.
using GetTensorElementTypeFn = OrtStatusPtr (*)(const OrtTensorTypeAndShapeInfo*, ONNXTensorElementDataType*);

// Memory from std::aligned_alloc has to go back through std::free; the default deleter's delete
// would be undefined behaviour.
struct FreeAligned {
    void operator()(float* p) const { std::free(p); }
};

void readNames(Model& model)
{
    model.encoderInput = ocr::inputName(model.encoder.get(), 0);
    model.encoderOutput = ocr::outputName(model.encoder.get(), 0);
    size_t inputs = 0;
    check(ort().SessionGetInputCount(model.decoder.get(), &inputs));
    // The decoder's inputs are matched by name, so their order in the model file does not matter.
    for (size_t i = 0; i < inputs; ++i) {
        std::string name = ocr::inputName(model.decoder.get(), i);
        if (name == "input_ids")
            model.decoderIds = std::move(name);
        else if (name == "encoder_hidden_states")
            model.decoderStates = std::move(name);
    }
    // runDecoder feeds exactly these two inputs, so a decoder wanting another one is refused at
    // load instead of failing at its first run.
    if (inputs != 2 || model.decoderIds.empty() || model.decoderStates.empty())
        throw std::runtime_error("the decoder does not take input_ids and encoder_hidden_states alone");
    model.decoderOutput = ocr::outputName(model.decoder.get(), 0);
}

// The picture as planes R, G, B of v / 127.5 - 1, in a zeroed 32-byte aligned buffer.
std::unique_ptr<float, FreeAligned> pictureTensorData(const QImage& rgb, size_t count)
{
    // std::aligned_alloc expects a size that is a multiple of the alignment; 12 x side x side
    // bytes is a multiple of 32 whenever encoderSide is a multiple of 4.
    std::unique_ptr<float, FreeAligned> data(static_cast<float*>(std::aligned_alloc(32, count * sizeof(float))));
    if (!data)
        throw std::runtime_error("no memory for the picture tensor");
    std::memset(data.get(), 0, count * sizeof(float));
    const size_t plane = static_cast<size_t>(encoderSide) * encoderSide;
    // Interleaved bytes become separate planes: the green byte of pixel x = 2, y = 0 is line[7]
    // and lands at plane + 2. Byte 0 maps to -1 and 255 to 1. The picture must have three bytes
    // per pixel and encoderSide rows and columns, as nothing is checked here.
    for (int y = 0; y < encoderSide; ++y) {
        const std::uint8_t* line = rgb.constScanLine(y);
        for (int x = 0; x < encoderSide; ++x) {
            const size_t at = static_cast<size_t>(y) * encoderSide + x;
            for (size_t c = 0; c < 3; ++c)
                data.get()[c * plane + at] = line[3 * x + c] / 127.5f - 1.0f;
        }
    }
    return data;
}

// Wraps `data` without copying it: the caller keeps the buffer alive and in place for as long as
// the tensor is used.
OrtPtr<OrtValue> tensor(const OrtMemoryInfo* memory, void* data, size_t bytes, const std::vector<int64_t>& shape,
    ONNXTensorElementDataType type)
{
    OrtValue* value = nullptr;
    check(ort().CreateTensorWithDataAsOrtValue(memory, data, bytes, shape.data(), shape.size(), type, &value));
    return OrtPtr<OrtValue>(value);
}

OrtPtr<OrtValue> runDecoder(const Model& model, const OrtValue* ids, const OrtValue* states)
{
    const char* names[] = {model.decoderIds.c_str(), model.decoderStates.c_str()};
    const OrtValue* values[] = {ids, states};
    const char* output = model.decoderOutput.c_str();
    OrtValue* logits = nullptr;
    OrtStatus* status = ort().Run(model.decoder.get(), nullptr, names, values, 2, &output, 1, &logits);
    // The output gets its owner before the status is checked, so a throw from the check cannot
    // leak it.
    OrtPtr<OrtValue> owned(logits);
    check(status);
    return owned;
}

// The logits' last row, after checking they are floats shaped [1, n, V] with V >= 1.
const float* lastLogitsRow(OrtValue* logits, size_t n, size_t* width)
{
    OrtTensorTypeAndShapeInfo* raw = nullptr;
    check(ort().GetTensorTypeAndShape(logits, &raw));
    OrtPtr<OrtTensorTypeAndShapeInfo> info(raw);
    ONNXTensorElementDataType type = ONNX_TENSOR_ELEMENT_DATA_TYPE_UNDEFINED;
    check(reinterpret_cast<GetTensorElementTypeFn>(ort().GetTensorElementType)(raw, &type));
    size_t rank = 0;
    check(ort().GetDimensionsCount(raw, &rank));
    std::vector<int64_t> dims(rank);
    check(ort().GetDimensions(raw, dims.data(), rank));
    if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT || rank != 3 || dims[0] != 1 || dims[1] != static_cast<int64_t>(n)
        || dims[2] < 1)
        throw std::runtime_error("the decoder's logits are not floats shaped 1 x n x V");
    *width = static_cast<size_t>(dims[2]);
    // Only the row after the last id predicts the next token. With n = 3 and V = 1000 it starts at
    // element 2000. The pointer borrows from `logits` and ends with it.
    return ocr::tensorData(logits) + (n - 1) * *width;
}

QString textOf(const Model& model, std::span<const std::int64_t> generated)
{
    QByteArray bytes;
    for (std::int64_t id : generated) {
        // Special ids carry no text, and the upper bound keeps the lookup inside the vocabulary,
        // since the logits' width is not compared with its size.
        if (id > lastSpecialTokenId && id < static_cast<std::int64_t>(model.vocabulary.size()))
            bytes += model.vocabulary[static_cast<size_t>(id)];
    }
    // The bytes are joined before decoding because one byte-level token may hold just a part of a
    // UTF-8 character.
    return QString::fromUtf8(bytes).trimmed();
}

} // namespace

std::unique_ptr<Model> loadModel(
    const QString& recognitionFilesDir, const QString& componentDir, int threads, QString* error)
{
    if (recognitionFilesDir.isEmpty()) {
        *error = QStringLiteral("the text recognition files are missing");
        return nullptr;
    }
    if (componentDir.isEmpty()) {
        *error = QStringLiteral("the formula model is missing");
        return nullptr;
    }
    if (!ocr::OrtRuntime::load(recognitionFilesDir, error))
        return nullptr;
    auto model = std::make_unique<Model>();
    // On a throw the partly filled model is destroyed on return, which releases whatever had been
    // loaded by then.
    try {
        model->vocabulary = loadTokenizer(componentDir + QStringLiteral("/tokenizer.json"));
        model->env = ocr::setupEnvironment(threads);
        {
            // The environment may be the one text recognition made, with its
            // pools' size: the model's own pools hold its thread count. Runs
            // follow each other, with the pools' threads asleep between them.
            const OrtPtr<OrtSessionOptions> options = ocr::ownPoolSessionOptions(threads, ocr::PoolWait::Sleep);
            model->encoder = ocr::createModelSession(
                model->env.get(), componentDir + QStringLiteral("/encoder_model.onnx"), options.get());
            model->decoder = ocr::createModelSession(
                model->env.get(), componentDir + QStringLiteral("/decoder_model.onnx"), options.get());
        }
        readNames(*model);
    } catch (const std::exception& failure) {
        *error = QString::fromUtf8(failure.what());
        return nullptr;
    }
    return model;
}

std::size_t repeatedTail(std::span<const std::int64_t> generated)
{
    const size_t length = generated.size();
    for (size_t p = 1; p <= 12; ++p) {
        // (p + 23) / p is 24 / p rounded up, so the copies span at least 24 ids: p = 1 needs 24
        // copies and p = 3 needs 8, while from p = 4 on it is 6, which makes 72 ids for p = 12.
        const size_t k = std::max<size_t>(6, (p + 23) / p);
        // Also keeps the iterators below from reaching back before the start of the span.
        if (length < k * p)
            continue;
        const auto block = generated.end() - static_cast<std::ptrdiff_t>(p);
        bool repeated = true;
        for (size_t copy = 2; copy <= k && repeated; ++copy)
            repeated = std::equal(block, generated.end(), generated.end() - static_cast<std::ptrdiff_t>(copy * p));
        // One copy stays in place: for p = 3 and k = 8 the caller drops 21 of the 24 repeated ids.
        if (repeated)
            return (k - 1) * p;
    }
    return 0;
}

std::optional<Result> decode(Model& model, const QImage& picture, const std::atomic_bool& cancel, QString* error)
{
    try {
        const QImage prepared = preparePicture(picture);
        // The empty result keeps its score of 0, so FormulaReader marks it as unsure.
        if (prepared.isNull())
            return Result{};

        const std::vector<int64_t> pictureShape{1, 3, encoderSide, encoderSide};
        const size_t pictureCount = 3 * static_cast<size_t>(encoderSide) * encoderSide;
        const auto pictureData = pictureTensorData(prepared, pictureCount);
        OrtMemoryInfo* rawMemory = nullptr;
        check(ort().CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &rawMemory));
        const OrtPtr<OrtMemoryInfo> memory(rawMemory);
        const OrtPtr<OrtValue> pictureTensor = tensor(memory.get(), pictureData.get(), pictureCount * sizeof(float),
            pictureShape, ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT);
        std::vector<OrtPtr<OrtValue>> encoded
            = ocr::runSession(model.encoder.get(), model.encoderInput, pictureTensor.get(), {model.encoderOutput});
        // Borrowed from `encoded`, which must outlive the loop because every decoder run reads
        // these states.
        const OrtValue* states = encoded.front().get();

        std::vector<std::int64_t> ids{startTokenId};
        double logProbability = 0.0;
        int steps = 0;
        bool cutShort = false;
        while (true) {
            // A sequence of exactly 400 ids is still run; the token it yields makes 401 and ends
            // the loop, leaving up to 400 generated ids after the start id.
            if (ids.size() > maxSequenceLength) {
                cutShort = true;
                break;
            }
            // The flag is not seen during a run, so a cancel takes effect before the next token at
            // the earliest.
            if (cancel.load()) {
                *error = QStringLiteral("cancelled");
                return std::nullopt;
            }
            // Made anew for each step, since ids has grown and push_back may have moved its
            // buffer.
            const OrtPtr<OrtValue> idTensor = tensor(memory.get(), ids.data(), ids.size() * sizeof(std::int64_t),
                {1, static_cast<int64_t>(ids.size())}, int64Element);
            const OrtPtr<OrtValue> logits = runDecoder(model, idTensor.get(), states);
            size_t width = 0;
            const float* row = lastLogitsRow(logits.get(), ids.size(), &width);

            const size_t chosen = static_cast<size_t>(std::max_element(row, row + width) - row);
            const float largest = row[chosen];
            double sum = 0.0;
            // The chosen token's softmax probability is 1 / sum. Subtracting the largest logit
            // keeps every exponent at or below 0, so exp cannot overflow. Logits 2, 0, 0 give a
            // sum of about 1.27 and a probability of about 0.79.
            for (size_t v = 0; v < width; ++v)
                sum += std::exp(static_cast<double>(row[v] - largest));
            logProbability -= std::log(sum);
            ++steps;

            // The end token counts towards the score but is not added to ids.
            if (static_cast<std::int64_t>(chosen) == endTokenId)
                break;
            ids.push_back(static_cast<std::int64_t>(chosen));
            // The start id is left out of the search. Dropped ids still count in logProbability
            // and steps.
            if (const size_t tail = repeatedTail(std::span(ids).subspan(1))) {
                ids.resize(ids.size() - tail);
                cutShort = true;
                break;
            }
        }

        Result result;
        result.latex = textOf(model, std::span(ids).subspan(1));
        // Two tokens with probabilities 0.9 and 0.4 score sqrt(0.36) = 0.6, so the length of a
        // formula does not lower its score by itself.
        result.score = std::exp(logProbability / std::max(steps, 1));
        result.cutShort = cutShort;
        return result;
    } catch (const std::exception& failure) {
        *error = QString::fromUtf8(failure.what());
        return std::nullopt;
    }
}

} // namespace qx::capture::formula
