/*
 * Takes the background grey from a histogram of one part of a picture, then judges pixels anywhere
 * in that picture against it. Row and column counts share one loop, which clips its range before
 * testing pixels.
 */
#include "capture/ocr/ink.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qx::capture::ocr {

namespace {

constexpr int inkStep = 48;

} // namespace

Ink::Ink(const QImage& rgb, const QRect& part)
    : rgb_(rgb)
{
    const QRect r = part.intersected(rgb.rect());
    std::array<int, 256> histogram{};
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = r.left(); x <= r.right(); ++x)
            ++histogram[grey(line + 3 * x)];
    }
    // When the part lies outside the picture the histogram stays all zero, and the background is
    // 0.
    background_ = int(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

bool Ink::at(int x, int y) const
{
    // Unchecked: x and y must lie within the picture, as inLine ensures.
    return std::abs(grey(rgb_.constScanLine(y) + 3 * x) - background_) > inkStep;
}

int Ink::inRow(int y, int left, int right) const
{
    return inLine(y, left, right, true);
}

int Ink::inColumn(int x, int top, int bottom) const
{
    return inLine(x, top, bottom, false);
}

int Ink::inLine(int line, int from, int to, bool row) const
{
    if (line < 0 || line >= (row ? rgb_.height() : rgb_.width()))
        return 0;
    int count = 0;
    for (int k = std::max(0, from); k < std::min(to, row ? rgb_.width() : rgb_.height()); ++k)
        count += row ? at(k, line) : at(line, k);
    return count;
}

} // namespace qx::capture::ocr
