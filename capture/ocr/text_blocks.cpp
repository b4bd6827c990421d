#include "capture/ocr/text_blocks.h"

#include "capture/ocr/side_by_side.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qx::capture::ocr {

namespace {

// The share of a cut's length, or of a panel's side, its edges must cover.
constexpr double coveredShare = 0.9;
// The most of one side's boxes that may stand level with the other side's
// across a cut at an edge: a navigation's rows are level with the panel's
// beside it now and then, a table's cells always.
constexpr double mostLevelBoxes = 0.5;
constexpr double levelShare = 0.2; // of the lower box's height, between middles
// A gutter without an edge parts sides of which no two boxes stand level when
// it is at least this many line heights wide.
constexpr double clearGutterLines = 1.0;
// A panel is taken whole when it holds this many rows; a button or a text
// field stays part of its row.
constexpr int leastPanelRows = 2;
constexpr double leastPanelSideLines = 2.0;
// Edges this near the gap between two items still part them.
constexpr double edgeSlack = 2.0;

struct Rect {
    double left = 0, top = 0, right = 0, bottom = 0;
    double area() const { return (right - left) * (bottom - top); }
};

Rect rectOf(const TextBox& box)
{
    return {box.left, box.top, box.right, box.bottom};
}

bool inside(const Rect& inner, const Rect& outer, double tolerance)
{
    return inner.left >= outer.left - tolerance && inner.right <= outer.right + tolerance
        && inner.top >= outer.top - tolerance && inner.bottom <= outer.bottom + tolerance;
}

bool apart(const Rect& a, const Rect& b, double tolerance)
{
    return a.right <= b.left + tolerance || b.right <= a.left + tolerance || a.bottom <= b.top + tolerance
        || b.bottom <= a.top + tolerance;
}

// Whether the spans cover most of [from, to] and leave no hole in it longer than `hole`.
bool covers(std::vector<std::pair<double, double>> spans, double from, double to, double hole)
{
    for (auto& [start, end] : spans) {
        start = std::max(start, from);
        end = std::min(end, to);
    }
    std::erase_if(spans, [](const auto& s) { return s.first >= s.second; });
    std::sort(spans.begin(), spans.end());
    double covered = 0;
    double reach = from;
    double widest = 0;
    for (const auto& [start, end] : spans) {
        if (reach > from)
            widest = std::max(widest, start - reach);
        covered += std::max(0.0, end - std::max(start, reach));
        reach = std::max(reach, end);
    }
    return covered >= coveredShare * (to - from) && widest <= hole;
}

// Whether the edges lying between `low` and `high` cover [from, to] as one
// line: mostly, with holes no longer than `hole`.
bool coveredBetween(const std::vector<Separator>& edges, double low, double high, double from, double to, double hole)
{
    if (to <= from)
        return false;
    std::vector<std::pair<double, double>> spans;
    for (const Separator& e : edges) {
        if (e.position >= low && e.position <= high)
            spans.emplace_back(e.from, e.to);
    }
    return covers(std::move(spans), from, to, hole);
}

// Rectangles whose four sides are edges (or the picture's borders): at least
// `least` on either side, most of each side covered. A slice of a grid, whose
// two opposite sides run on past the same end (a table's column or row), is
// no rectangle of its own.
std::vector<Rect> closedRectangles(const Separators& separators, double least, double tolerance)
{
    std::vector<Separator> across = separators.across;
    std::vector<Separator> down = separators.down;
    across.push_back({0, 0, separators.width});
    across.push_back({separators.height, 0, separators.width});
    down.push_back({0, 0, separators.height});
    down.push_back({separators.width, 0, separators.height});
    std::sort(down.begin(), down.end(), [](const Separator& a, const Separator& b) { return a.position < b.position; });

    std::vector<Rect> out;
    for (size_t i = 0; i < down.size(); ++i) {
        for (size_t j = i + 1; j < down.size(); ++j) {
            const Separator& l = down[i];
            const Separator& r = down[j];
            if (r.position - l.position < least)
                continue;
            const Rect rect{l.position, std::max(l.from, r.from), r.position, std::min(l.to, r.to)};
            if (rect.bottom - rect.top < least)
                continue;
            const auto side = [&](const std::vector<Separator>& edges, double at, double from, double to) {
                return coveredBetween(edges, at - tolerance, at + tolerance, from, to, 2 * tolerance);
            };
            if (!side(across, rect.top, rect.left + tolerance, rect.right - tolerance)
                || !side(across, rect.bottom, rect.left + tolerance, rect.right - tolerance))
                continue;
            const double on = 2 * tolerance;
            const auto slice = [&](const std::vector<Separator>& edges, double first, double second, double from,
                                   double to) { return side(edges, first, from, to) && side(edges, second, from, to); };
            if (slice(across, rect.top, rect.bottom, rect.left - tolerance - on, rect.left - tolerance)
                || slice(across, rect.top, rect.bottom, rect.right + tolerance, rect.right + tolerance + on)
                || slice(down, rect.left, rect.right, rect.top - tolerance - on, rect.top - tolerance)
                || slice(down, rect.left, rect.right, rect.bottom + tolerance, rect.bottom + tolerance + on))
                continue;
            out.push_back(rect);
        }
    }
    return out;
}

enum class Axis { Across, Down };

// What a region is cut among: a line box or a panel taken whole.
struct Item {
    Rect rect;
    const TextBox* box = nullptr;
    int panel = -1;
};

struct Panel {
    Rect rect;
    std::vector<Item> items; // what lies in it and in no smaller panel
};

class Blocks {
public:
    Blocks(const QList<TextBox>& boxes, const Separators& separators);
    QList<Row> rows() const { return order(page_); }

private:
    void findPanels(const QList<TextBox>& boxes);
    QList<Row> order(const std::vector<Item>& items) const;
    std::vector<std::vector<Item>> cut(const std::vector<Item>& items, Axis axis) const;
    bool parts(
        const std::vector<Item>& before, const std::vector<Item>& after, double from, double to, Axis axis) const;
    QList<Row> leaf(const std::vector<Item>& items) const;

