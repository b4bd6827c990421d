#pragma once

#include "capture/ocr/scan_read.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>

// The plug-in side of the text scan worker: a short-lived process of the
// plug-in's own program reads one picture for a scan, so that the plug-in
// itself never maps the recognition runtime for it.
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

// readScan(picture, scale) in a worker started for it; a worker that cannot
// start, dies, hangs or answers nonsense gives no lines and the reason as the
// error. A stop request ends the worker at once. Any thread but the GUI one.
WorkerScan scanInWorker(const ScanWorkerProgram& program, const QImage& picture, double scale, std::stop_token stop);

} // namespace qx::capture::ocr
