#pragma once

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtQuick/QQuickItem>

#include <atomic>

class QWindow;
class QMouseEvent;

namespace qx {

// What the system frame would give a frameless QML window: moving by its
// caption, resizing at its edges, the maximize button, double-click to
// maximize, back and forward buttons, and a signal when a frame reached the
// screen. The window's QML registers which items are caption, controls,
// handles and pop-ups.
class WindowFrame : public QObject {
    Q_OBJECT
    Q_PROPERTY(QPointF pointer READ pointer NOTIFY pointerChanged)
    Q_PROPERTY(bool maximizeHovered READ maximizeHovered NOTIFY maximizeButtonChanged)
    Q_PROPERTY(bool maximizePressed READ maximizePressed NOTIFY maximizeButtonChanged)
    Q_PROPERTY(QString icon READ icon CONSTANT)
    Q_PROPERTY(bool browserNavigation READ browserNavigation WRITE setBrowserNavigation NOTIFY browserNavigationChanged)

public:
    // Hit-test answers, numbered as the system's.
    enum Hit {
        HitClient = 1,
        HitCaption = 2,
        HitMaxButton = 9,
        HitLeft = 10,
        HitRight = 11,
        HitTop = 12,
        HitTopLeft = 13,
        HitTopRight = 14,
        HitBottom = 15,
        HitBottomLeft = 16,
        HitBottomRight = 17,
    };

    explicit WindowFrame(bool framed, QObject* parent = nullptr);
    ~WindowFrame() override;

    void attach(QWindow* window);
    void setNoActivate(bool on);
    void setFixedSize(bool on);
    void setBrowserNavigation(bool on);

    QPointF pointer() const { return pointer_; }
    bool maximizeHovered() const { return maximizeHovered_; }
    bool maximizePressed() const { return maximizePressed_; }
    QString icon() const;
    bool browserNavigation() const { return browserNavigation_; }
    bool framed() const { return framed_; }
    bool fixedSize() const { return fixedSize_; }

    // The answer for a point in logical window coordinates.
    int hitTest(QPointF logical) const;
    // The resize edge or corner of a window at a logical point, HitClient inside the border.
    static int edgeAt(const QWindow* window, QPointF logical);
    // The resize border of a window in physical pixels at a device pixel ratio.
    static int resizeBorder(qreal dpr);
    // The application icon URL that every frame's icon returns, set once at start-up.
    static void setApplicationIcon(const QString& url);
    // The logical length to ask for so that a window manager gives a window at
    // least `logical` at that device pixel ratio: Qt's size hints on X11 let it
    // size a scaled window only in steps of round(ratio) device pixels, which
    // leave a length between two steps a pixel short.
    static int sizeOnStep(qreal logical, qreal devicePixelRatio);

    Q_INVOKABLE void addDragArea(QQuickItem* item);
    Q_INVOKABLE void addDragHandle(QQuickItem* item);
    Q_INVOKABLE void addControl(QQuickItem* item);
    Q_INVOKABLE qreal resizeMargin(qreal devicePixelRatio) const;
    Q_INVOKABLE QRectF availableArea(QQuickItem* item) const;
    Q_INVOKABLE void addPopup(QQuickItem* item);
    Q_INVOKABLE void addHandle(QQuickItem* item);
    Q_INVOKABLE void setMaximizeButton(QQuickItem* item);
    Q_INVOKABLE void afterNextFrame();
    Q_INVOKABLE int stepSize(qreal logical, qreal devicePixelRatio) const
    {
        return sizeOnStep(logical, devicePixelRatio);
    }

signals:
    void pointerChanged();
    void maximizeButtonChanged();
    void browserNavigationChanged();
    void navigateBack();
    void navigateForward();
    void doubleClicked();
    void captionMiddleClicked();
    void handleClicked(Qt::MouseButton button);
    void frameShown();
    void sideGrabbed(bool left);
    void sideDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using Items = QList<QPointer<QQuickItem>>;
    enum class Drag { None, Move, Resize };

    static bool hits(const QQuickItem* item, QPointF point);
    static bool hitsAny(const Items& items, QPointF point);
    bool overHandle(QPointF point) const;
    void resetPointer();
    void setPointer(QPointF point);
    void setMaximizeState(bool hovered, bool pressed);
    void toggleMaximized();
    bool mousePress(QMouseEvent* event);
    bool mouseRelease(QMouseEvent* event);
    bool mouseMove(QMouseEvent* event);
    bool mouseDoubleClick(QMouseEvent* event);
    void startMove(QPointF globalPress);
    void startResize(int hit, QPointF globalPress);
    void queueHandleClick(Qt::MouseButton button);
    void showWindowMenu(QPoint global);

    const bool framed_;
    QPointer<QWindow> window_;
    Items dragAreas_;
    Items dragHandles_;
    Items controls_;
    Items popups_;
    Items handles_;
    QPointer<QQuickItem> maximizeButton_;
    QPointF pointer_{-1, -1};
    bool maximizeHovered_ = false;
    bool maximizePressed_ = false;
    bool noActivate_ = false;
    bool fixedSize_ = false;
    bool browserNavigation_ = false;
    int pendingExtraButton_ = 0;
    Qt::MouseButton pressButton_ = Qt::NoButton; // a press on a handle, not yet a click or a drag
    bool menuPress_ = false; // a right press on the caption of a framed window, away from the handles
    QPointF pressPoint_; // global
    bool cursorSet_ = false;
    // When the window manager cannot move or resize: the frame does it.
    Drag drag_ = Drag::None;
    int dragHit_ = 0;
    QPointF dragStart_;
    QRect dragGeometry_;
    std::atomic<bool> frameRequested_{false};
    std::atomic<bool> frameSynchronized_{false};
};

} // namespace qx
