#pragma once

#include "capture/longcapture/scroll_diagnostics.h"

#include "qx/platform/window.h"
#include "qx/platform/window_mirror.h"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class QQmlEngine;
class QWindow;

namespace qx::platform {
class GlobalHotkeys;
}

namespace qx::capture {

namespace recording {
class EdgeWindows;
}

// A long (scrolling) screenshot of one screen region, the GUI-thread side:
// the run's start, its stop and the hand-over of the finished picture, with
// the properties and invokables of its panel. A frame thread per run joins
// the frames and reports back only through queued calls and the shared Run.
class LongCapture : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY changed)
    Q_PROPERTY(int pictureHeight READ pictureHeight NOTIFY changed)
    Q_PROPERTY(bool autoScroll READ autoScroll WRITE setAutoScroll NOTIFY changed)
    Q_PROPERTY(bool canAutoScroll READ canAutoScroll NOTIFY changed)
    Q_PROPERTY(Speed autoScrollSpeed READ autoScrollSpeed WRITE setAutoScrollSpeed NOTIFY changed)
    Q_PROPERTY(bool horizontal READ horizontal WRITE setHorizontal NOTIFY changed)
    Q_PROPERTY(QString hint READ hintText NOTIFY changed)
    Q_PROPERTY(bool partial READ partial NOTIFY changed)
    Q_PROPERTY(QImage preview READ preview NOTIFY previewChanged)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY previewChanged)
    Q_PROPERTY(QSize previewSize READ previewSize NOTIFY previewChanged)
    Q_PROPERTY(QSize previewBox READ previewBox NOTIFY changed)

public:
    enum class Status { Waiting = 0, Stitching = 1, Behind = 2, Lost = 3, Full = 4 };
    Q_ENUM(Status)
    enum class Speed { Slow = 0, Normal = 1, Fast = 2 };
    Q_ENUM(Speed)
    enum class Output { Edit = 0, Copy = 1, Save = 2, Pin = 3 };
    Q_ENUM(Output)
    enum class Hint {
        None = 0,
        Auto = 1,
        Manual = 2,
        MouseOutside = 3,
        Elevated = 4,
        NothingWorks = 5,
        Reconnect = 6,
        NoFrames = 7,
        AtLimit = 8,
        Copied = 9
    };
    Q_ENUM(Hint)

    struct Callbacks {
        std::function<void(const QImage& picture, Output output, QPoint topLeft)> deliver;
        std::function<void(const QString& text)> copyText;
        std::function<void()> finished;
        std::function<void(const QString& message)> notify;
        std::function<void()> released;
    };

    // Shared by the GUI and the run's frame thread.
    struct Run {
        QRect region; // physical screen pixels, clipped to its monitor
        double scale = 1.0;
        QString dumpFolder; // empty: no scroll dump
        std::atomic_int stop{0}; // 0 running, 1 finish, 2 cancel
        std::atomic_bool autoScroll{false};
        std::atomic_int speed{static_cast<int>(Speed::Normal)};
        std::atomic_bool sideways{false};
        std::atomic_bool directionChanged{false};
        std::mutex lock; // guards diagnostics, ownWindows, ownWindowsVersion
        scroll::Diagnostics diagnostics{2000};
        std::vector<QRect> ownWindows;
        std::int64_t ownWindowsVersion = 0;
        int output = static_cast<int>(Output::Edit);
        // Set before the frame thread starts: the X windows of the panel, the
        // preview and the strips, and the window that holds the region (0 for
        // none) with its mirror, null when it cannot be read. The mirror is made
        // before the strips and the panel show: the window's pixmap starts as
        // a copy of the screen, and it must not hold them.
        std::vector<platform::WindowId> ownWindowIds;
        platform::WindowId sourceWindow = 0;
        std::unique_ptr<platform::WindowMirror> sourceMirror;
    };

    // What the frame thread publishes.
    struct Snapshot {
        Status status = Status::Waiting;
        int pictureHeight = 0;
        bool partial = false;
        bool canAutoScroll = true;
        bool horizontal = false;
        Hint hint = Hint::None;
        bool operator==(const Snapshot&) const = default;
    };

    // The frame thread's body for one run; it ends by calling postComplete.
    using FrameLoop = std::function<void(LongCapture& capture, Run& run)>;

    // Without an engine the run shows no panel, no edges and takes no hotkeys.
    LongCapture(QQmlEngine* engine, FrameLoop frameLoop, Callbacks callbacks, QObject* parent = nullptr);
    ~LongCapture() override;

    // Starts a run over `region` (physical pixels) of the monitor `monitor`
    // (its full rectangle, physical pixels) with its scale.
    void start(QRect region, QRect monitor, double scale);
    bool isRunning() const { return run_ != nullptr; }

    Q_INVOKABLE void cycleAutoScrollSpeed();
    Q_INVOKABLE void finish();
    Q_INVOKABLE void exportTo(int output);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void copyDiagnostics();

    Status status() const { return status_; }
    int pictureHeight() const { return pictureHeight_; }
    bool autoScroll() const { return autoScroll_; }
    void setAutoScroll(bool on);
    bool canAutoScroll() const { return canAutoScroll_; }
    Speed autoScrollSpeed() const { return autoScrollSpeed_; }
    void setAutoScrollSpeed(Speed speed);
    bool horizontal() const { return horizontal_; }
    void setHorizontal(bool on);
    Hint hint() const { return hint_; }
    QString hintText() const;
    bool partial() const { return partial_; }
    QImage preview() const { return preview_; }
    bool hasPreview() const { return !preview_.isNull(); }
    QSize previewSize() const { return preview_.size(); }
    QSize previewBox() const { return fullPreviewBox() * previewScale_; }

    // For the frame thread: queued calls on the GUI thread, dropped when this object is gone.
    void postSnapshot(const Snapshot& snapshot, const QImage& preview);
    void postFinish();
    void postReveal();
    void postComplete(const QImage& picture, const QString& reason);

    // The panel and its preview window; null before the first start with an engine.
    QQuickWindow* panel() const { return panel_; }
    QQuickWindow* previewWindow() const { return previewWindow_; }
    // The strip windows around the region; null before the first start with an engine.
    const recording::EdgeWindows* edges() const { return edges_.get(); }

    // The report's text of a hint.
    static QString hintText(Hint hint, bool horizontal, bool elevatedProcess);

