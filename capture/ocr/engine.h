#pragma once

#include "capture/ocr/prepared_model.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <string>

// The loaded state of on-device text recognition. Used by one thread at a time.
namespace qx::capture::ocr {

struct Engine {
    // Released after the sessions: declared before them. Its shared memory
    // arena holds every tensor of the engine's models.
    OrtPtr<OrtEnv> env;
    OrtPtr<OrtMemoryInfo> memoryInfo;
    ModelSession detector;
    ModelSession reader;
    std::string detectorInput, detectorOutput;
    std::string readerInput, readerOutput;
    // Class labels of the reading model: the CTC blank "", the characters, a space.
    QStringList characters;
    bool largerModel = false;
    bool ownModel = false;
    // Line pictures are read this many at once, each on one thread.
    int threads = 1;

    ModelSession tableSession;
    std::string tableInput;
    std::array<std::string, 2> tableOutputs;
    QStringList tableWords;
    bool tableTried = false;

    Engine();
    // Loads a reading model with its characters (from the model, else the
    // dictionary file); throws and leaves the engine unchanged on failure.
    void loadReadingModel(const QString& modelPath, const QString& dictionaryPath, const OrtSessionOptions* options);
    // Whether the table-structure model is there; loads it on the first call.
    bool loadTableModel();
};

// Builds an engine from the recognition files that `folder` leads to; null
// with `error` set on failure.
std::unique_ptr<Engine> loadEngine(const QString& folder, int threads, QString* error);
// Whether loadEngine can find its files.
bool available(const QString& folder);

// The table-structure model's file; any thread.
void setTableModelPath(const QString& path);
QString tableModelPath();

// Splits a character list at line feeds keeping empty parts; a last empty part is dropped.
QStringList splitCharacterList(const QString& text);

} // namespace qx::capture::ocr
