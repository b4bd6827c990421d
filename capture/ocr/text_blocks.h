#pragma once

#include "capture/ocr/page_separators.h"
#include "capture/ocr/reading_order.h"

// The blocks a person reads a screen in before its rows: the page is cut
// across and down where the picture's own edges part its text (a title bar,
// a side navigation's edge, the border of a window), across between rows of
// panels, and down where a clear gutter parts two sides whose rows do not
// stand level; rectangles closed by edges on all four sides, their corners
// rounded or not (windows, menus, cards), and windows partly under others
// are taken whole.
namespace qx::capture::ocr {

// The rows of the boxes in reading order: blocks top to bottom and left to
// right (right to left on a page of right-to-left script), a panel where the
// reading reaches its top, rows inside a block by groupRows with side-by-side
// running text read side after side.
QList<Row> readingRows(const QList<TextBox>& boxes, const Separators& separators);

} // namespace qx::capture::ocr
