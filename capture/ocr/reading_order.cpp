#include "capture/ocr/reading_order.h"

#include "capture/ocr/line_reading.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qx::capture::ocr {

namespace {

QList<Row> groupRowsOf(QList<const TextBox*> sorted)
{
    std::stable_sort(sorted.begin(), sorted.end(),
        [](const TextBox* a, const TextBox* b) { return a->top + a->bottom < b->top + b->bottom; });

    QList<Row> rows;
    for (const TextBox* box : sorted) {
        bool placed = false;
        for (qsizetype i = rows.size() - 1; i >= 0 && !placed; --i) {
            Row& row = rows[i];
            const double overlap = std::min(row.bottom, box->bottom) - std::max(row.top, box->top);
            if (overlap >= 0.5 * std::min(row.bottom - row.top, box->bottom - box->top)) {
                row.top = std::min(row.top, box->top);
                row.bottom = std::max(row.bottom, box->bottom);
                row.boxes.append(box);
                placed = true;
            }
        }
        if (!placed)
            rows.append(Row{box->top, box->bottom, {box}});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.top < b.top; });
    for (Row& row : rows) {
        std::stable_sort(
            row.boxes.begin(), row.boxes.end(), [](const TextBox* a, const TextBox* b) { return a->left < b->left; });
    }
    return rows;
}

// Side-by-side blocks: a vertical gutter clear through consecutive rows with
// text beside it on both sides, read block after block when running text
// (long lines filling their block) stands on at least one side of it.
// Elsewhere, and where both sides hold short pieces (labels and values, menu
// items and keys, table cells), rows are read whole.
namespace blocks {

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

QList<Row> ordered(const QList<Row>& rows, double height)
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
    QList<Row> out = ordered(rows.mid(0, best.first), height);
    out += ordered(groupRowsOf(before), height);
    out += ordered(groupRowsOf(after), height);
    out += ordered(rows.mid(best.last + 1), height);
    return out;
}

} // namespace blocks

// Rows in reading order: side-by-side blocks one after another.
QList<Row> readingRows(const QList<TextBox>& boxes)
{
    if (boxes.isEmpty())
        return {};
    std::vector<double> heights;
    for (const TextBox& box : boxes)
        heights.push_back(box.bottom - box.top);
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return blocks::ordered(groupRows(boxes), heights[heights.size() / 2]);
}

QList<RowText> rowTexts(const QList<Line>& lines, bool withTags)
{
    QList<TextBox> boxes;
    for (qsizetype i = 0; i < lines.size(); ++i)
        boxes.append(textBoxOf(lines[i], withTags ? int(i) : -1));
    QList<RowText> out;
    for (const Row& row : readingRows(boxes)) {
        RowText rowText;
        for (qsizetype i = 0; i < row.boxes.size(); ++i) {
            const TextBox& box = *row.boxes[i];
            if (i > 0 && !rowText.text.isEmpty() && !box.text.isEmpty()) {
                const TextBox& previous = *row.boxes[i - 1];
                if (!joinsWithoutSpace(rowText.text.back(), box.text.front(), box.left - previous.right,
                        previous.bottom - previous.top, box.bottom - box.top))
                    rowText.text += u' ';
            }
            if (withTags)
                rowText.spans.append({int(rowText.text.size()), box.tag});
            rowText.text += box.text;
        }
        out.append(rowText);
    }
    return out;
}

} // namespace

bool joinsWithoutSpace(QChar last, QChar first, double gap, double height1, double height2)
{
    return isWideChar(last.unicode()) && isWideChar(first.unicode()) && gap < std::min(height1, height2);
}

TextBox textBoxOf(const Line& line, int tag)
{
    const QRectF bounds = line.corners.boundingRect();
    return {bounds.left(), bounds.top(), bounds.right(), bounds.bottom(), line.text, tag};
}

QList<Row> groupRows(const QList<TextBox>& boxes)
{
    QList<const TextBox*> all;
    for (const TextBox& box : boxes)
        all.append(&box);
    return groupRowsOf(all);
}

QStringList lineTexts(const QList<Line>& lines)
{
    QStringList out;
    for (const RowText& row : rowTexts(lines, false))
        out.append(row.text);
    return out;
}

QList<RowText> lineToText(const QList<Line>& lines)
{
    return rowTexts(lines, true);
}

} // namespace qx::capture::ocr
