#include "capture/ocr/content_map.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace qx::capture::ocr {

namespace {

constexpr int cell = 8;
// Neighbouring pixels this far apart in a channel are not one smooth background.
constexpr int leastStep = 12;
// A frame or a rule: steps in at most this many pixel lines of a cell, through
// at least this many cells in a row (longer than the glyphs of text).
constexpr int lineThickness = 3;
constexpr int lineCells = 8;

} // namespace

ContentMap::ContentMap(const QImage& picture)
    : columns_((picture.width() + cell - 1) / cell)
    , rows_((picture.height() + cell - 1) / cell)
{
    // For every cell the columns and the rows of its pixels that hold a step
    // to the next pixel right or down.
    const size_t cells = size_t(columns_) * rows_;
    std::vector<quint8> across(cells, 0);
    std::vector<quint8> down(cells, 0);
    const int width = picture.width();
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* line = picture.constScanLine(y);
        const uchar* below = y + 1 < picture.height() ? picture.constScanLine(y + 1) : line;
        const size_t rowStart = size_t(y / cell) * columns_;
        const quint8 rowBit = quint8(1u << (y % cell));
        for (int x = 0; x < width; ++x) {
            const uchar* p = line + 3 * x;
            const uchar* right = x + 1 < width ? p + 3 : p;
            const uchar* under = below + 3 * x;
            bool step = false;
            for (int c = 0; c < 3; ++c)
                step = step || std::abs(p[c] - right[c]) > leastStep || std::abs(p[c] - under[c]) > leastStep;
            if (step) {
                across[rowStart + x / cell] |= quint8(1u << (x % cell));
                down[rowStart + x / cell] |= rowBit;
            }
        }
    }
    const auto at = [&](int column, int row) { return size_t(row) * columns_ + column; };
    // A cell crossed by a line: steps in a few columns over its whole height
    // (vertical), or in a few rows over its whole width.
    const auto lineCell = [&](int column, int row, bool vertical) {
        const size_t i = at(column, row);
        const int thick = std::popcount(vertical ? across[i] : down[i]);
        return (vertical ? down[i] : across[i]) == 0xFF && thick <= lineThickness;
    };
    std::vector<uchar> content(cells, 0);
    for (size_t i = 0; i < cells; ++i)
        content[i] = across[i] != 0;
    for (const bool vertical : {true, false}) {
        const int lines = vertical ? columns_ : rows_;
        const int along = vertical ? rows_ : columns_;
        for (int l = 0; l < lines; ++l) {
            for (int k = 0; k < along;) {
                int end = k;
                while (end < along && lineCell(vertical ? l : end, vertical ? end : l, vertical))
                    ++end;
                if (end - k >= lineCells) {
                    for (int j = k; j < end; ++j)
                        content[vertical ? at(l, j) : at(j, l)] = 0;
                }
                k = std::max(end, k + 1);
            }
        }
    }
    sums_.assign(size_t(columns_ + 1) * (rows_ + 1), 0);
    for (int r = 0; r < rows_; ++r) {
        for (int c = 0; c < columns_; ++c) {
            sums_[size_t(r + 1) * (columns_ + 1) + c + 1] = content[at(c, r)]
                + sums_[size_t(r) * (columns_ + 1) + c + 1] + sums_[size_t(r + 1) * (columns_ + 1) + c]
                - sums_[size_t(r) * (columns_ + 1) + c];
        }
    }
}

void ContentMap::cellsOf(const QRect& rect, int& left, int& top, int& right, int& bottom) const
{
    left = std::clamp(rect.left() / cell, 0, columns_);
    top = std::clamp(rect.top() / cell, 0, rows_);
    right = std::clamp((rect.right() + cell) / cell, 0, columns_);
    bottom = std::clamp((rect.bottom() + cell) / cell, 0, rows_);
}

int ContentMap::count(int left, int top, int right, int bottom) const
{
    if (right <= left || bottom <= top)
        return 0;
    const auto sum = [&](int c, int r) { return sums_[size_t(r) * (columns_ + 1) + c]; };
    return sum(right, bottom) - sum(left, bottom) - sum(right, top) + sum(left, top);
}

bool ContentMap::blank(const QRect& rect) const
{
    int left, top, right, bottom;
    cellsOf(rect, left, top, right, bottom);
    return count(left, top, right, bottom) == 0;
}

QRect ContentMap::bounds(const QRect& rect) const
{
    int left, top, right, bottom;
    cellsOf(rect, left, top, right, bottom);
    if (count(left, top, right, bottom) == 0)
        return {};
    while (count(left, top, left + 1, bottom) == 0)
        ++left;
    while (count(right - 1, top, right, bottom) == 0)
        --right;
    while (count(left, top, right, top + 1) == 0)
        ++top;
    while (count(left, bottom - 1, right, bottom) == 0)
        --bottom;
    return QRect(left * cell, top * cell, (right - left) * cell, (bottom - top) * cell);
}

} // namespace qx::capture::ocr
