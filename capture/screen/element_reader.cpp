/*
 * Marks where neighbouring pixels differ, groups the marks into boxes and text blocks, and
 * collects long straight edges. The first elementsAt for a picture and area runs read on a
 * detached thread; a queued call on the target's thread stores the result and then calls ready.
 * Later queries go to candidatesAt, which combines the stored boxes and blocks with those boxesAt
 * closes from lines around the point, and keeps a nested chain. The reader and its running jobs
 * hold Shared together, so it outlives the reader while a job needs it.
 */
#include "capture/screen/element_reader.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <thread>

namespace qx::capture {

// The mutex covers what the destructor clears while a job may be reading it. entries has no lock,
// so the target must live on the thread that calls elementsAt.
struct ElementReader::Shared {
    QMutex mutex;
    QPointer<QObject> target; // guarded by mutex
    std::function<void()> ready; // guarded by mutex

    struct Entry {
        qint64 key = 0;
        QRect area;
        std::shared_ptr<const PictureElements> elements; // null while the read runs
    };
    std::vector<Entry> entries; // GUI thread only

    // Returns a pointer into the vector, which the next push_back can invalidate: use it at once
    // and look it up again later. The scale is not compared, so the first query's scale holds for
    // that area.
    Entry* find(qint64 key, const QRect& area)
    {
        for (Entry& e : entries) {
            if (e.key == key && e.area == area)
                return &e;
        }
        return nullptr;
    }
};

namespace {

constexpr std::uint8_t verticalEdge = 1; // differs from the left neighbour
constexpr std::uint8_t horizontalEdge = 2; // differs from the pixel above

// Base lengths times the screen's scale.
struct Scaled {
    double s;
    // Rounds to the nearest whole pixel, halves away from zero: 3 at scale 1.5 is 4.5 and gives 5.
    int operator()(double base) const { return int(std::lround(base * s)); }
};

std::int64_t areaOf(const QRect& r)
{
    // Widened before multiplying, since callers multiply the areas again by up to 11.
    return std::int64_t(r.width()) * r.height();
}

// One byte per pixel of the area. A mark stands for the boundary on the pixel's left or upper
// side, so a filled shape has its right and bottom marks one cell outside itself.
class EdgeMap {
public:
    // The area must lie inside the picture and the picture must have 32 bits per pixel; read sees
    // to both before it builds the map.
    EdgeMap(const QImage& picture, const QRect& area)
        : w_(area.width())
        , h_(area.height())
        , cells_(std::size_t(w_) * h_)
    {
        // Channels are judged one by one: grey 200 beside 205 counts as equal, beside 206 as an
        // edge.
        const auto differs = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) > 5 || std::abs(qGreen(a) - qGreen(b)) > 5
                || std::abs(qBlue(a) - qBlue(b)) > 5;
        };
        const QRgb* above = nullptr;
        for (int y = 0; y < h_; ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(area.y() + y)) + area.x();
            std::uint8_t* out = cells_.data() + std::size_t(y) * w_;
            for (int x = 0; x < w_; ++x) {
                std::uint8_t cell = 0;
                if (x > 0 && differs(row[x], row[x - 1]))
                    cell |= verticalEdge;
                if (above && differs(row[x], above[x]))
                    cell |= horizontalEdge;
                out[x] = cell;
            }
            above = row;
        }
    }

    int width() const { return w_; }
    int height() const { return h_; }
    std::uint8_t at(int x, int y) const
    {
        // Cells outside read as no edge, so callers can probe one or two cells past the border
        // without checks.
        return x < 0 || y < 0 || x >= w_ || y >= h_ ? 0 : cells_[std::size_t(y) * w_ + x];
    }
    const std::uint8_t* row(int y) const { return cells_.data() + std::size_t(y) * w_; }

private:
    int w_;
    int h_;
    std::vector<std::uint8_t> cells_;
};

// Disjoint sets over indices handed out in order by add.
class UnionFind {
public:
    int add()
    {
        parent_.push_back(int(parent_.size()));
        return parent_.back();
    }
    int find(int i)
    {
        while (parent_[i] != i) {
            // Halves the path while walking it, which keeps later lookups short.
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }
    void join(int a, int b)
    {
        a = find(a);
        b = find(b);
        // The smaller index becomes the root, so a group's root is its first member and the groups
        // come out in order of first appearance.
        if (a != b)
            parent_[std::max(a, b)] = std::min(a, b);
    }

private:
    std::vector<int> parent_;
};

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
};

