#pragma once

// The clothesline's strip: a top-most window along the top of one monitor,
// never activated, drawn from a picture with per-pixel alpha. It shows the
// rope and the hung pictures as cards with pegs, slides down and up, lets new
// pictures drop in with a swing, and fades pictures out. Its mouse handling
// (clicks, the remove button, reordering, dragging a file out, the peek) is in
// line_window_input.cpp, its drawing in line_window_paint.cpp. GUI thread.

#include "capture/contracts/line_look.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class QPainter;

namespace qx::platform::surface {
class InteractiveSurface;
} // namespace qx::platform::surface

namespace qx::captureplugin {

class LineZoom;

class LineWindow : public QObject {
    Q_OBJECT
public:
    using Look = LineLook;
    // Every hook may be empty.
    struct Callbacks {
        std::function<void(std::uint64_t id)> clicked, doubleClicked, menuRequested, takeDownRequested;
        std::function<QString(std::uint64_t id)> filePath;
        std::function<void(std::uint64_t id, int index)> moved;
        std::function<void(bool running)> busy;
        std::function<Look()> look;
        std::function<void()> hidden, painted;
    };
    // One hung picture; the host fills the first five fields, the rest is the
    // window's own (times in ms of the animation clock, -1 for none).
    struct Entry {
        std::uint64_t id = 0;
        QSize size;
        QString thumbPath;
        QString timeText;
        bool kept = false;

        QImage image;
        QSize requested;
        double x = -1;
        double slideFrom = -1;
        std::int64_t slideStart = -1, appearStart = -1, nudgeStart = -1, removalStart = -1, copiedUntil = -1;
    };
    struct Metrics {
        int border, gap, pegRise, pegWidth, pegHeight;
    };

    static constexpr int slideDownMs = 200;
    static constexpr int slideUpMs = 140;
    static constexpr int appearMs = 680;
    static constexpr int nudgeMs = 410;
    static constexpr int moveMs = 180;
    static constexpr int removalMs = 140;
    static constexpr int copiedMs = 1200;

    explicit LineWindow(Callbacks callbacks, QObject* parent = nullptr);
    ~LineWindow() override;

    void place(const QRect& monitor, double s, double refreshRate);
    void setItems(const QList<Entry>& entries, std::uint64_t newId);
    void setShown(bool shown);
    void hideNow();
    void setTwine(bool twine);
    bool twine() const { return twine_; }
    void setZoom(bool zoom);
    void setMouseEnabled(bool enabled);
    void flashCopied(std::uint64_t id);
    void startRemoval(std::uint64_t id);
    QList<QRect> itemRects() const;
    bool isShown() const;
    // The native window, 0 before the first slide-down.
    std::uint32_t nativeId() const;
    QRect geometry() const { return rect_; }
    double scale() const { return s_; }
    const QList<Entry>& entries() const { return entries_; }
    const LineZoom& zoom() const { return *zoom_; }
    int frameInterval() const { return frameMs_; }
    bool mouseEnabled() const { return mouseEnabled_; }
    // A slide or a picture's animation is running.
    bool animating() const;

    static Metrics metrics(bool twine);
    static int frameIntervalFor(double refreshRate);
    // Progress of a slide from `from` towards `target` after `elapsed` ms (0 up, 1 down).
    static double slideProgress(double from, bool target, std::int64_t elapsed);
    // The swing of a dropping picture, in degrees, `elapsed` ms after it appeared.
    static double appearAngle(std::int64_t elapsed);
    static double appearDrop(std::int64_t elapsed);
    static double nudgeAngle(std::int64_t elapsed);
    // The labels' font at a scale: the look's family, else the application's
    // font that every other window uses.
    static QFont labelFont(const Look& look, double s);

private:
    std::int64_t now() const { return clock_.elapsed(); }
    bool ensureWindow();
    bool ensureSurface();
    void freeSurface();
    double progress() const;
    void startFrames();
    void frameTick();
    void setSlotTargets(bool animate);
    QList<double> slotTargets() const;
    double currentX(const Entry& entry) const;
    void requestThumbs();
    QRect itemRect(const Entry& entry, double x) const;
    QRect removeButton(const QRect& card) const;
    void repaint();
    bool visible() const;

    // Painting (line_window_paint.cpp).
    void render();
    void drawRope(QPainter& painter, double width) const;
    void drawEntry(QPainter& painter, int index);
    void drawClip(QPainter& painter, const QRectF& card, bool kept) const;
    void drawChip(QPainter& painter, const QRectF& chip) const;
    void drawIcon(QPainter& painter, const QString& name, const QRectF& square, const QColor& color) const;
    const QImage& shadowImage(QSize card, bool hovered);

    // Input (line_window_input.cpp).
    void onPress(QPoint global, Qt::MouseButton button);
    void onRelease(QPoint global, Qt::MouseButton button);
    void onDoubleClick(QPoint global, Qt::MouseButton button);
    void onMove(QPoint global, Qt::MouseButtons buttons);
    void onLeave();
    int itemAt(QPoint point) const;
    void hover(QPoint point);
    int endReorder(bool commit);
    void dragOut(std::uint64_t id);
    void updateZoomTimer();
    void zoomTimerFired();
    QRect raisedCard(int index) const;

    Callbacks callbacks_;
    std::unique_ptr<platform::surface::InteractiveSurface> window_;
    std::unique_ptr<LineZoom> zoom_;
    QImage surface_;
    QRect rect_;
    QRect monitor_;
    double s_ = 1;
    Look look_;
    QList<Entry> entries_;
    QList<double> slotCache_;
    QHash<quint64, QImage> shadows_;
    QElapsedTimer clock_;
    QTimer frameTimer_;
    QTimer repaintTimer_;
    int frameMs_ = 8;
    bool target_ = false;
    std::int64_t slideStart_ = -1;
    double slideFrom_ = 0;
    bool mouseEnabled_ = false;
    bool twine_ = false;

    // Input state.
    bool peekEnabled_ = true;
    QTimer zoomTimer_;
    int hover_ = -1;
    bool onRemove_ = false;
    int pressed_ = -1;
    QPoint pressPoint_;
    bool pressedRemove_ = false;
    bool draggingOut_ = false;
    bool reordering_ = false;
    double dragX_ = 0;
    double grabOffset_ = 0;
    QList<std::uint64_t> snapshot_;
};

} // namespace qx::captureplugin
