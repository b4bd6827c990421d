/*
 * Computes selection rectangles, positions for things placed near them, and zoomed picture
 * geometry, keeping no state between calls. Inside, edges are held as exclusive values, so that a
 * width is a plain difference, and they become a QRect again at the end. handleAt names the part
 * of a rectangle under a point, dragRect moves the edges that part stands for, and keepAspect
 * reshapes the outcome about the edge or corner that stayed still. Sizes bound to a ratio go
 * through fitAspect, and fitRect pushes a rectangle back into its bounds. The placement functions
 * try their spots in a fixed order and clamp when none is free.
 */
#include "capture/util/capture_geometry.h"

#include <Qt>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qx::capture {

namespace {

// QRect::right() is one less than this: a rectangle at 10 that is 5 wide has right() 14 and its
// edge at 15.
int rightEdge(const QRect& r)
{
    return r.x() + r.width();
}
int bottomEdge(const QRect& r)
{
    return r.y() + r.height();
}

bool movesLeft(SelectionHandle h)
{
    return h == SelectionHandle::Left || h == SelectionHandle::TopLeft || h == SelectionHandle::BottomLeft;
}
bool movesRight(SelectionHandle h)
{
    return h == SelectionHandle::Right || h == SelectionHandle::TopRight || h == SelectionHandle::BottomRight;
}
bool movesTop(SelectionHandle h)
{
    return h == SelectionHandle::Top || h == SelectionHandle::TopLeft || h == SelectionHandle::TopRight;
}
bool movesBottom(SelectionHandle h)
{
    return h == SelectionHandle::Bottom || h == SelectionHandle::BottomLeft || h == SelectionHandle::BottomRight;
}
// Relies on the enum's order, with the four corners as its last values. A handle added after them
// would count as a corner.
bool isCorner(SelectionHandle h)
{
    return h >= SelectionHandle::TopLeft;
}

// Orders two exclusive edges and keeps at least one pixel between them.
void orderEdges(int& low, int& high, int boundLow, int boundHigh)
{
    // An edge dragged past its opposite turns the rectangle over instead of giving a negative
    // size.
    if (low > high)
        std::swap(low, high);
    if (low == high) {
        // At the upper bound there is no room to grow, so the low edge steps back. Within 0 to
        // 100, two edges at 100 become 99 and 100, while two at 40 become 40 and 41.
        if (high >= boundHigh)
            low = std::max(boundLow, low - 1);
        else
            ++high;
    }
}

int clampInto(int value, int low, int high)
{
    // The low limit wins when the limits are reversed, so something larger than its area starts at
    // the area's left or top. std::clamp would be undefined for such limits.
    return std::max(low, std::min(high, value));
}

std::int64_t area(const QRect& r)
{
    // One factor is widened first, so the product is computed in 64 bits.
    return std::int64_t(r.width()) * r.height();
}

} // namespace

// ---- handles and cursors ----

SelectionHandle handleAt(const QRect& rect, const QPoint& point, int margin)
{
    if (rect.isEmpty())
        return SelectionHandle::None;
    // Measures from the centre of the pixel, which makes both sides of an edge equal: pixels 9 and
    // 10 are each 0.5 away from an edge at 10.
    const double px = point.x() + 0.5;
    const double py = point.y() + 0.5;
    const double left = rect.x();
    const double top = rect.y();
    const double right = rightEdge(rect);
    const double bottom = bottomEdge(rect);
    if (px < left - margin || px > right + margin || py < top - margin || py > bottom + margin)
        return SelectionHandle::None;
    const double dl = std::abs(px - left);
    const double dr = std::abs(px - right);
    const double dt = std::abs(py - top);
    const double db = std::abs(py - bottom);
    // In a rectangle narrower than the margins both sides can be near. The closer one wins, and a
    // tie goes to the left. With a width of 4, a margin of 6 and the point on column 3, the
    // distances are 3.5 and 0.5, so the right side is taken.
    const bool nearLeft = dl <= margin && (dr > margin || dl <= dr);
    const bool nearRight = dr <= margin && !nearLeft;
    const bool nearTop = dt <= margin && (db > margin || dt <= db);
    const bool nearBottom = db <= margin && !nearTop;
    // Corners are tested before sides, because a point near a corner is near both of its sides as
    // well.
    if (nearLeft && nearTop)
        return SelectionHandle::TopLeft;
    if (nearRight && nearTop)
        return SelectionHandle::TopRight;
    if (nearLeft && nearBottom)
        return SelectionHandle::BottomLeft;
    if (nearRight && nearBottom)
        return SelectionHandle::BottomRight;
    if (nearLeft)
        return SelectionHandle::Left;
    if (nearRight)
        return SelectionHandle::Right;
    if (nearTop)
        return SelectionHandle::Top;
    if (nearBottom)
        return SelectionHandle::Bottom;
    // A rectangle can be too small to have an inside at all: at a width of 10 and a margin of 6,
    // each column is within reach of a side.
    return rect.contains(point) ? SelectionHandle::Inside : SelectionHandle::None;
}

