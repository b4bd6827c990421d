/*
 * Lets a client process at the other end of a named pipe act as the input surface for the overlay
 * windows. Mouse, key and input method frames come in and are replayed as Qt events; cursor and
 * caret frames go out. start() opens the pipe, a reader thread and the client; Init is written
 * once the overlays are shown, the open reply is in and the connected process is the expected one,
 * and a valid InitReply makes the bridge ready. The reader thread only posts queued calls, each
 * tagged with its run number, so the protocol state is handled on the object's own thread. stop()
 * ends a run from whatever stage it has reached.
 */
#include "capture/screen/capture_surface_bridge.h"

#include "qx/platform/named_pipe_server.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointingDevice>
#include <QQuickItem>
#include <QUuid>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <system_error>

namespace qx::capture {

namespace {

// Spans the whole opening, from start() to a valid InitReply, not just the host's answer.
constexpr int openTimeoutMs = 1500;
// Limit for one write, which holds up the calling thread for as long as it lasts.
constexpr int writeTimeoutMs = 300;
constexpr std::size_t readChunk = 4096;

// From the window's content item down through enabled scoped focus items.
QQuickItem* inputFocusItem(QQuickWindow* window)
{
    QQuickItem* item = window->contentItem();
    // A disabled scoped item ends the walk, and the scope around it is the result.
    while (item && item->isFocusScope() && item->scopedFocusItem() && item->scopedFocusItem()->isEnabled())
        item = item->scopedFocusItem();
    return item;
}

// A window without active focus has no activeFocusItem, so the chain of focus scopes tells which
// item would have it.
QQuickItem* focusItemOf(QQuickWindow* window)
{
    QQuickItem* item = window->activeFocusItem();
    return item ? item : inputFocusItem(window);
}

// Bit 1 is Shift, 2 Control and 4 Alt, so 5 gives Shift with Alt; higher bits are ignored.
Qt::KeyboardModifiers modifiersOf(std::uint8_t bits)
{
    Qt::KeyboardModifiers m;
    if (bits & 1)
        m |= Qt::ShiftModifier;
    if (bits & 2)
        m |= Qt::ControlModifier;
    if (bits & 4)
        m |= Qt::AltModifier;
    return m;
}

// These are ordinal codes for the one button that changed, unlike the mask of held buttons in a
// mouse frame, which is cast straight to Qt's flags: the middle button is 3 here and 4 there.
Qt::MouseButton buttonOf(std::uint8_t code)
{
    switch (code) {
    case 1:
        return Qt::LeftButton;
    case 2:
        return Qt::RightButton;
    case 3:
        return Qt::MiddleButton;
    case 4:
        return Qt::BackButton;
    case 5:
        return Qt::ForwardButton;
    default:
        return Qt::NoButton;
    }
}

// Delivered to the window directly and handled before this returns, so its items gain or lose
// active focus without the window system activating the window.
void sendFocus(QQuickWindow* window, QEvent::Type type)
{
    QFocusEvent event(type, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

CaptureSurfaceBridge::CaptureSurfaceBridge(QObject* parent)
    : QObject(parent)
{
    openTimer_.setSingleShot(true);
    openTimer_.setInterval(openTimeoutMs);
    connect(&openTimer_, &QTimer::timeout, this, &CaptureSurfaceBridge::onOpenTimeout);
}

// The reader thread uses this object, and destroying a std::thread that is still joinable
// terminates the program; stop() joins it.
CaptureSurfaceBridge::~CaptureSurfaceBridge()
{
    stop();
}

// True means only that the opening is under way; the outcome comes later through ready or failed.
// An owner, at least one target and an open function are required.
bool CaptureSurfaceBridge::start(
    WId owner, std::vector<Target> targets, int active, OpenFunction open, std::function<void()> close)
{
    // Ends an earlier run first, which also calls that run's close function.
    stop();
    if (!owner || targets.empty() || !open)
        return false;
    targets_ = std::move(targets);
    // An index out of range is pulled in: with two targets, 5 becomes 1.
    active_ = std::clamp(active, 0, int(targets_.size()) - 1);
    focus_ = hover_ = grab_ = -1;
    close_ = std::move(close);
    overlaysShown_ = initSent_ = ready_ = replyArrived_ = clientConnected_ = filtersInstalled_ = false;
    expectedPid_ = clientPid_ = 0;
    surfaces_.clear();
    cursorSent_ = lastWasBitmap_ = false;
    lastShape_ = 0;
    lastKey_ = 0;
    sentKeys_.clear();
    caretEnabled_ = false;
    caretTarget_ = -1;
    caretRect_ = QRect();
    // The last stop() left this true, and writeFrame() refuses to write until it is cleared.
    stopping_ = false;

    // The process id and a fresh UUID keep the names of other instances and of earlier runs apart.
    const QString name = QStringLiteral("Quillet.CaptureSurface.%1.%2")
                             .arg(QCoreApplication::applicationPid())
                             .arg(QUuid::createUuid().toString(QUuid::Id128));
    pipe_ = std::make_unique<platform::NamedPipeServer>();
    const platform::ErrorCode made = pipe_->create(name.toStdString());
    if (made != platform::error::success) {
        qWarning().noquote() << QStringLiteral("Capture surface: the pipe could not be made (error %1)").arg(made);
        pipe_.reset();
        return false;
    }
    // Set before the reader and the host can report anything, as their handlers return at once
    // when no run is started.
    started_ = true;
    openTimer_.start();
    const quint64 run = run_;
    try {
        reader_ = std::thread([this, run] { readLoop(run); });
    } catch (const std::system_error&) {
        qWarning().noquote() << QStringLiteral("Capture surface: the pipe reader could not start");
        stop();
        return false;
    }
    QPointer<CaptureSurfaceBridge> self(this);
    // Queued, so that a host answering at once still answers after start returned.
    open(owner, name, [self, run](OpenReply reply) {
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self,
            [self, run, reply] {
                // Checked again when the queued call runs: the object may be gone by then, or
                // another run may have begun.
                if (self && self->run_ == run)
                    self->onOpenReply(reply);
            },
            Qt::QueuedConnection);
    });
    return true;
}

// The order matters. Close is written while the pipe still accepts frames, then the pipe is
// cancelled so that the reader's blocking call returns, then the thread is joined, and only then
// is the pipe freed, because readLoop() holds a reference to it. With nothing started each step
// finds nothing to do.
void CaptureSurfaceBridge::stop()
{
    openTimer_.stop();
    if (focus_ >= 0 && focus_ < int(targets_.size()) && targets_[focus_].window)
        sendFocus(targets_[focus_].window, QEvent::FocusOut);
    focus_ = -1;
    if (filtersInstalled_) {
        for (const Target& t : targets_) {
            if (!t.window)
                continue;
            t.window->removeEventFilter(this);
            disconnect(t.window, &QQuickWindow::activeFocusItemChanged, this, &CaptureSurfaceBridge::sendCaret);
        }
        filtersInstalled_ = false;
    }
    // Remembered because the flags are cleared before Close is written; from there on, the event
    // handlers see a run that has ended.
    const bool wasStarted = started_;
    started_ = overlaysShown_ = initSent_ = ready_ = false;
    surfaces_.clear();
    hover_ = grab_ = -1;
    if (wasStarted && pipe_ && pipe_->isOpen() && clientConnected_)
        writeFrame(capsurface::MessageType::Close, {});
    // Set ahead of cancel(), so the reader takes the aborted call for a deliberate end and does
    // not report a broken pipe.
    stopping_ = true;
    if (pipe_)
        pipe_->cancel();
    if (reader_.joinable())
        reader_.join();
    pipe_.reset();
    // Calls the reader posted before the join may still wait in the event queue; the new number
    // makes them do nothing.
    ++run_;
    // Emptied before it is called, so another stop(), even from inside the callback, does not call
    // it twice.
    if (auto close = std::exchange(close_, nullptr))
        close();
    targets_.clear();
}

// Gives one of the conditions sendInit() waits for; repeated calls are ignored.
void CaptureSurfaceBridge::overlaysShown()
{
    if (!started_ || overlaysShown_)
        return;
    overlaysShown_ = true;
    sendInit();
}

// The list is filled by InitReply and emptied by stop(), so outside a ready run no window matches.
bool CaptureSurfaceBridge::ownsSurface(std::uint64_t window) const
{
    return window != 0 && std::find(surfaces_.begin(), surfaces_.end(), window) != surfaces_.end();
}

// Catches cursor changes that no incoming frame caused. Returning false lets the window handle the
// event as usual.
bool CaptureSurfaceBridge::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::CursorChange && started_)
        if (auto* window = qobject_cast<QQuickWindow*>(watched))
            sendCursor(window);
    return false;
}

// Runs on the reader thread until the pipe fails, is cancelled or delivers a bad frame. It uses
// the pipe and stopping_ directly and posts everything else.
void CaptureSurfaceBridge::readLoop(quint64 run)
{
    platform::NamedPipeServer& pipe = *pipe_;
    const auto post = [this](auto call) { QMetaObject::invokeMethod(this, call, Qt::QueuedConnection); };
    const auto broken = [&] {
        if (!stopping_)
            post([this, run] { onPipeBroken(run); });
    };
    // A failed wait is not reported from here; unless stop() caused it, openTimer_ ends the run.
    if (pipe.waitForClient() != platform::error::success)
        return;
    const std::uint32_t pid = pipe.clientProcessId();
    if (pid == 0) {
        broken();
        return;
    }
    // Posted ahead of any frame, and queued calls keep their order, so the client is known before
    // its first message is handled.
    post([this, run, pid] { onClientConnected(run, pid); });
    QByteArray buffer;
    char chunk[readChunk];
    for (;;) {
        const auto got = pipe.read(chunk, sizeof chunk);
        // A read of zero bytes counts as the end of the connection. An aborted operation is what
        // cancel() in stop() leads to, so it is not reported.
        if (got.error != platform::error::success || got.bytes == 0) {
            if (got.error != platform::error::operationAborted)
                broken();
            return;
        }
        buffer.append(chunk, qsizetype(got.bytes));
        // One read may bring several frames or a part of one. With one and a half frames in the
        // buffer, the first is posted and the half stays until more bytes come.
        for (;;) {
            capsurface::Frame frame;
            const capsurface::Take take = capsurface::takeFrame(buffer, frame);
            if (take == capsurface::Take::NeedMore)
                break;
            // A malformed frame ends the whole run; it is not skipped.
            if (take == capsurface::Take::Bad) {
                broken();
                return;
            }
            post([this, run, frame] { onMessage(run, frame.type, frame.payload); });
        }
    }
}

void CaptureSurfaceBridge::onClientConnected(quint64 run, std::uint32_t pid)
{
    if (run != run_ || !started_)
        return;
    clientConnected_ = true;
    clientPid_ = pid;
    // The client may connect before the host has answered. The process ids cannot be compared yet,
    // sendInit() returns early, and onOpenReply() makes the comparison later.
    if (!replyArrived_ || pid == expectedPid_)
        sendInit();
    else
        fail(QStringLiteral("peer-mismatch"), 5);
}

void CaptureSurfaceBridge::onOpenReply(const OpenReply& reply)
{
    if (!started_)
        return;
    replyArrived_ = true;
    // A positive answer without a process id counts as a failure, as there would be nothing to
    // compare the client with.
    if (reply.ok && reply.pid != 0) {
        expectedPid_ = reply.pid;
        if (clientConnected_ && clientPid_ != reply.pid)
            fail(QStringLiteral("peer-mismatch"), 5);
        else
            sendInit();
        return;
    }
    fail(reply.reason.isEmpty() ? QStringLiteral("failed") : reply.reason, reply.error);
}

void CaptureSurfaceBridge::onOpenTimeout()
{
    // Also ends a run whose host answered and whose client connected, but which got no InitReply
    // in time.
    if (started_ && !ready_)
        fail(QStringLiteral("timeout"), 1460);
}

void CaptureSurfaceBridge::onPipeBroken(quint64 run)
{
    if (run != run_ || !started_)
        return;
    // Read before stop() clears it: a surface that was in use is reported as closed, one still
    // opening as failed.
    const bool wasReady = ready_;
    stop();
    if (wasReady)
        emit closedExternally(capsurface::CloseReason::Error);
    else
        emit failed(QStringLiteral("pipe-broken"), 109);
}

void CaptureSurfaceBridge::fail(const QString& reason, ulong error)
{
    // Stopped before the signal goes out, so a slot that calls start() again does not have its new
    // run torn down here.
    stop();
    emit failed(reason, error);
}

// Called whenever one of its conditions may have come true, in whatever order they do; the call
// that finds all of them met writes Init, and initSent_ keeps it to one.
void CaptureSurfaceBridge::sendInit()
{
    if (!started_ || initSent_ || !overlaysShown_ || !replyArrived_ || !clientConnected_ || expectedPid_ == 0
        || expectedPid_ != clientPid_)
        return;
    std::vector<capsurface::InitTarget> listed;
    for (const Target& t : targets_) {
        // A missing window ends the run instead of being left out, because active_ and the caret's
        // target are positions in this list.
        if (!t.window) {
            fail(QStringLiteral("overlay-gone"), 1400);
            return;
        }
        listed.push_back({static_cast<std::uint64_t>(t.window->winId()), t.rect});
    }
    // Set before the write because sendCursor() below needs it. The caret waits for ready_
    // instead.
    initSent_ = true;
    if (!writeFrame(capsurface::MessageType::Init, capsurface::initPayload(std::uint32_t(active_), listed))) {
        fail(QStringLiteral("init-write"), 109);
        return;
    }
    sendCursor(targets_[active_].window);
}

// Input that comes before ready_ or that does not parse is dropped without ending the run, and so
// are unknown types.
void CaptureSurfaceBridge::onMessage(quint64 run, quint16 type, const QByteArray& payload)
{
    if (run != run_ || !started_)
        return;
    switch (static_cast<capsurface::MessageType>(type)) {
    case capsurface::MessageType::InitReply:
        handleInitReply(payload);
        return;
    case capsurface::MessageType::Mouse:
        if (ready_)
            if (const auto m = capsurface::parseMouse(payload))
                onMouse(*m);
        return;
    case capsurface::MessageType::Key:
        if (ready_)
            if (const auto k = capsurface::parseKey(payload))
                onKey(*k);
        return;
    case capsurface::MessageType::ImeText:
        if (ready_)
            if (const auto f = capsurface::parseIme(payload))
                onInputMethod(*f);
        return;
    case capsurface::MessageType::Closed: {
        const std::uint32_t reason = capsurface::parseClosed(payload);
        const bool wasReady = ready_;
        stop();
        // Before the surface was ready, the close reason is passed on as the error number of the
        // failure.
        if (wasReady)
            emit closedExternally(static_cast<capsurface::CloseReason>(reason));
        else
            emit failed(QStringLiteral("closed-early"), reason);
        return;
    }
    default:
        return;
    }
}

void CaptureSurfaceBridge::handleInitReply(const QByteArray& payload)
{
    const capsurface::InitReply reply = capsurface::parseInitReply(payload, targets_.size());
    if (!reply.valid) {
        fail(QStringLiteral("surface-init"), reply.error);
        return;
    }
    openTimer_.stop();
    surfaces_ = reply.surfaces;
    // Must precede sendCaret(), which does nothing until the bridge is ready.
    ready_ = true;
    if (!filtersInstalled_) {
        filtersInstalled_ = true;
        for (const Target& t : targets_) {
            if (!t.window)
                continue;
            t.window->installEventFilter(this);
            connect(t.window, &QQuickWindow::activeFocusItemChanged, this, &CaptureSurfaceBridge::sendCaret,
                Qt::UniqueConnection);
        }
    }
    // The focus change may already send the caret through activeFocusItemChanged; the call below
    // then finds nothing new and writes no second frame.
    focusTarget(active_);
    sendCursor(targets_[active_].window);
    sendCaret();
    emit ready(surfaces_);
}

// Needs at least one target, which start() ensures; with none the upper bound would be -1, and
// std::clamp is undefined for that.
int CaptureSurfaceBridge::clamped(int index) const
{
    return std::clamp(index, 0, int(targets_.size()) - 1);
}

// A ratio given with the target wins. Otherwise the window is asked, so it must exist then.
double CaptureSurfaceBridge::ratioOf(int index) const
{
    const Target& t = targets_[index];
    return t.dpr > 0 ? t.dpr : t.window->devicePixelRatio();
}

void CaptureSurfaceBridge::onMouse(const capsurface::MouseFrame& m)
{
    using capsurface::MouseKind;
    if (m.kind == MouseKind::Leave) {
        if (hover_ >= 0 && hover_ < int(targets_.size()) && targets_[hover_].window) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(targets_[hover_].window, &leave);
        }
        hover_ = -1;
        return;
    }
    int index = active_;
    // While a button is held, events stay with the target that took the press, even past its edge,
    // so a drag from one monitor to the next is not split between two windows. Without a held
    // button the position decides, and a point outside every target goes to the active one.
    if (grab_ < 0 || m.buttons == 0) {
        const QPoint at(m.x, m.y);
        const auto hit
            = std::find_if(targets_.begin(), targets_.end(), [&](const Target& t) { return t.rect.contains(at); });
        if (hit != targets_.end())
            index = int(hit - targets_.begin());
    } else {
        index = grab_;
    }
    // The last release comes with no buttons held, so the position was used above; it still
    // belongs to the target that got the press.
    if (m.kind == MouseKind::Release && grab_ >= 0)
        index = grab_;
    index = clamped(index);
    // The handlers of the events sent below may destroy the window, so it is held through a
    // QPointer and checked again at the end.
    QPointer<QQuickWindow> window = targets_[index].window;
    if (!window)
        return;
    const double dpr = ratioOf(index);
    const QRect& rect = targets_[index].rect;
    // From desktop pixels to the window's logical ones: x 2220 on a target that starts at 1920
    // with a ratio of 1.5 gives 300 / 1.5 = 200.
    const QPointF local((m.x - rect.x()) / dpr, (m.y - rect.y()) / dpr);
    const QPointF global = window->mapToGlobal(local);
    const QPointingDevice* device = QPointingDevice::primaryPointingDevice();

