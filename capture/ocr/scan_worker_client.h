#pragma once

#include "capture/ocr/code_reader.h"
#include "capture/ocr/scan_read.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stop_token>

// The plug-in side of the scan worker: a short-lived process of the plug-in's
// own program reads one picture for a text scan, the codes of a part of it,
// or both, so that the plug-in itself never maps the recognition runtime or
// runs the code reader for a selection.
namespace qx::capture::ocr {

struct ScanWorkerProgram {
    QString program; // absolute path of the plug-in's launcher
    QStringList arguments;
    int silenceMs = 5000; // a worker quiet for longer is taken as hung
    int longestMs = 120000; // a scan never takes longer
};

// The program scans run in; none (the default): scans run in this process.
void setScanWorkerProgram(std::optional<ScanWorkerProgram> program);
std::optional<ScanWorkerProgram> scanWorkerProgram();

struct WorkerScan {
    ScanRead read;
    qint64 loadingMs = 0; // the worker's engine load
};

// A text scan to come of `area` of the picture with `pictureKey` (its
// cacheKey): code requests for a part of that area join its worker from now
// until the scan ends or the handle goes.
class JoinableScan;
std::shared_ptr<JoinableScan> openJoinableScan(qint64 pictureKey, const QRect& area);

// readScan(picture, scale) in a worker started for it; a worker that cannot
// start, dies, hangs or answers nonsense gives no lines and the reason as the
// error. A stop request ends the worker at once. With `joins`, `picture` is
// its area and the worker answers the code requests that join it too. Any
// thread but the GUI one.
WorkerScan scanInWorker(const ScanWorkerProgram& program, const QImage& picture, double scale, std::stop_token stop,
    JoinableScan* joins = nullptr);

struct WorkerCodes {
    QList<CodeMark> marks; // in the picture's pixels
    QString error; // why no codes were read; empty when they were
    bool joined = false; // read by the worker of a text scan of the same picture
};

// readCodes(picture.copy(area), false), the marks placed in `picture`: by the
// worker of a joinable text scan of `picture` that reads `area`, else by a
// worker started for it, with the failures of scanInWorker. A stop request
// gives up at once. Any thread but the GUI one.
WorkerCodes codesInWorker(
    const ScanWorkerProgram& program, const QImage& picture, const QRect& area, std::stop_token stop);

} // namespace qx::capture::ocr
