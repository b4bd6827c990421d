#pragma once

#include "capture/ocr/code_reader.h"
#include "capture/ocr/scan_read.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The scan worker's protocol. The plug-in starts the worker with the
// picture's pixels in a sealed memfd as descriptor `pictureDescriptor` and
// writes one request line on its standard input: a text scan of the picture,
// the codes of an area of it, or both. While a text scan runs, the plug-in may
// write code request lines for more areas of the same picture. The worker
// writes an "alive" line at least every `aliveInterval` while it works, one
// codes line for each area asked for (as soon as that area is read), then the
// text scan's final line when one was asked for, and ends.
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
    bool text = true; // a text scan is asked for
    std::optional<QRect> codes; // an area of the picture whose codes are asked for
};

struct CodesAnswer {
    QList<CodeMark> marks; // in the picture's pixels
    QString error; // why the codes could not be read; empty when they were
};

QJsonObject requestToJson(const ScanRequest& request);
// Empty for a request that is not whole or not sane (a picture size or
// format this side would not make, a code area outside the picture, nothing
// asked for).
std::optional<ScanRequest> requestFromJson(const QJsonObject& object);

// A later code request for an area of the request's picture; empty for a
// line that is none or an area not inside `picture`.
QJsonObject codesRequestToJson(const QRect& area);
std::optional<QRect> codesRequestFromJson(const QJsonObject& object, const QSize& picture);

// A codes line; empty for a line that is none (an "alive" or final line) or
// is not whole.
QJsonObject codesToJson(const CodesAnswer& answer);
std::optional<CodesAnswer> codesFromJson(const QJsonObject& object);

// The final line, with the milliseconds loading the engine took.
QJsonObject answerToJson(const ScanRead& read, qint64 loadingMs);
// Empty for a final line that is not whole.
std::optional<ScanRead> answerFromJson(const QJsonObject& object, qint64* loadingMs);

} // namespace qx::capture::ocr
