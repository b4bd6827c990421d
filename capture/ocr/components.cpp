/*
 * Decides which recognition and formula files can be used by looking at the disk. Each component
 * is a folder under componentsDir, accepted when its marker file passes and the files it needs are
 * present and not empty; otherwise the lookups return empty paths. The runtime lookup can fall
 * back to a folder given by the caller. Nothing found is cached, so a result holds only for the
 * moment of the call.
 */
#include "capture/ocr/components.h"

#include "capture/settings/outside_file.h"

#include "qx/platform/module.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <chrono>
#include <initializer_list>
#include <mutex>
#include <optional>

namespace qx::capture::ocr {

namespace {

// Guards folderOverride, which both componentsDir and setComponentsDir touch.
std::mutex folderMutex;
QString folderOverride;

bool isFilledFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// The start of a component's marker, read the way every file from outside is:
// a FIFO or a device there never blocks, a link is not followed.
std::optional<QByteArray> readMarker(const QString& folder, qint64 bytes)
{
    return readOutsideFileStart(folder + "/.ready", bytes, std::chrono::milliseconds(1000));
}

// The marker holds exactly the component's id: no line end, no spaces, no BOM.
bool markerHoldsId(const QString& folder, const char* id)
{
    // A marker that could not be read is an empty optional, which equals no id.
    return readMarker(folder, 128) == QByteArray(id);
}

// The component's folder when its marker is valid and its files are all there.
QString installedComponent(const char* id, std::initializer_list<const char*> files)
{
    const QString folder = componentsDir() + "/" + QString::fromLatin1(id);
    if (!markerHoldsId(folder, id))
        return {};
    for (const char* file : files) {
        if (!isFilledFile(folder + "/" + QString::fromLatin1(file)))
            return {};
    }
    return QDir(folder).absolutePath();
}

} // namespace

QString componentsDir()
{
    {
        // The inner block drops the lock before the standard location is looked up.
        std::lock_guard lock(folderMutex);
        if (!folderOverride.isEmpty())
            return folderOverride;
    }
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Quillet/components";
}

void setComponentsDir(const QString& path)
{
    const QString cleaned = path.isEmpty() ? QString() : QDir::cleanPath(QDir::fromNativeSeparators(path));
    std::lock_guard lock(folderMutex);
    folderOverride = cleaned;
}

QString runtimeLibraryFile(const QString& folder)
{
    const std::string found = platform::findModule(QFile::encodeName(folder).toStdString(), runtimeLibraryName);
    return QFile::decodeName(QByteArray::fromStdString(found));
}

QString modelFile(const QString& folder, const QString& name)
{
    return folder + "/ocr/" + name;
}

bool hasRecognitionFiles(const QString& folder)
{
    // The library is searched for by its platform name, the two models at fixed paths under ocr;
    // an absent small reader does not matter here.
    const QString library = runtimeLibraryFile(folder);
    return !library.isEmpty() && isFilledFile(library) && isFilledFile(modelFile(folder, detectionModelName))
        && isFilledFile(modelFile(folder, tinyReadingModelName));
}

QString runtimeComponentDir()
{
    const QString folder = componentsDir() + "/" + QString::fromLatin1(runtimeComponentId);
    if (!markerHoldsId(folder, runtimeComponentId) || !hasRecognitionFiles(folder))
        return {};
    return folder;
}

QString recognitionFilesDir(const QString& fallback)
{
    const QString component = runtimeComponentDir();
    if (!component.isEmpty())
        return component;
    // The caller's folder needs no marker, only the files; it is looked at after the installed
    // component, which wins when both are complete.
    if (!fallback.isEmpty() && hasRecognitionFiles(fallback))
        return fallback;
    return {};
}

QString smallReadingModel()
{
    const QString folder = installedComponent(smallReaderComponentId, {"PP-OCRv6_rec_small.onnx"});
    return folder.isEmpty() ? QString() : folder + "/PP-OCRv6_rec_small.onnx";
}

OwnModel ownReadingModel()
{
    const QString folder = componentsDir() + "/" + QString::fromLatin1(ownReaderComponentId);
    const std::optional<QByteArray> marker = readMarker(folder, 1024);
    // Unlike the other components, any marker text that is not blank will do, and only the model
    // is required.
    if (!marker || QString::fromUtf8(*marker).trimmed().isEmpty() || !isFilledFile(folder + "/model.onnx"))
        return {};
    const QString absolute = QDir(folder).absolutePath();
    OwnModel own;
    own.modelPath = absolute + "/model.onnx";
    // The dictionary is optional, and an empty file still counts, since only its being a file is
    // tested.
    if (QFileInfo(absolute + "/dictionary.txt").isFile())
        own.dictionaryPath = absolute + "/dictionary.txt";
    return own;
}

QString formulaComponentDir()
{
    return installedComponent(formulaComponentId, {"encoder_model.onnx", "decoder_model.onnx", "tokenizer.json"});
}

} // namespace qx::capture::ocr