    // Hover does not move during a grab. Otherwise the old window gets its leave before the new
    // one gets its enter.
    if (index != hover_ && grab_ < 0) {
        if (hover_ >= 0 && hover_ < int(targets_.size()) && targets_[hover_].window) {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(targets_[hover_].window, &leave);
        }
        QEnterEvent enter(local, local, global, device);
        QCoreApplication::sendEvent(window, &enter);
        hover_ = index;
    }
    const Qt::MouseButton button = buttonOf(m.button);
    const auto buttons = Qt::MouseButtons(m.buttons);
    const Qt::KeyboardModifiers modifiers = modifiersOf(m.modifiers);
    const auto sendMouse = [&](QEvent::Type type, Qt::MouseButton which) {
        QMouseEvent event(type, local, local, global, which, buttons, modifiers, device);
        QCoreApplication::sendEvent(window, &event);
    };
    // Focus moves before the button event is sent, so the item that handles the press is already
    // in the focused window. A second button pressed during a drag keeps the first grab.
    const auto press = [&] {
        active_ = index;
        focusTarget(index);
        if (grab_ < 0)
            grab_ = index;
    };
    switch (m.kind) {
    case MouseKind::Move:
        sendMouse(QEvent::MouseMove, Qt::NoButton);
        break;
    case MouseKind::Press:
        press();
        sendMouse(QEvent::MouseButtonPress, button);
        break;
    case MouseKind::Release:
        sendMouse(QEvent::MouseButtonRelease, button);
        // The grab ends with the last button: releasing the left one while the right is still down
        // keeps it.
        if (m.buttons == 0)
            grab_ = -1;
        break;
    case MouseKind::DoubleClick:
        // Qt delivers a press ahead of each double click event, so this one frame becomes two
        // events.
        press();
        sendMouse(QEvent::MouseButtonPress, button);
        sendMouse(QEvent::MouseButtonDblClick, button);
        break;
    case MouseKind::Wheel:
    case MouseKind::HWheel: {
        const QPoint angle = m.kind == MouseKind::Wheel ? QPoint(0, m.delta) : QPoint(m.delta, 0);
        QWheelEvent event(local, global, QPoint(), angle, buttons, modifiers, Qt::NoScrollPhase, false,
            Qt::MouseEventNotSynthesized, device);
        QCoreApplication::sendEvent(window, &event);
        break;
    }
    case MouseKind::Leave:
        break;
    }
    // A handler may have stopped the bridge or closed the window; otherwise the event may have
    // changed the cursor or the caret.
    if (started_ && ready_ && window) {
        sendCursor(window);
        sendCaret();
    }
}

