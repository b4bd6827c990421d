/*
 * Moves a window from the mouse events it filters. A left press the grip accepts records where the
 * pointer and the window are, and each later move places the window at that start plus the
 * pointer's whole travel, so rounding doesn't add up.
 */
#include "capture/uikit/window_drag.h"

#include "capture/uikit/asked_position.h"

#include "qx/platform/window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QStyleHints>
#include <QWindow>

namespace qx::capture {

WindowDrag::WindowDrag(QWindow* window, std::function<bool(QPointF)> grip)
    : QObject(window)
    , window_(window)
    , grip_(std::move(grip))
{
    window_->installEventFilter(this);
}

// The window's place as the X server has it: a window manager's frame can
// leave Qt's own idea of it behind.
QPoint WindowDrag::where() const
{
    // handle() is asked first because winId() would create the native window. The server's
    // rectangle is in device pixels: x = 300 at ratio 1.5 becomes 200.
    const auto facts = window_->handle() ? platform::windowFacts(platform::WindowId(window_->winId())) : std::nullopt;
    if (!facts)
        return window_->position();
    const double dpr = window_->devicePixelRatio() > 0 ? window_->devicePixelRatio() : 1.0;
    return QPoint(qRound(facts->rect.x / dpr), qRound(facts->rect.y / dpr));
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && grip_(mouse->position())) {
            pressed_ = true;
            moving_ = false;
            pressedAt_ = mouse->globalPosition();
            startedAt_ = where();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A move without the left button held means its release went unseen, so the drag ends
        // here.
        if (!pressed_ || !(mouse->buttons() & Qt::LeftButton)) {
            pressed_ = false;
            break;
        }
        const QPointF by = mouse->globalPosition() - pressedAt_;
        // Once past the drag distance it stays moving, so the window also follows the pointer back
        // to its start.
        moving_ = moving_ || by.manhattanLength() >= QGuiApplication::styleHints()->startDragDistance();
        if (moving_)
            moveWindowTo(window_, startedAt_ + by.toPoint());
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            pressed_ = false;
        break;
    default:
        break;
    }
    return false;
}

std::function<bool(QPointF)> gripOf(QQuickItem* item)
{
    // The guarded pointer turns null when the item is destroyed.
    return [item = QPointer<QQuickItem>(item)](QPointF at) { return item && item->contains(item->mapFromScene(at)); };
}

} // namespace qx::capture