int handleCursor(SelectionHandle handle)
{
    switch (handle) {
    case SelectionHandle::Inside:
        return Qt::SizeAllCursor;
    case SelectionHandle::Left:
    case SelectionHandle::Right:
        return Qt::SizeHorCursor;
    case SelectionHandle::Top:
    case SelectionHandle::Bottom:
        return Qt::SizeVerCursor;
    case SelectionHandle::TopLeft:
    case SelectionHandle::BottomRight:
        return Qt::SizeFDiagCursor;
    case SelectionHandle::TopRight:
    case SelectionHandle::BottomLeft:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::CrossCursor;
    }
}

// ---- moving and resizing ----

QRect dragRect(const QRect& rect, SelectionHandle handle, const QPoint& delta, const QRect& bounds)
{
    // A move keeps the size and stops at the bounds; the size shrinks only when it exceeds them.
    if (handle == SelectionHandle::Inside)
        return fitRect(rect.translated(delta), bounds);
    if (handle < SelectionHandle::Left || handle > SelectionHandle::BottomRight)
        return rect;
    int left = rect.x();
    int right = rightEdge(rect);
    int top = rect.y();
    int bottom = bottomEdge(rect);
    // Moved edges are clamped before they are ordered, so an edge that crosses its opposite still
    // stops at the bounds. Edges the handle does not move stay as they came.
    if (movesLeft(handle))
        left = std::clamp(left + delta.x(), bounds.x(), rightEdge(bounds));
    if (movesRight(handle))
        right = std::clamp(right + delta.x(), bounds.x(), rightEdge(bounds));
    if (movesTop(handle))
        top = std::clamp(top + delta.y(), bounds.y(), bottomEdge(bounds));
    if (movesBottom(handle))
        bottom = std::clamp(bottom + delta.y(), bounds.y(), bottomEdge(bounds));
    // With edges at 10 and 30, dragging the left one by 35 puts it at 45, and the result runs from
    // 30 to 45.
    orderEdges(left, right, bounds.x(), rightEdge(bounds));
    orderEdges(top, bottom, bounds.y(), bottomEdge(bounds));
    return QRect(left, top, right - left, bottom - top);
}

QRect keepAspect(
    const QRect& resized, const QRect& start, SelectionHandle handle, const QSize& ratio, const QRect& bounds)
{
    if (ratio.isEmpty() || handle < SelectionHandle::Left)
        return resized;
    // The anchor is the edge that stayed still, as an exclusive coordinate: the start's right edge
    // when the left one moves, otherwise its left edge.
    const int ax = movesLeft(handle) ? rightEdge(start) : start.x();
    const int ay = movesTop(handle) ? bottomEdge(start) : start.y();
    // The direction is read from the resized rectangle, not from the handle, because the drag may
    // have turned it over. A left edge dragged from 10 past a right edge at 30 leaves a rectangle
    // that begins at 30 and now grows right.
    const bool growsRight = resized.x() >= ax;
    const bool growsDown = resized.y() >= ay;
    // The room reaches from the anchor to the bound on the growing side, so a size limited by it
    // cannot cross that bound.
    const int widthRoom = growsRight ? rightEdge(bounds) - ax : ax - bounds.x();
    const int heightRoom = growsDown ? bottomEdge(bounds) - ay : ay - bounds.y();
    // For a corner the relatively larger dimension leads, so the result covers the dragged
    // rectangle until the room runs out.
    if (isCorner(handle)) {
        const QSize size
            = fitAspect(resized.size(), ratio, aspectLead(resized.size(), ratio), QSize(widthRoom, heightRoom));
        return anchoredRect(ax, ay, size, growsRight, growsDown);
    }
    // A side handle sets the width. The height follows from the ratio and is spread evenly about
    // the start's vertical middle, and fitRect then slides the result back if it sticks out above
    // or below.
    if (handle == SelectionHandle::Left || handle == SelectionHandle::Right) {
        const QSize size = fitAspect(resized.size(), ratio, 1, QSize(widthRoom, bounds.height()));
        const int top = start.y() + (start.height() - size.height()) / 2;
        return fitRect(QRect(QPoint(growsRight ? ax : ax - size.width(), top), size), bounds);
    }
    // Top and bottom mirror this: the height leads, and the width is centred on the start's
    // horizontal middle.
    const QSize size = fitAspect(resized.size(), ratio, 2, QSize(bounds.width(), heightRoom));
    const int left = start.x() + (start.width() - size.width()) / 2;
    return fitRect(QRect(QPoint(left, growsDown ? ay : ay - size.height()), size), bounds);
}

