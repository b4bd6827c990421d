/*
 * Remembers the size and maximized state a user gives a window and applies them when it is placed
 * again. The constructor reads the ini values, attach() ties the object to a window and place()
 * sets its geometry, so attach() must come before place(). From then on the event filter notices
 * resizes made with a button held, a timer waits for the release, and endLoop() stores the result.
 * A process-wide switch turns storing on or off for all live objects at once.
 */
#include "capture/uikit/saved_window_size.h"

#include "capture/settings/ini_store.h"
#include "capture/uikit/window_frame.h"
#include "capture/uikit/window_functions.h"
#include "qx/platform/synthetic_input.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPlatformSurfaceEvent>
#include <QtGui/QResizeEvent>
#include <QtGui/QScreen>
#include <QtGui/QWindow>

namespace qx {

namespace {

bool rememberSwitch = true;

// Raw pointers, kept valid by the constructor adding each object and the destructor removing it;
// setEnabled() walks this list.
QList<SavedWindowSize*>& liveObjects()
{
    static QList<SavedWindowSize*> objects;
    return objects;
}

bool maximizedOrFull(const QWindow* window)
{
    return window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

constexpr int loopPollMs = 30;

// Asks the platform for the state of the buttons. No answer counts as no button held, so resizes
// are then not taken as the user's.
bool pointerButtonHeld()
{
    const std::optional<platform::PointerState> pointer = platform::queryPointer();
    return pointer && (pointer->leftDown || pointer->middleDown || pointer->rightDown);
}

// Relies on the edge and corner values lying in one run from HitLeft to HitBottomRight; a value of
// another kind put between them would count as an edge.
bool isEdgeHit(int hit)
{
    return hit >= WindowFrame::HitLeft && hit <= WindowFrame::HitBottomRight;
}

} // namespace

SavedWindowSize::SavedWindowSize(const QString& iniPath, const QString& key, QObject* parent)
    : QObject(parent)
    , iniPath_(iniPath)
    , key_(key)
{
    liveObjects().append(this);
    loopWatch_.setInterval(loopPollMs);
    connect(&loopWatch_, &QTimer::timeout, this, &SavedWindowSize::watchLoop);
    // With remembering off, stored values are erased, not read, and the object starts without a
    // saved size.
    if (!rememberSwitch) {
        forget();
        return;
    }
    ini::Store& store = ini::store(iniPath_);
    bool wOk = false;
    bool hOk = false;
    const int w = store.value(keyOf("/Width")).toInt(&wOk);
    const int h = store.value(keyOf("/Height")).toInt(&hOk);
    // Both numbers must parse and lie in 100 to 20000, or neither is used: 800 by 50 leaves saved_
    // invalid, and attach() falls back to the window's own size.
    if (wOk && hOk && w >= 100 && w <= 20000 && h >= 100 && h <= 20000)
        saved_ = QSize(w, h);
    maximized_ = store.value(keyOf("/Maximized"), false).toBool();
}

SavedWindowSize::~SavedWindowSize()
{
    liveObjects().removeOne(this);
    if (window_)
        window_->removeEventFilter(this);
}

QString SavedWindowSize::keyOf(const char* suffix) const
{
    return key_ + QLatin1String(suffix);
}

void SavedWindowSize::attach(QWindow* window)
{
    if (!window || window_)
        return;
    window_ = window;
    // Whatever size the window has now becomes its default, so it must be set before attaching. A
    // second attach() is ignored.
    default_ = window->size();
    current_ = saved_.isValid() ? saved_ : default_;
    window->installEventFilter(this);
    connect(window, &QWindow::windowStateChanged, this, &SavedWindowSize::stateChanged);
}

QSize SavedWindowSize::fit(QSize wanted, QSize minimum, QSize available)
{
    // For 1200x900 wanted on 1024x768 the room is 984x728, which is the result with a minimum of
    // 400x300. A minimum of 1000x600 widens it to 1000x728.
    const QSize room(std::max(0, available.width() - 40), std::max(0, available.height() - 40));
    return wanted.boundedTo(room).expandedTo(minimum.boundedTo(available));
}

void SavedWindowSize::place(QScreen* screen, bool maximizeOnFirstShow)
{
    if (!window_)
        return;
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const bool firstPlacing = !placed_;
    // Set even if the window turns out to be maximized and is left alone below; from here on
    // forget() no longer resets the size in use.
    placed_ = true;
    if (window_->windowStates() & Qt::WindowMinimized)
        window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
    if (maximizedOrFull(window_))
        return;
    win::moveToScreenAt(window_, screen->geometry().center());
    const QRect area = screen->availableGeometry();
    const QSize size = fit(current_, window_->minimumSize(), area.size());
    // Marks Resize events delivered during setGeometry() as our own; otherwise one arriving while
    // a button is down would start a user resize.
    applying_ = true;
    window_->setGeometry(QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size));
    applying_ = false;
    // Maximizing waits for the Show event, so the window first gets its normal geometry to return
    // to.
    maximizeOnFirstShow_ = firstPlacing && maximized_ && maximizeOnFirstShow;
}

void SavedWindowSize::restoreDefaultSize()
{
    // The remembered size is dropped even when the window is minimized, maximized or full screen;
    // just the geometry change below is skipped then.
    current_ = default_;
    ini::Store& store = ini::store(iniPath_);
    store.remove(keyOf("/Width"));
    store.remove(keyOf("/Height"));
    if (!window_ || !window_->screen() || (window_->windowStates() & Qt::WindowMinimized) || maximizedOrFull(window_))
        return;
    const QRect area = window_->screen()->availableGeometry();
    const QSize size = fit(default_, window_->minimumSize(), area.size());
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(window_->geometry().center());
    // QRect::right() is left + width - 1, hence the + 1: in an area 1920 wide starting at 0, a
    // window 800 wide may start at 1120 at most. std::max keeps the upper bound from falling below
    // the lower one, as std::clamp requires.
    rect.moveLeft(std::clamp(rect.left(), area.left(), std::max(area.left(), area.right() + 1 - size.width())));
    rect.moveTop(std::clamp(rect.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    applying_ = true;
    window_->setGeometry(rect);
    applying_ = false;
}

void SavedWindowSize::resized(QSize oldSize)
{
    // A resize during the loop takes back a release already seen, so the wait for a quiet turn
    // starts over.
    if (sizedInLoop_) {
        releaseSeen_ = false;
        return;
    }
    if (!pointerButtonHeld())
        return;
    sizedInLoop_ = true;
    releaseSeen_ = false;
    // The size before the drag, against which endLoop() tells which dimension changed; an invalid
    // old size is replaced by the remembered one.
    loopStart_ = oldSize.isValid() ? oldSize : current_;
    loopWatch_.start();
}

void SavedWindowSize::watchLoop()
{
    if (pointerButtonHeld()) {
        releaseSeen_ = false;
        return;
    }
    // One more turn after the release, for the manager's last configure to arrive.
    if (!std::exchange(releaseSeen_, true))
        return;
    // Reached on the second poll in a row without a button, about 30 to 60 ms after the release.
    endLoop();
}

void SavedWindowSize::endLoop()
{
    loopWatch_.stop();
    sizedInLoop_ = false;
    // A drag that ends maximized, full screen or minimized leaves the remembered size as it was.
    if (!window_ || maximizedOrFull(window_) || (window_->windowStates() & Qt::WindowMinimized))
        return;
    // If 1000x700 is remembered but the window was fitted to 800x600, dragging its width to 900
    // gives 900x700, not 900x600.
    const QSize size = window_->size();
    // A dimension the user did not change keeps its remembered value.
    const QSize next(size.width() != loopStart_.width() ? size.width() : current_.width(),
        size.height() != loopStart_.height() ? size.height() : current_.height());
    if (next == current_)
        return;
    // Updated even with remembering off, so that save() can write it if the switch is turned on
    // later.
    current_ = next;
    if (rememberSwitch) {
        ini::Store& store = ini::store(iniPath_);
        store.setValue(keyOf("/Width"), current_.width());
        store.setValue(keyOf("/Height"), current_.height());
    }
}

void SavedWindowSize::stateChanged(Qt::WindowState state)
{
    // Minimizing says nothing about the size the window returns to, and changes to a hidden window
    // are not recorded.
    if (state == Qt::WindowMinimized || !window_ || !window_->isVisible())
        return;
    const bool maximized = state == Qt::WindowMaximized;
    if (maximized == maximized_)
        return;
    maximized_ = maximized;
    if (!rememberSwitch)
        return;
    // The normal state is stored as a missing key, which the constructor reads as false.
    if (maximized)
        ini::store(iniPath_).setValue(keyOf("/Maximized"), true);
    else
        ini::store(iniPath_).remove(keyOf("/Maximized"));
}

bool SavedWindowSize::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (maximizeOnFirstShow_) {
            // Cleared before maximizing, so later shows leave the window's state alone.
            maximizeOnFirstShow_ = false;
            if (!maximizedOrFull(window_) && !(window_->windowStates() & Qt::WindowMinimized))
                window_->setWindowStates(Qt::WindowMaximized);
        }
        break;
    case QEvent::PlatformSurface:
        // A new native window starts outside any resize.
        if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated) {
            // The loop is dropped without endLoop(), so nothing is stored from it.
            sizedInLoop_ = false;
            loopWatch_.stop();
        }
        break;
    case QEvent::Resize:
        if (!applying_ && window_->isVisible())
            resized(static_cast<QResizeEvent*>(event)->oldSize());
        break;
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && !maximizedOrFull(window_)
            && isEdgeHit(WindowFrame::edgeAt(window_, mouse->position()))) {
            restoreDefaultSize();
            // Consumes the double-click on the edge, so the window does not handle it as well.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void SavedWindowSize::save()
{
    ini::Store& store = ini::store(iniPath_);
    // A default size is not written, so the window keeps following its default if that changes.
    if (current_ != default_) {
        store.setValue(keyOf("/Width"), current_.width());
        store.setValue(keyOf("/Height"), current_.height());
    }
    if (maximized_)
        store.setValue(keyOf("/Maximized"), true);
}

void SavedWindowSize::forget()
{
    ini::Store& store = ini::store(iniPath_);
    for (const char* suffix : {"/Width", "/Height", "/Maximized"}) {
        if (store.contains(keyOf(suffix)))
            store.remove(keyOf(suffix));
    }
    saved_ = QSize();
    // A window already placed keeps its size and state for this run; one not yet placed goes back
    // to the default. Before attach() there is no default, and current_ is left for attach() to
    // set.
    if (!placed_) {
        if (!default_.isEmpty())
            current_ = default_;
        maximized_ = false;
    }
}

void SavedWindowSize::setEnabled(bool on)
{
    // Objects are saved or cleared just when the switch really changes.
    if (rememberSwitch == on)
        return;
    rememberSwitch = on;
    for (SavedWindowSize* object : liveObjects()) {
        if (on)
            object->save();
        else
            object->forget();
    }
}

bool SavedWindowSize::enabled()
{
    return rememberSwitch;
}

} // namespace qx
