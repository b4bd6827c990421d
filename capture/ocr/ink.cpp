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
    background_ = int(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
}

bool Ink::at(int x, int y) const
{
    return std::abs(grey(rgb_.constScanLine(y) + 3 * x) - background_) > inkStep;
}

int Ink::inRow(int y, int left, int right) const
{
    if (y < 0 || y >= rgb_.height())
        return 0;
    int count = 0;
    for (int x = std::max(0, left); x < std::min(right, rgb_.width()); ++x)
        count += at(x, y);
    return count;
}

int Ink::inColumn(int x, int top, int bottom) const
{
    if (x < 0 || x >= rgb_.width())
        return 0;
    int count = 0;
    for (int y = std::max(0, top); y < std::min(bottom, rgb_.height()); ++y)
        count += at(x, y);
    return count;
}

} // namespace qx::capture::ocr
