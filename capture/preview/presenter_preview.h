#pragma once

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QStringList>

class QWindow;

namespace qx::captureplugin::preview {

// The presenter check: its real ink window and toolbar off-screen, a plan
// drawn on the white board, the ink counted, a picture saved, the board colours read.
int runPresenter(const QStringList& arguments);

// A left-button drag through the points: a press at the first, six moves
// along each leg, and with `release` a release at the last; `delayMs` of
// events after each move. One point with release is a click.
void dragPath(QWindow* window, const QList<QPointF>& points, bool release, int delayMs);

} // namespace qx::captureplugin::preview