// Keys carry no position, so they go to the active target: the one start() was given, or the one
// pressed last.
void CaptureSurfaceBridge::onKey(const capsurface::KeyFrame& k)
{
    const int index = clamped(active_);
    QPointer<QQuickWindow> window = targets_[index].window;
    if (!window)
        return;
    // Focus is given again if it is elsewhere or if no item in the window has active focus, as the
    // key would otherwise reach no item.
    if (focus_ != index || !window->activeFocusItem())
        focusTarget(index);
    const int key = capsurface::qtKeyFromVirtualKey(k.virtualKey, k.extended, k.modifiers & 1, k.text);
    QKeyEvent event(k.down ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiersOf(k.modifiers), quint32(k.scanCode),
        quint32(k.virtualKey), 0, k.text, k.autoRepeat, 1, QInputDevice::primaryKeyboard());
    QCoreApplication::sendEvent(window, &event);
    if (started_ && ready_ && window) {
        sendCursor(window);
        sendCaret();
    }
}

// Input method events go straight to the focus item, not through the window.
void CaptureSurfaceBridge::onInputMethod(const capsurface::ImeFrame& f)
{
    const int index = clamped(active_);
    QQuickWindow* window = targets_[index].window;
    if (!window)
        return;
    QQuickItem* item = focusItemOf(window);
    if (!item)
        return;
    switch (f.kind) {
    case capsurface::ImeKind::Preedit: {
        // The length of 1 makes the cursor visible inside the preedit text; 0 would hide it.
        const QList<QInputMethodEvent::Attribute> attributes{{QInputMethodEvent::Cursor, f.cursor, 1, QVariant()}};
        QInputMethodEvent event(f.text, attributes);
        QCoreApplication::sendEvent(item, &event);
        break;
    }
    case capsurface::ImeKind::Commit: {
        QInputMethodEvent event;
        // Inserts at the cursor and replaces nothing. The event has no preedit text, so a
        // composition on display ends with it.
        event.setCommitString(f.text, 0, 0);
        QCoreApplication::sendEvent(item, &event);
        break;
    }
    case capsurface::ImeKind::Clear: {
        // An event without text or attributes removes the preedit and commits nothing.
        QInputMethodEvent event;
        QCoreApplication::sendEvent(item, &event);
        break;
    }
    }
    if (started_ && ready_)
        sendCaret();
}

