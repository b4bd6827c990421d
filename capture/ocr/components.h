#pragma once

#include <QString>

// The model components folder: where the downloadable recognition and formula
// components live and whether each is completely installed. Everything is
// worked out from the file system on every call; only the folder override is
// kept.
namespace qx::capture::ocr {

inline constexpr const char* runtimeComponentId = "ppocr-v6-ort1.30.0-x64";
inline constexpr const char* smallReaderComponentId = "ppocr-v6-rec-small";
inline constexpr const char* ownReaderComponentId = "ocr-own-rec";
inline constexpr const char* formulaComponentId = "formula-mfr-1.5";

// The runtime library under its Windows name; the platform layer maps it to
// the native file ("libonnxruntime.so*").
inline constexpr const char* runtimeLibraryName = "onnxruntime.dll";
inline constexpr const char* detectionModelName = "PP-OCRv6_det_tiny.onnx";
inline constexpr const char* tinyReadingModelName = "PP-OCRv6_rec_tiny.onnx";

struct OwnModel {
    QString modelPath; // absolute path of "model.onnx"; empty when not installed
    QString dictionaryPath; // absolute path of "dictionary.txt"; empty when absent
};

// The override when set, else the generic data location + "/Quillet/components".
QString componentsDir();
// An empty path clears the override; any other is stored cleaned.
void setComponentsDir(const QString& path);

// The native file of the runtime library inside `folder`; empty when there is none.
QString runtimeLibraryFile(const QString& folder);
// folder + "/ocr/" + name.
QString modelFile(const QString& folder, const QString& name);

bool hasRecognitionFiles(const QString& folder);
QString runtimeComponentDir();
QString recognitionFilesDir(const QString& fallback);
QString smallReadingModel();
OwnModel ownReadingModel();
QString formulaComponentDir();

} // namespace qx::capture::ocr
