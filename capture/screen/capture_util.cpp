/*
 * Does the arithmetic of dragging a selection rectangle, and writes a colour as text. A handle
 * code links the functions: handleAt finds it from a point, handleCursor picks the pointer for it
 * and dragRect moves the edges it stands for. Right and bottom edges are computed as x + width and
 * y + height, one past the last pixel, because QRect::right() and bottom() name the last pixel
 * itself. Nothing is kept between calls.
 */
#include "capture/screen/capture_util.h"

#include <Qt>

#include <algorithm>
#include <cstdlib>

namespace qx::capture {

namespace {

// The rectangle shrunk to at most the bounds' size, then moved inside them.
QRect fitRect(QRect rect, const QRect& bounds)
{
    // The size must shrink first, or the upper limit of the clamps below could fall under the
    // lower one, which std::clamp does not allow. In bounds 0 to 100, a rectangle 30 wide at x 90
    // moves to 70.
    rect.setWidth(std::min(rect.width(), bounds.width()));
    rect.setHeight(std::min(rect.height(), bounds.height()));
    const int x = std::clamp(rect.x(), bounds.x(), bounds.x() + bounds.width() - rect.width());
    const int y = std::clamp(rect.y(), bounds.y(), bounds.y() + bounds.height() - rect.height());
    rect.moveTo(x, y);
    return rect;
}

// A corner code is true for one horizontal and one vertical edge, 6 for left and top, so dragRect
// needs no separate case for corners.
bool movesLeft(int h)
{
    return h == 2 || h == 6 || h == 8;
}
bool movesRight(int h)
{
    return h == 4 || h == 7 || h == 9;
}
bool movesTop(int h)
{
    return h == 3 || h == 6 || h == 7;
}
bool movesBottom(int h)
{
    return h == 5 || h == 8 || h == 9;
}

// Orders two exclusive edges and keeps at least one pixel between them.
void orderEdges(int& low, int& high, int boundLow, int boundHigh)
{
    if (low > high)
        std::swap(low, high);
    // An empty span grows upwards, 50..50 to 50..51, but at the upper bound it grows down:
    // 100..100 becomes 99..100.
    if (low == high) {
        if (high >= boundHigh)
            low = std::max(boundLow, low - 1);
        else
            ++high;
    }
}

} // namespace

QString hexColorText(QRgb color)
{
    // Each channel is padded to two digits: 15, 108, 189 gives #0F6CBD.
    return QStringLiteral("#%1%2%3")
        .arg(qRed(color), 2, 16, QLatin1Char('0'))
        .arg(qGreen(color), 2, 16, QLatin1Char('0'))
        .arg(qBlue(color), 2, 16, QLatin1Char('0'))
        .toUpper();
}

int handleAt(const QRect& rect, const QPoint& point, int margin)
{
    if (rect.isEmpty())
        return 0;
    // Measured from the pixel's centre, so the pixels on either side of an edge are both 0.5 away
    // from it.
    const double px = point.x() + 0.5;
    const double py = point.y() + 0.5;
    const double left = rect.x();
    const double top = rect.y();
    const double right = rect.x() + rect.width();
    const double bottom = rect.y() + rect.height();
    // Needed because the tests below look at one axis at a time: a point far under the rectangle
    // could otherwise count as near its left edge.
    if (px < left - margin || px > right + margin || py < top - margin || py > bottom + margin)
        return 0;
    const double dl = std::abs(px - left);
    const double dr = std::abs(px - right);
    const double dt = std::abs(py - top);
    const double db = std::abs(py - bottom);
    // In a narrow rectangle both edges can be within the margin; the nearer one wins, and a tie
    // goes to left. With width 6, margin 8 and the pixel at offset 4, the distances are 4.5 and
    // 1.5, so it is right.
    const bool nearLeft = dl <= margin && (dr > margin || dl <= dr);
    const bool nearRight = dr <= margin && !nearLeft;
    const bool nearTop = dt <= margin && (db > margin || dt <= db);
    const bool nearBottom = db <= margin && !nearTop;
    // Corners come before sides, since a corner point also passes both side tests.
    if (nearLeft && nearTop)
        return 6;
    if (nearRight && nearTop)
        return 7;
    if (nearLeft && nearBottom)
        return 8;
    if (nearRight && nearBottom)
        return 9;
    if (nearLeft)
        return 2;
    if (nearRight)
        return 4;
    if (nearTop)
        return 3;
    if (nearBottom)
        return 5;
    return rect.contains(point) ? 1 : 0;
}

int handleCursor(int handle)
{
    switch (handle) {
    case 1:
        return Qt::SizeAllCursor;
    case 2:
    case 4:
        return Qt::SizeHorCursor;
    case 3:
    case 5:
        return Qt::SizeVerCursor;
    case 6:
    case 9:
        return Qt::SizeFDiagCursor;
    case 7:
    case 8:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::CrossCursor;
    }
}

QRect dragRect(const QRect& start, int handle, const QPoint& delta, const QRect& bounds)
{
    // A move keeps the size unless the rectangle is larger than the bounds.
    if (handle == 1)
        return fitRect(start.translated(delta), bounds);
    // Codes that name no edge leave the rectangle as it was.
    if (handle < 2 || handle > 9)
        return start;
    const int boundLeft = bounds.x();
    const int boundRight = bounds.x() + bounds.width();
    const int boundTop = bounds.y();
    const int boundBottom = bounds.y() + bounds.height();
    int left = start.x();
    int right = start.x() + start.width();
    int top = start.y();
    int bottom = start.y() + start.height();
    if (movesLeft(handle))
        left = std::clamp(left + delta.x(), boundLeft, boundRight);
    if (movesRight(handle))
        right = std::clamp(right + delta.x(), boundLeft, boundRight);
    if (movesTop(handle))
        top = std::clamp(top + delta.y(), boundTop, boundBottom);
    if (movesBottom(handle))
        bottom = std::clamp(bottom + delta.y(), boundTop, boundBottom);
    // An edge may be dragged past its opposite: with 10..50 and the left edge moved by 60, 70..50
    // becomes 50..70.
    orderEdges(left, right, boundLeft, boundRight);
    orderEdges(top, bottom, boundTop, boundBottom);
    return QRect(left, top, right - left, bottom - top);
}

QRect rectFromPoints(const QPoint& a, const QPoint& b)
{
    // Both end pixels belong to the result: x 10 and 14 give width 5, and equal points give 1 by
    // 1.
    return QRect(
        std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(a.x() - b.x()) + 1, std::abs(a.y() - b.y()) + 1);
}

} // namespace qx::capture
