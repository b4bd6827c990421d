#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QQmlEngine;
class QQuickItem;

namespace qx::captureplugin {

// Makes the settings window's page ("CaptureSettingsPage") on an engine of
// its own, prepared as the window's engine is, and lets that engine go whole
// after the page: the page's types, its script heap and its bindings'
// bookkeeping, which an engine frees only when it goes. The window reaches it
// as its property "pages".
class SettingsPages : public QObject {
    Q_OBJECT
public:
    explicit SettingsPages(QQmlEngine& windowEngine, QObject* parent = nullptr);
    ~SettingsPages() override;

    // The page in `host`, as large as it, with `host`'s window as its owner;
    // the one made already while it lives. Null, with a warning, when the
    // page cannot be made.
    Q_INVOKABLE QQuickItem* makePage(QQuickItem* host);
    // Deletes the page; its engine goes soon after, unless a page is made
    // again first.
    Q_INVOKABLE void dropPage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void releaseEngine();

    QQmlEngine& windowEngine_;
    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QQuickItem> page_;
};

} // namespace qx::captureplugin
