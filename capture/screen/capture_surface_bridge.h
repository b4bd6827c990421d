#pragma once

// The capture plug-in's end of the capture-surface pipe: the host's surface
// process puts windows of its own over the overlays (one per monitor) and
// sends back the input that reaches them; the bridge turns it into Qt events
// for the overlay windows and keeps the host told of the cursor and caret.

#include "capture/contracts/surface_open.h"
#include "capture/screen/capture_surface_frames.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QSet>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace qx::platform {
class NamedPipeServer;
}

namespace qx::capture {

class CaptureSurfaceBridge : public QObject {
    Q_OBJECT

public:
    struct Target {
        QPointer<QQuickWindow> window;
        QRect rect; // physical desktop pixels
        double dpr = 0; // not above 0: the window's own ratio
    };

    using OpenReply = SurfaceOpenReply;
    using ReplyFunction = SurfaceReplyFunction;
    using OpenFunction = SurfaceOpenFunction;

    explicit CaptureSurfaceBridge(QObject* parent = nullptr);
    ~CaptureSurfaceBridge() override;

    // Stops the current run, then opens a new one; false when nothing could start.
    bool start(WId owner, std::vector<Target> targets, int active, OpenFunction open, std::function<void()> close);
    // Safe at any time; emits nothing; runs the close function of the run once.
    void stop();
    void overlaysShown();
    bool ownsSurface(std::uint64_t window) const;
    bool isStarted() const { return started_; }
    // 1500 ms unless a test shortens it.
    void setOpenTimeout(int ms) { openTimer_.setInterval(ms); }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void ready(std::vector<std::uint64_t> surfaces);
    void failed(QString reason, ulong error);
    void closedExternally(qx::capsurface::CloseReason reason);

private:
    void onClientConnected(quint64 run, std::uint32_t pid);
    void onOpenReply(const OpenReply& reply);
    void onMessage(quint64 run, quint16 type, const QByteArray& payload);
    void onPipeBroken(quint64 run);
    void onOpenTimeout();
    void fail(const QString& reason, ulong error);
    void sendInit();
    void handleInitReply(const QByteArray& payload);
    void onMouse(const capsurface::MouseFrame& m);
    void onKey(const capsurface::KeyFrame& k);
    void onInputMethod(const capsurface::ImeFrame& f);
    void focusTarget(int index);
    void sendCursor(QQuickWindow* window);
    void sendCaret();
    bool writeFrame(capsurface::MessageType type, const QByteArray& payload);
    int clamped(int index) const;
    double ratioOf(int index) const;
    void readLoop(quint64 run);

    std::vector<Target> targets_;
    int active_ = -1, focus_ = -1, hover_ = -1, grab_ = -1;
    bool started_ = false, overlaysShown_ = false, initSent_ = false, ready_ = false;
    bool replyArrived_ = false, clientConnected_ = false, filtersInstalled_ = false;
    std::uint32_t expectedPid_ = 0, clientPid_ = 0;
    std::vector<std::uint64_t> surfaces_;

    bool cursorSent_ = false, lastWasBitmap_ = false;
    int lastShape_ = 0;
    std::uint64_t lastKey_ = 0;
    QSet<std::uint64_t> sentKeys_;

    bool caretEnabled_ = false;
    int caretTarget_ = -1;
    QRect caretRect_;

    std::function<void()> close_;
    std::unique_ptr<platform::NamedPipeServer> pipe_;
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    quint64 run_ = 0; // tells results of an old run from the current one
    QTimer openTimer_;
};

} // namespace qx::capture
