#include "capture/screen/capture_impl.h"

#include "qx/platform/memory.h"

#include <QSurfaceFormat>

// Making, showing, revealing and closing the overlay windows, and the
// keyboard they hold while they are up.
namespace qx::capture {

namespace {

constexpr int grabRetries = 100; // every 10 ms: 1 s

// The overlay's file in the module's resources.
const QUrl overlayUrl(QStringLiteral("qrc:/qt/qml/Quillet/CaptureOverlay.qml"));

QRect toQRect(const platform::screen::Rect& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

// Where the scene graph draws in order, without a depth test
// (QSG_NO_DEPTH_BUFFER), the overlay needs neither a depth nor a stencil
// buffer: it clips only to rectangles. That is a buffer of the monitor's
// size less.
void dropDepthBuffer(QQuickWindow* window)
{
    if (qEnvironmentVariableIsEmpty("QSG_NO_DEPTH_BUFFER"))
        return;
    QSurfaceFormat format = window->requestedFormat();
    format.setDepthBufferSize(0);
    format.setStencilBufferSize(0);
    window->setFormat(format);
}

} // namespace

void Capture::Impl::shape(Overlay& o, bool hidden, bool input)
{
    if (o.window && (hidden || o.shaped))
        platform::overlay::cloak(o.window, hidden, input);
    o.shaped = hidden;
}

void Capture::Impl::veil(Overlay& o, bool on)
{
    if (o.window && (on || o.veiled))
        platform::overlay::veil(o.window, on);
    o.veiled = on;
}

QRect Capture::Impl::nativeRectOf(
    QScreen* screen, const std::vector<platform::screen::Monitor>& monitors, QRect* workArea) const
{
    const std::string name = screen->name().toStdString();
    for (const platform::screen::Monitor& m : monitors) {
        if (m.name == name) {
            *workArea = toQRect(m.workArea);
            return toQRect(m.rect);
        }
    }
    const QRect logical = screen->geometry();
    const double dpr = screen->devicePixelRatio();
    const QRect native(QPoint(int(std::lround(logical.x() * dpr)), int(std::lround(logical.y() * dpr))),
        QSize(int(std::lround(logical.width() * dpr)), int(std::lround(logical.height() * dpr))));
    *workArea = native;
    for (const platform::screen::Monitor& m : monitors) {
        if (toQRect(m.rect) == native)
            *workArea = toQRect(m.workArea);
    }
    return native;
}

QQmlComponent* Capture::Impl::overlayComponent()
{
    if (!overlayType || overlayType->isLoading()) {
        // A qrc file loads synchronously: the type loader completes a load
        // of it that is under way rather than starting another.
        delete overlayType.data();
        overlayType = new QQmlComponent(engine, overlayUrl, QQmlComponent::PreferSynchronous, q);
    }
    return overlayType;
}

bool Capture::Impl::overlayComponentLoaded()
{
    if (!overlayType) {
        overlayType = new QQmlComponent(engine, overlayUrl, QQmlComponent::Asynchronous, q);
        QObject::connect(overlayType, &QQmlComponent::statusChanged, q, [this](QQmlComponent::Status status) {
            if (status != QQmlComponent::Loading)
                QTimer::singleShot(0, q, [this] { prewarm(); });
        });
    }
    return !overlayType->isLoading();
}

void Capture::Impl::makeOverlays(bool warm)
{
    QQmlComponent* component = overlayComponent();
    const std::vector<platform::screen::Monitor> monitors = platform::screen::monitors();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        QScreen* screen = screens[i];
        if (!watchedScreens.contains(screen)) {
            watchedScreens.insert(screen);
            QObject::connect(screen, &QScreen::geometryChanged, q, [this] { remakeTimer.start(); });
            QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, q, [this] { remakeTimer.start(); });
            QObject::connect(screen, &QObject::destroyed, q, [this, screen] { watchedScreens.remove(screen); });
        }
        auto* model = new CaptureScreen(i, q);
        QObject* object = component->isReady()
            ? component->createWithInitialProperties({{QStringLiteral("session"), QVariant::fromValue(&session)},
                {QStringLiteral("screenModel"), QVariant::fromValue(model)}})
            : nullptr;
        auto* window = qobject_cast<QQuickWindow*>(object);
        if (!window) {
            qWarning().noquote() << "Screen capture: no overlay window:" << component->errorString();
            delete object;
            delete model;
            continue;
        }
        if (callbacks.nameWindow)
            callbacks.nameWindow(window, QStringLiteral("capture-overlay-%1").arg(i));
        platform::overlay::prepare(window);
        dropDepthBuffer(window);
        window->setScreen(screen);
        // Warmed at its full size, cloaked: the first capture finds its buffers made.
        window->setGeometry(screen->geometry());
        Overlay overlay;
        overlay.screen = screen;
        overlay.model = model;
        overlay.window = window;
        overlay.nativeRect = nativeRectOf(screen, monitors, &overlay.workArea);
        QObject::connect(window, &QQuickWindow::widthChanged, q, [this, window] { refit(window); });
        QObject::connect(window, &QQuickWindow::heightChanged, q, [this, window] { refit(window); });
        QPointer<QQuickWindow> guarded(window);
        QObject::connect(
            window, &QQuickWindow::beforeSynchronizing, window,
            [epoch = overlay.epoch] { epoch->synced = epoch->current.load(); }, Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this, guarded, epoch = overlay.epoch] {
                QMetaObject::invokeMethod(
                    q,
                    [this, guarded, drawn = epoch->synced.load()] {
                        if (guarded)
                            frameDrawn(guarded, drawn);
                    },
                    Qt::QueuedConnection);
            },
            Qt::DirectConnection);
        QObject::connect(
            window, &QQuickWindow::sceneGraphInitialized, window,
            [renderer = watch.renderer] { renderer->noteCurrent(); }, Qt::DirectConnection);
        model->place(overlay.nativeRect, window->devicePixelRatio(), window->size());
        overlay.framePages = new FramePages(window->contentItem());
        window->create();
        if (warm) {
            overlay.cloaked = true;
            shape(overlay, true);
            QImage black(16, 16, QImage::Format_RGB32);
            black.fill(Qt::black);
            model->setImage(black);
            overlay.warmFrames = 2;
            window->setProperty("warming", true);
            window->show();
        }
        overlays.push_back(overlay);
    }
    // The library pages that made the windows go out again before any frame:
    // what the warm-up's frames bring back is what a capture's frames need,
    // which the idle trim learns.
    if (warm && !overlays.empty())
        platform::releaseFilePages({});
    if (overlays.empty())
        warmupDone();
}