// Connected groups of edge cells (8-connectivity), as boxes.
std::vector<Box> components(const EdgeMap& map)
{
    // A stretch of marked cells in one row. Only the previous row's runs are kept, because a run
    // can touch nothing higher up.
    struct Run {
        int x0, x1; // inclusive columns
        int id;
    };
    UnionFind sets;
    std::vector<Box> runBoxes;
    std::vector<Run> previous;
    std::vector<Run> current;
    for (int y = 0; y < map.height(); ++y) {
        current.clear();
        const std::uint8_t* row = map.row(y);
        for (int x = 0; x < map.width();) {
            if (!row[x]) {
                ++x;
                continue;
            }
            const int x0 = x;
            bool anyVertical = false;
            while (x < map.width() && row[x]) {
                anyVertical |= (row[x] & verticalEdge) != 0;
                ++x;
            }
            const int x1 = x - 1;
            const int id = sets.add();
            // Trims the marks that lie outside the shape. A fill over columns 10 to 19 and rows 5
            // to 14 has its last marks in column 20, vertical only, and in row 15, horizontal
            // only; right becomes 20 and bottom 15, both exclusive, so the box is exactly 10 by
            // 10.
            runBoxes.push_back({x0, y, row[x1] == verticalEdge ? x1 : x1 + 1, anyVertical ? y + 1 : y});
            for (const Run& above : previous) {
                // The one-column allowance on both sides lets runs that meet only at a corner
                // join.
                if (above.x0 <= x1 + 1 && above.x1 >= x0 - 1)
                    sets.join(id, above.id);
            }
            current.push_back({x0, x1, id});
        }
        std::swap(previous, current);
    }
    std::vector<int> slot(runBoxes.size(), -1);
    std::vector<Box> boxes;
    for (int i = 0; i < int(runBoxes.size()); ++i) {
        const int root = sets.find(i);
        const Box& r = runBoxes[i];
        if (slot[root] < 0) {
            slot[root] = int(boxes.size());
            boxes.push_back(r);
            continue;
        }
        Box& b = boxes[slot[root]];
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    return boxes;
}

// Joins rectangles into groups and returns each group's bounding rectangle.
template <typename Joins> QList<QRect> mergeRects(QList<QRect> rects, int reach, Joins joins)
{
    // The sweep below needs ascending tops: a rectangle that ends too far above the current one is
    // then too far above all later ones as well and can be dropped.
    std::stable_sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    UnionFind sets;
    std::vector<int> active;
    for (int i = 0; i < rects.size(); ++i) {
        sets.add();
        const QRect& q = rects[i];
        // reach has to cover the largest vertical gap that joins accepts, or partners are dropped
        // before they are compared.
        std::erase_if(active, [&](int j) { return rects[j].bottom() + reach < q.top(); });
        for (const int j : active) {
            // Compares the original rectangles, not the growing group, so a long row joins link by
            // link through its neighbours.
            if (joins(q, rects[j]))
                sets.join(i, j);
        }
        active.push_back(i);
    }
    QList<QRect> merged;
    std::vector<int> slot(rects.size(), -1);
    for (int i = 0; i < rects.size(); ++i) {
        const int root = sets.find(i);
        if (slot[root] < 0) {
            slot[root] = int(merged.size());
            merged.append(rects[i]);
        } else {
            merged[slot[root]] |= rects[i];
        }
    }
    return merged;
}

QList<QRect> mergeHorizontally(const QList<QRect>& pieces, Scaled px)
{
    const int slack = px(16);
    const int lowLimit = px(5);
    const int highLimit = px(16);
    return mergeRects(pieces, 0, [&](const QRect& q, const QRect& r) {
        if (q.right() < r.left() - slack || r.right() < q.left() - slack)
            return false;
        const int overlap = std::min(q.bottom(), r.bottom()) - std::max(q.top(), r.top()) + 1;
        // Pieces of one text line must share at least half the height of the lower piece: heights
        // 10 and 6 need 3 common rows.
        if (2 * overlap < std::min(q.height(), r.height()))
            return false;
        const int gap = std::max(q.left(), r.left()) - std::min(q.right(), r.right()) - 1;
        // The permitted gap follows the taller piece. At scale 1, pieces 10 high join across up to
        // 10 pixels and pieces 3 high across up to 5; overlapping pieces have a negative gap and
        // pass.
        return gap <= std::clamp(std::max(q.height(), r.height()), lowLimit, highLimit);
    });
}

QList<QRect> mergeVertically(const QList<QRect>& lines, Scaled px)
{
    const int rowsLimit = px(11);
    const int leftSlack = px(4);
    return mergeRects(lines, px(12), [&](const QRect& q, const QRect& r) {
        if (q.right() < r.left() || r.right() < q.left())
            return false;
        const int smaller = std::min(q.height(), r.height());
        const int larger = std::max(q.height(), r.height());
        // Lines whose heights differ by more than a factor of two, such as a heading over small
        // print, stay apart.
        if (smaller * 2 < larger)
            return false;
        const int gap = std::max(q.top(), r.top()) - std::min(q.bottom(), r.bottom()) - 1;
        if (gap > std::min(rowsLimit, larger * 3 / 4))
            return false;
        const int overlap = std::min(q.right(), r.right()) - std::max(q.left(), r.left()) + 1;
        // Either a third of the narrower line overlaps or the left edges align, so a short last
        // line still joins its paragraph.
        return overlap * 3 >= std::min(q.width(), r.width()) || std::abs(q.left() - r.left()) <= leftSlack;
    });
}

// Runs of edge cells along one line; a one-cell gap is bridged.
template <typename HasEdge, typename Emit> void scanRuns(int length, HasEdge hasEdge, Emit finish)
{
    int start = -1;
    int last = -1;
    for (int i = 0; i < length; ++i) {
        if (!hasEdge(i))
            continue;
        // Marks at 3, 4 and 6 give one run from 3 to 7; marks at 3, 4 and 7 give two, 3 to 5 and 7
        // to 8, ends exclusive.
        if (start >= 0 && i - last > 2) {
            finish(start, last + 1);
            start = -1;
        }
        if (start < 0)
            start = i;
        last = i;
    }
    if (start >= 0)
        finish(start, last + 1);
}

bool nearlyEqual(const QRect& a, const QRect& b, int slack)
{
    return std::abs(a.left() - b.left()) <= slack && std::abs(a.top() - b.top()) <= slack
        && std::abs(a.right() - b.right()) <= slack && std::abs(a.bottom() - b.bottom()) <= slack;
}

QRect grown(const QRect& r, int by)
{
    return r.adjusted(-by, -by, by, by);
}

} // namespace

