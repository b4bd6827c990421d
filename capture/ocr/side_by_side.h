#pragma once

#include "capture/ocr/reading_order.h"

// Side-by-side running text inside one block: a vertical gutter clear through
// consecutive rows, with long lines filling their side on at least one side
// of it or columns of sentences on both, makes the rows beside it read side
// after side.
namespace qx::capture::ocr {

// The rows (top to bottom) in reading order, sides left to right or, on a
// right-to-left page, right to left; `lineHeight` is the typical height of a
// line.
QList<Row> sideBySide(const QList<Row>& rows, double lineHeight, bool rightToLeft = false);

} // namespace qx::capture::ocr