QRect extendToPoint(const QRect& rect, const QPoint& point, const QSize& ratio, const QRect& bounds)
{
    // These comparisons use the inclusive edges, so a point on the last column or row still counts
    // as inside.
    const int column = point.x() < rect.left() ? 0 : point.x() > rect.right() ? 2 : 1;
    const int row = point.y() < rect.top() ? 0 : point.y() > rect.bottom() ? 2 : 1;
    static constexpr SelectionHandle handles[3][3] = {
        {SelectionHandle::TopLeft, SelectionHandle::Top, SelectionHandle::TopRight},
        {SelectionHandle::Left, SelectionHandle::Inside, SelectionHandle::Right},
        {SelectionHandle::BottomLeft, SelectionHandle::Bottom, SelectionHandle::BottomRight},
    };
    const SelectionHandle handle = handles[row][column];
    if (handle == SelectionHandle::Inside)
        return rect;
    // The offset is taken from the edge's own pixel, so that the clicked pixel ends up in the
    // rectangle. For columns 10 to 14 and a point at 20 it is 6, the exclusive edge goes from 15
    // to 21, and the last column is 20. For a side handle dragRect ignores the other axis.
    const QPoint delta(movesLeft(handle) ? point.x() - rect.left() : point.x() - rect.right(),
        movesTop(handle) ? point.y() - rect.top() : point.y() - rect.bottom());
    return keepAspect(dragRect(rect, handle, delta, bounds), rect, handle, ratio, bounds);
}

QRect nudgeRect(const QRect& rect, int dx, int dy, bool resize, const QRect& bounds)
{
    if (rect.isEmpty())
        return rect;
    if (!resize)
        return fitRect(rect.translated(dx, dy), bounds);
    // Resizing moves the right and bottom edges and leaves the top-left in place. The lower limit
    // is applied last, so at least one pixel remains: a width of 3 nudged by -10 becomes 1.
    const int right = std::max(std::min(rightEdge(rect) + dx, rightEdge(bounds)), rect.x() + 1);
    const int bottom = std::max(std::min(bottomEdge(rect) + dy, bottomEdge(bounds)), rect.y() + 1);
    return QRect(rect.x(), rect.y(), right - rect.x(), bottom - rect.y());
}

QRect nudgeRectAspect(const QRect& rect, int dx, int dy, const QSize& ratio, const QRect& bounds)
{
    if (rect.isEmpty())
        return rect;
    // A zero step takes the plain path, since fitting it to the ratio could change the size
    // without any movement.
    if (ratio.isEmpty() || (dx == 0 && dy == 0))
        return nudgeRect(rect, dx, dy, true, bounds);
    const QSize maximum(rightEdge(bounds) - rect.x(), bottomEdge(bounds) - rect.y());
    // The width leads whenever there is a horizontal step, even beside a vertical one. At 16:9, a
    // 160 by 90 rectangle nudged right by 1 becomes 161 by 91.
    const QSize size = fitAspect(QSize(rect.width() + dx, rect.height() + dy), ratio, dx != 0 ? 1 : 2, maximum);
    return QRect(rect.topLeft(), size);
}

QRect rectFromPoints(const QPoint& a, const QPoint& b)
{
    // Both points' pixels belong to the rectangle: columns 3 and 7 give a width of 5, and the same
    // point twice gives a single pixel.
    return QRect(
        std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()) + 1, std::abs(a.y() - b.y()) + 1);
}

