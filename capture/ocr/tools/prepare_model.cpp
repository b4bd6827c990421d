// Saves a model as the runtime has it after its offline graph fusions, for
// the install step: ocr_prepare_model RUNTIME_FOLDER MODEL OUT. Only fusions
// that hold on any x86-64 are applied (no hardware-specific layouts); the
// engine applies the rest when it loads the file.
#include "capture/ocr/ort_runtime.h"

#include <QString>

#include <cstdio>
#include <exception>

using namespace qx::capture::ocr;

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: ocr_prepare_model RUNTIME_FOLDER MODEL OUT\n");
        return 2;
    }
    QString error;
    if (!OrtRuntime::load(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "ocr_prepare_model: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    try {
        const OrtPtr<OrtEnv> env = setupEnvironment(1);
        const OrtPtr<OrtSessionOptions> options = sessionOptions();
        check(ort().SetSessionGraphOptimizationLevel(options.get(), ORT_ENABLE_EXTENDED));
        check(ort().SetOptimizedModelFilePath(options.get(), argv[3]));
        createSession(env.get(), QString::fromLocal8Bit(argv[2]), options.get());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ocr_prepare_model: %s\n", e.what());
        return 1;
    }
    return 0;
}
