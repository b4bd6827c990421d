/*
 * Gives checks of the capture controller a common base: quietCapture builds an engine and a
 * controller whose callbacks do no more than set the caller's flags, waitUntil turns the event
 * loop until such a flag is set, and shownOverlays lists the windows that are up.
 */
#include "capture/preview/preview_controller_check.h"

#include "capture/preview/preview_harness.h"
#include "capture/screen/capture.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/uikit/quillet_module.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtQuick/QQuickWindow>

namespace qx::captureplugin::preview {

bool waitUntil(const std::function<bool()>& condition, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms)
        pump(5);
    // The condition runs once more, so a change during the last pump still counts; it has to bear
    // repeated calls.
    return condition();
}

std::vector<Overlay> shownOverlays()
{
    std::vector<Overlay> shown;
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        auto* screen
            = quick ? qobject_cast<capture::CaptureScreen*>(quick->property("screenModel").value<QObject*>()) : nullptr;
        if (screen && quick->isVisible())
            shown.push_back(
                {quick, qobject_cast<capture::CaptureSession*>(quick->property("session").value<QObject*>()), screen});
    }
    return shown;
}

std::unique_ptr<capture::Capture> quietCapture(
    std::unique_ptr<QQmlApplicationEngine>& engine, bool& trimmed, bool* shown)
{
    // The controller gets a raw pointer to an engine the caller owns, so the engine, and the
    // captured flags, must outlive it.
    engine = std::make_unique<QQmlApplicationEngine>();
    uikit::prepareEngine(*engine);
    capture::Capture::Callbacks callbacks;
    callbacks.copyShot = [](const QImage&, const QByteArray&, const QString&, const capture::Capture::Lines&) {};
    if (shown)
        callbacks.overlayShown = [shown] { *shown = true; };
    callbacks.trimMemory = [&trimmed] { trimmed = true; };
    return std::make_unique<capture::Capture>(engine.get(), std::move(callbacks));
}

} // namespace qx::captureplugin::preview
