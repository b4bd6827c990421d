#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtCore/QPointF>

#include <functional>

class QMouseEvent;
class QQuickWindow;
class QWindow;

// Synthetic mouse events sent straight to a preview window.
namespace qx::captureplugin::preview {

// One mouse event at a window point, its global position from the point
// rounded to whole pixels; sent at once, then pending events are processed once.
void mouseAt(QWindow* window, QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons held);
// The same with the global position from the exact point; then 20 ms of events.
void sendMouse(QWindow* window, QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons held);
// A left click at the centre of the named item when it is there, visible
// and enabled; otherwise logged and the check fails.
void clickItem(QQuickWindow* window, bool& passed, const QByteArray& objectName);

// Hands presses, releases and moves with a button held to a function; the
// events go on to their target.
class PointerTrace : public QObject {
public:
    explicit PointerTrace(std::function<void(QMouseEvent*)> onEvent)
        : onEvent_(std::move(onEvent))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void(QMouseEvent*)> onEvent_;
};

} // namespace qx::captureplugin::preview
