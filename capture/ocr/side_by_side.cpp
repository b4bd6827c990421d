#include "capture/ocr/side_by_side.h"

#include "capture/ocr/line_reading.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace qx::capture::ocr {

// Side-by-side blocks: a vertical gutter clear through consecutive rows with
// text beside it on both sides, read block after block when running text
// (long lines filling their block) stands on at least one side of it, or
// columns of running text, narrow ones too, stand on both: most lines
// sentences of several words starting flush with their column, some of them
// filling it. Elsewhere, and where both sides hold short pieces (labels and
// values, menu items and keys, table cells), rows are read whole.
namespace {

constexpr double gutterWidth = 0.6; // in line heights
constexpr double fullLineWidth = 10; // in line heights
constexpr double fullLineFill = 0.8; // of the block's width
constexpr double raggedEnd = 0.3; // of a line's width
constexpr int sideRows = 3;
// At most one row in this many of a gutter may be crossed by a line.
constexpr qsizetype mostCrossed = 3;
// A row this many line heights further below the one above it than the
// block's rows usually are is set apart from the block; lines lower than this
// share of a line height are of smaller type.
constexpr double apartRows = 0.5;
constexpr double smallerType = 0.85;
// Columns of running text on both sides: their lines at least this many line
// heights wide with this many words (or wide characters), this many of them
// filling their column.
constexpr double columnLineWidth = 5;
constexpr int columnFullLines = 2;
constexpr int columnWords = 3;
constexpr int columnWideCharacters = 8;

struct Segment {
    double left, right;
    bool sentence; // its boxes hold several words
};

// Whether the text reads as a piece of a sentence, not a label or a value.
bool sentenceLike(const QString& text)
{
    int wide = 0;
    int words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        if (isWideChar(c.unicode())) {
            ++wide;
            inWord = false;
        } else if (c.isSpace()) {
            inWord = false;
        } else if (!inWord) {
            ++words;
            inWord = true;
        }
    }
    return wide >= columnWideCharacters || words >= columnWords;
}

