#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <atomic>
#include <cstdint>
#include <memory>

class QWindow;

namespace qx::platform {
class RootPropertyWatch;
namespace input {
class RawInputListener;
}
} // namespace qx::platform

namespace qx::captureplugin {

// Dismisses the recognition bubble when another window comes to the front
// or a mouse button is pressed outside it. Every press counts, however
// short: the buttons are heard as the X server sees them (XInput2 raw
// events), and the front window as the window manager announces it.
class OcrBubbleWatch : public QObject {
    Q_OBJECT
public:
    explicit OcrBubbleWatch(QObject* parent = nullptr);
    ~OcrBubbleWatch() override;
    void watch(QWindow* window);
    void stop();

signals:
    void outsideActivated();

private:
    void pressedOutside(int generation);
    void frontChanged(int generation);
    void fire();

    QPointer<QWindow> watched_;
    std::uint32_t frontBefore_ = 0; // the window in front when watching began
    int generation_ = 0; // a press heard for an earlier watch does not count
    std::unique_ptr<platform::input::RawInputListener> listener_;
    std::atomic<platform::input::RawInputListener*> hearing_ = nullptr; // the listener, once open
    std::unique_ptr<platform::RootPropertyWatch> front_;
};

} // namespace qx::captureplugin
