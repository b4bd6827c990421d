#pragma once

#include "capture/ocr/code_reader.h"

#include <QImage>
#include <QList>
#include <QString>

// Where readCodes finds its decoder: linked in, or in the plug-in the module
// beside its library, loaded by the first call (so that the decoder and its
// library are not mapped until a code is read).
namespace qx::capture {

using DecodeCodes = QList<CodeMark> (*)(const QImage& picture, bool hard);

// The decoder, or null with `problem` (when given) set to why its module
// cannot be used; the first caller loads it while others wait, and a failure
// is logged once.
DecodeCodes codeDecoder(QString* problem = nullptr);

} // namespace qx::capture
