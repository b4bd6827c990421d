#pragma once

#include <QImage>
#include <QRect>

// Ink as line reading tells it from the background: a pixel whose grey lies
// more than 48 from the most frequent grey of a part of the picture.
namespace qx::capture::ocr {

class Ink {
public:
    // `rgb` is 24-bit RGB; the background is the part's most frequent grey
    // (the smallest of equally frequent ones).
    Ink(const QImage& rgb, const QRect& part);

    bool at(int x, int y) const;
    // The background's grey.
    int background() const { return background_; }
    // Inked pixels of a row from `left` to `right` (exclusive), or of a
    // column from `top` to `bottom`, clamped to the picture.
    int inRow(int y, int left, int right) const;
    int inColumn(int x, int top, int bottom) const;

    static int grey(const uchar* pixel) { return (5 * pixel[0] + 9 * pixel[1] + 2 * pixel[2]) >> 4; }

private:
    int inLine(int line, int from, int to, bool row) const;

    const QImage& rgb_;
    int background_ = 0;
};

} // namespace qx::capture::ocr
