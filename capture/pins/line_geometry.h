#pragma once

// Where the clothesline's rope runs, how large its strip window is, where
// each hung picture goes, and the areas that drop and keep the line. Lengths
// are logical pixels unless they say device pixels; s is the monitor's scale.

#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QSizeF>

namespace qx::capture::line {

double ropeY(double x, double width);
int stripHeight(double width);
QSize stripSize(QSize monitor, double s);
QList<double> slotOffsets(int count, double width);
QSize fitThumb(QSize picture, double s);
QImage thumbnail(const QImage& picture);
QSizeF cardSize(QSize picture, double s, bool twine);
QRectF slotRect(double x, double width, QSizeF card, bool twine);
QRect stripBounds(const QList<QRect>& items, const QRect& monitor, double s);
QRect entryCorridor(int entryX, const QRect& strip, double s);
// Whether the point keeps the line down; the corridor is cleared or kept.
bool inStripOrCorridor(QRect& corridor, QPoint point, const QRect& strip);
QRect edgeZone(const QRect& monitor, double s, bool monitorAbove);
QRect peekRect(QSize picture, const QRect& item, const QRect& monitor, double s);

enum class DragKind { None = 0, Reorder = 1, DragOut = 2 };
// What a move of the pressed pointer from `press` to `point` starts: nothing
// within round(6 * s), a reorder when it runs mostly along the rope, else a
// file drag.
DragKind dragKind(QPoint press, QPoint point, double s, int count, bool reordering);
// The index of the value closest to x, the lower one on a tie; -1 for none.
int nearestIndex(const QList<double>& values, double x);

} // namespace qx::capture::line
