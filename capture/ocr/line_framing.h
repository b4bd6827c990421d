#pragma once

#include <QImage>
#include <QRect>

#include <optional>

// The rows a level line picture is cut to. The reading model loses the gaps
// between words when the letters fill more than about two thirds of the
// picture's height; the detected box's height moves by a tenth and more with
// what lies about the line and with small differences in the detector's
// scores (between the float and 8-bit models, say), so a box that hugs its
// letters is given room from its ink.
namespace qx::capture::ocr {

struct LineRows {
    int top = 0, bottom = 0; // the picture's rows, [top, bottom)
    // Rows [top, clearTop) and [clearBottom, bottom) lie beyond both the
    // line's ink and the box's own room: they are painted `background`, so
    // that no other line's ink comes into the picture with them.
    int clearTop = 0, clearBottom = 0;
    int background = 255; // grey
};

// The rows of `rgb` (24-bit RGB) for the level box `box`, whose rows with
// their usual room are `room`: those rows, unless the ink in the box needs
// more; then rows centred on the ink, a fixed multiple of its height. Null
// when the box holds no ink.
std::optional<LineRows> rowsAboutInk(const QImage& rgb, const QRect& box, const QRect& room);

// Columns [left, left + width) of `rgb` over `rows`, cleared where they say.
QImage cutRows(const QImage& rgb, int left, int width, const LineRows& rows);

} // namespace qx::capture::ocr