PictureElements ElementReader::read(const QImage& picture, const QRect& requested, double scale)
{
    PictureElements result;
    result.area = requested.intersected(picture.rect());
    result.scale = scale > 0 ? scale : 1.0;
    const Scaled px{result.scale};
    const int width = result.area.width();
    const int height = result.area.height();
    // Too small to analyse: the result then has no rectangles and not even the border lines added
    // further down.
    if (width <= 7 || height <= 7)
        return result;
    // EdgeMap reads the rows as QRgb, so other depths are converted first.
    const QImage pixels = picture.depth() == 32 ? picture : picture.convertToFormat(QImage::Format_RGB32);
    const EdgeMap map(pixels, result.area);

    // True if at least 70 percent of the box's columns have a horizontal edge in this row or the
    // one above or below, so rounded corners and small breaks do not spoil a frame.
    const auto rowTest = [&](const QRect& b, int y) {
        int count = 0;
        for (int x = b.left(); x <= b.right(); ++x)
            count += ((map.at(x, y) | map.at(x, y + 1) | map.at(x, y - 1)) & horizontalEdge) != 0;
        return count * 10 >= b.width() * 7;
    };
    // The same for a side, with 40 percent of the rows enough.
    const auto columnTest = [&](const QRect& b, int x) {
        int count = 0;
        for (int y = b.top(); y <= b.bottom(); ++y)
            count += ((map.at(x, y) | map.at(x + 1, y) | map.at(x - 1, y)) & verticalEdge) != 0;
        return count * 10 >= b.height() * 4;
    };

    QList<QRect> pieces;
    for (const Box& c : components(map)) {
        // A group of horizontal marks in a single row has no height by its box, so both sizes are
        // raised to 1.
        const int w = std::max(1, c.right - c.left);
        const int h = std::max(1, c.bottom - c.top);
        if (w <= 1 && h <= 1)
            continue;
        const QRect box(c.left, c.top, w, h);
        // Drops thin separators here, which would otherwise count as large regions or text pieces;
        // the line scan below can still pick them up.
        if ((h < px(4) && w > px(24)) || (w < px(4) && h > px(24)))
            continue;
        // The far sides are tested at top + h and left + w because the marks of a closing edge lie
        // one cell past the box.
        if (w >= px(24) && h >= px(18) && rowTest(box, c.top) && rowTest(box, c.top + h) && columnTest(box, c.left)
            && columnTest(box, c.left + w)) {
            // Groups that are not framed but too large for text still count as regions; the rest
            // are glyph-sized pieces to be merged into lines and paragraphs.
            result.boxes.append(box);
        } else if (h > px(36) || w > px(240)) {
            if (w >= px(16) && h >= px(16))
                result.boxes.append(box);
        } else {
            pieces.append(box);
        }
    }

    QList<QRect> lines;
    for (const QRect& line : mergeHorizontally(pieces, px)) {
        if (line.height() >= px(6) && line.width() >= px(6))
            lines.append(line);
    }
    for (const QRect& block : mergeVertically(lines, px)) {
        if (block.width() >= px(16) && block.height() >= px(10))
            result.blocks.append(block);
    }

    // Starts at 1 because the first row has nothing above it and so no horizontal marks.
    for (int y = 1; y < height; ++y) {
        scanRuns(
            width, [&](int x) { return (map.at(x, y) & horizontalEdge) != 0; },
            [&](int x0, int x1) {
                const int length = x1 - x0;
                if (length < px(24))
                    return;
                int above = 0;
                int below = 0;
                // Looks two rows away, since a line one pixel thick already marks both its own row
                // and the next.
                for (int x = x0; x < x1; ++x) {
                    above += (map.at(x, y - 2) & horizontalEdge) != 0;
                    below += (map.at(x, y + 2) & horizontalEdge) != 0;
                }
                // Keeps the run if at least one side is quiet, which rejects text and texture: a
                // run of 40 needs fewer than 10 marks above or below.
                if (std::min(above, below) * 4 < length)
                    result.horizontalLines.push_back({y, x0, x1});
            });
    }
    for (int x = 1; x < width; ++x) {
        scanRuns(
            height, [&](int y) { return (map.at(x, y) & verticalEdge) != 0; },
            [&](int y0, int y1) {
                const int length = y1 - y0;
                if (length < px(14))
                    return;
                int left = 0;
                int right = 0;
                for (int y = y0; y < y1; ++y) {
                    left += (map.at(x - 2, y) & verticalEdge) != 0;
                    right += (map.at(x + 2, y) & verticalEdge) != 0;
                }
                if (std::min(left, right) * 4 < length)
                    result.verticalLines.push_back({x, y0, y1});
            });
    }
    // The area's own borders count as lines, so a panel that reaches the edge can still be closed.
    result.horizontalLines.push_back({0, 0, width});
    result.horizontalLines.push_back({height, 0, width});
    result.verticalLines.push_back({0, 0, height});
    result.verticalLines.push_back({width, 0, height});
    // boxesAt depends on this order for its nearest-first lists and its early breaks.
    std::stable_sort(result.horizontalLines.begin(), result.horizontalLines.end(),
        [](const HorizontalLine& a, const HorizontalLine& b) { return a.y < b.y; });
    std::stable_sort(result.verticalLines.begin(), result.verticalLines.end(),
        [](const VerticalLine& a, const VerticalLine& b) { return a.x < b.x; });
    return result;
}

