/*
 * Watches the recording panel's own window for a left button release while the drag handler still
 * reports itself active, and then calls off the window manager's move.
 */
#include "capture/recording/panel_move_release.h"

#include "capture/uikit/window_functions.h"

#include <QtGui/QMouseEvent>
#include <QtGui/QWindow>

namespace qx::capture {

PanelMoveRelease::PanelMoveRelease(QWindow* panel, QObject* dragHandler)
    : QObject(panel)
    , panel_(panel)
    , dragHandler_(dragHandler)
{
    panel->installEventFilter(this);
}

bool PanelMoveRelease::eventFilter(QObject* watched, QEvent* event)
{
    // Seen before the handler itself lets the drag go.
    if (watched == panel_ && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && dragHandler_
        && dragHandler_->property("active").toBool())
        win::cancelSystemMove(panel_);
    // Nothing is swallowed here: the drag handler still needs the release to end its drag.
    return false;
}

} // namespace qx::capture
