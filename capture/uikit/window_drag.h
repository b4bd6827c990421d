#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>

#include <functional>

class QQuickItem;
class QWindow;

namespace qx::capture {

// Moves a window with the pointer while the left button, pressed where
// `grip` accepts the point (window coordinates), is held. The program moves
// it itself, from the pointer's screen positions: the same with or without a
// window manager. Events go on to the window as they would.
class WindowDrag : public QObject {
public:
    WindowDrag(QWindow* window, std::function<bool(QPointF)> grip);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint where() const;

    QWindow* window_;
    std::function<bool(QPointF)> grip_;
    bool pressed_ = false;
    bool moving_ = false;
    QPointF pressedAt_; // screen position of the press
    QPoint startedAt_; // the window's position then
};

// A grip for WindowDrag: the points of the window where `item` lies; none
// once the item is gone.
std::function<bool(QPointF)> gripOf(QQuickItem* item);

} // namespace qx::capture
