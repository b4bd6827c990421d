#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QQmlEngine;
class QQuickWindow;

namespace qx {
class SavedWindowSize;
class WindowFrame;
} // namespace qx

namespace qx::captureplugin {

class CaptureSettings;
class SettingsPages;

// The one capture settings window: made from "CaptureSettingsWindow" on the
// first show, kept while hidden (a close only hides it), its size remembered
// under "SettingsWindow" in the state file. `prepare` runs once on the made
// window before anything else is attached to it. Its page is made on an
// engine of its own (`SettingsPages`), which goes with the page while the
// window is hidden.
class SettingsWindow : public QObject {
public:
    SettingsWindow(QQmlEngine& engine, CaptureSettings& settings, const QString& stateIniPath,
        std::function<void(QQuickWindow*)> prepare = {}, QObject* parent = nullptr);
    ~SettingsWindow() override;

    // Shows the window, or raises and activates the one already open; makes it
    // first when there is none. Null, with a warning, when the component does
    // not make a window.
    QQuickWindow* show();
    QQuickWindow* window() const { return window_.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool make();

    QQmlEngine& engine_;
    CaptureSettings& settings_;
    const QString stateIniPath_;
    const std::function<void(QQuickWindow*)> prepare_;
    QPointer<WindowFrame> frame_;
    QPointer<QQuickWindow> window_;
    QPointer<SavedWindowSize> size_;
    SettingsPages* const pages_;
};

} // namespace qx::captureplugin