// A row's boxes joined where their gap is narrower than a gutter; mirrored
// (x to -x) for a right-to-left page, whose lines start at the right.
std::vector<Segment> segmentsOf(const Row& row, double height, bool mirrored)
{
    std::vector<Segment> out;
    QString text;
    for (qsizetype i = 0; i < row.boxes.size(); ++i) {
        const TextBox* box = row.boxes[mirrored ? row.boxes.size() - 1 - i : i];
        const double left = mirrored ? -box->right : box->left;
        const double right = mirrored ? -box->left : box->right;
        if (!out.empty() && left - out.back().right < gutterWidth * height) {
            out.back().right = std::max(out.back().right, right);
            text += u' ' + box->text;
        } else {
            if (!out.empty())
                out.back().sentence = sentenceLike(text);
            out.push_back({left, right, false});
            text = box->text;
        }
    }
    if (!out.empty())
        out.back().sentence = sentenceLike(text);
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

// Whether these segments make a column of running text: most of them
// sentences starting flush with the column, a few filling it (the last lines
// of paragraphs end short).
bool textColumn(const std::vector<Segment>& side, double height)
{
    double start = side.front().left;
    double end = side.front().right;
    for (const Segment& s : side) {
        start = std::min(start, s.left);
        end = std::max(end, s.right);
    }
    qsizetype lines = 0;
    qsizetype full = 0;
    for (const Segment& s : side) {
        const double width = s.right - s.left;
        if (s.sentence && s.left - start <= height && width >= columnLineWidth * height) {
            ++lines;
            full += width >= fullLineFill * (end - start);
        }
    }
    return lines >= sideRows && 3 * lines >= 2 * qsizetype(side.size()) && full >= columnFullLines;
}

// The gutter starting at row `first` in the gap (left, right), grown down while
// the rows leave a band of gutter width clear, or now and then, between two
// rows that do, a single line runs across all of it and nothing else enters
// it (the lines of two columns set close, found as one).
Gutter grow(const QList<std::vector<Segment>>& rows, qsizetype first, double left, double right, double height)
{
    Gutter gutter{first, first, left, right};
    qsizetype crossed = 0;
    for (qsizetype i = first + 1; i < rows.size(); ++i) {
        double l = gutter.left, r = gutter.right;
        int across = 0;
        bool entered = false;
        for (const Segment& s : rows[i]) {
            if (s.right <= l || s.left >= r)
                continue;
            across += s.left < gutter.left && s.right > gutter.right;
            entered = entered || s.left >= gutter.left || s.right <= gutter.right;
            // A segment in the band keeps the wider part of the band beside it.
            if (s.left - l >= r - s.right)
                r = s.left;
            else
                l = s.right;
        }
        if (r - l >= gutterWidth * height) {
            gutter.left = l;
            gutter.right = r;
            gutter.last = i;
        } else if (across != 1 || entered || gutter.last != i - 1 || mostCrossed * (crossed + 1) > i - first) {
            break;
        } else {
            ++crossed;
        }
    }
    return gutter;
}

bool splits(const QList<std::vector<Segment>>& rows, const Gutter& gutter, double height)
{
    // The lines of the blocks next to the gutter: those after it start at it,
    // those before it reach past the start of the lines that end at it (a
    // row without a line there shows the block beyond).
    std::vector<Segment> before, after;
    double start = -std::numeric_limits<double>::max();
    for (qsizetype i = gutter.first; i <= gutter.last; ++i) {
        const auto [b, a] = besideBand(rows[i], gutter.left, gutter.right);
        if (b) {
            before.push_back(*b);
            if (gutter.left - b->right <= height)
                start = std::max(start, b->left);
        }
        if (a && a->left - gutter.right <= height)
            after.push_back(*a);
    }
    std::erase_if(before, [&](const Segment& s) { return s.right <= start; });
    if (before.size() < size_t(sideRows) || after.size() < size_t(sideRows))
        return false;
    return runningText(before, gutter.left, true, height) || runningText(after, gutter.right, false, height)
        || (textColumn(before, height) && textColumn(after, height));
}

// The last row of the gutter's block before it: past the last row with a
// line after the gutter, the block goes on to the gutter's end unless a line
// of smaller type set apart below it (a caption, a footer) ends it, to be
// read after both blocks.
qsizetype lastBesideTheGutter(
    const QList<Row>& rows, const QList<std::vector<Segment>>& segments, const Gutter& gutter, double height)
{
    qsizetype last = gutter.first;
    std::vector<double> tops; // of the rows with a line before the gutter
    for (qsizetype i = gutter.first; i <= gutter.last; ++i) {
        const auto [before, after] = besideBand(segments[i], gutter.left, gutter.right);
        if (after)
            last = i;
        if (before && after)
            tops.push_back(rows[i].top);
    }
    std::vector<double> pitches;
    for (size_t i = 1; i < tops.size(); ++i)
        pitches.push_back(tops[i] - tops[i - 1]);
    if (pitches.empty())
        return gutter.last;
    std::nth_element(pitches.begin(), pitches.begin() + qsizetype(pitches.size() / 2), pitches.end());
    const double pitch = pitches[pitches.size() / 2];
    for (qsizetype i = last + 1; i <= gutter.last; ++i) {
        const bool apart = rows[i].top - rows[i - 1].top > pitch + apartRows * height;
        if (apart && rows[i].bottom - rows[i].top < smallerType * height)
            return i - 1;
    }
    return gutter.last;
}

} // namespace

QList<Row> sideBySide(const QList<Row>& rows, double height, bool rightToLeft, const std::vector<QRectF>& panels)
{
    // A panel standing in a gutter is what parts the rows beside it (a menu
    // over a document), no gutter.
    const auto holdsPanel = [&](const Gutter& g) {
        const double top = rows[g.first].top;
        const double bottom = rows[g.last].bottom;
        return std::any_of(panels.begin(), panels.end(), [&](const QRectF& p) {
            const double left = rightToLeft ? -p.right() : p.left();
            const double right = rightToLeft ? -p.left() : p.right();
            return left < g.right && right > g.left && p.top() < bottom && p.bottom() > top;
        });
    };
    QList<std::vector<Segment>> segments;
    for (const Row& row : rows)
        segments.append(segmentsOf(row, height, rightToLeft));
    Gutter best;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        for (size_t s = 1; s < segments[i].size(); ++s) {
            const Gutter gutter = grow(segments, i, segments[i][s - 1].right, segments[i][s].left, height);
            if (gutter.last - gutter.first > best.last - best.first && !holdsPanel(gutter)
                && splits(segments, gutter, height))
                best = gutter;
        }
    }
    if (best.last < best.first)
        return rows;
    best.last = lastBesideTheGutter(rows, segments, best, height);

    QList<const TextBox*> before, after;
    for (qsizetype i = best.first; i <= best.last; ++i) {
        // A line across the gutter goes with the block it starts in.
        for (const TextBox* box : rows[i].boxes)
            ((rightToLeft ? -box->right : box->left) < best.left ? before : after).append(box);
    }
    QList<Row> out = sideBySide(rows.mid(0, best.first), height, rightToLeft, panels);
    out += sideBySide(groupRowsOf(before), height, rightToLeft, panels);
    out += sideBySide(groupRowsOf(after), height, rightToLeft, panels);
    out += sideBySide(rows.mid(best.last + 1), height, rightToLeft, panels);
    return out;
}

} // namespace qx::capture::ocr