QList<QRect> ElementReader::boxesAt(const PictureElements& e, const QPoint& p)
{
    const Scaled px{e.scale};
    const int b = px(12);
    std::vector<const VerticalLine*> left;
    std::vector<const VerticalLine*> right;
    for (const VerticalLine& v : e.verticalLines) {
        if (v.y0 - b <= p.y() && p.y() < v.y1 + b)
            (v.x <= p.x() ? left : right).push_back(&v);
    }
    // With at most 48 lines on each side, the pair loop below stays within 2304 pairs however busy
    // the picture is.
    std::reverse(left.begin(), left.end()); // nearest first
    left.resize(std::min<std::size_t>(left.size(), 48));
    right.resize(std::min<std::size_t>(right.size(), 48));
    std::vector<const HorizontalLine*> upper;
    std::vector<const HorizontalLine*> lower;
    for (const HorizontalLine& h : e.horizontalLines) {
        if (h.x0 - b <= p.x() && p.x() < h.x1 + b)
            (h.y <= p.y() ? upper : lower).push_back(&h);
    }
    std::reverse(upper.begin(), upper.end());

    QList<QRect> boxes;
    const int minWidth = px(24);
    const int minHeight = px(16);
    for (const VerticalLine* l : left) {
        for (const VerticalLine* r : right) {
            const int w = r->x - l->x;
            if (w < minWidth)
                continue;
            // A horizontal line may stop short of each side by a quarter of the width, at most 12
            // scaled pixels.
            const int m = std::min(w / 4, b);
            const auto spans = [&](const HorizontalLine* h) { return h->x0 <= l->x + m && h->x1 >= r->x - m; };
            const HorizontalLine* nearTop = nullptr;
            const HorizontalLine* farTop = nullptr;
            for (const HorizontalLine* h : upper) {
                // Lines further on lie even higher, beyond where the two sides begin, so the
                // search ends.
                if (h->y < std::max(l->y0, r->y0) - b)
                    break;
                if (spans(h)) {
                    nearTop = nearTop ? nearTop : h;
                    farTop = h;
                }
            }
            const HorizontalLine* nearBottom = nullptr;
            const HorizontalLine* farBottom = nullptr;
            for (const HorizontalLine* h : lower) {
                if (h->y > std::min(l->y1, r->y1) + b)
                    break;
                if (spans(h)) {
                    nearBottom = nearBottom ? nearBottom : h;
                    farBottom = h;
                }
            }
            // Both sides must also reach the top and bottom, within a quarter of the height,
            // before the box counts as closed.
            const auto addClosed = [&](const HorizontalLine* top, const HorizontalLine* bottom) {
                const int k = bottom->y - top->y;
                if (k < minHeight)
                    return;
                const int reach = std::min(k / 4, b);
                const auto covers
                    = [&](const VerticalLine* v) { return v->y0 <= top->y + reach && v->y1 >= bottom->y - reach; };
                if (covers(l) && covers(r))
                    boxes.append(QRect(l->x, top->y, w, k));
            };
            if (nearTop && nearBottom)
                addClosed(nearTop, nearBottom);
            // The outermost pair gives the enclosing box. With lines at 0, 20, 40 and 60, sides
            // running the full height and the point at 30, the near pair gives the cell from 20 to
            // 40 and the far pair the column from 0 to 60.
            if (farTop && farBottom && !(farTop == nearTop && farBottom == nearBottom))
                addClosed(farTop, farBottom);
        }
    }
    return boxes;
}

