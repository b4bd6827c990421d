/*
 * Reads the live windows and the capture object for the conditions the capture checks test, and
 * supplies a copy callback that records into the counter it came from.
 */
#include "capture/preview/preview_capture_state.h"

#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"

#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>

namespace qx::captureplugin::preview {

bool captureIdle(const capture::Capture& capture)
{
    return !capture.isBusy();
}

bool overlayUp(const QWindow* reference, Overlay& found)
{
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick)
            continue;
        // A window without these properties gives an invalid variant and so a null pointer, which
        // lets the casts weed out unrelated windows.
        auto* screen = qobject_cast<capture::CaptureScreen*>(quick->property("screenModel").value<QObject*>());
        auto* session = qobject_cast<capture::CaptureSession*>(quick->property("session").value<QObject*>());
        if (!screen || !session || !screen->hasImage() || !session->active())
            continue;
        if (!quick->isVisible() || !quick->isActive())
            continue;
        if (reference && quick->screen() != reference->screen())
            continue;
        found = {quick, session, screen};
        return quick->activeFocusItem() != nullptr;
    }
    return false;
}

decltype(capture::Capture::Callbacks::copyShot) CopyCounter::slot()
{
    // The callback holds a bare pointer to this counter, so the counter must stay in place and
    // outlive every call.
    return [this](const QImage& picture, const QByteArray&, const QString&, const capture::Capture::Lines&) {
        last = picture;
        ++count;
    };
}

} // namespace qx::captureplugin::preview