// A capture paints its whole screen in its first frame: until then a hidden
// overlay's backing store holds nothing worth keeping. The range is taken
// only while the store has the window's size, so that it is the one the last
// frame drew in.
void Capture::Impl::giveFramePagesBack(Overlay& o)
{
    if (!o.framePages || !o.window)
        return;
    const FramePages::Seen seen = o.framePages->seen();
    if (seen.range.length == 0 || seen.pixels != o.window->size() * o.window->devicePixelRatio()
        || std::any_of(framePagesGiven.begin(), framePagesGiven.end(),
            [&](const platform::MemoryRange& r) { return r.start == seen.range.start; }))
        return;
    if (platform::discardPages(seen.range) != 0)
        framePagesGiven.push_back(seen.range);
}

void Capture::Impl::warmupDone()
{
    if (warmClock.isValid()) {
        qInfo().noquote() << QStringLiteral("Screen capture: %1 overlay(s) warmed in %2 ms")
                                 .arg(overlays.size())
                                 .arg(warmClock.elapsed());
        warmClock.invalidate();
    }
    if (!overlays.empty() && state == Idle)
        trimTimer.start();
}

Capture::Impl::Overlay* Capture::Impl::overlayOf(QQuickWindow* window)
{
    for (Overlay& o : overlays) {
        if (o.window == window)
            return &o;
    }
    return nullptr;
}

