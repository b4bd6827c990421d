#pragma once

#include <QImage>
#include <QRect>

#include <vector>

// Where a picture holds anything but a flat or smoothly shaded background:
// text, pictures, icons. The straight lines of frames and rules hold no text
// and count as background.
namespace qx::capture::ocr {

class ContentMap {
public:
    // `picture` is 24-bit RGB.
    explicit ContentMap(const QImage& picture);

    // Whether nothing lies in the rectangle (clipped to the picture).
    bool blank(const QRect& rect) const;
    // The smallest rectangle of whole cells around what lies in the rectangle
    // (clipped to the picture); empty when nothing does.
    QRect bounds(const QRect& rect) const;

private:
    // Content cells among the cells from column `left` to `right` and row
    // `top` to `bottom`, last ones excluded.
    int count(int left, int top, int right, int bottom) const;
    // The cells `rect` meets: first column and row, and those past the last.
    void cellsOf(const QRect& rect, int& left, int& top, int& right, int& bottom) const;

    int columns_ = 0, rows_ = 0;
    // Content cells in the cells above and left of each cell corner.
    std::vector<int> sums_;
};

} // namespace qx::capture::ocr
