#pragma once

#include "capture/contracts/redact_line.h"
#include "capture/ocr/recognition_pass.h"

#include <QImage>
#include <QList>
#include <QString>

// A scan for redaction's read: the lines of a picture with their boxes and
// character positions, in the picture's own pixels.
namespace qx::capture::ocr {

struct Engine;

struct ScanRead {
    QList<RedactLine> lines;
    double factor = 1.0; // the enlargement the picture was read at
    QString error; // why recognition failed; empty when it ran
};

// The line with its corners divided by `factor`.
RedactLine redactLine(const Line& line, double factor);

// The picture a read enlarges, or none when it reads `picture` as it is.
QImage ownSizeOf(const QImage& read, const QImage& picture);

// Reads `picture` enlarged to the reading width at `scale`; no lines, and no
// error of its own, without an engine.
ScanRead readScan(Engine* engine, const QImage& picture, double scale);

} // namespace qx::capture::ocr
