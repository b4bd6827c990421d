#pragma once

#include "capture/ocr/code_reader.h"

#include <QImage>
#include <QList>

// The QR code decoder itself (zxing-cpp). The capture plug-in reaches it
// through the code reader module, loaded on the first read; programs and
// tests link it in.
namespace qx::capture {

// readCodes' work: `picture` is not null.
QList<CodeMark> decodeCodes(const QImage& picture, bool hard);

} // namespace qx::capture