    const Separators& separators_;
    double line_ = 0;
    double tolerance_ = 0;
    std::vector<Panel> panels_;
    std::vector<Item> page_;
};

double medianHeight(const QList<TextBox>& boxes)
{
    std::vector<double> heights;
    for (const TextBox& box : boxes)
        heights.push_back(box.bottom - box.top);
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2];
}

Blocks::Blocks(const QList<TextBox>& boxes, const Separators& separators)
    : separators_(separators)
    , line_(medianHeight(boxes))
    , tolerance_(std::max(4.0, 0.5 * line_))
{
    findPanels(boxes);
}

void Blocks::findPanels(const QList<TextBox>& boxes)
{
    // Rectangles no text runs across, largest first, each inside or apart
    // from every larger one.
    std::vector<Rect> found = closedRectangles(separators_, leastPanelSideLines * line_, tolerance_);
    const Rect page{0, 0, separators_.width, separators_.height};
    std::erase_if(found, [&](const Rect& r) {
        if (inside(page, r, tolerance_))
            return true;
        const Rect within{r.left + tolerance_, r.top + tolerance_, r.right - tolerance_, r.bottom - tolerance_};
        return std::any_of(boxes.begin(), boxes.end(),
            [&](const TextBox& box) { return !inside(rectOf(box), r, tolerance_) && !apart(rectOf(box), within, 0); });
    });
    std::stable_sort(found.begin(), found.end(), [](const Rect& a, const Rect& b) { return a.area() > b.area(); });
    std::vector<Rect> kept;
    for (const Rect& r : found) {
        const bool fits = std::all_of(kept.begin(), kept.end(), [&](const Rect& k) {
            const bool same = inside(k, r, tolerance_);
            return !same && (inside(r, k, tolerance_) || apart(r, k, tolerance_));
        });
        if (fits)
            kept.push_back(r);
    }

    // Each box and each rectangle belongs to the smallest rectangle holding it.
    const auto holder = [&](const Rect& r, size_t before) {
        int best = -1;
        for (size_t k = 0; k < before; ++k) {
            if (inside(r, kept[k], tolerance_))
                best = int(k); // later ones are smaller
        }
        return best;
    };
    std::vector<int> parent(kept.size());
    for (size_t k = 0; k < kept.size(); ++k)
        parent[k] = holder(kept[k], k);
    std::vector<int> owner(boxes.size());
    std::vector<QList<const TextBox*>> held(kept.size());
    for (qsizetype b = 0; b < boxes.size(); ++b) {
        owner[b] = holder(rectOf(boxes[b]), kept.size());
        for (int k = owner[b]; k >= 0; k = parent[k])
            held[k].append(&boxes[b]);
    }
    // Rectangles of fewer rows give their content to the nearest one kept.
    std::vector<int> panel(kept.size(), -1);
    for (size_t k = 0; k < kept.size(); ++k) {
        if (groupRowsOf(held[k]).size() >= leastPanelRows) {
            panel[k] = int(panels_.size());
            panels_.push_back({kept[k], {}});
        }
    }
    const auto keptHolder = [&](int k) {
        while (k >= 0 && panel[k] < 0)
            k = parent[k];
        return k >= 0 ? &panels_[panel[k]].items : &page_;
    };
    for (size_t k = 0; k < kept.size(); ++k) {
        if (panel[k] >= 0)
            keptHolder(parent[k])->push_back({kept[k], nullptr, panel[k]});
    }
    for (qsizetype b = 0; b < boxes.size(); ++b)
        keptHolder(owner[b])->push_back({rectOf(boxes[b]), &boxes[b], -1});
}

