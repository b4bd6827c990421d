/*
 * Puts a frameless tool window on an X11 desktop and hands its input to callbacks, with positions
 * in device pixels where Qt works in logical ones. Geometry requests are remembered together with
 * the places the server may report for them, and a move event is compared with that list, so that
 * the moved handler hears of places this program did not ask for. A quiet show holds the focus
 * back with a window flag until the first expose. The native window has to exist before its place
 * can be read, and showing creates it when needed.
 */
#include "qx/platform/surface.h"

#include "platform/linux/gui/activation_history.h"
#include "platform/linux/gui/app_connection.h"
#include "platform/linux/gui/device_placement.h"
#include "platform/linux/gui/picture_window.h"
#include "platform/linux/gui/root_origin.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QRasterWindow>
#include <QScreen>

#include <xcb/xcb.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

namespace qx::platform::surface {

namespace {

// Scales and rounds both axes: at a ratio of 1.5, (101, 33) becomes (152, 50).
QPoint toDesktop(QPointF logical, qreal ratio)
{
    return QPoint(qRound(logical.x() * ratio), qRound(logical.y() * ratio));
}

} // namespace

struct InteractiveSurface::Window : PictureWindow {
    // Kept because later calls depend on it: create() reads the class name, and show() whether the
    // window takes the focus.
    Options options;
    Handlers handlers;
    // Mapped without taking the focus: the input hint comes back once the
    // manager has mapped the window, so that a click can still activate it.
    bool focusHintHeld = false;
    // The geometry last asked for, and the places asked for that the server may
    // still report, oldest first: Qt's own, whole logical pixels, and the exact one after it.
    QRect requested;
    std::deque<QPoint> asked;
    DevicePlacement placement;

    void ask(QPoint place)
    {
        // A place equal to the newest is not added again, so when Qt's rounding hits the exact
        // place, one entry covers both.
        if (asked.empty() || asked.back() != place)
            asked.push_back(place);
        while (asked.size() > 32)
            asked.pop_front();
    }

    // Where the window stands on the desktop, from the server.
    std::optional<QPoint> place() const
    {
        xcb_connection_t* c = appConnection();
        // The handle is tested first because winId() would create a native window where there is
        // none.
        if (!c || !handle())
            return std::nullopt;
        return rootOrigin(c, static_cast<xcb_window_t>(winId()));
    }

    InteractiveSurface::Pointer pointer(const QMouseEvent* event) const
    {
        return {toDesktop(event->globalPosition(), devicePixelRatio()), event->button(), event->buttons(),
            event->modifiers()};
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (const auto handler = handlers.press)
            handler(pointer(event));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (const auto handler = handlers.release)
            handler(pointer(event));
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (const auto handler = handlers.doubleClick)
            handler(pointer(event));
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (const auto handler = handlers.move)
            handler(pointer(event));
    }
    void wheelEvent(QWheelEvent* event) override
    {
        // The vertical angle wins and the horizontal one is used when it is 0: (120, 0) reports
        // 120, and (30, -120) reports -120.
        const QPoint angle = event->angleDelta();
        if (const auto handler = handlers.wheel)
            handler(angle.y() != 0 ? angle.y() : angle.x(), toDesktop(event->globalPosition(), devicePixelRatio()),
                event->modifiers());
    }
    // A place this program asked for, or one the window manager chose.
    void moveEvent(QMoveEvent* event) override
    {
        QRasterWindow::moveEvent(event);
        const std::optional<QPoint> now = place();
        if (!now)
            return;
        // An asked place has arrived. Older entries are dropped, but the place itself stays, as
        // the server may report it again: with A, B, C asked and B reported, B and C remain.
        if (const auto ours = std::find(asked.begin(), asked.end(), *now); ours != asked.end()) {
            asked.erase(asked.begin(), ours);
            return;
        }
        // Someone else moved the window. The new corner goes into the requested rectangle before
        // the handler runs, so geometry() answers with it there, and asking for the former
        // rectangle again is not skipped as unchanged.
        asked.assign(1, *now);
        requested.moveTopLeft(*now);
        placement.forget();
        if (const auto handler = handlers.moved)
            handler(*now);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (const auto handler = handlers.keyDown)
            handler({event->key(), event->modifiers(), event->text(), event->isAutoRepeat()});
    }
    void keyReleaseEvent(QKeyEvent* event) override
    {
        if (const auto handler = handlers.keyUp)
            handler({event->key(), event->modifiers(), event->text(), event->isAutoRepeat()});
    }
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Leave:
            if (const auto handler = handlers.leave)
                handler();
            break;
        case QEvent::FocusIn:
            if (const auto handler = handlers.activated)
                handler(true, ActivationHistory::instance().cameFromOurs(xcb_window_t(winId())));
            break;
        case QEvent::Expose:
            // An expose event also comes when a window stops being exposed, hence the second test.
            if (focusHintHeld && isExposed()) {
                focusHintHeld = false;
                setFlag(Qt::WindowDoesNotAcceptFocus, false);
            }
            break;
        case QEvent::FocusOut:
            // Qt has already switched its focus window when this event arrives, so a non-null one
            // means that the focus went to another window of this application.
            if (const auto handler = handlers.activated)
                handler(false, QGuiApplication::focusWindow() != nullptr);
            break;
        default:
            break;
        }
        // The callbacks above only observe: the base class still gets the event and sends mouse,
        // key and move events on to the overrides.
        return QRasterWindow::event(event);
    }
};

