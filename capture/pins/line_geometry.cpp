/*
 * Turns monitor, picture and pointer positions into the rope's curve, the places of the hung cards
 * and the areas that drop or keep the line, all without shared state. One sag formula feeds both
 * the rope and the strip height, and one thumbnail fit feeds the stored thumbnails, the card size
 * and the test whether an enlarged view is worth showing. Rectangles in device pixels are built
 * from logical lengths multiplied by s and rounded; right() and bottom() are inclusive, hence the
 * ones added and subtracted.
 */
#include "capture/pins/line_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qx::capture::line {

namespace {

double sagOf(double width)
{
    // The sag is 1.6 % of the width and stops growing at 28, which a width of 1750 reaches.
    return std::min(std::max(width, 0.0) * 0.016, 28.0);
}

int rounded(double value)
{
    return int(std::lround(value));
}

bool whole(double value)
{
    return std::abs(value - std::round(value)) < 1e-6;
}

} // namespace

double ropeY(double x, double width)
{
    if (width <= 0)
        return 10;
    const double t = std::clamp(x / width, 0.0, 1.0);
    // 4t(1 - t) is 0 at both ends and 1 in the middle, so a rope 1000 wide runs from 10 down to 26
    // and back.
    return 10 + 4 * sagOf(width) * t * (1 - t);
}

int stripHeight(double width)
{
    return int(std::ceil(sagOf(width) + 174));
}

QSize stripSize(QSize monitor, double s)
{
    // The width only shrinks, so the strip stays within the monitor, and the height only grows, so
    // its contents still fit. 1920 pixels at scale 1.25 give 1536 by 199 logical; 199 * 1.25 is
    // not whole, so 200 is taken and the result is 1920 by 250.
    int n = std::max(1, int(std::floor(monitor.width() / s + 1e-6)));
    while (n > 1 && !whole(n * s))
        --n;
    int h = stripHeight(n);
    while (!whole(h * s))
        ++h;
    return {rounded(n * s), rounded(h * s)};
}

QList<double> slotOffsets(int count, double width)
{
    QList<double> offsets;
    if (count <= 0)
        return offsets;
    // Neighbours stand 184 apart until the row outgrows the width less 256, then they close up.
    // Three at width 1000 stand at 316, 500 and 684.
    const double spacing = count > 1 ? std::min(std::max(width - 96 - 160, 0.0) / (count - 1), 184.0) : 0.0;
    const double first = width / 2 - spacing * (count - 1) / 2;
    for (int i = 0; i < count; ++i)
        offsets.append(first + i * spacing);
    return offsets;
}

QSize fitThumb(QSize picture, double s)
{
    if (picture.width() < 1 || picture.height() < 1 || s <= 0)
        return {};
    const int boxW = std::max(1, rounded(152 * s));
    const int boxH = std::max(1, rounded(104 * s));
    if (picture.width() <= boxW && picture.height() <= boxH)
        return picture;
    const double f = std::min(double(boxH) / picture.height(), double(boxW) / picture.width());
    return {std::min(boxW, std::max(1, rounded(picture.width() * f))),
        std::min(boxH, std::max(1, rounded(picture.height() * f)))};
}

