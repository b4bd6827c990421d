// The install step's helper for the recognition models:
//   ocr_prepare_model RUNTIME_FOLDER MODEL OUT
// saves a model as the runtime has it after its offline graph fusions; only
// fusions that hold on any x86-64 are applied (no hardware-specific layouts),
// and the engine applies the rest when it loads the file.
//   ocr_prepare_model --target RUNTIME_FOLDER
// prints what a model optimized here records as its target, and on a second
// line whether the runtime's 8-bit products are exact on this processor
// ("8-bit products exact" or "8-bit products inexact"): the reading model's
// 8-bit form runs, and is worth optimizing, only where they are. And
//   ocr_prepare_model --optimize RUNTIME_FOLDER MODEL OUT
// saves a model with every optimisation, the layouts for this processor
// included, in the runtime's own format, for the engine to load as it is.
//   ocr_prepare_model --calibrate RUNTIME_FOLDER MODEL OUT
// runs a reading model whose convolutions' values are outputs too over lines
// it draws and writes the range each held (JSON), for its 8-bit form.
#include "capture/ocr/model_form.h"
#include "capture/ocr/ort_runtime.h"
#include "capture/ocr/prepared_model.h"
#include "capture/ocr/tools/calibration.h"

#include <QGuiApplication>
#include <QSaveFile>
#include <QString>

#include <cstdio>
#include <cstring>
#include <exception>

using namespace qx::capture::ocr;

namespace {

int calibrate(int argc, char** argv)
{
    // Drawing the pictures takes the fonts, with no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    try {
        const QByteArray ranges
            = calibration::calibrate(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        QSaveFile out(QString::fromLocal8Bit(argv[4]));
        if (!out.open(QIODevice::WriteOnly) || out.write(ranges) != ranges.size() || !out.commit()) {
            std::fprintf(stderr, "ocr_prepare_model: %s could not be written\n", argv[4]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ocr_prepare_model: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--calibrate") == 0)
        return calibrate(argc, argv);
    const bool target = argc == 3 && std::strcmp(argv[1], "--target") == 0;
    const bool optimize = argc == 5 && std::strcmp(argv[1], "--optimize") == 0;
    if (!target && !optimize && argc != 4) {
        std::fprintf(stderr,
            "usage: ocr_prepare_model RUNTIME_FOLDER MODEL OUT\n"
            "       ocr_prepare_model --target RUNTIME_FOLDER\n"
            "       ocr_prepare_model --optimize RUNTIME_FOLDER MODEL OUT\n"
            "       ocr_prepare_model --calibrate RUNTIME_FOLDER MODEL OUT\n");
        return 2;
    }
    char** paths = argv + (target || optimize ? 2 : 1);
    QString error;
    if (!OrtRuntime::load(QString::fromLocal8Bit(paths[0]), &error)) {
        std::fprintf(stderr, "ocr_prepare_model: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    if (target) {
        std::printf(
            "%s\n8-bit products %s\n", optimizationTarget().toUtf8().constData(), hasVnni() ? "exact" : "inexact");
        return 0;
    }
    try {
        const OrtPtr<OrtEnv> env = setupEnvironment(1);
        const OrtPtr<OrtSessionOptions> options = sessionOptions();
        check(ort().SetSessionGraphOptimizationLevel(options.get(), optimize ? ORT_ENABLE_ALL : ORT_ENABLE_EXTENDED));
        if (optimize)
            check(ort().AddSessionConfigEntry(options.get(), "session.save_model_format", "ORT"));
        check(ort().SetOptimizedModelFilePath(options.get(), paths[2]));
        createSession(env.get(), QString::fromLocal8Bit(paths[1]), options.get());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ocr_prepare_model: %s\n", e.what());
        return 1;
    }
    return 0;
}
