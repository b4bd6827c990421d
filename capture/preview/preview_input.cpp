/*
 * Builds mouse events for the primary pointing device and hands them to a window with sendEvent,
 * so the window has handled an event by the time the call returns. The senders share mouseEvent()
 * and differ in how they round the global position and in how long they process events afterwards.
 * PointerTrace works from the other side: installed as an event filter, it reports pointer events
 * before their target gets them.
 */
#include "capture/preview/preview_input.h"

#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_window.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPointingDevice>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

namespace qx::captureplugin::preview {

namespace {

QMouseEvent mouseEvent(QWindow* window, QEvent::Type type, QPointF point, QPointF globalFrom, Qt::MouseButton button,
    Qt::MouseButtons held)
{
    const QPointF global = window->mapToGlobal(globalFrom);
    // The point serves as both local and scene position, which are the same for a window; just the
    // global one may come from another point.
    return QMouseEvent(
        type, point, point, global, button, held, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
}

} // namespace

void mouseAt(QWindow* window, QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons held)
{
    // A point of (10.6, 20.4) keeps its fraction locally, while its global position is mapped from
    // (11, 20).
    QMouseEvent event = mouseEvent(window, type, point, QPointF(point.toPoint()), button, held);
    QCoreApplication::sendEvent(window, &event);
    QCoreApplication::processEvents();
}

void sendMouse(QWindow* window, QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event = mouseEvent(window, type, point, point, button, held);
    QCoreApplication::sendEvent(window, &event);
    pump(20);
}

void clickItem(QQuickWindow* window, bool& passed, const QByteArray& objectName)
{
    QQuickItem* item = findWindowItem(window, objectName);
    if (!item || !item->isVisible() || !item->isEnabled()) {
        log(QStringLiteral("recording button unavailable: %1").arg(QString::fromLatin1(objectName)));
        passed = false;
        return;
    }
    // Mapping to the scene takes in the offsets and scales of the item's parents, which its own x
    // and y would miss.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // Each event is made just before it goes: an event takes the device's
    // point state when it is made.
    QMouseEvent press = mouseEvent(
        window, QEvent::MouseButtonPress, centre, QPointF(centre.toPoint()), Qt::LeftButton, Qt::LeftButton);
    QCoreApplication::sendEvent(window, &press);
    // The held buttons are those after the event, so the release lists none while the press lists
    // the left one.
    QMouseEvent release = mouseEvent(
        window, QEvent::MouseButtonRelease, centre, QPointF(centre.toPoint()), Qt::LeftButton, Qt::NoButton);
    QCoreApplication::sendEvent(window, &release);
    pump(20);
}

bool PointerTrace::eventFilter(QObject*, QEvent* event)
{
    // The type is tested before the cast, since buttons() may be read from mouse events alone.
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
        || (type == QEvent::MouseMove && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton))
        onEvent_(static_cast<QMouseEvent*>(event));
    return false;
}

} // namespace qx::captureplugin::preview
