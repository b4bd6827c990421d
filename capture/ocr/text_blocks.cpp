#include "capture/ocr/text_blocks.h"

#include "capture/ocr/side_by_side.h"

#include <algorithm>
#include <iterator>
#include <optional>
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
// Across a change of fill (a side navigation beside its page) more of them
// may: a table's columns share one fill, and all its cells stand level.
constexpr double mostLevelBoxesAtFill = 0.8;
constexpr double levelShare = 0.2; // of the lower box's height, between middles
// A gutter without an edge parts sides of which no two boxes stand level when
// it is at least this many line heights wide, unless the sides take turns
// down the page this often without any of their lines meeting.
constexpr double clearGutterLines = 1.0;
constexpr int mostTurns = 2;
// A panel is taken whole when it holds this many rows; a button or a text
// field stays part of its row.
constexpr int leastPanelRows = 2;
constexpr double leastPanelSideLines = 2.0;
// How far rounded corners may shorten a panel's sides, in line heights.
constexpr double cornerLines = 0.8;
// Panels standing level for this share of the lower one are side by side.
constexpr double sideBySideShare = 0.5;
// Items this near a gap, in line heights, lie along it.
constexpr double alongGapLines = 2.0;
// Windows under windows under windows are found; deeper ones are not.
constexpr int layers = 3;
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

// Whether the spans cover most of [from, to] and leave no hole in it longer
// than `hole`, nor at its ends when `toTheEnds`.
bool covers(std::vector<std::pair<double, double>> spans, double from, double to, double hole, bool toTheEnds)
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
    if (toTheEnds && !spans.empty())
        widest = std::max({widest, spans.front().first - from, to - reach});
    return covered >= coveredShare * (to - from) && widest <= hole;
}

// Whether the edges lying between `low` and `high` cover [from, to] as one
// line: mostly, with holes no longer than `hole` (at its ends too when `toTheEnds`).
bool coveredBetween(const std::vector<Separator>& edges, double low, double high, double from, double to, double hole,
    bool toTheEnds = false)
{
    if (to <= from)
        return false;
    std::vector<std::pair<double, double>> spans;
    for (const Separator& e : edges) {
        if (e.position >= low && e.position <= high)
            spans.emplace_back(e.from, e.to);
    }
    return covers(std::move(spans), from, to, hole, toTheEnds);
}

// The position nearest to `at`, between `low` and `high`, where edges cover
// [from, to] as one line, to its ends (edges within `band` of it taken
// together, with no hole longer than twice that); none when there is no such
// place.
std::optional<double> sideBetween(
    const std::vector<Separator>& edges, double at, double low, double high, double from, double to, double band)
{
    std::vector<double> places;
    for (const Separator& e : edges) {
        if (e.position >= low && e.position <= high && e.to > from && e.from < to)
            places.push_back(e.position);
    }
    std::sort(places.begin(), places.end(), [&](double a, double b) { return std::abs(a - at) < std::abs(b - at); });
    for (const double place : places) {
        if (coveredBetween(edges, place - band, place + band, from, to, 2 * band, true))
            return place;
    }
    return std::nullopt;
}

// Rectangles whose four sides are edges (or the picture's borders): at least
// `least` on either side, most of each side covered. Rounded corners shorten
// the sides: the top and bottom may stand up to `corner` beyond the ends of
// the sides' edges, and need only be covered between the corners. A slice of
// a grid, whose two opposite sides run on past the same end (a table's column
// or row), is no rectangle of its own.
std::vector<Rect> closedRectangles(const Separators& separators, double least, double tolerance, double corner)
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
            Rect rect{l.position, std::max(l.from, r.from), r.position, std::min(l.to, r.to)};
            if (rect.bottom - rect.top < least)
                continue;
            const double from = rect.left + corner;
            const double to = rect.right - corner;
            const std::optional<double> top
                = sideBetween(across, rect.top, rect.top - corner, rect.top + tolerance, from, to, tolerance);
            const std::optional<double> bottom
                = sideBetween(across, rect.bottom, rect.bottom - tolerance, rect.bottom + corner, from, to, tolerance);
            if (!top || !bottom)
                continue;
            rect.top = std::min(rect.top, *top);
            rect.bottom = std::max(rect.bottom, *bottom);
            // Both sides run on through the corners, unbroken (a grid's lines
            // cross there; two panels side by side leave a gap).
            const double on = 2 * tolerance;
            const auto runsOn = [&](const std::vector<Separator>& edges, double at, double end) {
                return coveredBetween(edges, at - tolerance, at + tolerance, end - on, end + on, tolerance / 2);
            };
            const auto slice = [&](const std::vector<Separator>& edges, double first, double second, double end) {
                return runsOn(edges, first, end) && runsOn(edges, second, end);
            };
            if (slice(across, rect.top, rect.bottom, rect.left) || slice(across, rect.top, rect.bottom, rect.right)
                || slice(down, rect.left, rect.right, rect.top) || slice(down, rect.left, rect.right, rect.bottom))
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

