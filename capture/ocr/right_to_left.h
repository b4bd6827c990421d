#pragma once

#include "capture/contracts/redact_line.h"

#include <QList>
#include <QString>

namespace qx::capture::ocr {

// Puts a line read in visual order that holds Arabic script into logical
// order: right-to-left characters are reversed one by one, left-to-right runs
// (Latin words, digits, number punctuation) keep their inner order. The
// positions (may be null) follow their characters.
void fixRightToLeft(QString& text, QList<CharPosition>* positions);

} // namespace qx::capture::ocr
