/*
 * Turns recognised text lines into rows in reading order and maps points, rectangles and drags
 * onto pieces of them. layoutOf builds the Layout that the selecting functions read, and its items
 * point into the caller's lines. Hit tests give an item index, cut trims one item to an x range,
 * and pickIn and range gather such pieces in item order into a Selection, which textOf joins into
 * plain text. Coordinates are picture pixels throughout, and nothing is kept between calls.
 */
#include "capture/pins/pin_text_pick.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qx::capture::textpick {

namespace {

double squaredDistance(const QRectF& r, QPointF p)
{
    // Zero on an axis where the point lies between the two edges, so a point inside the box has
    // distance 0.
    const double dx = p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0.0);
    const double dy = p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0.0);
    return dx * dx + dy * dy;
}

bool sameRow(double centreA, double heightA, double centreB, double heightB)
{
    // The smaller height decides, so a tall heading doesn't swallow a small line beside it:
    // heights 20 and 40 need centres less than 10 apart.
    return std::abs(centreA - centreB) < std::min(heightA, heightB) / 2;
}

Selected whole(const Item& item)
{
    return {item.rect, item.line->text};
}

// One end of a dragged range: an index into Layout::items and a picture x, which may lie outside
// that item's box.
struct Caret {
    int item = 0;
    double x = 0;
};

} // namespace

bool counts(const RedactLine& line)
{
    if (line.text.isEmpty() || line.corners.size() <= 3)
        return false;
    // A box without width must not get into a layout, because cut() divides by the width.
    const QRectF box = line.corners.boundingRect();
    return box.width() > 0 && box.height() > 0;
}

Layout layoutOf(const QList<RedactLine>& lines)
{
    Layout layout;
    std::vector<Item> items;
    for (const RedactLine& line : lines) {
        if (!counts(line))
            continue;
        const QRectF box = line.corners.boundingRect();
        // The row stays 0 until the grouping below knows it.
        items.push_back({&line, box, 0, box.center().y(), box.height()});
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.centre < b.centre; });
    std::size_t start = 0;
    while (start < items.size()) {
        std::size_t end = start + 1;
        // Each candidate is compared with the first item of the row, not with its neighbour, so a
        // slanted run can't chain on. With heights of 20, centres 100 and 108 share a row, while
        // 116 starts the next.
        while (end < items.size()
            && sameRow(items[end].centre, items[end].height, items[start].centre, items[start].height))
            ++end;
        // The row was gathered by centre height; reading order inside it goes from left to right.
        std::stable_sort(items.begin() + long(start), items.begin() + long(end),
            [](const Item& a, const Item& b) { return a.rect.left() < b.rect.left(); });
        Row row{
            int(start), int(end - start), std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
        for (std::size_t i = start; i < end; ++i) {
            // The row is pushed only after this loop, so the current size is the index it will
            // get.
            items[i].row = int(layout.rows.size());
            row.top = std::min(row.top, items[i].rect.top());
            row.bottom = std::max(row.bottom, items[i].rect.bottom());
        }
        layout.rows.push_back(row);
        start = end;
    }
    layout.items = std::move(items);
    return layout;
}

double tolerance(double zoom)
{
    // About two screen pixels, held between 1 and 4 picture pixels: zoom 1 gives 2, zoom 0.25
    // gives 4 and zoom 4 gives 1. The floor of 0.05 keeps a zoom of zero from dividing.
    return std::clamp(2.0 / std::max(zoom, 0.05), 1.0, 4.0);
}