QImage thumbnail(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // A scale of 3 gives a box of 456 by 312 pixels, so monitors with a lower scale only have to
    // shrink the thumbnail.
    const QSize size = fitThumb(picture.size(), 3);
    if (size == picture.size())
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QSizeF cardSize(QSize picture, double s, bool twine)
{
    const QSize thumb = fitThumb(picture, s);
    if (thumb.isEmpty())
        return {};
    // Each side's border is rounded in device pixels before going back to logical ones, so both
    // sides are drawn equally wide.
    const double border = 2 * std::round((twine ? 4 : 0) * s) / s;
    return {std::max(56.0, thumb.width() / s) + border, std::max(40.0, thumb.height() / s) + border};
}

QRectF slotRect(double x, double width, QSizeF card, bool twine)
{
    return {x - card.width() / 2, ropeY(x, width) + (twine ? 8 : 3), card.width(), card.height()};
}

QRect stripBounds(const QList<QRect>& items, const QRect& monitor, double s)
{
    QRect bounds;
    for (const QRect& item : items)
        bounds = bounds.united(item);
    if (items.isEmpty())
        bounds = QRect(monitor.left() + monitor.width() / 3, monitor.top(), monitor.width() / 3, rounded(96 * s));
    const int m = rounded(28 * s);
    bounds.adjust(-m, 0, m, m);
    bounds.setTop(monitor.top());
    return bounds;
}

QRect entryCorridor(int entryX, const QRect& strip, double s)
{
    if (strip.isNull())
        return {};
    const int m = rounded(28 * s);
    QRect corridor = strip;
    corridor.setLeft(std::min(corridor.left(), entryX - m));
    corridor.setRight(std::max(corridor.right(), entryX + m));
    return corridor;
}

bool inStripOrCorridor(QRect& corridor, QPoint point, const QRect& strip)
{
    if (strip.contains(point)) {
        // Once the pointer reaches the strip the corridor has done its work; leaving the strip
        // later is not covered by it.
        corridor = QRect();
        return true;
    }
    if (corridor.contains(point))
        return true;
    corridor = QRect();
    return false;
}

QRect edgeZone(const QRect& monitor, double s, bool monitorAbove)
{
    if (monitor.isEmpty())
        return {};
    const int width = monitor.width() / 3;
    // A monitor above lets the pointer slide past the top edge instead of stopping there, so the
    // zone is deeper: 9 pixels rather than 3 at scale 1.5.
    const int height = monitorAbove ? std::max(2, rounded(6 * s)) : std::max(1, rounded(2 * s));
    return {monitor.left() + (monitor.width() - width) / 2, monitor.top(), width, height};
}

QRect peekRect(QSize picture, const QRect& item, const QRect& monitor, double s)
{
    if (picture.isEmpty() || item.isEmpty() || monitor.isEmpty())
        return {};
    const int m = rounded(20 * s);
    const int g = rounded(38 * s);
    const int top = item.bottom() + g + 1;
    const QRect area(
        QPoint(monitor.left() + m, top), QPoint(monitor.left() + monitor.width() - m - 1, monitor.bottom() - m));
    if (area.isEmpty())
        return {};
    QSize peek = picture;
    if (peek.width() > area.width() || peek.height() > area.height())
        peek = picture.scaled(area.size(), Qt::KeepAspectRatio);
    const QSize thumb = fitThumb(picture, s);
    // A view that is not at least a quarter larger than the thumbnail in both directions is not
    // shown.
    if (peek.width() < 1.25 * thumb.width() || peek.height() < 1.25 * thumb.height())
        return {};
    int x = item.left() + (item.width() - peek.width()) / 2;
    if (x < area.left())
        x = area.left();
    if (x + peek.width() - 1 > area.right())
        x = area.right() + 1 - peek.width();
    return {QPoint(x, top), peek};
}

DragKind dragKind(QPoint press, QPoint point, double s, int count, bool reordering)
{
    const int dx = point.x() - press.x();
    const int dy = point.y() - press.y();
    if (!reordering && std::abs(dx) + std::abs(dy) <= rounded(6 * s))
        return DragKind::None;
    // dy is signed, so any upward move counts as along the rope. A running reorder goes on at any
    // slant until the pointer is more than 48 * s below the press.
    if (count > 1 && dy <= rounded(48 * s) && (reordering || dy < 1 || dy < 2 * std::abs(dx)))
        return DragKind::Reorder;
    return DragKind::DragOut;
}

int nearestIndex(const QList<double>& values, double x)
{
    int best = -1;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (best < 0 || std::abs(values[i] - x) < std::abs(values[best] - x))
            best = int(i);
    }
    return best;
}

} // namespace qx::capture::line