QList<QRect> ElementReader::candidatesAt(const PictureElements& e, const QPoint& point)
{
    if (!e.area.contains(point))
        return {};
    const Scaled px{e.scale};
    const int a = px(3);
    const QPoint p = point - e.area.topLeft();
    const QRect whole(0, 0, e.area.width(), e.area.height());
    // Leaves out what misses the point, is too small to pick, or is practically the whole area.
    const auto usable = [&](const QRect& r) {
        return r.contains(p) && r.width() >= px(16) && r.height() >= px(10) && !nearlyEqual(r, whole, a);
    };

    QList<QRect> found;
    for (const QRect& box : e.boxes) {
        if (usable(box))
            found.append(box);
    }
    // Only the framed boxes found so far are consulted below, not the line boxes appended in the
    // loop.
    const qsizetype framed = found.size();
    for (const QRect& box : boxesAt(e, p)) {
        if (!usable(box))
            continue;
        // A line box spanning the same rows as a framed box up to 48 high is only a slice of it,
        // for example 60 by 30 inside 200 by 30, and is skipped.
        const bool cellOfLine = std::any_of(found.begin(), found.begin() + framed, [&](const QRect& q) {
            return q.height() <= px(48) && grown(q, a).contains(box) && !nearlyEqual(q, box, a)
                && std::abs(q.top() - box.top()) <= a && std::abs(q.bottom() - box.bottom()) <= a;
        });
        if (!cellOfLine)
            found.append(box);
    }
    const qsizetype withBoxes = found.size();
    for (const QRect& block : e.blocks) {
        if (!usable(block))
            continue;
        const std::int64_t blockArea = areaOf(block);
        // A block that fills a good part of its box adds no useful step. In a box of 200 by 40, a
        // block of 100 by 20 is covered by the quarter rule and one of 50 by 20 by the eighth rule
        // for low boxes.
        const bool covered = std::any_of(found.begin(), found.begin() + withBoxes, [&](const QRect& r) {
            return grown(r, a).contains(block)
                && (blockArea * 4 >= areaOf(r) || (r.height() <= px(96) && blockArea * 8 >= areaOf(r)));
        });
        if (!covered)
            found.append(block);
    }
    std::stable_sort(found.begin(), found.end(), [](const QRect& l, const QRect& r) { return areaOf(l) < areaOf(r); });

    // Builds a nested chain from the smallest up. A near duplicate is replaced by the larger one;
    // the next step must contain the last and have at least 10 percent more area, so after 5000 it
    // needs 5500. Rectangles that only overlap are passed over.
    QList<QRect> chain;
    for (const QRect& g : found) {
        if (chain.isEmpty())
            chain.append(g);
        else if (nearlyEqual(g, chain.last(), a))
            chain.last() = g;
        else if (grown(g, a).contains(chain.last()) && areaOf(g) * 10 >= areaOf(chain.last()) * 11)
            chain.append(g);
    }
    for (QRect& r : chain)
        r.translate(e.area.topLeft());
    return chain;
}

