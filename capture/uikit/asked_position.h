#pragma once

#include <QPoint>

#include <optional>

class QWindow;

namespace qx::capture {

// Where the program asked a window to go. A window manager takes its time
// over a move and can leave Qt's own idea of the place behind for good (it
// told the window where its frame first stood, not where it moved it then):
// the place asked for is known for certain.

// Moves `window` to `at` (Qt's coordinates) and notes that as where it is to be.
void moveWindowTo(QWindow* window, QPoint at);

// Where moveWindowTo last sent the window; nullopt once forgotten.
std::optional<QPoint> askedPosition(const QWindow* window);

// The window stands where it was asked to be: from now on its place is where
// the X server has it.
void forgetAskedPosition(QWindow* window);

} // namespace qx::capture
