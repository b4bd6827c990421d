#pragma once

#include <QList>
#include <QPolygonF>
#include <QString>

namespace qx::capture {

namespace ocr {

// The place of one recognised character along its line.
struct CharPosition {
    int index = 0; // index in the line's text, in UTF-16 units
    float x = -1.0f; // horizontal centre as a fraction of the line's length; negative when unknown
};

} // namespace ocr

// One recognised line as it leaves text recognition. Users check a position's
// index against the text before they use it.
struct RedactLine {
    QPolygonF corners; // top-left, top-right, bottom-right, bottom-left, in the read picture's pixels
    QString text; // without white space at either end
    QList<ocr::CharPosition> positions; // empty when not asked for or the line was read turned
};

} // namespace qx::capture
