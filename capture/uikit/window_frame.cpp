/*
 * Gives a window the behaviour of a frame from inside its own client area: moving, resizing at the
 * edges, a maximize button, clicks on drag handles and a window menu. It filters the mouse events
 * of the one window it is attached to; hitTest sorts each point into a zone, using the registered
 * items and the window's borders, and the press, move and release handlers act on that zone. Moves
 * and resizes are offered to the window system first and are done here, by setting the geometry,
 * when it declines. What a press began is kept in members until a later move or release settles
 * it.
 */
#include "capture/uikit/window_frame.h"

#include "capture/uikit/kit_theme.h"
#include "capture/uikit/themed_menu.h"
#include "capture/uikit/window_functions.h"

#include "qx/platform/menu.h"
#include "qx/platform/pointer_move.h"
#include "qx/platform/window_stacking.h"

#include <QtCore/QDebug>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtGui/QStyleHints>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace qx {

namespace {

// One URL shared by every frame. The static inside the function exists from the first call on,
// whether that reads or sets it.
QString& applicationIcon()
{
    static QString url = QStringLiteral("image://quilleticon/app");
    return url;
}

// Zones that are not borders give no edges, which mouseMove uses as its test for showing a resize
// cursor.
Qt::Edges edgesOf(int hit)
{
    switch (hit) {
    case WindowFrame::HitLeft:
        return Qt::LeftEdge;
    case WindowFrame::HitRight:
        return Qt::RightEdge;
    case WindowFrame::HitTop:
        return Qt::TopEdge;
    case WindowFrame::HitBottom:
        return Qt::BottomEdge;
    case WindowFrame::HitTopLeft:
        return Qt::TopEdge | Qt::LeftEdge;
    case WindowFrame::HitTopRight:
        return Qt::TopEdge | Qt::RightEdge;
    case WindowFrame::HitBottomLeft:
        return Qt::BottomEdge | Qt::LeftEdge;
    case WindowFrame::HitBottomRight:
        return Qt::BottomEdge | Qt::RightEdge;
    default:
        return {};
    }
}

// The default covers the two remaining corners, so ask only for zones that edgesOf gives edges
// for.
Qt::CursorShape cursorOf(int hit)
{
    switch (hit) {
    case WindowFrame::HitLeft:
    case WindowFrame::HitRight:
        return Qt::SizeHorCursor;
    case WindowFrame::HitTop:
    case WindowFrame::HitBottom:
        return Qt::SizeVerCursor;
    case WindowFrame::HitTopLeft:
    case WindowFrame::HitBottomRight:
        return Qt::SizeFDiagCursor;
    default:
        return Qt::SizeBDiagCursor;
    }
}

// Each axis is tested by itself: with a distance of 10, a travel of (9, 9) is still a click and
// (10, 0) is not.
bool beyondDragDistance(QPointF from, QPointF to)
{
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    return std::abs(to.x() - from.x()) >= distance || std::abs(to.y() - from.y()) >= distance;
}

// A global point of Qt's in the X server's pixels: Qt keeps each screen's
// origin and scales what lies beyond it.
QPoint serverPoint(const QWindow* window, QPointF global)
{
    // With the screen's origin at (1920, 0) and ratio 2, the global point (2020, 50) becomes
    // (2120, 100).
    const QScreen* screen = window->screen();
    const QPointF origin = screen ? QPointF(screen->geometry().topLeft()) : QPointF();
    return (origin + (global - origin) * window->devicePixelRatio()).toPoint();
}

} // namespace

WindowFrame::WindowFrame(bool framed, QObject* parent)
    : QObject(parent)
    , framed_(framed)
{
}

WindowFrame::~WindowFrame()
{
    if (window_)
        window_->removeEventFilter(this);
}

void WindowFrame::setApplicationIcon(const QString& url)
{
    applicationIcon() = url;
}

QString WindowFrame::icon() const
{
    return applicationIcon();
}

