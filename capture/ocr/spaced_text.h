#pragma once

#include "capture/ocr/detection.h"

#include <QImage>
#include <QList>

// Letter-spaced text, as terminals draw wide characters: where the room
// between two characters of a row is wider than the room between rows, the
// detector joins characters down the page into tall boxes, each across
// several rows, and rows set close make level boxes that reach into the rows
// above and below.
namespace qx::capture::ocr {

// The boxes with every tall box that stands across rows of level boxes beside
// it cut into one box a row, where `working` (the picture in the boxes'
// pixels) is blank between the rows.
QList<Box> cutAcrossRows(const QList<Box>& boxes, const QImage& working);

// The bounds of a level box cut back to its own row: where ink at its top or
// bottom edge is parted from the box's main ink by blank pixel rows, the box
// ends in the middle of that blank. `rgb` is `working` as 24-bit RGB.
Bounds ownRowBounds(const Box& box, const QImage& rgb);

} // namespace qx::capture::ocr
