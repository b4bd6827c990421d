#pragma once

#include "capture/ocr/prepared_model.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// The loaded state of on-device text recognition. Used by one thread at a
// time, but for the reading model, which the threads reading lines share
// once awaitReader has returned.
namespace qx::capture::ocr {

struct Engine {
    // Every tensor of the engine's models; released after the environment.
    SharedTensorMemory tensors;
    // Released after the sessions: declared before them.
    OrtPtr<OrtEnv> env;
    OrtPtr<OrtMemoryInfo> memoryInfo;
    ModelSession detector;
    ModelSession reader;
    // The reading model's float form beside its 8-bit one, for the lines the
    // 8-bit form reads too close to call; made when such a line first comes.
    ModelSession floatReader;
    std::string detectorInput, detectorOutput;
    std::string readerInput, readerOutput;
    // The form the reading model runs in (requestedModelForm where its files
    // are there); the detection model always runs in float.
    ModelForm readerForm = ModelForm::Float;
    // Class labels of the reading model: the CTC blank "", the characters, a space.
    QStringList characters;
    bool largerModel = false;
    bool ownModel = false;
    // The models run on this many threads.
    int threads = 1;
    // While a picture is detected, the lines found so far are read beside it:
    // the smaller half of the threads read, the others detect. Detecting on all
    // of them with readers beside would ask more of the cores than there are.
    // The lines left are read on every thread once detection is done.
    int earlyReaders() const { return threads / 2; }
    int detectionThreads() const { return threads - earlyReaders(); }

    ModelSession tableSession;
    std::string tableInput;
    std::array<std::string, 2> tableOutputs;
    QStringList tableWords;
    bool tableTried = false;

    // The folder of the tiny reading model and the form asked for, for a load left for later.
    QString readingFiles;
    ModelForm askedForm = ModelForm::Float;
    std::mutex readerMutex;
    // The loaded reading model's file, which its float form is made from.
    QString readerPath;
    std::mutex floatReaderMutex;
    // Line pieces read; of those an 8-bit engine read, the short ones it left
    // to the float form and those it read again in float.
    std::atomic<int> piecesRead = 0;
    std::atomic<int> piecesReadInFloat = 0;
    std::atomic<int> piecesReadAgain = 0;
    // The reading model's load on a thread of its own; last, so that a load
    // under way ends before what it fills goes.
    std::future<void> readerLoad;

    Engine();
    // Loads a reading model with its input and output names and its
    // characters (from the model, else the dictionary file); throws and
    // leaves the engine unchanged on failure.
    void loadReadingModel(const QString& modelPath, const QString& dictionaryPath, const OrtSessionOptions* options);
    // Waits for the reading model's load under way, or loads it when there
    // is none and no model yet; throws when it fails, and the next call then
    // tries again. Any thread.
    void awaitReader();
    // The reading model in float: the reader itself where it runs in float,
    // else its float form, made on the first call. Any thread, once
    // awaitReader has returned; throws when the float form does not load.
    OrtSession* floatReading();
    // Whether the table-structure model is there; loads it on the first call.
    bool loadTableModel();
};

// Builds an engine from the recognition files that `folder` leads to; null
// with `error` set on failure. With more than one thread the reading model
// loads beside the detection model and on while detection runs; with one it
// loads when a line is first read.
// The reading model runs in `form`, by default the one this process asks for
// (requestedModelForm); the detection model runs in float in either.
std::unique_ptr<Engine> loadEngine(
    const QString& folder, int threads, QString* error, std::optional<ModelForm> form = std::nullopt);
// Whether loadEngine can find its files.
bool available(const QString& folder);

// The table-structure model's file; any thread.
void setTableModelPath(const QString& path);
QString tableModelPath();

// Splits a character list at line feeds keeping empty parts; a last empty part is dropped.
QStringList splitCharacterList(const QString& text);

} // namespace qx::capture::ocr