void WindowFrame::attach(QWindow* window)
{
    // A frame serves one window: a second attach is ignored while it has one.
    if (!window || window_)
        return;
    window_ = window;
    if (noActivate_)
        window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    window->installEventFilter(this);
    win::syncDarkTitleBarOnShow(window);
    // A window hidden in the middle of a press may never see the release. Without this reset, the
    // first move after it is shown again could carry on the old drag.
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (visible)
            return;
        pressButton_ = Qt::NoButton;
        pendingExtraButton_ = 0;
        drag_ = Drag::None;
        resetPointer();
    });
    // Two steps find a frame that was synchronized after the request. A frame already under way
    // may still be swapped, but frameSynchronized_ is not set for it, so it doesn't count. Qt
    // Quick may emit both signals on its render thread: hence the direct connections, the atomic
    // exchanges, and the queued call that brings frameShown back to this object's thread.
    if (auto* quick = qobject_cast<QQuickWindow*>(window)) {
        connect(
            quick, &QQuickWindow::afterSynchronizing, this,
            [this] {
                if (frameRequested_.exchange(false))
                    frameSynchronized_.store(true);
            },
            Qt::DirectConnection);
        connect(
            quick, &QQuickWindow::frameSwapped, this,
            [this] {
                if (frameSynchronized_.exchange(false))
                    QMetaObject::invokeMethod(this, &WindowFrame::frameShown, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }
}

void WindowFrame::setNoActivate(bool on)
{
    if (!window_ || noActivate_ == on)
        return;
    noActivate_ = on;
    window_->setFlag(Qt::WindowDoesNotAcceptFocus, on);
}

void WindowFrame::setFixedSize(bool on)
{
    fixedSize_ = on;
}

void WindowFrame::setBrowserNavigation(bool on)
{
    if (browserNavigation_ == on)
        return;
    // Changing the mode forgets a half-done back or forward press, so its release can't navigate
    // under the new setting.
    browserNavigation_ = on;
    pendingExtraButton_ = 0;
    emit browserNavigationChanged();
}

void WindowFrame::addDragArea(QQuickItem* item)
{
    if (item)
        dragAreas_.append(item);
}

void WindowFrame::addDragHandle(QQuickItem* item)
{
    if (item)
        dragHandles_.append(item);
}

void WindowFrame::addControl(QQuickItem* item)
{
    if (item)
        controls_.append(item);
}

void WindowFrame::addPopup(QQuickItem* item)
{
    // Drops the entries of destroyed popups, and adding the same popup twice keeps one entry.
    popups_.removeIf([](const QPointer<QQuickItem>& p) { return p.isNull(); });
    if (item && !popups_.contains(item))
        popups_.append(item);
}

void WindowFrame::addHandle(QQuickItem* item)
{
    if (item)
        handles_.append(item);
}

void WindowFrame::setMaximizeButton(QQuickItem* item)
{
    maximizeButton_ = item;
}

// In device pixels, and never below 8: a ratio of 1.5 gives 12.
int WindowFrame::resizeBorder(qreal dpr)
{
    // The padded border and sizing frame of the system, 4 + 4 pixels at 100 %.
    return static_cast<int>(std::lround(8 * std::max<qreal>(dpr, 1)));
}

// The smallest whole logical size, not below the given one, whose rounded device size is a
// multiple of the rounded ratio. At ratio 1.5 the step is 2: 15 gives 22.5, rounded to 23, which
// fails, and 16 gives 24, so the answer is 16.
int WindowFrame::sizeOnStep(qreal logical, qreal devicePixelRatio)
{
    const long step = std::max(1L, std::lround(devicePixelRatio));
    auto size = static_cast<int>(std::ceil(logical));
    while (std::lround(size * devicePixelRatio) % step != 0)
        ++size;
    return size;
}

qreal WindowFrame::resizeMargin(qreal devicePixelRatio) const
{
    const qreal windowRatio = window_ ? window_->devicePixelRatio() : 1;
    // Turns the border's device pixels into units of the given ratio, with 6 as the least. A
    // border of 12 at ratio 1.5 gives 8; at ratio 3 it gives 4, raised to 6.
    return std::max<qreal>(6, resizeBorder(windowRatio) / std::max<qreal>(devicePixelRatio, 1));
}

QRectF WindowFrame::availableArea(QQuickItem* item) const
{
    QScreen* screen = item && item->window() ? item->window()->screen() : QGuiApplication::primaryScreen();
    return screen ? QRectF(screen->availableGeometry()) : QRectF();
}

void WindowFrame::afterNextFrame()
{
    // Set before update(), so that the synchronization it brings about finds the request.
    frameRequested_.store(true);
    if (auto* quick = qobject_cast<QQuickWindow*>(window_.data()))
        quick->update();
}

bool WindowFrame::hits(const QQuickItem* item, QPointF point)
{
    if (!item || !item->isVisible())
        return false;
    // The item's rectangle in the scene, cut down by every ancestor that clips. The part of an
    // item scrolled out of a clipping view is therefore not hit. The walk stops early once the
    // point is outside.
    QRectF rect = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem* up = item->parentItem(); up && rect.contains(point); up = up->parentItem()) {
        if (up->clip())
            rect &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    }
    return rect.contains(point);
}

bool WindowFrame::hitsAny(const Items& items, QPointF point)
{
    for (const QPointer<QQuickItem>& item : items) {
        if (hits(item, point))
            return true;
    }
    return false;
}

bool WindowFrame::overHandle(QPointF point) const
{
    return hitsAny(dragHandles_, point) || hitsAny(handles_, point);
}

// Compares in device pixels. A window 800 wide at ratio 1.5 is 1200 device pixels with a border of
// 12, so the right band begins at 1188. The top and bottom bands are tested first, which makes the
// corners squares of the border's size.
int WindowFrame::edgeAt(const QWindow* window, QPointF logical)
{
    const qreal ratio = window->devicePixelRatio();
    const int b = resizeBorder(ratio);
    const qreal x = logical.x() * ratio;
    const qreal y = logical.y() * ratio;
    const qreal w = window->width() * ratio;
    const qreal h = window->height() * ratio;
    const bool left = x < b;
    const bool right = x >= w - b;
    if (y < b)
        return left ? HitTopLeft : (right ? HitTopRight : HitTop);
    if (y >= h - b)
        return left ? HitBottomLeft : (right ? HitBottomRight : HitBottom);
    if (left)
        return HitLeft;
    return right ? HitRight : HitClient;
}

// The order of the tests is the priority: popups, then handles not under a control, then the
// resize borders, then the maximize button and controls, then the drag areas. Whatever is left
// belongs to the window's content.
int WindowFrame::hitTest(QPointF logical) const
{
    if (hitsAny(popups_, logical))
        return HitClient;
    bool overMaximize = false;
    bool overControl = false;
    // The maximize button counts as a control too, so a handle beneath it doesn't take the point.
    if (framed_ && hits(maximizeButton_, logical))
        overMaximize = overControl = true;
    else
        overControl = hitsAny(controls_, logical);
    if (!overControl && overHandle(logical))
        return HitCaption;
    // A maximized or full-screen window has no resize borders, so its outermost pixels go to what
    // lies there.
    const bool maximized = window_ && (window_->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    if (framed_ && !fixedSize_ && !maximized && window_) {
        const int edge = edgeAt(window_, logical);
        if (edge == HitTop || edge == HitTopLeft || edge == HitTopRight)
            return edge; // the top band wins even over controls
        // Over a control, a bottom corner becomes the plain bottom edge.
        if (edge == HitBottom || edge == HitBottomLeft || edge == HitBottomRight)
            return overControl ? HitBottom : edge;
        // The side borders give way to controls, so a button that touches the left or right edge
        // stays clickable there.
        if (edge != HitClient && !overControl)
            return edge;
    }
    if (overMaximize)
        return HitMaxButton;
    if (overControl)
        return HitClient;
    if (hitsAny(dragAreas_, logical))
        return HitCaption;
    return HitClient;
}

void WindowFrame::setPointer(QPointF point)
{
    // Nearly every mouse move ends here, so the signal is sent only for a real change.
    if (pointer_ == point)
        return;
    pointer_ = point;
    emit pointerChanged();
}

void WindowFrame::setMaximizeState(bool hovered, bool pressed)
{
    if (maximizeHovered_ == hovered && maximizePressed_ == pressed)
        return;
    maximizeHovered_ = hovered;
    maximizePressed_ = pressed;
    emit maximizeButtonChanged();
}

void WindowFrame::resetPointer()
{
    // (-1, -1) stands for a pointer that is not over the caption; mouseMove uses the same value.
    setPointer(QPointF(-1, -1));
    setMaximizeState(false, false);
}

void WindowFrame::toggleMaximized()
{
    if (!window_)
        return;
    if (window_->windowStates() & Qt::WindowMaximized)
        window_->showNormal();
    else
        window_->showMaximized();
}

void WindowFrame::queueHandleClick(Qt::MouseButton button)
{
    // Queued so that the receivers run after the mouse event is done with, not inside the event
    // filter. The call is dropped if this frame is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, button] { emit handleClicked(button); }, Qt::QueuedConnection);
}

// The window menu a system frame gives: the window manager's own where it
// offers one, else ours with the same entries.
void WindowFrame::showWindowMenu(QPoint global)
{
    const auto id = platform::WindowId(window_->winId());
    const qreal ratio = window_->devicePixelRatio();
    if (platform::showWindowManagerMenu(id, qRound(global.x() * ratio), qRound(global.y() * ratio)))
        return;
    // The ids start at 1 because showThemedMenu returns 0 for a dismissed menu.
    enum Command { Restore = 1, Move, Size, Minimize, Maximize, Close };
    const bool maximized = window_->windowStates() & Qt::WindowMaximized;
    const bool sizable = !fixedSize_ && !maximized;
    const auto entry = [](int id, const QString& text, bool enabled) {
        shell::MenuItem row;
        row.id = id;
        row.text = text;
        row.enabled = enabled;
        return row;
    };
    shell::MenuItem close = entry(Close, tr("关闭(&C)\tAlt+F4"), true);
    close.isDefault = true;
    const std::vector<shell::MenuItem> rows{entry(Restore, tr("还原(&R)"), maximized),
        entry(Move, tr("移动(&M)"), !maximized), entry(Size, tr("大小(&S)"), sizable),
        entry(Minimize, tr("最小化(&N)"), true), entry(Maximize, tr("最大化(&X)"), sizable), shell::MenuItem(), close};
    // Drawn as the kit draws its menus, in the look of the window's own engine
    // (a view's window is not made by it; its scene is).
    QQmlEngine* engine = qmlEngine(window_);
    // Takes the first child of the scene's root that has an engine. If none does, the theme stays
    // null and the menu uses the palette's colours.
    if (auto* quick = qobject_cast<QQuickWindow*>(window_.data()); !engine && quick) {
        for (QQuickItem* item : quick->contentItem()->childItems()) {
            if ((engine = qmlEngine(item)))
                break;
        }
    }
    const QObject* theme = engine ? uikit::themeSingleton(*engine) : nullptr;
    // The window, and this frame with it, may be destroyed while the menu is open. After the call
    // only local values are used, and the guarded pointer tells whether the window is still there.
    const QPointer<QWindow> window = window_;
    const int chosen = shell::showThemedMenu(window_, rows, global, theme, shell::kitMenuGlyph);
    if (!window)
        return;
    switch (chosen) {
    case Restore:
        window->showNormal();
        break;
    case Move:
    case Size:
        platform::startKeyboardMoveResize(id, chosen == Size);
        break;
    case Minimize:
        window->showMinimized();
        break;
    case Maximize:
        window->showMaximized();
        break;
    case Close:
        window->close();
        break;
    default:
        break;
    }
}

void WindowFrame::startMove(QPointF globalPress)
{
    // No window manager moves a window that bypasses it: the frame does. The
    // manager's move counts from the press, so the window catches up with a
    // pointer that has gone on since.
    const bool managed = !window_->flags().testAnyFlags(Qt::BypassWindowManagerHint | Qt::X11BypassWindowManagerHint);
    const QPoint press = serverPoint(window_, globalPress);
    constexpr unsigned leftButton = 1; // the X server's number
    if (managed
        && platform::startWindowManagerMove(platform::WindowId(window_->winId()), press.x(), press.y(), leftButton))
        return;
    // Reached only when the window manager didn't take the move. From here mouseMove places the
    // window, and a drag_ other than None is also how it learns that.
    drag_ = Drag::Move;
    dragStart_ = globalPress;
    dragGeometry_ = window_->geometry();
}

void WindowFrame::startResize(int hit, QPointF globalPress)
{
    // Returns false where the platform can't resize by itself; the values kept below then let
    // mouseMove do it.
    if (window_->startSystemResize(edgesOf(hit)))
        return;
    drag_ = Drag::Resize;
    dragHit_ = hit;
    dragStart_ = globalPress;
    dragGeometry_ = window_->geometry();
}

bool WindowFrame::mousePress(QMouseEvent* event)
{
    const QPointF point = event->position();
    const Qt::MouseButton button = event->button();
    // Only noted here, as 1 for back and 2 for forward; the release of the same button navigates.
    // With navigation off, the event goes on to the window.
    if (button == Qt::BackButton || button == Qt::ForwardButton) {
        if (browserNavigation_)
            pendingExtraButton_ = button == Qt::BackButton ? 1 : 2;
        return browserNavigation_;
    }
    const int hit = hitTest(point);
    // Every press of another button cancels a window menu that a right press had prepared.
    menuPress_ = false;
    if (button == Qt::RightButton || button == Qt::MiddleButton) {
        pressButton_ = Qt::NoButton;
        // On a handle, a right or middle press waits to become a click. Elsewhere on a framed
        // caption, only the right button counts, and it prepares the window menu.
        if (hit == HitCaption && overHandle(point)) {
            pressButton_ = button;
            pressPoint_ = event->globalPosition();
            return true;
        }
        menuPress_ = button == Qt::RightButton && hit == HitCaption && framed_;
        return menuPress_;
    }
    if (button != Qt::LeftButton)
        return false;
    switch (hit) {
    case HitClient:
        return false;
    case HitMaxButton:
        // Only the pressed look is set; mouseRelease does the maximizing, so the user can still
        // back out by moving away.
        setMaximizeState(true, true);
        return true;
    case HitCaption:
        // A window that never takes the focus moves at once. Any other becomes
        // a move only once the pointer passes the drag distance: a click
        // leaves it where it is, active and taking the keys.
        if (noActivate_) {
            startMove(event->globalPosition());
        } else {
            pressButton_ = Qt::LeftButton;
            pressPoint_ = event->globalPosition();
        }
        return true;
    default:
        startResize(hit, event->globalPosition());
        return true;
    }
}

bool WindowFrame::mouseMove(QMouseEvent* event)
{
    const QPointF global = event->globalPosition();
    if (pressButton_ != Qt::NoButton && beyondDragDistance(pressPoint_, global)) {
        const bool left = pressButton_ == Qt::LeftButton;
        // Past the drag distance the press can no longer become a click, whichever button it was.
        // Only the left button goes on to move the window.
        pressButton_ = Qt::NoButton;
        if (left && (event->buttons() & Qt::LeftButton)) {
            // Starts from the press rather than the present position, so the window stays under
            // the pointer at the spot where it was grabbed.
            startMove(pressPoint_);
            if (drag_ == Drag::None)
                return true;
        }
    }
    if (drag_ != Drag::None) {
        // Always the whole travel since the start, applied to the starting geometry, so that
        // rounding and size limits leave no error behind from one move to the next.
        const QPoint delta = (global - dragStart_).toPoint();
        QRect g = dragGeometry_;
        if (drag_ == Drag::Move) {
            g.translate(delta);
        } else {
            // The window keeps to its size limits, the edge across from the dragged one staying put.
            const Qt::Edges edges = edgesOf(dragHit_);
            const QSize low = window_->minimumSize();
            const QSize high = window_->maximumSize();
            const auto bounded = [](int length, int least, int most) {
                // std::clamp needs its bounds in order, so a maximum below the minimum is raised
                // to it.
                return std::clamp(length, least, std::max(least, most));
            };
            // QRect::right() is left + width - 1, hence the + 1. For a window at x = 100, 300
            // wide, a drag of 50 to the right gives a width of 250 and a left of 400 - 250 = 150.
            // With a minimum width of 280 the left edge stops at 120.
            if (edges & Qt::LeftEdge)
                g.setLeft(g.right() + 1 - bounded(g.width() - delta.x(), low.width(), high.width()));
            if (edges & Qt::RightEdge)
                g.setWidth(bounded(g.width() + delta.x(), low.width(), high.width()));
            if (edges & Qt::TopEdge)
                g.setTop(g.bottom() + 1 - bounded(g.height() - delta.y(), low.height(), high.height()));
            if (edges & Qt::BottomEdge)
                g.setHeight(bounded(g.height() + delta.y(), low.height(), high.height()));
        }
        window_->setGeometry(g);
        return true;
    }
    const int hit = hitTest(event->position());
    setPointer(hit == HitCaption ? event->position() : QPointF(-1, -1));
    const bool hovered = hit == HitMaxButton;
    // Leaving the button drops the pressed state for good; coming back with the button still held
    // only hovers.
    setMaximizeState(hovered, maximizePressed_ && hovered);
    // cursorSet_ records that the resize cursor came from here, so a cursor set by others is not
    // unset on ordinary moves.
    if (edgesOf(hit)) {
        window_->setCursor(cursorOf(hit));
        cursorSet_ = true;
    } else if (cursorSet_) {
        window_->unsetCursor();
        cursorSet_ = false;
    }
    // While a press waits to become a click or a move, its moves are kept from the window.
    return pressButton_ != Qt::NoButton;
}

bool WindowFrame::mouseRelease(QMouseEvent* event)
{
    const Qt::MouseButton button = event->button();
    if (button == Qt::BackButton || button == Qt::ForwardButton) {
        if (!browserNavigation_)
            return false;
        const int released = button == Qt::BackButton ? 1 : 2;
        // Takes the pending press and clears it in one step. If the other button is released, the
        // event is swallowed without navigating.
        const int pending = std::exchange(pendingExtraButton_, 0);
        if (released == pending && released == 1)
            emit navigateBack();
        else if (released == pending)
            emit navigateForward();
        return true;
    }
    // Checked before any zone, so a drag that ends over the maximize button doesn't also press it.
    if (drag_ != Drag::None && button == Qt::LeftButton) {
        drag_ = Drag::None;
        return true;
    }
    const int hit = hitTest(event->position());
    if (pressButton_ != Qt::NoButton) {
        const Qt::MouseButton pressed = pressButton_;
        pressButton_ = Qt::NoButton;
        // A click needs the same button, a release still on a handle, and a pointer within the
        // drag distance. A press on the plain caption ends here too, swallowed without a signal.
        if (pressed == button && hit == HitCaption && overHandle(event->position())
            && !beyondDragDistance(pressPoint_, event->globalPosition()))
            queueHandleClick(button);
        return true;
    }
    // The flag is cleared even if the pointer has left the caption; the menu then stays closed,
    // but the release is still swallowed.
    if (button == Qt::RightButton && std::exchange(menuPress_, false)) {
        if (hit == HitCaption)
            showWindowMenu(event->globalPosition().toPoint());
        return true;
    }
    // maximizePressed_ holds only if the press began on the button and no move has left it since.
    if (button == Qt::LeftButton && hit == HitMaxButton && maximizePressed_) {
        setMaximizeState(false, false);
        toggleMaximized();
        return true;
    }
    if (button == Qt::LeftButton)
        setMaximizeState(hit == HitMaxButton, false);
    return hit != HitClient && button == Qt::LeftButton;
}

bool WindowFrame::mouseDoubleClick(QMouseEvent* event)
{
    // Qt sends a double click in place of the second press, so it has to prepare the navigation as
    // mousePress does. Otherwise every second quick click would be lost.
    if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton) {
        if (browserNavigation_)
            pendingExtraButton_ = event->button() == Qt::BackButton ? 1 : 2;
        return browserNavigation_;
    }
    if (event->button() != Qt::LeftButton)
        return false;
    const int hit = hitTest(event->position());
    if (hit == HitMaxButton) {
        // Likewise stands for a press: the release that follows toggles the window.
        setMaximizeState(true, true);
        return true;
    }
    // A double click on a resize border is swallowed; one on the content goes through.
    if (hit != HitCaption)
        return hit != HitClient;
    // Handles keep out of maximizing: their double click is swallowed and sends no signal.
    if (overHandle(event->position()))
        return true;
    emit doubleClicked();
    if (framed_ && !fixedSize_)
        toggleMaximized();
    return true;
}

bool WindowFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return mousePress(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        return mouseRelease(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove:
        return mouseMove(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonDblClick:
        return mouseDoubleClick(static_cast<QMouseEvent*>(event));
    case QEvent::Leave:
        // Clears the hover once the pointer is outside, where no more moves arrive to do it. The
        // event itself goes on.
        resetPointer();
        return false;
    default:
        return false;
    }
}

} // namespace qx
