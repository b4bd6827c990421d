#include "capture/ocr/spaced_text.h"

#include "capture/ocr/ink.h"
#include "capture/ocr/reading_order.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace qx::capture::ocr {

namespace {

// Rows of level boxes about as high as the tall box is wide are rows it
// stands across; boxes much higher than most lie across rows themselves.
constexpr double mostLevelHeight = 1.3; // of the median
constexpr double leastRowHeight = 0.5;
constexpr double mostRowHeight = 2.5;
// A cut may move this far (in pixels) from the middle between two rows to a
// blank pixel row: one inked pixel at most.
constexpr int cutReach = 2;
// Ink at a box's edge belongs to another row where at least this many blank
// pixel rows part it from the box's main ink and what is left keeps at least
// half the box's height.
constexpr int leastBlankRows = 2;
constexpr double leastKeptHeight = 0.5;

// A run of inked pixel rows, [from, to), and its inked pixels.
struct InkRun {
    int from = 0, to = 0;
    long ink = 0;
};

// Where the tall box is cut, one place between each two of the rows it
// stands across; none when it does not stand across rows.
std::vector<double> cutsAcross(const Bounds& tall, const QList<Row>& rows, const Ink& ink)
{
    const double width = tall.right - tall.left;
    std::vector<const Row*> crossed;
    for (const Row& row : rows) {
        const double height = row.bottom - row.top;
        const double overlap = std::min(row.bottom, tall.bottom) - std::max(row.top, tall.top);
        if (overlap >= 0.5 * height && height >= leastRowHeight * width && height <= mostRowHeight * width)
            crossed.push_back(&row);
    }
    if (crossed.size() < 2)
        return {};
    const double first = crossed.front()->bottom - crossed.front()->top;
    const double last = crossed.back()->bottom - crossed.back()->top;
    if (tall.top < crossed.front()->top - 0.5 * first || tall.bottom > crossed.back()->bottom + 0.5 * last)
        return {};
    std::vector<double> cuts;
    for (size_t i = 1; i < crossed.size(); ++i) {
        const int middle = int(std::lround((crossed[i - 1]->bottom + crossed[i]->top) / 2));
        std::optional<int> blank;
        for (int d = 0; d <= cutReach && !blank; ++d) {
            const int left = int(std::floor(tall.left));
            const int right = int(std::ceil(tall.right));
            if (ink.inRow(middle - d, left, right) <= 1)
                blank = middle - d;
            else if (ink.inRow(middle + d, left, right) <= 1)
                blank = middle + d;
        }
        if (!blank)
            return {};
        cuts.push_back(*blank + 0.5);
    }
    return cuts;
}

} // namespace

Bounds ownRowBounds(const Box& box, const QImage& rgb)
{
    const Bounds b = boundsOf(box);
    const int left = int(std::floor(b.left));
    const int right = int(std::ceil(b.right));
    const int top = std::max(0, int(std::floor(b.top)));
    const int bottom = std::min(rgb.height(), int(std::ceil(b.bottom)));
    if (bottom - top < 3 || right <= left)
        return b;
    const Ink ink(rgb, QRect(left, top, right - left, bottom - top));
    std::vector<InkRun> runs;
    for (int y = top; y < bottom; ++y) {
        const int inked = ink.inRow(y, left, right);
        if (inked <= 1)
            continue;
        if (!runs.empty() && runs.back().to == y) {
            runs.back().to = y + 1;
            runs.back().ink += inked;
        } else {
            runs.push_back({y, y + 1, inked});
        }
    }
    if (runs.size() < 2)
        return b;
    const auto main
        = std::max_element(runs.begin(), runs.end(), [](const InkRun& a, const InkRun& c) { return a.ink < c.ink; });
    Bounds own = b;
    const InkRun& first = runs.front();
    const InkRun& second = runs[1];
    if (main != runs.begin() && first.from == top && second.from - first.to >= leastBlankRows)
        own.top = (first.to + second.from) / 2.0;
    const InkRun& last = runs.back();
    const InkRun& beforeLast = runs[runs.size() - 2];
    if (main != runs.end() - 1 && last.to == bottom && last.from - beforeLast.to >= leastBlankRows)
        own.bottom = (beforeLast.to + last.from) / 2.0;
    return own.bottom - own.top >= leastKeptHeight * (b.bottom - b.top) ? own : b;
}

QList<Box> cutAcrossRows(const QList<Box>& boxes, const QImage& working)
{
    const QImage rgb = working.convertToFormat(QImage::Format_RGB888);
    QList<TextBox> level;
    std::vector<double> heights;
    for (const Box& box : boxes) {
        if (!tallBox(box)) {
            const Bounds b = ownRowBounds(box, rgb);
            level.append({b.left, b.top, b.right, b.bottom, QString(), -1});
            heights.push_back(b.bottom - b.top);
        }
    }
    if (level.size() == boxes.size() || level.isEmpty())
        return boxes;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const double most = mostLevelHeight * heights[heights.size() / 2];
    level.removeIf([&](const TextBox& box) { return box.bottom - box.top > most; });
    const QList<Row> rows = groupRows(level);
    QList<Box> out;
    for (const Box& box : boxes) {
        const Bounds b = boundsOf(box);
        std::vector<double> cuts;
        if (tallBox(box)) {
            const Ink ink(rgb,
                QRect(QPoint(int(std::floor(b.left)), int(std::floor(b.top))),
                    QPoint(int(std::ceil(b.right)) - 1, int(std::ceil(b.bottom)) - 1)));
            cuts = cutsAcross(b, rows, ink);
        }
        if (cuts.empty()) {
            out.append(box);
            continue;
        }
        cuts.insert(cuts.begin(), b.top);
        cuts.push_back(b.bottom);
        for (size_t i = 1; i < cuts.size(); ++i) {
            out.append(Box{QPointF(b.left, cuts[i - 1]), QPointF(b.right, cuts[i - 1]), QPointF(b.right, cuts[i]),
                QPointF(b.left, cuts[i])});
        }
    }
    return out;
}

} // namespace qx::capture::ocr