// Rectangles that may make panels; `under[k]` holds the rectangles over part
// of rectangle k (a window over another).
struct Rectangles {
    std::vector<Rect> rects;
    std::vector<std::vector<size_t>> under;
};

class Blocks {
public:
    Blocks(const QList<TextBox>& boxes, const Separators& separators);
    QList<Row> rows() const { return order(page_); }

private:
    Rectangles panelRectangles(const QList<TextBox>& boxes) const;
    void findPanels(const QList<TextBox>& boxes);
    QList<Row> order(const std::vector<Item>& items) const;
    std::vector<std::vector<Item>> cut(const std::vector<Item>& items, Axis axis) const;
    bool parts(
        const std::vector<Item>& before, const std::vector<Item>& after, double from, double to, Axis axis) const;
    QList<Row> leaf(const std::vector<Item>& items) const;

    const Separators& separators_;
    std::vector<Separator> fillEdges_; // the vertical edges where the fill changes
    double line_ = 0;
    double tolerance_ = 0;
    bool rightToLeft_ = false; // most of its letters are of right-to-left scripts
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

// Whether more of the boxes' letters are of right-to-left scripts (Arabic,
// Hebrew) than of left-to-right ones.
bool rightToLeftPage(const QList<TextBox>& boxes)
{
    qsizetype rightToLeft = 0, leftToRight = 0;
    for (const TextBox& box : boxes) {
        for (const QChar c : box.text) {
            const QChar::Direction direction = c.direction();
            rightToLeft += direction == QChar::DirR || direction == QChar::DirAL;
            leftToRight += direction == QChar::DirL;
        }
    }
    return rightToLeft > leftToRight;
}

Blocks::Blocks(const QList<TextBox>& boxes, const Separators& separators)
    : separators_(separators)
    , line_(medianHeight(boxes))
    , tolerance_(std::max(4.0, 0.5 * line_))
    , rightToLeft_(rightToLeftPage(boxes))
{
    std::copy_if(separators.down.begin(), separators.down.end(), std::back_inserter(fillEdges_),
        [](const Separator& s) { return s.fill; });
    findPanels(boxes);
}

// The picture's edges with those that run into one of the rectangles from
// outside, ending at its side or inside it, going on under it to its far
// side (and under the next one there): the sides of a window that others
// cover in part.
Separators underneath(const Separators& separators, const std::vector<Rect>& over, double reach)
{
    // An edge along [from, to] at a position across [low, high] of a rectangle
    // spanning [start, end] along it.
    const auto extend = [&](Separator& e, double low, double high, double start, double end) {
        if (e.position <= low || e.position >= high)
            return false;
        bool changed = false;
        if (e.from < start - reach && e.to >= start - reach && e.to < end) {
            e.to = end;
            changed = true;
        }
        if (e.to > end + reach && e.from <= end + reach && e.from > start) {
            e.from = start;
            changed = true;
        }
        return changed;
    };
    Separators out = separators;
    for (bool changed = true; changed;) {
        changed = false;
        for (const Rect& r : over) {
            for (Separator& e : out.down)
                changed = extend(e, r.left, r.right, r.top, r.bottom) || changed;
            for (Separator& e : out.across)
                changed = extend(e, r.top, r.bottom, r.left, r.right) || changed;
        }
    }
    return out;
}

// Rectangles no text runs across, each inside or apart from every other,
// first those whose four sides show, then a layer at a time those whose sides
// go on under them (a window under another).
Rectangles Blocks::panelRectangles(const QList<TextBox>& boxes) const
{
    const double least = leastPanelSideLines * line_;
    const double corner = std::max(tolerance_, cornerLines * line_);
    const Rect page{0, 0, separators_.width, separators_.height};
    const auto partlyUnder = [&](const Rect& a, const Rect& b) {
        return !inside(a, b, tolerance_) && !inside(b, a, tolerance_) && !apart(a, b, tolerance_);
    };

    Rectangles out;
    std::vector<Rect>& kept = out.rects;
    Separators edges = separators_;
    for (int layer = 0; layer < layers; ++layer) {
        const size_t earlier = kept.size();
        std::vector<Rect> found = closedRectangles(edges, least, tolerance_, corner);
        std::erase_if(found, [&](const Rect& r) {
            if (inside(page, r, tolerance_))
                return true;
            std::vector<const Rect*> over;
            for (size_t k = 0; k < earlier; ++k) {
                if (partlyUnder(r, kept[k]))
                    over.push_back(&kept[k]);
            }
            // A rectangle found under others has a corner hidden under one.
            const auto cornerUnder = [&](const Rect* o) {
                const auto within = [&](double x, double y) {
                    return x > o->left + tolerance_ && x < o->right - tolerance_ && y > o->top + tolerance_
                        && y < o->bottom - tolerance_;
                };
                return within(r.left, r.top) || within(r.right, r.top) || within(r.left, r.bottom)
                    || within(r.right, r.bottom);
            };
            if (layer > 0 && std::none_of(over.begin(), over.end(), cornerUnder))
                return true;
            const Rect within{r.left + tolerance_, r.top + tolerance_, r.right - tolerance_, r.bottom - tolerance_};
            return std::any_of(boxes.begin(), boxes.end(), [&](const TextBox& box) {
                const Rect b = rectOf(box);
                return !inside(b, r, tolerance_) && !apart(b, within, 0)
                    && std::none_of(over.begin(), over.end(), [&](const Rect* o) { return inside(b, *o, tolerance_); });
            });
        });
        // Of rectangles one inside the other holding the same lines the
        // tightest: the sides of two panels side by side close a rectangle
        // about either.
        std::vector<std::vector<bool>> holds;
        for (const Rect& r : found) {
            std::vector<bool> in(size_t(boxes.size()));
            for (qsizetype b = 0; b < boxes.size(); ++b)
                in[size_t(b)] = inside(rectOf(boxes[b]), r, tolerance_);
            holds.push_back(std::move(in));
        }
        std::vector<Rect> tightest;
        for (size_t i = 0; i < found.size(); ++i) {
            bool loose = false;
            for (size_t j = 0; j < found.size() && !loose; ++j)
                loose = found[j].area() < found[i].area() && inside(found[j], found[i], 0) && holds[j] == holds[i];
            if (!loose)
                tightest.push_back(found[i]);
        }
        std::stable_sort(
            tightest.begin(), tightest.end(), [](const Rect& a, const Rect& b) { return a.area() > b.area(); });
        for (const Rect& r : tightest) {
            std::vector<size_t> over;
            bool fits = true;
            for (size_t k = 0; k < kept.size() && fits; ++k) {
                const bool same = inside(kept[k], r, tolerance_) && inside(r, kept[k], tolerance_);
                if (k < earlier && partlyUnder(r, kept[k]))
                    over.push_back(k);
                else
                    fits = !same
                        && (inside(r, kept[k], tolerance_) || inside(kept[k], r, tolerance_)
                            || apart(r, kept[k], tolerance_));
            }
            if (fits) {
                kept.push_back(r);
                out.under.push_back(std::move(over));
            }
        }
        if (kept.size() == earlier)
            break;
        edges = underneath(separators_, kept, corner);
    }
    return out;
}

void Blocks::findPanels(const QList<TextBox>& boxes)
{
    const auto [kept, under] = panelRectangles(boxes);

    // Each box and each rectangle belongs to the smallest rectangle holding
    // it that no other holding it lies over.
    const auto holder = [&](const Rect& r, double smallest) {
        std::vector<size_t> holding;
        for (size_t k = 0; k < kept.size(); ++k) {
            if (kept[k].area() > smallest && inside(r, kept[k], tolerance_))
                holding.push_back(k);
        }
        int best = -1;
        for (const size_t k : holding) {
            const bool covered = std::any_of(under[k].begin(), under[k].end(),
                [&](size_t o) { return std::find(holding.begin(), holding.end(), o) != holding.end(); });
            if (!covered && (best < 0 || kept[k].area() < kept[best].area()))
                best = int(k);
        }
        return best;
    };
    std::vector<int> parent(kept.size());
    for (size_t k = 0; k < kept.size(); ++k)
        parent[k] = holder(kept[k], kept[k].area());
    std::vector<int> owner(boxes.size());
    std::vector<QList<const TextBox*>> held(kept.size());
    for (qsizetype b = 0; b < boxes.size(); ++b) {
        owner[b] = holder(rectOf(boxes[b]), 0);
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
        std::vector<std::vector<Item>> pieces = cut(items, axis);
        if (pieces.size() > 1) {
            if (axis == Axis::Down && rightToLeft_)
                std::reverse(pieces.begin(), pieces.end());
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

// Whether two boxes meet: they share at least half of the lower one's rows.
bool meet(const TextBox& p, const TextBox& q)
{
    const double shared = std::min(p.bottom, q.bottom) - std::max(p.top, q.top);
    return shared >= 0.5 * std::min(p.bottom - p.top, q.bottom - q.top);
}

// The share of the boxes of the side with fewer that stand in `relation`
// (level, meet) with a box of the other side.
double shareAcross(
    const std::vector<Item>& one, const std::vector<Item>& other, bool (*relation)(const TextBox&, const TextBox&))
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
    qsizetype related = 0;
    for (const TextBox* p : a)
        related += std::any_of(b.begin(), b.end(), [&](const TextBox* q) { return relation(*p, *q); });
    return double(related) / double(a.size());
}

// Whether the two sides' boxes take turns down the page, none of them
// meeting one of the other side: the messages of a chat, left and right.
bool takingTurns(const std::vector<Item>& before, const std::vector<Item>& after)
{
    if (shareAcross(before, after, meet) > 0)
        return false;
    std::vector<std::pair<double, bool>> middles;
    for (const auto& [side, first] : {std::pair{&before, true}, std::pair{&after, false}}) {
        for (const Item& i : *side) {
            if (i.box)
                middles.emplace_back(i.box->top + i.box->bottom, first);
        }
    }
    std::sort(middles.begin(), middles.end());
    int turns = 0;
    for (size_t i = 1; i < middles.size(); ++i)
        turns += middles[i].second != middles[i - 1].second;
    return turns > mostTurns;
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
    if (axis == Axis::Across) {
        // Panels along one side of the gap part it too (rows of cards): only
        // running text, which may stand in columns, needs an edge.
        const auto panelsOnly = [&](const std::vector<Item>& side, bool above) {
            return std::all_of(side.begin(), side.end(), [&](const Item& i) {
                const bool along
                    = above ? i.rect.bottom > from - alongGapLines * line_ : i.rect.top < to + alongGapLines * line_;
                return !along || i.panel >= 0;
            });
        };
        return coveredBetween(separators_.across, low, high, extent.left, extent.right, tolerance_)
            || panelsOnly(before, true) || panelsOnly(after, false);
    }
    // Sides one above the other are read top to bottom, whatever parts them.
    const auto span = [](const std::vector<Item>& side) {
        std::pair<double, double> out{side.front().rect.top, side.front().rect.bottom};
        for (const Item& i : side)
            out = {std::min(out.first, i.rect.top), std::max(out.second, i.rect.bottom)};
        return out;
    };
    const auto [beforeTop, beforeBottom] = span(before);
    const auto [afterTop, afterBottom] = span(after);
    if (beforeBottom <= afterTop || afterBottom <= beforeTop)
        return false;
    const bool edge = coveredBetween(separators_.down, low, high, extent.top, extent.bottom, tolerance_);
    const bool fill = edge && coveredBetween(fillEdges_, low, high, extent.top, extent.bottom, tolerance_);
    const double levelled = shareAcross(before, after, level);
    return (edge && levelled <= mostLevelBoxes) || (fill && levelled <= mostLevelBoxesAtFill)
        || (levelled == 0 && to - from >= clearGutterLines * line_ && !takingTurns(before, after));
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
    // Panels top to bottom, those side by side (standing level for at least
    // half of the lower one, even where they overlap: windows in a row) left
    // to right, right to left on a right-to-left page.
    const auto first = [&](const Item* a, const Item* b) {
        const double shared = std::min(a->rect.bottom, b->rect.bottom) - std::max(a->rect.top, b->rect.top);
        const double lower = std::min(a->rect.bottom - a->rect.top, b->rect.bottom - b->rect.top);
        if (shared < sideBySideShare * lower)
            return a->rect.top < b->rect.top;
        return rightToLeft_ ? a->rect.right > b->rect.right : a->rect.left < b->rect.left;
    };
    std::stable_sort(
        panels.begin(), panels.end(), [](const Item* a, const Item* b) { return a->rect.top < b->rect.top; });
    for (size_t i = 0; i < panels.size(); ++i) {
        // The highest of those no other one left comes before, else the highest.
        size_t pick = i;
        for (size_t j = i; j < panels.size(); ++j) {
            const bool preceded = std::any_of(panels.begin() + qsizetype(i), panels.end(),
                [&](const Item* other) { return other != panels[j] && first(other, panels[j]); });
            if (!preceded) {
                pick = j;
                break;
            }
        }
        std::rotate(
            panels.begin() + qsizetype(i), panels.begin() + qsizetype(pick), panels.begin() + qsizetype(pick) + 1);
    }
    // A panel is read where the reading reaches its top.
    QList<Row> out;
    size_t next = 0;
    std::vector<QRectF> placed;
    for (const Item* p : panels)
        placed.emplace_back(QPointF(p->rect.left, p->rect.top), QPointF(p->rect.right, p->rect.bottom));
    for (const Row& row : sideBySide(groupRowsOf(loose), line_, rightToLeft_, placed)) {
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