std::optional<int> itemAt(const Layout& layout, QPointF point, double t)
{
    std::optional<int> best;
    double bestScore = 0;
    for (std::size_t i = 0; i < layout.items.size(); ++i) {
        const QRectF& r = layout.items[i].rect;
        if (!r.adjusted(-t, -t, t, t).contains(point))
            continue;
        const QPointF d = point - r.center();
        // The distance to the box weighs far more than the distance to its centre, so the centre
        // mainly decides between overlapping boxes that both hold the point.
        const double score = 1000 * squaredDistance(r, point) + std::hypot(d.x(), d.y());
        if (!best || score < bestScore) {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

bool onLine(const Layout& layout, QPointF point, double t)
{
    return std::any_of(layout.items.begin(), layout.items.end(),
        [&](const Item& item) { return item.rect.adjusted(-t, -t, t, t).contains(point); });
}

std::optional<Selected> cut(const Item& item, double x1, double x2)
{
    const QRectF& r = item.rect;
    // Both ends become fractions of the item's width, the unit the character positions are
    // compared in; x1 and x2 may come in either order.
    const double lo = (std::min(x1, x2) - r.left()) / r.width();
    const double hi = (std::max(x1, x2) - r.left()) / r.width();
    if (hi <= 0 || lo >= 1)
        return std::nullopt;
    const RedactLine& line = *item.line;
    // Ends within 2 percent of both sides count as the whole line, 4 pixels each on a 200 pixel
    // box. A line without character positions can't be divided and is taken whole.
    if ((lo <= 0.02 && hi >= 0.98) || line.positions.isEmpty())
        return whole(item);
    const int length = int(line.text.size());
    int first = std::numeric_limits<int>::max();
    int last = -1;
    double pmin = 2;
    double pmax = -1;
    for (const ocr::CharPosition& p : line.positions) {
        // A position whose index doesn't fit the text is skipped, so the indexing below stays in
        // range.
        if (p.x < lo || p.x > hi || p.index < 0 || p.index >= length)
            continue;
        first = std::min(first, p.index);
        last = std::max(last, p.index);
        pmin = std::min(pmin, double(p.x));
        pmax = std::max(pmax, double(p.x));
    }
    if (last < 0)
        return std::nullopt;
    // A character outside the basic plane takes two QChars; the range must not end between them.
    if (line.text[last].isHighSurrogate() && last + 1 < length && line.text[last + 1].isLowSurrogate())
        ++last;
    // Positions are treated as character centres, so half an average character is added on both
    // sides. With 10 characters, centres from 0.25 to 0.45 give 0.2 to 0.5, which is x 40 to 100
    // in a 200 pixel box at 0.
    const double h = 0.5 / std::max(1, length);
    const double left = std::max(0.0, pmin - h);
    const double right = std::min(1.0, pmax + h);
    return Selected{QRectF(r.left() + r.width() * left, r.top(), r.width() * (right - left), r.height()),
        line.text.mid(first, last - first + 1)};
}

Selection pickIn(const Layout& layout, const QRect& rect)
{
    Selection selection;
    for (const Item& item : layout.items) {
        // The sides are built from y plus height, since QRect::bottom() is one less. A negative
        // overlap means the two don't meet.
        const double vertical = std::min(item.rect.bottom(), double(rect.y() + rect.height()))
            - std::max(item.rect.top(), double(rect.y()));
        const double horizontal = std::min(item.rect.right(), double(rect.x() + rect.width()))
            - std::max(item.rect.left(), double(rect.x()));
        if (vertical < 0.4 * item.height || horizontal <= 0)
            continue;
        if (const std::optional<Selected> piece = cut(item, rect.x(), rect.x() + rect.width()))
            selection.append(*piece);
    }
    return selection;
}

Selection range(const Layout& layout, QPointF a, QPointF b)
{
    if (layout.items.empty())
        return {};
    const auto& items = layout.items;
    const auto& rows = layout.rows;
    // A start point that misses the lines falls back to the nearest box, so a drag may begin on
    // empty ground.
    std::optional<int> start = itemAt(layout, a, 2);
    if (!start) {
        double best = std::numeric_limits<double>::max();
        for (std::size_t i = 0; i < items.size(); ++i) {
            const double d = squaredDistance(items[i].rect, a);
            if (d < best) {
                best = d;
                start = int(i);
            }
        }
    }
    const int rowA = items[std::size_t(*start)].row;

    Caret end;
    const Row& firstRow = rows.front();
    const Row& lastRow = rows.back();
    // More than one row height above the first row or below the last, the drag reaches the very
    // start or end of the text. With a last row from 100 to 120 that begins below 140.
    if (b.y() < firstRow.top - (firstRow.bottom - firstRow.top)) {
        end = {0, items.front().rect.left()};
    } else if (b.y() > lastRow.bottom + (lastRow.bottom - lastRow.top)) {
        end = {int(items.size()) - 1, items.back().rect.right()};
    } else {
        int nearest = 0;
        double best = std::numeric_limits<double>::max();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const double edge
                = b.y() < rows[r].top ? rows[r].top - b.y() : (b.y() > rows[r].bottom ? b.y() - rows[r].bottom : 0);
            // Rows may overlap; the tiny centre term then picks the row whose middle is closer,
            // without outweighing a real difference in edge distance.
            const double score = edge + 0.0001 * std::abs(b.y() - (rows[r].top + rows[r].bottom) / 2);
            if (score < best) {
                best = score;
                nearest = int(r);
            }
        }
        const Row& row = rows[std::size_t(nearest)];
        // The direction matters only in a gap between two items: the caret stays on the side the
        // drag came from, so the item beyond the gap isn't touched yet.
        const bool forward = rowA < nearest || (rowA == nearest && a.x() <= b.x());
        const int firstItem = row.first;
        const int lastItem = row.first + row.count - 1;
        if (b.x() < items[std::size_t(firstItem)].rect.left()) {
            end = {firstItem, items[std::size_t(firstItem)].rect.left()};
        } else if (b.x() > items[std::size_t(lastItem)].rect.right()) {
            end = {lastItem, items[std::size_t(lastItem)].rect.right()};
        } else {
            end = {lastItem, b.x()};
            for (int i = firstItem; i <= lastItem; ++i) {
                const QRectF& r = items[std::size_t(i)].rect;
                if (b.x() >= r.left() && b.x() <= r.right()) {
                    end = {i, b.x()};
                    break;
                }
                if (i < lastItem && b.x() > r.right() && b.x() < items[std::size_t(i + 1)].rect.left()) {
                    end = forward ? Caret{i, r.right()} : Caret{i + 1, items[std::size_t(i + 1)].rect.left()};
                    break;
                }
            }
        }
    }

    Caret begin{*start, a.x()};
    // A backward drag is put into reading order here, so the code below handles one direction.
    if (end.item < begin.item || (end.item == begin.item && end.x < begin.x))
        std::swap(begin, end);
    Selection selection;
    const Item& first = items[std::size_t(begin.item)];
    const Item& last = items[std::size_t(end.item)];
    if (begin.item == end.item) {
        if (const std::optional<Selected> piece = cut(first, begin.x, end.x))
            selection.append(*piece);
        return selection;
    }
    if (const std::optional<Selected> piece = cut(first, begin.x, first.rect.right()))
        selection.append(*piece);
    const bool acrossRows = first.row != last.row;
    // Across rows, items wholly outside the span of both end items and both points are left out,
    // which keeps a drag in one column from taking in a distant one. Within a single row nothing
    // is skipped.
    const double xmin = std::min({first.rect.left(), last.rect.left(), a.x(), b.x()});
    const double xmax = std::max({first.rect.right(), last.rect.right(), a.x(), b.x()});
    for (int i = begin.item + 1; i < end.item; ++i) {
        const Item& item = items[std::size_t(i)];
        if (acrossRows && (item.rect.right() < xmin || item.rect.left() > xmax))
            continue;
        selection.append(whole(item));
    }
    if (const std::optional<Selected> piece = cut(last, last.rect.left(), end.x))
        selection.append(*piece);
    return selection;
}

Selection all(const Layout& layout)
{
    Selection selection;
    for (const Item& item : layout.items)
        selection.append(whole(item));
    return selection;
}

QString textOf(const Selection& selection)
{
    QString text;
    for (int i = 0; i < selection.size(); ++i) {
        if (i > 0) {
            const QRectF& a = selection[i - 1].rect;
            const QRectF& b = selection[i].rect;
            // cut() keeps an item's full top and height, so a trimmed piece still passes the same
            // row test as its whole line.
            text += sameRow(a.center().y(), a.height(), b.center().y(), b.height()) ? QChar(u' ') : QChar(u'\n');
        }
        text += selection[i].text;
    }
    return text;
}

} // namespace qx::capture::textpick
