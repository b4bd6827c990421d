#pragma once

#include "capture/ocr/reading_order.h"

#include <QRectF>

#include <vector>

// Side-by-side running text inside one block: a vertical gutter clear through
// consecutive rows, with long lines filling their side on at least one side
// of it or columns of sentences on both, makes the rows beside it read side
// after side.
namespace qx::capture::ocr {

// The rows (top to bottom) in reading order, sides left to right or, on a
// right-to-left page, right to left; `lineHeight` is the typical height of a
// line. No gutter runs through one of the `panels` read among the rows.
QList<Row> sideBySide(
    const QList<Row>& rows, double lineHeight, bool rightToLeft = false, const std::vector<QRectF>& panels = {});

} // namespace qx::capture::ocr