Capture::Impl::Overlay* Capture::Impl::overlayForScreen(int index)
{
    for (Overlay& o : overlays) {
        if (o.model->index() == index && o.window)
            return &o;
    }
    return nullptr;
}

void Capture::Impl::refit(QQuickWindow* window)
{
    if (Overlay* o = overlayOf(window); o && !o->nativeRect.isEmpty())
        o->model->place(o->nativeRect, window->devicePixelRatio(), window->size());
}

void Capture::Impl::destroyOverlays()
{
    for (Overlay& o : overlays) {
        delete o.window.data();
        delete o.model;
    }
    overlays.clear();
    framePagesGiven.clear();
}

QQuickWindow* Capture::Impl::overlayAtCursor() const
{
    const auto pointer = platform::queryPointer();
    QQuickWindow* first = nullptr;
    for (const Overlay& o : overlays) {
        if (!o.window || !o.window->isVisible())
            continue;
        if (!first)
            first = o.window;
        if (pointer && o.nativeRect.contains(pointer->position.x, pointer->position.y))
            return o.window;
    }
    return first;
}

void Capture::Impl::showOverlays()
{
    state = Shown;
    graphicsMade = false;
    std::optional<platform::PointerState> pointer = platform::queryPointer();
    // Without a compositor an overlay that has not drawn yet shows the screen
    // it grabbed: it goes up as it is, and its first frame reaches the screen
    // at once. A compositor would show it before it drew: it is veiled until
    // then, which keeps its first frame for the reveal (a shape would clip it
    // away and have it drawn again).
    const bool hideUntilDrawn = platform::overlay::compositing();
    int pointerScreen = -1;
    QPoint pointerAt;
    for (Overlay& o : overlays) {
        if (!o.window || !o.model->hasImage())
            continue;
        graphicsMade = graphicsMade || !o.graphicsHeld;
        o.window->setPersistentGraphics(true);
        o.window->setPersistentSceneGraph(true);
        o.window->setScreen(o.screen);
        o.window->setGeometry(o.screen ? o.screen->geometry() : o.window->geometry());
        o.model->place(o.nativeRect, o.window->devicePixelRatio(), o.window->size());
        o.cloaked = true;
        o.warmFrames = 0;
        ++o.epoch->current;
        o.window->setProperty("warming", false);
        // Veiled before a warm-up's cloak comes off, whose input the veil keeps
        // out: at no moment is it shown or hit before its first frame.
        veil(o, hideUntilDrawn);
        shape(o, false, !hideUntilDrawn);
        // Raised before it is mapped: a warm window keeps its place in the
        // stack while hidden, under every window raised since, and a press
        // that came between its map and a later raise would go to the window
        // above it, which then keeps the pointer for the whole drag.
        const QSize device = snappedSize(o.nativeRect.size(), 1.0);
        platform::overlay::placeOnTop(o.window, o.nativeRect.x(), o.nativeRect.y(), device.width(), device.height());
        o.window->show();
        o.window->update();
        if (pointer && o.nativeRect.contains(pointer->position.x, pointer->position.y)) {
            pointerScreen = o.model->index();
            pointerAt = QPoint(pointer->position.x, pointer->position.y) - o.nativeRect.topLeft();
        }
    }
    if (QQuickWindow* front = overlayAtCursor()) {
        front->requestActivate();
        startKeyboardGrab();
    }
    shownMs = hotkeyClock.elapsed();
    if (pointerScreen >= 0)
        session.pointerMoved(pointerScreen, pointerAt);
    if (purpose != Plain)
        session.showNotice(quickHint(purpose));
    if (!surfaceInUse)
        armStallWatch();
    if (nowAction) {
        const CaptureSession::Action action = *nowAction;
        nowAction.reset();
        QTimer::singleShot(0, q, [this, action] {
            if (state == Shown && session.hasSelection())
                session.act(action);
        });
    }
}

void Capture::Impl::startKeyboardGrab()
{
    keyboardTries = 0;
    keyboardHeld = false;
    keyboardTimer.start();
    tryKeyboard();
}

