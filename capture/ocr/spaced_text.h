#pragma once

#include "capture/ocr/detection.h"

#include <QImage>
#include <QList>

// Letter-spaced text, as terminals draw wide characters: where the room
// between two characters of a row is wider than the room between rows, the
// detector joins characters down the page into tall boxes, each across
// several rows.
namespace qx::capture::ocr {

// The boxes with every tall box that stands across rows of level boxes beside
// it cut into one box a row, where `working` (the picture in the boxes'
// pixels) is blank between the rows.
QList<Box> cutAcrossRows(const QList<Box>& boxes, const QImage& working);

} // namespace qx::capture::ocr
