#include "capture/ocr/side_by_side.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace qx::capture::ocr {

// Side-by-side blocks: a vertical gutter clear through consecutive rows with
// text beside it on both sides, read block after block when running text
// (long lines filling their block) stands on at least one side of it.
// Elsewhere, and where both sides hold short pieces (labels and values, menu
// items and keys, table cells), rows are read whole.
namespace {

constexpr double gutterWidth = 0.6; // in line heights
constexpr double fullLineWidth = 10; // in line heights
constexpr double fullLineFill = 0.8; // of the block's width
constexpr double raggedEnd = 0.3; // of a line's width
constexpr int sideRows = 3;

struct Segment {
    double left, right;
};

// A row's boxes joined where their gap is narrower than a gutter.
std::vector<Segment> segmentsOf(const Row& row, double height)
{
    std::vector<Segment> out;
    for (const TextBox* box : row.boxes) {
        if (!out.empty() && box->left - out.back().right < gutterWidth * height)
            out.back().right = std::max(out.back().right, box->right);
        else
            out.push_back({box->left, box->right});
    }
    return out;
}

struct Gutter {
    qsizetype first = 0, last = -1; // rows
    double left = 0, right = 0;
};

// The segments of a row next to the band on each side, if any.
std::pair<const Segment*, const Segment*> besideBand(const std::vector<Segment>& segments, double left, double right)
{
    const Segment* before = nullptr;
    const Segment* after = nullptr;
    for (const Segment& s : segments) {
        if (s.right <= left)
            before = &s;
        else if (s.left >= right && !after)
            after = &s;
    }
    return {before, after};
}

// Whether most of these segments are long lines reaching the band edge and
// filling the block between the edge and the block's far side.
bool runningText(const std::vector<Segment>& side, double edge, bool leftOfEdge, double height)
{
    double far = edge;
    for (const Segment& s : side)
        far = leftOfEdge ? std::min(far, s.left) : std::max(far, s.right);
    const double extent = std::abs(edge - far);
    qsizetype full = 0;
    for (const Segment& s : side) {
        const double width = s.right - s.left;
        const double reach = leftOfEdge ? edge - s.right : s.left - edge;
        // Line ends may stop short of the gutter by a word; line starts meet it.
        const double slack = leftOfEdge ? std::max(height, raggedEnd * width) : height;
        if (width >= fullLineWidth * height && width >= fullLineFill * extent && reach <= slack)
            ++full;
    }
    return full >= sideRows && 3 * full >= 2 * qsizetype(side.size());
}

// The gutter starting at row `first` in the gap (left, right), grown down while
// the rows leave a band of gutter width clear.
Gutter grow(const QList<std::vector<Segment>>& rows, qsizetype first, double left, double right, double height)
{
    Gutter gutter{first, first, left, right};
    for (qsizetype i = first + 1; i < rows.size(); ++i) {
        double l = gutter.left, r = gutter.right;
        for (const Segment& s : rows[i]) {
            if (s.right <= l || s.left >= r)
                continue;
            // A segment in the band keeps the wider part of the band beside it.
            if (s.left - l >= r - s.right)
                r = s.left;
            else
                l = s.right;
        }
        if (r - l < gutterWidth * height)
            break;
        gutter.left = l;
        gutter.right = r;
        gutter.last = i;
    }
    return gutter;
}

bool splits(const QList<std::vector<Segment>>& rows, const Gutter& gutter, double height)
{
    std::vector<Segment> before, after;
    for (qsizetype i = gutter.first; i <= gutter.last; ++i) {
        const auto [b, a] = besideBand(rows[i], gutter.left, gutter.right);
        if (b)
            before.push_back(*b);
        if (a)
            after.push_back(*a);
    }
    if (before.size() < size_t(sideRows) || after.size() < size_t(sideRows))
        return false;
    return runningText(before, gutter.left, true, height) || runningText(after, gutter.right, false, height);
}

} // namespace

QList<Row> sideBySide(const QList<Row>& rows, double height)
{
    QList<std::vector<Segment>> segments;
    for (const Row& row : rows)
        segments.append(segmentsOf(row, height));
    Gutter best;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (size_t s = 1; s < segments[i].size(); ++s) {
            const Gutter gutter = grow(segments, i, segments[i][s - 1].right, segments[i][s].left, height);
            if (gutter.last - gutter.first > best.last - best.first && splits(segments, gutter, height))
                best = gutter;
        }
    }
    if (best.last < best.first)
        return rows;

    QList<const TextBox*> before, after;
    for (qsizetype i = best.first; i <= best.last; ++i) {
        for (const TextBox* box : rows[i].boxes)
            (box->right <= best.left ? before : after).append(box);
    }
    QList<Row> out = sideBySide(rows.mid(0, best.first), height);
    out += sideBySide(groupRowsOf(before), height);
    out += sideBySide(groupRowsOf(after), height);
    out += sideBySide(rows.mid(best.last + 1), height);
    return out;
}

} // namespace qx::capture::ocr