signals:
    void changed();
    void previewChanged();

private:
    void applySnapshot(const Snapshot& snapshot, const QImage& preview);
    void complete(const QImage& picture, const QString& reason);
    void restoreHint();
    void stopRun(int stop);
    void teardown();

    // The panel, the edge windows and the hotkeys.
    QQuickWindow* showPanel();
    void placePanel(QRect region, QRect monitor);
    void placePreview(QRect avoid, QRect panel, QRect bounds, const QScreen* screen, QRect monitor, int gap);
    QSize fullPreviewBox() const { return horizontal_ ? QSize(340, 220) : QSize(260, 340); }
    void revealPanel();
    void showEdges(QRect region, QRect monitor, double scale, bool onRegionToo);
    void hideWindows();
    void registerHotkeys(bool on);
    void updateOwnWindows();
    void keepOwnWindowsOut();
    std::vector<platform::WindowId> ownWindowIds() const;
    void dumpPanel();

    QQmlEngine* engine_;
    FrameLoop frameLoop_;
    Callbacks callbacks_;
    std::unique_ptr<Run> run_;
    std::thread thread_;
    Status status_ = Status::Waiting;
    int pictureHeight_ = 0;
    bool partial_ = false;
    bool autoScroll_ = false;
    bool autoScrollChoice_ = false;
    bool canAutoScroll_ = true;
    Speed autoScrollSpeed_ = Speed::Normal;
    bool horizontal_ = false;
    // Below 1 where the monitor has no room for the whole preview beside the
    // region and the panel.
    qreal previewScale_ = 1.0;
    bool horizontalChoice_ = false;
    Hint hint_ = Hint::None;
    Hint savedHint_ = Hint::None;
    QImage preview_;
    QTimer copiedTimer_;
    QTimer revealTimer_;
    QTimer ownWindowsTimer_;
    // Looks again while the X server does not yet have a window where it was moved.
    QTimer placementTimer_;
    int placementLooks_ = 0;
    QPointer<QQuickWindow> panel_;
    QPointer<QQuickWindow> previewWindow_;
    std::unique_ptr<recording::EdgeWindows> edges_;
    std::unique_ptr<platform::GlobalHotkeys> hotkeys_;
    bool hotkeysRegistered_ = false;
    int shadowReach_ = 0;
};

// Gives the window the panels' shadow; the margin in 96-dpi pixels by which
// a shadow drawn around it reaches out.
int panelShadowReach(QWindow* window);

// QUILLET_TEST_SCREEN_FRAMES (or QUILLET_TEST_BITBLT_FRAMES, the frame
// thread's own copies) is set: the frames come from screen pictures even
// where one window holds the region.
bool screenFramesOnly();

} // namespace qx::capture
