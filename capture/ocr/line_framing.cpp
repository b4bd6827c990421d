/*
 * Chooses the rows of a line's picture from where its ink lies, then cuts them out. The first
 * function measures the ink inside the box and takes more rows when the room is too low for it;
 * the second copies those rows and paints over the outer bands marked for clearing.
 */
#include "capture/ocr/line_framing.h"

#include "capture/ocr/ink.h"

#include <algorithm>
#include <cmath>

namespace qx::capture::ocr {

namespace {

// A row with no more inked pixels than this is blank.
constexpr int blankRow = 1;
// The picture is at least this many times as high as the ink.
constexpr double leastInkRoom = 1.5;

} // namespace

std::optional<LineRows> rowsAboutInk(const QImage& rgb, const QRect& box, const QRect& room)
{
    const QRect within = box & rgb.rect();
    if (within.isEmpty())
        return std::nullopt;
    const Ink ink(rgb, within);
    const auto inked = [&](int y) { return ink.inRow(y, within.left(), within.right() + 1) > blankRow; };
    int top = within.top();
    while (top <= within.bottom() && !inked(top))
        ++top;
    if (top > within.bottom())
        return std::nullopt;
    int bottom = within.bottom();
    // Stops at `top` at the latest, which is inked.
    while (!inked(bottom))
        --bottom;

    LineRows rows;
    const double least = leastInkRoom * (bottom - top + 1);
    if (least <= room.height()) {
        rows.top = room.top();
        rows.bottom = room.bottom() + 1;
    } else {
        // Ink in rows 10 to 29 needs 30 rows; with a room of rows 8 to 31 (24 rows) the centre is
        // 20 and the rows are [5, 35), of which 5 to 7 and 32 to 34 get painted.
        const double centre = (top + bottom + 1) / 2.0;
        rows.top = std::max(0, int(std::lround(centre - least / 2)));
        rows.bottom = std::min(rgb.height(), int(std::lround(centre + least / 2)));
    }
    rows.clearTop = std::clamp(std::min(top, room.top()), rows.top, rows.bottom);
    rows.clearBottom = std::clamp(std::max(bottom, room.bottom()) + 1, rows.clearTop, rows.bottom);
    rows.background = ink.background();
    return rows;
}

QImage cutRows(const QImage& rgb, int left, int width, const LineRows& rows)
{
    QImage line = rgb.copy(left, rows.top, width, rows.bottom - rows.top);
    for (int y = rows.top; y < rows.bottom; ++y) {
        if (y >= rows.clearTop && y < rows.clearBottom)
            continue;
        uchar* row = line.scanLine(y - rows.top);
        std::fill(row, row + 3 * line.width(), uchar(rows.background));
    }
    return line;
}

} // namespace qx::capture::ocr
