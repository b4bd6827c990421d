#pragma once

#include "capture/ocr/scan_read.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The text scan worker's protocol. The plug-in starts the worker with the
// picture's pixels in a sealed memfd as descriptor `pictureDescriptor` and
// writes one request line on its standard input; the worker writes an
// "alive" line at least every `aliveInterval` while it works, then one final
// line, and ends.
namespace qx::capture::ocr {

inline constexpr int pictureDescriptor = 3;
inline constexpr int aliveIntervalMs = 250;
// The environment variable that gives a worker of the plug-in its role.
inline constexpr char workerRoleVariable[] = "QUILLET_WORKER_ROLE";
inline constexpr char textScanRole[] = "text-scan";

struct ScanRequest {
    QSize size;
    qsizetype bytesPerLine = 0;
    QImage::Format format = QImage::Format_Invalid;
    double scale = 1.0;
    QString folder; // where the recognition files are
    QString components; // the components folder
    quint32 starter = 0; // the plug-in's process id
};

QJsonObject requestToJson(const ScanRequest& request);
// Empty for a request that is not whole or not sane (a picture size or
// format this side would not make).
std::optional<ScanRequest> requestFromJson(const QJsonObject& object);

// The final line, with the milliseconds loading the engine took.
QJsonObject answerToJson(const ScanRead& read, qint64 loadingMs);
// Empty for a final line that is not whole.
std::optional<ScanRead> answerFromJson(const QJsonObject& object, qint64* loadingMs);

} // namespace qx::capture::ocr
