#pragma once

// Small stateless helpers the capture and its sister subsystems share: colour
// texts and the selection rectangle arithmetic.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QtGui/qrgb.h>

namespace qx::capture {

// "#RRGGBB" in upper case; the alpha is ignored.
QString hexColorText(QRgb color);

// The part of a rectangle under a point: 0 none, 1 inside, 2 left, 3 top,
// 4 right, 5 bottom, 6 top-left, 7 top-right, 8 bottom-left, 9 bottom-right.
int handleAt(const QRect& rect, const QPoint& point, int margin);

// The Qt cursor shape (Qt::CursorShape value) of a handle code.
int handleCursor(int handle);

// The rectangle after dragging a handle by delta, kept inside bounds.
QRect dragRect(const QRect& start, int handle, const QPoint& delta, const QRect& bounds);

// The rectangle spanning both points inclusive.
QRect rectFromPoints(const QPoint& a, const QPoint& b);

} // namespace qx::capture