InteractiveSurface::InteractiveSurface(const Options& options, Handlers handlers)
    : window_(std::make_unique<Window>())
{
    window_->options = options;
    window_->handlers = std::move(handlers);
    window_->cutsShape = options.cutToDrawnShape;
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint;
    if (options.topmost)
        flags |= Qt::WindowStaysOnTopHint;
    // For such a window the flag stays for good: show() does not count it as quiet, so the expose
    // handler has no hint to give back.
    if (!options.takesFocus)
        flags |= Qt::WindowDoesNotAcceptFocus;
    window_->setFlags(flags);
    window_->setTitle(options.title);
    // The format takes effect when the native window is created, so the alpha channel has to be
    // asked for before create().
    QSurfaceFormat format = window_->format();
    format.setAlphaBufferSize(8);
    window_->setFormat(format);
    // From here on the activations of the process are followed.
    ActivationHistory::instance();
    // The handler is looked up at the time of the signal, so detach() silences this callback too.
    QObject::connect(window_.get(), &QWindow::screenChanged, window_.get(), [this] {
        if (const auto handler = window_->handlers.dpiChanged)
            handler(dpi());
    });
}

InteractiveSurface::~InteractiveSurface() = default;

// May be called again: the class name and the placement are set up only on the call that makes the
// native window. Without the xcb platform it fails and creates nothing.
bool InteractiveSurface::create()
{
    if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    if (!window_->handle()) {
        window_->create();
        if (!window_->handle())
            return false;
        window_->nameClass(window_->options.className);
        window_->placement.made(*window_);
    }
    return true;
}

void InteractiveSurface::detach()
{
    // Each event calls a copy of its handler, so a handler may detach its own window.
    window_->handlers = {};
}

bool InteractiveSurface::isCreated() const
{
    return window_->handle() != nullptr;
}

void InteractiveSurface::setGeometry(const QRect& rect)
{
    // Asked again, the place would undo a window manager's move not yet reported.
    if (rect == window_->requested && window_->handle())
        return;
    // The offset is the old corner seen from the new one: going from x = 100 to x = 90 gives (10,
    // 0). It has to be taken before the requested rectangle is overwritten, since geometry()
    // answers with that.
    if (const QRect now = geometry(); window_->cutsShape && now.size() != rect.size())
        window_->holdShapeAcross(now.topLeft() - rect.topLeft());
    window_->requested = rect;
    window_->placement.setGeometry(*window_, rect);
    // A hidden window may stand at Qt's rounding for a moment before the exact place.
    window_->ask(window_->placement.qtTopLeft());
    // Without these entries the server's report of this request would pass for a move by the
    // window manager and reach the moved handler.
    window_->ask(rect.topLeft());
}