QRect rectFromPointsAspect(const QPoint& anchor, const QPoint& current, const QSize& ratio, const QRect& bounds)
{
    const QRect r = rectFromPoints(anchor, current);
    if (ratio.isEmpty())
        return r;
    const bool goesLeft = current.x() < anchor.x();
    const bool goesUp = current.y() < anchor.y();
    // When the drag goes left or up, the fixed exclusive edge lies one past the anchor, which
    // keeps the anchor's pixel inside. From 10 to 4 the width is 7, and 11 - 7 gives back 4.
    const int cx = goesLeft ? anchor.x() + 1 : anchor.x();
    const int cy = goesUp ? anchor.y() + 1 : anchor.y();
    const QSize room(
        goesLeft ? cx - bounds.x() : rightEdge(bounds) - cx, goesUp ? cy - bounds.y() : bottomEdge(bounds) - cy);
    const QSize size = fitAspect(r.size(), ratio, aspectLead(r.size(), ratio), room);
    return anchoredRect(cx, cy, size, !goesLeft, !goesUp);
}

QRect anchoredRect(int x, int y, const QSize& size, bool growsRight, bool growsDown)
{
    // The given corner is the fixed one. On an axis that grows left or up, its coordinate is an
    // exclusive edge.
    return QRect(growsRight ? x : x - size.width(), growsDown ? y : y - size.height(), size.width(), size.height());
}

int aspectLead(const QSize& size, const QSize& ratio)
{
    // Compares the two proportions by cross-multiplying in 64 bits, without a division. For 100 by
    // 100 at 16:9, 900 is less than 1600, so the height leads; for 300 by 100, 2700 is not, so the
    // width does.
    return std::int64_t(ratio.height()) * size.width() < std::int64_t(size.height()) * ratio.width() ? 2 : 1;
}

QSize fitAspect(const QSize& size, const QSize& ratio, int lead, const QSize& maximum)
{
    // Limits below one pixel are raised to one, so a caller without any room still gets a valid
    // size.
    const int maxW = std::max(1, maximum.width());
    const int maxH = std::max(1, maximum.height());
    if (ratio.isEmpty())
        return QSize(std::min(std::max(1, size.width()), maxW), std::min(std::max(1, size.height()), maxH));
    const double rw = ratio.width();
    const double rh = ratio.height();
    const auto round = [](double v) { return int(std::max(1LL, std::llround(v))); };
    int w = 0;
    int h = 0;
    if (lead == 2) {
        h = std::max(1, size.height());
        w = round(rw * h / rh);
    } else {
        w = std::max(1, size.width());
        h = round(w * rh / rw);
    }
    // The caps run in this order because cutting the width also lowers the height, which may then
    // fit. For 400 by 100 at 16:9 with the width leading and a limit of 320 by 150, the size goes
    // from 400 by 225 to 320 by 180 and ends at 267 by 150. The last minimum guards against the
    // width being rounded up over its limit.
    if (w > maxW) {
        w = maxW;
        h = round(rh * w / rw);
    }
    if (h > maxH) {
        h = maxH;
        w = std::min(round(rw * h / rh), maxW);
    }
    return QSize(w, h);
}

QRect fitRect(const QRect& rect, const QRect& bounds)
{
    // The size is cut first. As it then fits, pushing the rectangle back from one side cannot move
    // it out at the other.
    const int w = std::min(rect.width(), bounds.width());
    const int h = std::min(rect.height(), bounds.height());
    int left = rect.x();
    int top = rect.y();
    if (rightEdge(bounds) - w < left)
        left = rightEdge(bounds) - w;
    else if (left < bounds.x())
        left = bounds.x();
    if (bottomEdge(bounds) - h < top)
        top = bottomEdge(bounds) - h;
    else if (top < bounds.y())
        top = bounds.y();
    return QRect(left, top, w, h);
}

QRect resizedFitted(const QRect& rect, const QSize& size, const QRect& bounds)
{
    // The top-left stays where it is unless the new size would leave the bounds there.
    return fitRect(QRect(rect.topLeft(), size.expandedTo(QSize(1, 1))), bounds);
}

QRect rectCenteredOn(const QPoint& point, const QSize& size, const QRect& bounds)
{
    const QSize s = size.expandedTo(QSize(1, 1));
    // The half is an integer division: around 10, a width of 5 covers 8 to 12 and a width of 4
    // covers 8 to 11.
    return fitRect(QRect(point.x() - s.width() / 2, point.y() - s.height() / 2, s.width(), s.height()), bounds);
}

