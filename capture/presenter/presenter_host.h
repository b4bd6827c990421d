#pragma once

// The desktop side of the presenter: one ink window per monitor and the
// toolbar, shown with the presenter's mode, click-through while through,
// kept above other topmost windows within limits, the toolbar's place kept
// per monitor layout, and a fresh start whenever the monitors change.
// Without a compositing manager the windows are cut to what they draw, and
// while drawing a pointer catcher over each ink window takes the pointer
// where the cut ink would let it through.

#include "capture/presenter/presenter.h"
#include "capture/presenter/raise_limiter.h"
#include "qx/platform/errors.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class QQmlEngine;
class QScreen;

namespace qx::platform {
class PointerCatcher;
class RootPropertyWatch;
} // namespace qx::platform

namespace qx {

class ShapeFollower;

// A window of one of the presenter's QML types, with an alpha channel; null
// when the type cannot be made, with the component's error in `error`.
QQuickWindow* createPresenterWindow(
    QQmlEngine& engine, const char* type, const QVariantMap& properties, QString* error = nullptr);

class PresenterHost : public QObject {
    Q_OBJECT

public:
    PresenterHost(QQmlEngine* engine, QString iniPath, QObject* parent = nullptr);
    ~PresenterHost() override;

    capture::Presenter& presenter() { return m_presenter; }
    // Handed to the windows made afterwards, called when a hidden one gave its graphics back.
    void setOnReleased(std::function<void()> onReleased) { m_onReleased = std::move(onReleased); }

    // One entry per presenter screen, null where that window could not be made.
    QList<QQuickWindow*> inkWindows() const;
    QQuickWindow* toolbarWindow() const { return m_toolbar.data(); }
    // The settings key of the toolbar's place on a screen.
    static QString toolbarKey(const QScreen* screen);

signals:
    // The presenter reached Closed and every window is hidden.
    void closed();
    // A write of the settings file failed (the file keeps what it held), with the
    // system's reason in the person's language, empty when it has none. Told once
    // until a write succeeds again.
    void saveFailed(const QString& reason);

private slots:
    void updateToolbarMask();

private:
    struct InkWindow {
        QPointer<QQuickWindow> window;
        QPointer<ShapeFollower> shape;
        std::unique_ptr<platform::PointerCatcher> catcher;
        bool catcherFailed = false; // logged once
    };

    capture::Presenter::Hooks hooks();
    void watchScreen(QScreen* screen);
    void modeStep();
    void screenStep();
    void raiseStep();
    void makeWindows();
    void deleteWindows();
    void placeToolbar();
    void saveToolbarPlace();
    // Stores a value of the settings file; a failed write is told once.
    void writeSetting(const QString& key, const QVariant& value);
    void written(bool ok, platform::ErrorCode reason);
    void putOnTop();
    ShapeFollower* followShape(QQuickWindow& window);
    void coverInk();
    void setWatches();
    void removeWatches();
    bool inkCovered() const;
    bool ownWindow(quint64 window) const;

    QQmlEngine* m_engine;
    QString m_iniPath;
    capture::Presenter m_presenter;
    std::vector<InkWindow> m_inkWindows;
    QPointer<QQuickWindow> m_toolbar;
    QPointer<ShapeFollower> m_toolbarShape;
    std::function<void()> m_onReleased;
    QTimer m_raiseTimer;
    QTimer m_screenTimer;
    std::unique_ptr<platform::RootPropertyWatch> m_foregroundWatch;
    std::unique_ptr<platform::RootPropertyWatch> m_stackingWatch;
    capture::RaiseLimiter m_raises;
    QElapsedTimer m_clock;
    bool m_saveFailing = false;
};

} // namespace qx