// The rectangle last asked for is exact; before there is one, Qt's logical geometry is scaled and
// rounded.
QRect InteractiveSurface::geometry() const
{
    if (!window_->requested.isNull())
        return window_->requested;
    const qreal ratio = window_->devicePixelRatio();
    const QRect g = window_->geometry();
    return QRect(toDesktop(g.topLeft(), ratio), QSize(qRound(g.width() * ratio), qRound(g.height() * ratio)));
}

void InteractiveSurface::setPicture(const QImage& picture)
{
    window_->picture = picture;
    window_->update();
}

void InteractiveSurface::show(bool activate)
{
    // Shown without activating: mapped with a user time of 0 and, until the
    // manager has mapped it, no input hint, so no manager hands it the focus.
    const bool quiet = !activate && window_->options.takesFocus && !window_->isVisible();
    // Set on each call, so that a quiet show leaves no mark on a later activating one.
    window_->setProperty("_q_showWithoutActivating", !activate);
    if (quiet) {
        window_->focusHintHeld = true;
        window_->setFlag(Qt::WindowDoesNotAcceptFocus, true);
    } else if (activate && std::exchange(window_->focusHintHeld, false)) {
        // Shown with activation before the expose came: the hint is given back now, because Qt
        // refuses requestActivate() on a window that does not accept the focus. The exchange keeps
        // the expose handler from doing it twice.
        window_->setFlag(Qt::WindowDoesNotAcceptFocus, false);
    }
    // Done before show(), which would otherwise make the native window itself, without class name
    // or placement.
    if (!window_->handle())
        create();
    window_->show();
    window_->raise();
    if (activate && window_->options.takesFocus)
        window_->requestActivate();
}

void InteractiveSurface::hide()
{
    // Released first, so that a window no longer on screen does not go on taking the mouse.
    window_->setMouseGrabEnabled(false);
    window_->hide();
}

bool InteractiveSurface::isVisible() const
{
    return window_->isVisible();
}

void InteractiveSurface::setOpacity(double opacity)
{
    window_->setOpacity(qBound(0.0, opacity, 1.0));
}

void InteractiveSurface::setTopmost(bool topmost)
{
    // Qt asks the window manager for _NET_WM_STATE_ABOVE on a mapped window.
    window_->setFlag(Qt::WindowStaysOnTopHint, topmost);
    // A hidden window needs no raise here, since show() raises it.
    if (topmost && window_->isVisible())
        window_->raise();
}

void InteractiveSurface::setInputTransparent(bool transparent)
{
    window_->setFlag(Qt::WindowTransparentForInput, transparent);
}

void InteractiveSurface::setCursor(Qt::CursorShape shape)
{
    if (window_->cursor().shape() != shape)
        window_->setCursor(QCursor(shape));
}

void InteractiveSurface::grabMouse(bool grab)
{
    window_->setMouseGrabEnabled(grab);
}

bool InteractiveSurface::isActive() const
{
    return window_->isActive();
}

// The screen's logical density times the window's ratio, with 96 as the floor: 96 at 1.5 gives
// 144, 72 at 1 gives 96.
int InteractiveSurface::dpi() const
{
    const QScreen* screen = window_->screen();
    if (!screen)
        return 96;
    return qMax(96, qRound(screen->logicalDotsPerInch() * window_->devicePixelRatio()));
}

std::uint32_t InteractiveSurface::nativeId() const
{
    // Asking for the id must not create the window, as a bare winId() would.
    return window_->handle() ? static_cast<std::uint32_t>(window_->winId()) : 0;
}

QPoint cursorPosition()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return toDesktop(QCursor::pos(), screen ? screen->devicePixelRatio() : 1.0);
}

bool ctrlHeld()
{
    // Asks the window system for the present state, where keyboardModifiers() would give that of
    // the last event.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

} // namespace qx::platform::surface