void Capture::Impl::tryKeyboard()
{
    if (state != Shown) {
        keyboardTimer.stop();
        return;
    }
    QQuickWindow* front = overlayAtCursor();
    if (front && platform::overlay::grabKeyboard(front)) {
        keyboardHeld = true;
        keyboardTimer.stop();
        front->requestActivate();
        return;
    }
    // The host's grab of a hotkey keeps the keyboard until the key goes up.
    if (!platform::ownKeyHeld() && ++keyboardTries >= grabRetries) {
        keyboardTimer.stop();
        qWarning("Screen capture: the keyboard could not be grabbed; Esc works only while the overlay has "
                 "the focus, the right button always backs out");
    }
}

void Capture::Impl::releaseKeyboard()
{
    keyboardTimer.stop();
    if (keyboardHeld)
        platform::overlay::releaseKeyboard();
    keyboardHeld = false;
}

void Capture::Impl::frameDrawn(QQuickWindow* window, int epoch)
{
    Overlay* o = overlayOf(window);
    if (!o)
        return;
    noteGestureFrame();
    o->graphicsHeld = true;
    if (!o->cloaked || epoch != o->epoch->current)
        return;
    if (o->warmFrames >= 2) {
        --o->warmFrames;
        o->model->setImage(QImage());
        window->update();
        return;
    }
    if (o->warmFrames == 1) {
        o->warmFrames = 0;
        window->setProperty("warming", false);
        o->model->setImage(QImage());
        o->cloaked = false;
        window->hide();
        shape(*o, false);
        giveFramePagesBack(*o);
        if (std::none_of(overlays.begin(), overlays.end(), [](const Overlay& x) { return x.warmFrames > 0; }))
            warmupDone();
        return;
    }
    if (state != Closing) {
        o->cloaked = false;
        shape(*o, false);
        veil(*o, false);
        const bool allRevealed = std::none_of(overlays.begin(), overlays.end(),
            [](const Overlay& x) { return x.window && x.window->isVisible() && x.cloaked; });
        if (allRevealed && !overlayUp) {
            // Over the surface the report waits until the host's windows are up.
            if (surfaceInUse && bridge)
                bridge->overlaysShown();
            else
                overlayIsUp();
        }
        return;
    }
    if (o->closingFrames > 1) {
        --o->closingFrames;
        window->update();
        return;
    }
    o->closingFrames = 0;
    if (std::none_of(overlays.begin(), overlays.end(), [](const Overlay& x) { return x.closingFrames > 0; }))
        afterOverlaysHidden();
}

void Capture::Impl::overlayIsUp()
{
    overlayUp = true;
    overlayUpMs = hotkeyClock.elapsed();
    sessionClock.start();
    faultsToUp = pageFaults() - faultsAtStart;
    const auto n = [](qint64 v) { return QString::number(v); };
    QString suffix;
    if (surfaceInUse) {
        qInfo().noquote() << QStringLiteral(
            "Screen capture: overlay up %1 ms after the hotkey (grab %2 ms: %3; %4 windows listed in %5 ms; session "
            "begun at %7 ms, windows shown at %8 ms; %9 page faults; over full-screen %10 via UIAccess surface in %6 "
            "ms)")
                                 .arg(n(overlayUpMs), n(grabMs), grabLog, n(listedWindows), n(listedMs - grabMs),
                                     n(fullScreenMs), n(begunMs), n(shownMs), n(faultsToUp), fullScreenProgram);
    } else {
        if (shellWaitMs >= 0)
            suffix = QStringLiteral("; waited %1 ms for the Start menu to close").arg(shellWaitMs);
        else if (fullScreenApp != 0 && fullScreenMs >= 0)
            suffix = QStringLiteral("; %1 out of full screen in %2 ms").arg(fullScreenProgram).arg(fullScreenMs);
        qInfo().noquote() << QStringLiteral(
            "Screen capture: overlay up %1 ms after the hotkey (grab %2 ms: %3; %4 windows listed in %5 ms; session "
            "begun at %7 ms, windows shown at %8 ms; %9 page faults%6)")
                                 .arg(n(overlayUpMs), n(grabMs), grabLog, n(listedWindows), n(listedMs - grabMs),
                                     suffix, n(begunMs), n(shownMs), n(faultsToUp));
    }
    nudgePointer();
    warmupDone();
    if (std::exchange(elementsWaiting, false))
        session.refreshHover();
    if (state == Shown)
        prepareOverlayState();
}