void CaptureSurfaceBridge::focusTarget(int index)
{
    if (index < 0 || index >= int(targets_.size()))
        return;
    QQuickWindow* window = targets_[index].window;
    // The same target without an active item does not stop here; it gets another FocusIn, but no
    // FocusOut.
    if (index == focus_ && window && window->activeFocusItem())
        return;
    if (focus_ >= 0 && focus_ != index && focus_ < int(targets_.size()) && targets_[focus_].window)
        sendFocus(targets_[focus_].window, QEvent::FocusOut);
    focus_ = index;
    if (window)
        sendFocus(window, QEvent::FocusIn);
}

// Called after each mouse or key event, so it writes only when the cursor differs from the last
// one sent.
void CaptureSurfaceBridge::sendCursor(QQuickWindow* window)
{
    if (!started_ || !initSent_ || !window)
        return;
    const QCursor cursor = window->cursor();
    if (cursor.shape() != Qt::BitmapCursor) {
        const int shape = int(cursor.shape());
        if (cursorSent_ && !lastWasBitmap_ && lastShape_ == shape)
            return;
        cursorSent_ = true;
        lastWasBitmap_ = false;
        lastShape_ = shape;
        writeFrame(capsurface::MessageType::Cursor, capsurface::cursorShapePayload(shape));
        return;
    }
    const QPixmap pixmap = cursor.pixmap();
    if (pixmap.isNull())
        return;
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A cursor that is too large or cannot be converted is not sent, and the last one sent stays
    // in force.
    if (image.isNull() || image.width() > capsurface::maxCursorSide || image.height() > capsurface::maxCursorSide)
        return;
    const double ratio = pixmap.devicePixelRatio() > 0 ? pixmap.devicePixelRatio() : 1.0;
    // The hot spot is in logical units and the payload in image pixels: 8 at a ratio of 2 becomes
    // 16, kept inside the image.
    const int hotX = std::clamp(int(std::lround(cursor.hotSpot().x() * ratio)), 0, image.width() - 1);
    const int hotY = std::clamp(int(std::lround(cursor.hotSpot().y() * ratio)), 0, image.height() - 1);
    QByteArray pixels;
    pixels.reserve(qsizetype(image.width()) * image.height() * 4);
    // Takes just width times 4 bytes from each line, so the payload has no padding whatever the
    // image's line length is.
    for (int y = 0; y < image.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    const std::uint64_t key = capsurface::cursorKey(image.width(), image.height(), hotX, hotY, pixels);
    if (cursorSent_ && lastWasBitmap_ && lastKey_ == key)
        return;
    cursorSent_ = true;
    lastWasBitmap_ = true;
    lastKey_ = key;
    // Pixels go out once per run, as start() clears sentKeys_. For bitmaps A, B, A the third frame
    // carries only the key of A and no pixels.
    const bool known = sentKeys_.contains(key);
    sentKeys_.insert(key);
    writeFrame(capsurface::MessageType::Cursor,
        capsurface::cursorBitmapPayload(key, image.width(), image.height(), hotX, hotY, known ? QByteArray() : pixels));
}

// Asks the focus item whether it takes text and where its caret is, and writes a frame only if the
// answer changed.
void CaptureSurfaceBridge::sendCaret()
{
    if (!started_ || !ready_)
        return;
    const int index = clamped(active_);
    QQuickWindow* window = targets_[index].window;
    bool enabled = false;
    QRect rect;
    if (QQuickItem* item = window ? focusItemOf(window) : nullptr) {
        QInputMethodQueryEvent query(Qt::ImEnabled | Qt::ImCursorRectangle);
        QCoreApplication::sendEvent(item, &query);
        enabled = query.value(Qt::ImEnabled).toBool();
        if (enabled) {
            const double dpr = ratioOf(index);
            const QRectF r = query.value(Qt::ImCursorRectangle).toRectF();
            const QPointF topLeft = item->mapToScene(r.topLeft());
            // Scene units become window pixels: a caret at 100,40 sized 1x20 at a ratio of 1.5
            // gives 150,60 and 2x30. A caret without width still gets one pixel.
            rect = QRect(int(std::lround(topLeft.x() * dpr)), int(std::lround(topLeft.y() * dpr)),
                std::max(1, int(std::lround(r.width() * dpr))), std::max(1, int(std::lround(r.height() * dpr))));
        }
    }
    // While input is disabled, target and rectangle do not count, so a run without a text field
    // sends no caret frame at all.
    if (enabled == caretEnabled_ && (!enabled || (index == caretTarget_ && rect == caretRect_)))
        return;
    caretEnabled_ = enabled;
    caretTarget_ = index;
    caretRect_ = rect;
    writeFrame(capsurface::MessageType::Caret, capsurface::caretPayload(enabled, index, rect));
}

// The one way out for frames. It fails once stop() has set stopping_ or when the write times out.
// Only sendInit() acts on the result; a pipe that breaks later is noticed by the reader.
bool CaptureSurfaceBridge::writeFrame(capsurface::MessageType type, const QByteArray& payload)
{
    if (!pipe_ || !pipe_->isOpen() || stopping_)
        return false;
    const QByteArray bytes = capsurface::frame(type, payload);
    return pipe_->write(bytes.constData(), std::size_t(bytes.size()), writeTimeoutMs) == platform::error::success;
}

} // namespace qx::capture
