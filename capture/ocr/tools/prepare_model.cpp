// The install step's helper for the recognition models:
//   ocr_prepare_model RUNTIME_FOLDER MODEL OUT
// saves a model as the runtime has it after its offline graph fusions; only
// fusions that hold on any x86-64 are applied (no hardware-specific layouts),
// and the engine applies the rest when it loads the file.
//   ocr_prepare_model --target RUNTIME_FOLDER
// prints what a model optimized here records as its target, and
//   ocr_prepare_model --optimize RUNTIME_FOLDER MODEL OUT
// saves a model with every optimisation, the layouts for this processor
// included, in the runtime's own format, for the engine to load as it is.
#include "capture/ocr/ort_runtime.h"
#include "capture/ocr/prepared_model.h"

#include <QString>

#include <cstdio>
#include <cstring>
#include <exception>

using namespace qx::capture::ocr;

int main(int argc, char** argv)
{
    const bool target = argc == 3 && std::strcmp(argv[1], "--target") == 0;
    const bool optimize = argc == 5 && std::strcmp(argv[1], "--optimize") == 0;
    if (!target && !optimize && argc != 4) {
        std::fprintf(stderr,
            "usage: ocr_prepare_model RUNTIME_FOLDER MODEL OUT\n"
            "       ocr_prepare_model --target RUNTIME_FOLDER\n"
            "       ocr_prepare_model --optimize RUNTIME_FOLDER MODEL OUT\n");
        return 2;
    }
    char** paths = argv + (target || optimize ? 2 : 1);
    QString error;
    if (!OrtRuntime::load(QString::fromLocal8Bit(paths[0]), &error)) {
        std::fprintf(stderr, "ocr_prepare_model: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    if (target) {
        std::printf("%s\n", optimizationTarget().toUtf8().constData());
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