void Capture::Impl::closeOverlays()
{
    for (Overlay& o : overlays) {
        o.model->setImage(QImage());
        if (o.window && o.window->isVisible()) {
            o.cloaked = true;
            ++o.epoch->current;
            shape(o, true);
            o.closingFrames = 2;
            o.window->update();
        }
    }
    shots.clear();
    windows.clear();
    hiddenTimer.start();
    if (std::none_of(overlays.begin(), overlays.end(), [](const Overlay& x) { return x.closingFrames > 0; }))
        afterOverlaysHidden();
}

void Capture::Impl::afterOverlaysHidden()
{
    if (state != Closing)
        return;
    hiddenTimer.stop();
    releaseKeyboard();
    for (Overlay& o : overlays) {
        o.closingFrames = 0;
        if (o.window && o.window->isVisible())
            o.window->hide();
        shape(o, false);
        veil(o, false);
        o.cloaked = false;
    }
    state = Idle;
    trimTimer.start();
    if (callbacks.captureEnded)
        callbacks.captureEnded();
    if (std::exchange(delayPending, false))
        startDelayed(0);
    if (pendingRecording.pending) {
        const PendingRegion picked = std::exchange(pendingRecording, PendingRegion{});
        if (!recorder) {
            Recorder::Callbacks hooks = recorderCallbacks;
            if (!hooks.releaseMemory)
                hooks.releaseMemory = callbacks.trimMemory;
            recorder = new Recorder(engine, std::move(hooks), q);
        }
        recorder->open(picked.region, picked.monitor, picked.dpr);
    }
    if (pendingLong.pending) {
        startLong(std::exchange(pendingLong, PendingRegion{}));
    }
}

// Hidden overlays drop the graphics caches they can make again; their
// scene graphs stay for the next capture.
void Capture::Impl::trimGraphics()
{
    bool trimmed = false;
    for (Overlay& o : overlays) {
        if (!o.window || o.window->isVisible() || !o.graphicsHeld)
            continue;
        o.window->releaseResources();
        trimmed = true;
    }
    if (trimmed && callbacks.trimMemory)
        callbacks.trimMemory();
}

// Hidden overlays give their scene graphs back, and the grabber goes,
// a while after the last capture.
void Capture::Impl::releaseGraphics()
{
    if (state != Idle)
        return;
    bool released = false;
    for (Overlay& o : overlays) {
        if (!o.window || o.window->isVisible() || !o.graphicsHeld)
            continue;
        o.window->setPersistentSceneGraph(false);
        o.window->setPersistentGraphics(false);
        o.window->releaseResources();
        o.graphicsHeld = false;
        giveFramePagesBack(o);
        released = true;
    }
    if (grabber && !longActive()) {
        grabber.reset();
        released = true;
    }
    if (released && callbacks.trimMemory)
        callbacks.trimMemory();
}

void Capture::Impl::remakeOverlays()
{
    if (state == Preparing || state == Shown)
        session.act(CaptureSession::Cancel);
    // A recording under way is its worker's to end: it fails with its own
    // error when its monitor went away or changed size and goes on when the
    // change was elsewhere. A panel not recording yet is closed.
    if (recorderActive() && recorder->stage() < Recorder::Starting)
        recorder->finish();
    if (longActive())
        longCapture->cancel();
    if (state != Idle || countdown || recorderActive() || longActive()) {
        remakeTimer.start();
        return;
    }
    destroyOverlays();
    if (grabber)
        grabber->refresh();
    if (warmWanted)
        warmTimer.start();
}

} // namespace qx::capture
