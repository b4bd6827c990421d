/*
 * Creates a window from QML on the first show, hides it when it is closed, and brings the same one
 * back on the next show. Control enters at show(), which calls make() whenever the window pointer
 * is empty; the pointer clears itself if the window is destroyed elsewhere, so a later show builds
 * a new one. The window's event filter turns a close into a hide.
 */
#include "capture/uikit/settings_window.h"

#include "capture/settings/capture_settings.h"
#include "capture/uikit/saved_window_size.h"
#include "capture/uikit/settings_pages.h"
#include "capture/uikit/window_frame.h"
#include "capture/uikit/window_functions.h"

#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <utility>

namespace qx::captureplugin {

SettingsWindow::SettingsWindow(QQmlEngine& engine, CaptureSettings& settings, const QString& stateIniPath,
    std::function<void(QQuickWindow*)> prepare, QObject* parent)
    : QObject(parent)
    , engine_(engine)
    , settings_(settings)
    , stateIniPath_(stateIniPath)
    , prepare_(std::move(prepare))
    , pages_(new SettingsPages(engine, this))
{
}

SettingsWindow::~SettingsWindow()
{
    // The window goes first because it was given the frame and the pages as properties. The pages
    // are a child of this object and go last, in the base destructor.
    delete window_.data();
    delete frame_.data();
}

bool SettingsWindow::make()
{
    // A frame can be left over from a window that no longer exists. The new one must exist before
    // the component is created, which takes it as an initial property.
    delete frame_.data();
    frame_ = new WindowFrame(true);
    QQmlComponent component(&engine_);
    component.setData(
        "import Quillet\nCaptureSettingsWindow {}\n", QUrl(QStringLiteral("qrc:/quillet/settings-window.qml")));
    // A component that is not ready must not be asked for an object (Qt 6.4 crashes there).
    QObject* made = !component.isReady()
        ? nullptr
        : component.createWithInitialProperties({{QStringLiteral("editor"), QVariant::fromValue(&settings_)},
            {QStringLiteral("frame"), QVariant::fromValue(frame_.data())},
            {QStringLiteral("pages"), QVariant::fromValue<QObject*>(pages_)}});
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        qWarning().noquote() << "Screen capture: no settings window:" << component.errorString();
        delete made;
        delete frame_.data();
        return false;
    }
    if (prepare_)
        prepare_(window);
    frame_->attach(window);
    settings_.settingsWindow = window;
    window->installEventFilter(this);
    size_ = new SavedWindowSize(stateIniPath_, QStringLiteral("SettingsWindow"), window);
    size_->attach(window);
    window_ = window;
    return true;
}

QQuickWindow* SettingsWindow::show()
{
    if (!window_ && !make())
        return nullptr;
    // Clearing just the minimized bit lets a maximized window come back maximized. Placement is
    // for a hidden window, so one already on screen stays where it is.
    if (window_->isVisible() && (window_->windowStates() & Qt::WindowMinimized))
        window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
    else if (!window_->isVisible() && size_)
        size_->place(window_->screen(), false);
    window_->show();
    window_->raise();
    win::bringToFront(window_);
    window_->requestActivate();
    return window_;
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_.data() && event->type() == QEvent::Close) {
        event->ignore();
        window_->hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qx::captureplugin