RecalledSelection selectionOnScreen(const QRect& rect, const QList<QRect>& screens)
{
    if (rect.isEmpty())
        return {};
    // The comparison below is strict, so the earlier of two equal screens wins, and a screen that
    // shares nothing cannot win.
    int winner = -1;
    std::int64_t best = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const std::int64_t shared = area(rect.intersected(screens[i]));
        if (shared > best) {
            best = shared;
            winner = i;
        }
    }
    if (winner < 0)
        return {};
    const QRect& screen = screens[winner];
    // The part that hung over onto another screen is shifted in, not cut off. With screens
    // starting at 0 and 1920, a rectangle at 1800 that is 400 wide shares 280 columns with the
    // second; its local x is -120, which fitRect makes 0.
    return {true, winner, fitRect(rect.translated(-screen.topLeft()), QRect(0, 0, screen.width(), screen.height()))};
}

// ---- hover candidates ----

QList<QRect> hoverCandidates(const QList<QRect>& windows, const std::function<QList<QRect>(int)>& children,
    const QPoint& point, const QRect& screen, int* windowIndex)
{
    // Set before the early return, so the caller does not read a stale index when the point is off
    // the screen.
    if (windowIndex)
        *windowIndex = -1;
    if (!screen.contains(point))
        return {};
    int under = -1;
    QRect window;
    // The first hit ends the search, so the order of the list decides between overlapping windows.
    for (int i = 0; i < windows.size(); ++i) {
        const QRect clipped = windows[i].intersected(screen);
        if (clipped.contains(point)) {
            under = i;
            window = clipped;
            break;
        }
    }
    QList<QRect> elements;
    if (under >= 0 && children) {
        // Elements are asked for just once, for the window that was hit. One that fills the whole
        // clipped window is dropped, as the window is added below anyway.
        for (const QRect& child : children(under)) {
            const QRect clipped = child.intersected(window);
            if (clipped.contains(point) && clipped != window)
                elements.append(clipped);
        }
        // Stable, so elements of equal area keep the order in which they were given.
        std::stable_sort(
            elements.begin(), elements.end(), [](const QRect& a, const QRect& b) { return area(a) < area(b); });
    }
    if (windowIndex)
        *windowIndex = under;
    QList<QRect> result;
    // Comparing with the last entry is enough to merge equal neighbours: a window that fills the
    // screen gives one entry, not two.
    const auto add = [&](const QRect& r) {
        if (!r.isEmpty() && (result.isEmpty() || result.last() != r))
            result.append(r);
    };
    for (const QRect& r : elements)
        add(r);
    if (under >= 0)
        add(window);
    add(screen);
    return result;
}

// ---- placement ----

QPoint magnifierPosition(const QPoint& p, const QSize& s, const QRect& a, int gap)
{
    // Prefers the lower right of the pointer, and each axis flips on its own. For a pointer at
    // 100, a gap of 10 and a width of 50, x is 111, or 40 when flipped; ten columns stay free
    // either way.
    int x = p.x() + gap + 1;
    if (x + s.width() > rightEdge(a))
        x = p.x() - gap - s.width();
    int y = p.y() + gap + 1;
    if (y + s.height() > bottomEdge(a))
        y = p.y() - gap - s.height();
    // In an area with too little room on both sides the clamp decides, and the result may then
    // cover the pointer.
    return QPoint(clampInto(x, a.x(), rightEdge(a) - s.width()), clampInto(y, a.y(), bottomEdge(a) - s.height()));
}

QPoint sizeLabelPosition(const QRect& sel, const QSize& s, const QRect& a, int gap, const QRect& avoid)
{
    // Just the coordinate along the selection's edge is clamped. The one across it stays as
    // computed, so that the area test below can reject a spot.
    const int x0 = clampInto(sel.x(), a.x(), rightEdge(a) - s.width());
    const int ym = clampInto(sel.y(), a.y(), bottomEdge(a) - s.height());
    const QPoint tries[] = {
        {x0, sel.y() - gap - s.height()},
        {x0, bottomEdge(sel) + gap},
        {sel.x() - gap - s.width(), ym},
        {rightEdge(sel) + gap, ym},
    };
    for (const QPoint& at : tries) {
        const QRect label(at, s);
        if (a.contains(label) && !label.intersects(sel) && !label.intersects(avoid))
            return at;
    }
    // With no free spot the label goes inside the selection near its top, and here the rectangle
    // to avoid is not considered.
    return QPoint(x0, clampInto(sel.y() + gap, a.y(), bottomEdge(a) - s.height()));
}