QList<Row> Blocks::order(const std::vector<Item>& items) const
{
    if (items.size() == 1 && items[0].panel >= 0)
        return order(panels_[items[0].panel].items);
    for (const Axis axis : {Axis::Across, Axis::Down}) {
        const std::vector<std::vector<Item>> pieces = cut(items, axis);
        if (pieces.size() > 1) {
            QList<Row> out;
            for (const std::vector<Item>& piece : pieces)
                out += order(piece);
            return out;
        }
    }
    return leaf(items);
}

std::vector<std::vector<Item>> Blocks::cut(const std::vector<Item>& items, Axis axis) const
{
    const bool across = axis == Axis::Across;
    const auto start = [&](const Item& i) { return across ? i.rect.top : i.rect.left; };
    const auto end = [&](const Item& i) { return across ? i.rect.bottom : i.rect.right; };
    std::vector<Item> sorted = items;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const Item& a, const Item& b) { return start(a) < start(b); });

    std::vector<std::vector<Item>> out(1);
    double reach = end(sorted.front());
    out.back().push_back(sorted.front());
    for (size_t k = 1; k < sorted.size(); ++k) {
        // Panels side by side share their border.
        if (start(sorted[k]) > reach - edgeSlack) {
            const std::vector<Item> after(sorted.begin() + qsizetype(k), sorted.end());
            std::vector<Item> before;
            for (const std::vector<Item>& piece : out)
                before.insert(before.end(), piece.begin(), piece.end());
            if (parts(before, after, reach, start(sorted[k]), axis))
                out.emplace_back();
        }
        out.back().push_back(sorted[k]);
        reach = std::max(reach, end(sorted[k]));
    }
    return out;
}

// Whether two boxes stand level: their middles within a fifth of the lower
// one's height (a row of a table or a form, not lines that happen to meet).
bool level(const TextBox& p, const TextBox& q)
{
    const double height = std::min(p.bottom - p.top, q.bottom - q.top);
    return std::abs(p.top + p.bottom - q.top - q.bottom) / 2 <= levelShare * height;
}

// The share of the boxes of the side with fewer that stand level with a box
// of the other side.
double levelShareAcross(const std::vector<Item>& one, const std::vector<Item>& other)
{
    const auto boxes = [](const std::vector<Item>& items) {
        std::vector<const TextBox*> out;
        for (const Item& i : items) {
            if (i.box)
                out.push_back(i.box);
        }
        return out;
    };
    std::vector<const TextBox*> a = boxes(one);
    std::vector<const TextBox*> b = boxes(other);
    if (a.empty() || b.empty())
        return 0;
    if (a.size() > b.size())
        std::swap(a, b);
    qsizetype levelled = 0;
    for (const TextBox* p : a)
        levelled += std::any_of(b.begin(), b.end(), [&](const TextBox* q) { return level(*p, *q); });
    return double(levelled) / double(a.size());
}

bool Blocks::parts(
    const std::vector<Item>& before, const std::vector<Item>& after, double from, double to, Axis axis) const
{
    Rect extent = before.front().rect;
    for (const std::vector<Item>* side : {&before, &after}) {
        for (const Item& i : *side) {
            extent.left = std::min(extent.left, i.rect.left);
            extent.top = std::min(extent.top, i.rect.top);
            extent.right = std::max(extent.right, i.rect.right);
            extent.bottom = std::max(extent.bottom, i.rect.bottom);
        }
    }
    const double low = std::min(from, to) - edgeSlack;
    const double high = std::max(from, to) + edgeSlack;
    if (axis == Axis::Across)
        return coveredBetween(separators_.across, low, high, extent.left, extent.right, tolerance_);
    const bool edge = coveredBetween(separators_.down, low, high, extent.top, extent.bottom, tolerance_);
    const double levelled = levelShareAcross(before, after);
    return (edge && levelled <= mostLevelBoxes) || (levelled == 0 && to - from >= clearGutterLines * line_);
}

QList<Row> Blocks::leaf(const std::vector<Item>& items) const
{
    QList<const TextBox*> loose;
    std::vector<const Item*> panels;
    for (const Item& i : items) {
        if (i.box)
            loose.append(i.box);
        else
            panels.push_back(&i);
    }
    std::stable_sort(
        panels.begin(), panels.end(), [](const Item* a, const Item* b) { return a->rect.top < b->rect.top; });
    // A panel is read where the reading reaches its top.
    QList<Row> out;
    size_t next = 0;
    for (const Row& row : sideBySide(groupRowsOf(loose), line_)) {
        while (next < panels.size() && panels[next]->rect.top <= row.top)
            out += order(panels_[panels[next++]->panel].items);
        out.append(row);
    }
    while (next < panels.size())
        out += order(panels_[panels[next++]->panel].items);
    return out;
}

} // namespace

QList<Row> readingRows(const QList<TextBox>& boxes, const Separators& separators)
{
    if (boxes.isEmpty())
        return {};
    return Blocks(boxes, separators).rows();
}

} // namespace qx::capture::ocr