QList<QRect> mergeElementRects(const QList<QRect>& candidates, const QList<QRect>& extra, double scale)
{
    if (candidates.isEmpty() || extra.isEmpty())
        return candidates;
    const Scaled px{scale > 0 ? scale : 1.0};
    const QRect& r = candidates.first();
    // A first candidate this small is fine enough already and is left alone.
    if (r.height() <= px(48) || (r.width() <= px(240) && r.height() <= px(96)))
        return candidates;
    const int d = px(5);
    QList<QRect> merged;
    for (const QRect& x : extra) {
        // Takes only extras inside the first candidate, with a small tolerance, and clips them to
        // it. Their order is kept, so extra should arrive smallest first.
        if (x.intersects(r) && grown(r, d).contains(x) && !nearlyEqual(x, r, d))
            merged.append(x.intersected(r));
    }
    return merged + candidates;
}

ElementReader::ElementReader(std::shared_ptr<Shared> shared)
    : shared_(std::move(shared))
{
}

std::unique_ptr<ElementReader> ElementReader::start(QObject* target, std::function<void()> ready)
{
    auto shared = std::make_shared<Shared>();
    shared->target = target;
    shared->ready = std::move(ready);
    return std::unique_ptr<ElementReader>(new ElementReader(std::move(shared)));
}

// Does not wait for running jobs: they finish their read, find no target and discard the result.
ElementReader::~ElementReader()
{
    QMutexLocker lock(&shared_->mutex);
    shared_->target = nullptr;
    shared_->ready = nullptr;
}

QList<QRect> ElementReader::elementsAt(const QImage& picture, const QRect& area, double scale, const QPoint& point)
{
    if (picture.isNull() || area.isEmpty())
        return {};
    const qint64 key = picture.cacheKey();
    if (const Shared::Entry* entry = shared_->find(key, area))
        return entry->elements ? candidatesAt(*entry->elements, point) : QList<QRect>();
    // The empty entry goes in before the thread starts, so further hover queries return nothing
    // instead of starting a second read.
    shared_->entries.push_back({key, area, nullptr});
    std::thread([shared = shared_, picture, area, scale, key] {
        QElapsedTimer timer;
        timer.start();
        auto elements = std::make_shared<const PictureElements>(read(picture, area, scale));
        const qint64 ms = timer.elapsed();
        QMutexLocker lock(&shared->mutex);
        if (!shared->target)
            return;
        // Posted with the mutex held, so the destructor cannot clear the target in between; the
        // call is queued and does not run here.
        QMetaObject::invokeMethod(
            shared->target.data(),
            [shared, elements, key, area, ms] {
                std::function<void()> ready;
                {
                    QMutexLocker lock(&shared->mutex);
                    // Checked again because the reader may have been destroyed while the call
                    // waited in the queue.
                    if (!shared->target)
                        return;
                    // Copied so that it runs without the lock: a callback that destroys the reader
                    // would otherwise block on the mutex in the destructor.
                    ready = shared->ready;
                }
                Shared::Entry* entry = shared->find(key, area);
                if (!entry)
                    return;
                // Stored before ready runs, so a query made from the callback already gets the
                // rectangles.
                entry->elements = elements;
                qInfo().noquote() << QStringLiteral("Screen capture: elements read from a %1x%2 area in %3 ms")
                                         .arg(area.width())
                                         .arg(area.height())
                                         .arg(ms);
                if (ready)
                    ready();
            },
            Qt::QueuedConnection);
    }).detach();
    return {};
}

} // namespace qx::capture
