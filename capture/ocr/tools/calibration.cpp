/*
 * Runs a model over drawn calibration lines on the CPU and returns, as compact JSON, the range and
 * average size of its outputs. Pictures become input tensors first; the session then runs them one
 * at a time, and each result is folded into a record kept under the output's name. The runtime has
 * to be loaded before the environment, options and session are made.
 */
#include "capture/ocr/tools/calibration.h"

#include "capture/ocr/line_reading.h"
#include "capture/ocr/ort_runtime.h"
#include "capture/ocr/tools/calibration_pictures.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

namespace qx::capture::ocr::calibration {

namespace {

struct Input {
    std::vector<float> tensor;
    std::vector<int64_t> shape;
};

std::vector<Input> calibrationInputs()
{
    std::vector<Input> inputs;
    for (const QImage& line : lines()) {
        ReaderInput given = readerInput(line, double(line.width()) / line.height());
        inputs.push_back({std::move(given.tensor), {1, 3, ReaderInput::height, given.width}});
    }
    return inputs;
}

// While runs is 0, least and most hold no measured value.
struct Seen {
    float least = 0;
    float most = 0;
    double values = 0;
    int runs = 0;
};

} // namespace

QByteArray calibrate(const QString& runtimeFolder, const QString& exposedModel)
{
    QString error;
    if (!OrtRuntime::load(runtimeFolder, &error))
        throw std::runtime_error(error.toStdString());
    const OrtPtr<OrtEnv> env = setupEnvironment(1);
    // The graph as it is: every exposed tensor is the one the model computes.
    OrtPtr<OrtSessionOptions> options = sessionOptions();
    check(ort().SetSessionGraphOptimizationLevel(options.get(), ORT_DISABLE_ALL));
    const OrtPtr<OrtSession> session = createSession(env.get(), exposedModel, options.get());
    size_t count = 0;
    check(ort().SessionGetOutputCount(session.get(), &count));
    std::vector<std::string> outputs;
    for (size_t i = 0; i < count; ++i)
        outputs.push_back(outputName(session.get(), i));
    const std::string input = inputName(session.get(), 0);

    OrtMemoryInfo* raw = nullptr;
    check(ort().CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &raw));
    const OrtPtr<OrtMemoryInfo> memory(raw);
    std::map<std::string, Seen> seen;
    for (Input& given : calibrationInputs()) {
        const OrtPtr<OrtValue> value = floatTensor(memory.get(), given.tensor, given.shape);
        const std::vector<OrtPtr<OrtValue>> results = runSession(session.get(), input, value.get(), outputs);
        for (size_t i = 0; i < outputs.size(); ++i) {
            size_t size = 1;
            // A shape of 1, 50, 100 gives 5000 values; a negative dimension counts as 0.
            for (int64_t d : tensorShape(results[i].get()))
                size *= size_t(std::max<int64_t>(d, 0));
            // An empty result has no least or greatest element to dereference, so it adds neither
            // a range nor a run.
            if (size == 0)
                continue;
            const float* data = tensorData(results[i].get());
            const auto [least, most] = std::minmax_element(data, data + size);
            Seen& s = seen[outputs[i]];
            // The first run sets the range outright; otherwise an output between 3 and 5 would
            // report a least of 0.
            s.least = s.runs ? std::min(s.least, *least) : *least;
            s.most = s.runs ? std::max(s.most, *most) : *most;
            s.values += double(size);
            ++s.runs;
        }
    }
    QJsonObject all;
    for (const auto& [name, s] : seen) {
        // An entry is made only for a non-empty result, so runs is at least 1 here. Runs of 100
        // and 300 values give 200.
        all.insert(QString::fromStdString(name),
            QJsonObject{{"least", double(s.least)}, {"most", double(s.most)}, {"values", s.values / s.runs}});
    }
    return QJsonDocument(all).toJson(QJsonDocument::Compact);
}

} // namespace qx::capture::ocr::calibration