ToolbarPlacement toolbarPosition(const QRect& sel, const QSize& s, const QRect& a, int gap)
{
    // Lines the right edges up, then moves the bar in where a narrow selection near the left edge
    // would push it out.
    const int x = clampInto(rightEdge(sel) - s.width(), a.x(), rightEdge(a) - s.width());
    const int below = bottomEdge(sel) + gap;
    if (below + s.height() <= bottomEdge(a))
        return {QPoint(x, below), 0};
    const int above = sel.y() - gap - s.height();
    if (above >= a.y())
        return {QPoint(x, above), 1};
    // A selection filling a height of 1080, with a bar 40 tall and a gap of 8, puts the bar at
    // 1032.
    return {QPoint(x, clampInto(bottomEdge(sel) - gap - s.height(), a.y(), bottomEdge(a) - s.height())), 2};
}

// Tries right, left, below and above, and otherwise centres the panel, which may cover the region.
// Each try checks the room on its own axis only, so a panel larger than the area on the other axis
// can still stick out; placeOffRegion tests for that.
QPoint placeBeside(const QRect& r, const QSize& s, const QRect& a, int gap)
{
    const int ym = clampInto(r.y(), a.y(), bottomEdge(a) - s.height());
    const int xm = clampInto(r.x(), a.x(), rightEdge(a) - s.width());
    if (rightEdge(r) + gap + s.width() <= rightEdge(a))
        return {rightEdge(r) + gap, ym};
    if (r.x() - gap - s.width() >= a.x())
        return {r.x() - gap - s.width(), ym};
    if (bottomEdge(r) + gap + s.height() <= bottomEdge(a))
        return {xm, bottomEdge(r) + gap};
    if (r.y() - gap - s.height() >= a.y())
        return {xm, r.y() - gap - s.height()};
    return {clampInto(a.x() + (a.width() - s.width()) / 2, a.x(), rightEdge(a) - s.width()),
        clampInto(a.y() + (a.height() - s.height()) / 2, a.y(), bottomEdge(a) - s.height())};
}

std::optional<QPoint> placeOffRegion(const QRect& r, const QSize& s, const std::vector<QRect>& areas, int gap)
{
    if (areas.empty())
        return std::nullopt;
    const QPoint beside = placeBeside(r, s, areas.front(), gap);
    // Both tests are needed, because placeBeside can answer with a centred spot or one that does
    // not fit on the other axis.
    if (!QRect(beside, s).intersects(r) && areas.front().contains(QRect(beside, s)))
        return beside;
    // Squared distances between centres are enough for comparing, and 64 bits hold the squares.
    const auto distance = [&r](const QRect& a) {
        const QPoint d = a.center() - r.center();
        return static_cast<std::int64_t>(d.x()) * d.x() + static_cast<std::int64_t>(d.y()) * d.y();
    };
    std::optional<QPoint> best;
    std::int64_t bestDistance = 0;
    for (std::size_t i = 1; i < areas.size(); ++i) {
        const QRect& a = areas[i];
        if (a.width() < s.width() || a.height() < s.height())
            continue;
        const QPoint at = placeBeside(r, s, a, gap);
        // The region usually lies outside these areas, so the spot beside it may too. For a region
        // ending at 300, a gap of 10 and an area starting at 1920, the spot is 310 and is pulled
        // in to 1920.
        const QPoint inside(
            clampInto(at.x(), a.x(), rightEdge(a) - s.width()), clampInto(at.y(), a.y(), bottomEdge(a) - s.height()));
        if (QRect(inside, s).intersects(r) || (best && distance(a) >= bestDistance))
            continue;
        best = inside;
        bestDistance = distance(a);
    }
    return best;
}

// Keeps the right edges in line and tries below, then above; failing both, it goes near the top of
// the region and overlaps it.
QPoint placeBesideAligned(const QRect& r, const QSize& s, const QRect& a, int gap)
{
    const int x = clampInto(rightEdge(r) - s.width(), a.x(), rightEdge(a) - s.width());
    if (bottomEdge(r) + gap + s.height() <= bottomEdge(a))
        return {x, bottomEdge(r) + gap};
    if (r.y() - gap - s.height() >= a.y())
        return {x, r.y() - gap - s.height()};
    return {x, clampInto(r.y() + gap, a.y(), bottomEdge(a) - s.height())};
}

EdgeStrips edgeRects(const QRect& region, const QRect& bounds, int thickness)
{
    if (region.isEmpty() || bounds.isEmpty())
        return {};
    const int t = std::max(1, thickness);
    // The strips lie around the region, but where it touches the bounds the clipping moves them
    // inward over its border.
    const QRect e = region.adjusted(-t, -t, t, t).intersected(bounds);
    // The top and bottom strips take the full width, and the side strips fill the height between
    // them, so no corner is covered twice.
    return {QRect(e.x(), e.y(), e.width(), t), QRect(e.x(), e.bottom() - t + 1, e.width(), t),
        QRect(e.x(), e.y() + t, t, e.height() - 2 * t), QRect(e.right() - t + 1, e.y() + t, t, e.height() - 2 * t)};
}

// ---- fit and zoom of pictures ----

double fitScale(const QSize& picture, const QSize& screen)
{
    if (picture.isEmpty() || screen.isEmpty())
        return 1;
    // Leaves a tenth of the screen free and does not enlarge: 3840 by 2160 on 1920 by 1080 gives
    // 0.45.
    const double fit
        = std::min({1.0, 0.9 * screen.width() / picture.width(), 0.9 * screen.height() / picture.height()});
    return std::clamp(fit, 0.01, 1.0);
}

QPoint zoomAbout(const QPoint& p, const QSize& size, double z, const QPoint& a, const QRect& bounds)
{
    if (z <= 0)
        return p;
    // Keeps the picture's spot under the centre of the anchor pixel in place. With the corner at
    // 100, the anchor at 150 and a factor of 2, 150.5 - 50.5 * 2 is 49.5, rounded to 50.
    const int x = int(std::lround((a.x() + 0.5) - ((a.x() + 0.5) - p.x()) * z));
    const int y = int(std::lround((a.y() + 0.5) - ((a.y() + 0.5) - p.y()) * z));
    const QSize scaled = scaledSize(size, z);
    // The inner maximum keeps the limits in order when the scaled picture is larger than the
    // bounds; it then sits at their top-left.
    return QPoint(std::clamp(x, bounds.x(), std::max(bounds.x(), bounds.right() - scaled.width() + 1)),
        std::clamp(y, bounds.y(), std::max(bounds.y(), bounds.bottom() - scaled.height() + 1)));
}

QPoint zoomPoint(const QPoint& point, const QPoint& anchor, double oldZoom, double newZoom)
{
    if (oldZoom <= 0 || newZoom <= 0)
        return point;
    // Dividing by the old zoom gives the offset in unzoomed units, which the new zoom stretches
    // again. Unlike zoomAbout, the result is not held within bounds.
    const auto axis = [&](int p, int a) { return int(std::lround((a + 0.5) - ((a + 0.5) - p) / oldZoom * newZoom)); };
    return QPoint(axis(point.x(), anchor.x()), axis(point.y(), anchor.y()));
}

QSize scaledSize(const QSize& size, double factor)
{
    if (std::abs(factor - 1) < 1e-9)
        return size;
    return QSize(
        std::max(1, int(std::lround(size.width() * factor))), std::max(1, int(std::lround(size.height() * factor))));
}

// ---- device pixels ----

int roundScaled(double value, double factor)
{
    // Halves go up for negative values too: -2.5 becomes -2, where std::lround would give -3.
    return int(std::floor(value * factor + 0.5));
}

double snapScale(double length, double ratio)
{
    if (length < 1 || ratio <= 0)
        return ratio > 0 ? ratio : 1;
    // Bends the ratio slightly so that the length covers whole device pixels: 101 at 1.5 is 151.5,
    // rounded to 152, and the answer is 152 / 101.
    return std::round(length * ratio) / length;
}

int snappedLength(int length, double ratio)
{
    if (length < 1 || ratio <= 0)
        return length;
    // Finds a length that a whole number of units produces and that is not below the one asked
    // for. For 10 at a ratio of 3, k starts at 3, which gives 9 and is too short, so 4 gives 12.
    long k = std::lround(length / ratio);
    if (std::lround(k * ratio) < length)
        ++k;
    return int(std::lround(k * ratio));
}

QSize snappedSize(const QSize& size, double ratio)
{
    return QSize(snappedLength(size.width(), ratio), snappedLength(size.height(), ratio));
}

} // namespace qx::capture
