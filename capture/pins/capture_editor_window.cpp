// The editor's window: sizing and placing it for a session (the normal
// window and the pin-mode window), showing, settling and hiding it, and the
// layout and timing lines of the log.
#include "capture/pins/capture_editor.h"

#include "capture/annotation/annotation_styles.h"

#include <QtCore/QEvent>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>

namespace qx::capture {

namespace {

using editorview::deviceMargin;
using editorview::pinBand;
using editorview::zoomedSize;

// Scales only the size by the screen's ratio and keeps the top left as it is: 1280x720 at a ratio
// of 1.5 becomes 1920x1080 at the same origin. The pin's rectangle is compared with the result.
QRect deviceGeometry(const QScreen* screen, const QRect& logical)
{
    const double ratio = screen->devicePixelRatio();
    return {logical.topLeft(),
        QSize(annot::roundHalfAway(logical.width() * ratio), annot::roundHalfAway(logical.height() * ratio))};
}

// Fifteen significant digits without trailing zeros, so 1.5 prints as 1.5 and 0.1 shows no binary
// rounding noise.
QString shortest(double value)
{
    return QString::number(value, 'g', 15);
}

QString ms(double value)
{
    return QString::number(value, 'f', 1);
}

struct Percentiles {
    double p50 = 0, p95 = 0, max = 0;
};

// Takes the list by value because it sorts its own copy. The list must not be empty, which the
// callers' minimum counts ensure. The index is rounded down: with 8 samples p50 is sample 3 and
// p95 is sample 6, counted from 0.
Percentiles percentilesOf(QList<double> samples)
{
    std::sort(samples.begin(), samples.end());
    const qsizetype n = samples.size();
    return {
        samples[qsizetype(std::floor((n - 1) * 0.5))], samples[qsizetype(std::floor((n - 1) * 0.95))], samples.last()};
}

} // namespace

void CaptureEditor::setWindow(QQuickWindow* window)
{
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (!window)
        return;
    window->installEventFilter(this);
    // Size, screen and scene graph changes all end in the same sync, since the layout depends on
    // the device pixel ratio as much as on the logical size.
    connect(window, &QWindow::widthChanged, this, &CaptureEditor::syncWindowSize);
    connect(window, &QWindow::heightChanged, this, &CaptureEditor::syncWindowSize);
    connect(window, &QWindow::screenChanged, this, &CaptureEditor::syncWindowSize);
    connect(window, &QQuickWindow::sceneGraphInitialized, this, &CaptureEditor::syncWindowSize);
    // A window hidden by anything else during a session ends that session. The editor's own hide
    // does not come back here, because finishHide hides only once open_ is false.
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible && open_)
            endAndHide();
    });
    // Once the window is inactive, the release of the space key may go to another window, so the
    // key is let go here.
    connect(window, &QWindow::activeChanged, this, [this] {
        if (window_ && !window_->isActive())
            spaceHeld(false);
    });
    // The render thread only stores times; the GUI thread reads them.
    connect(
        window, &QQuickWindow::beforeSynchronizing, this, [this] { beforeSync_ = clock_.nsecsElapsed(); },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::afterSynchronizing, this, [this] { afterSync_ = clock_.nsecsElapsed(); },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::beforeRendering, this, [this] { beforeRender_ = clock_.nsecsElapsed(); },
        Qt::DirectConnection);
    connect(
        window, &QQuickWindow::afterRendering, this, [this] { afterRender_ = clock_.nsecsElapsed(); },
        Qt::DirectConnection);
    // The old swap time moves to previousSwap_ before it is overwritten; the slow frame line needs
    // both ends of the interval.
    connect(
        window, &QQuickWindow::frameSwapped, this,
        [this] {
            previousSwap_ = lastSwap_.load();
            lastSwap_ = clock_.nsecsElapsed();
        },
        Qt::DirectConnection);
    // Queued, so framePresented runs on the GUI thread, where it may touch the window. The direct
    // connection above was made first, so the swap time is stored before this call is posted.
    connect(window, &QQuickWindow::frameSwapped, this, &CaptureEditor::framePresented, Qt::QueuedConnection);
    syncWindowSize();
}

bool CaptureEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Close) {
        // Closing ends the session instead of closing the window. The ignored event and the true
        // result keep the window in existence, so it can be shown again.
        event->ignore();
        endAndHide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// The pin's centre picks the screen in pin mode, then the cursor, then the primary screen. The
// result can be null when there is no screen, and callers check for that.
QScreen* CaptureEditor::sessionScreen() const
{
    if (origin_ == Origin::Pin && !pin_.rect.isEmpty()) {
        const QPoint centre = pin_.rect.center();
        for (QScreen* screen : QGuiApplication::screens())
            if (deviceGeometry(screen, screen->geometry()).contains(centre))
                return screen;
    }
    if (QScreen* screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

QRectF CaptureEditor::screenArea(QPointF globalPos) const
{
    // Clamped before the conversion, because turning a double outside the range of int into an int
    // is undefined.
    const auto clampInt = [](double v) {
        return int(std::clamp<double>(annot::roundHalfAway(std::clamp(v, -2.0e9, 2.0e9)), INT_MIN, INT_MAX));
    };
    if (QScreen* screen = QGuiApplication::screenAt(QPoint(clampInt(globalPos.x()), clampInt(globalPos.y()))))
        return screen->availableGeometry();
    // A point that lies on no screen falls back to the window's own screen; without one the area
    // is empty.
    if (window_ && window_->screen())
        return window_->screen()->availableGeometry();
    return {};
}

// Where the whole picture would lie on the screen if its crop covered the pin exactly. With the
// pin at 500,300, the crop at 40,20 and zoom 2, the picture starts at 420,260.
QRect CaptureEditor::pinPictureRect() const
{
    const QRect crop = model_->crop();
    const QPoint topLeft
        = pin_.rect.topLeft() - QPoint(int(std::lround(crop.x() * zoom_)), int(std::lround(crop.y() * zoom_)));
    return {topLeft, zoomedSize(imageSize(), zoom_)};
}

// The opposite way to pinPictureRect: starts from the real client area and adds the viewport, the
// pan and the zoomed crop offset. Empty when there is no window or no clientRect callback.
QRect CaptureEditor::exportScreenRect() const
{
    if (!window_ || !callbacks_.clientRect)
        return {};
    const QRect client = callbacks_.clientRect(window_);
    const QRect crop = model_->crop();
    const QPoint topLeft = client.topLeft() + viewport_.topLeft() + pan_
        + QPoint(int(std::lround(crop.x() * zoom_)), int(std::lround(crop.y() * zoom_)));
    return {topLeft, zoomedSize(crop.size(), zoom_)};
}

// ---- showing ----

void CaptureEditor::showForSession()
{
    if (!window_) {
        updateView();
        return;
    }
    if (pinMode_) {
        // Fitted before it is shown, so that the first frame is already drawn at about the right
        // size.
        fitPinWindow();
        // The window is shown cloaked while its size settles. framePresented counts the frames and
        // calls uncloakPinWindow, which hides the pin only then.
        if (callbacks_.cloak) {
            callbacks_.cloak(window_, true);
            waitingFirstFrames_ = true;
            framesCounted_ = 0;
            uncloakTimer_.start();
        }
        if (callbacks_.showWindow)
            callbacks_.showWindow(window_);
        placePinWindow();
        // Without a cloak the editor is visible at once, so the pin goes now rather than after the
        // first frames.
        if (!callbacks_.cloak && pinAlive() && pin_.setShown)
            pin_.setShown(false);
        settleTimer_.start();
        return;
    }
    QScreen* screen = sessionScreen();
    if (!screen)
        return;
    const double ratio = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
    const QRect area = screen->availableGeometry();
    const QSize minimum(std::max(window_->minimumWidth(), 640), std::max(window_->minimumHeight(), 360));
    // At most 92 percent of the work area, but never below the minimum, even on a small screen.
    const QSize cap(
        std::max(minimum.width(), int(area.width() * 0.92)), std::max(minimum.height(), int(area.height() * 0.92)));
    const QSize canvas = imageSize();
    // The picture is in device pixels and the window in logical ones, hence the division.
    // 1920x1080 at 1.5 gives 1280x720, and 1312x908 with the additions.
    const QSize wanted(int(std::ceil(canvas.width() / ratio)) + 32, int(std::ceil(canvas.height() / ratio)) + 188);
    // The minimum is applied first and the cap last. The cap is never smaller than the minimum, so
    // both hold.
    const QSize size(std::min(cap.width(), std::max(wanted.width(), minimum.width())),
        std::min(cap.height(), std::max(wanted.height(), minimum.height())));
    window_->setScreen(screen);
    window_->resize(size);
    const QPoint position
        = area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2);
    window_->setPosition(position);
    // Kept for settle, which compares them with what the window system really gave.
    expectedSize_ = size;
    expectedPosition_ = position;
    setWindowSize(size, ratio);
    if (callbacks_.showWindow)
        callbacks_.showWindow(window_);
    settleTimer_.start();
}

// Returns true only if the window had to be resized. framePresented takes false as the sign that
// the size has settled.
bool CaptureEditor::fitPinWindow()
{
    if (!open_ || !pinMode_ || !window_)
        return false;
    QScreen* screen = sessionScreen();
    if (!screen)
        return false;
    const double ratio = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
    const QRect area = deviceGeometry(screen, screen->availableGeometry());
    const editorview::PinWindowGeometry g
        = editorview::pinWindowGeometry(pinPictureRect(), ratio, pinBand, chromeWidth_, area);
    pictureOffsetX_ = g.pictureOffsetX;
    // The signal goes out only when the toolbar changes sides, since this runs again for each
    // frame while the window is cloaked.
    if (g.below != toolbarBelow_) {
        toolbarBelow_ = g.below;
        emit layoutChanged();
    }
    if (window_->screen() != screen)
        window_->setScreen(screen);
    const bool resized = window_->size() != g.size;
    if (resized)
        window_->resize(g.size);
    // Until the window is visible the target screen's ratio is used; after that the window's own
    // ratio counts.
    setWindowSize(g.size, window_->isVisible() ? window_->devicePixelRatio() : ratio);
    return resized;
}

// The window grows for rows wider than itself, on both sides alike so that
// the picture stays where it is, and within the screen's work area.
void CaptureEditor::widenForChrome()
{
    // A maximized, minimized or full screen window keeps its size.
    if (!open_ || pinMode_ || !window_ || window_->windowStates() != Qt::WindowNoState || !window_->screen())
        return;
    const QRect area = window_->screen()->availableGeometry();
    const int width = std::min(chromeWidth_, area.width());
    if (width <= window_->width())
        return;
    // Half of the growth goes to the left: a window at x 300 growing from 800 to 1000 moves to
    // 200. The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    const int x = std::clamp(window_->x() - (width - window_->width()) / 2, area.left(),
        std::max(area.left(), area.left() + area.width() - width));
    // Updated before the geometry changes; otherwise a later settle would take the window back to
    // its former size.
    expectedSize_ = QSize(width, window_->height());
    expectedPosition_ = QPoint(x, window_->y());
    window_->setGeometry(QRect(expectedPosition_, expectedSize_));
}

void CaptureEditor::placePinWindow()
{
    if (!open_ || !pinMode_ || !window_ || !callbacks_.clientRect || !callbacks_.moveClientTo)
        return;
    QScreen* screen = sessionScreen();
    if (!screen)
        return;
    const int m = deviceMargin(screen->devicePixelRatio());
    // Grown by the margin on each side, so the window's margin may stand outside the work area and
    // the picture itself can reach its edge.
    const QRect area = deviceGeometry(screen, screen->availableGeometry()).adjusted(-m, -m, m, m);
    const QRect client = callbacks_.clientRect(window_);
    // The picture lies at viewport plus pan inside the client area, so subtracting that puts its
    // pixels exactly over the pin's.
    QPoint target = pinPictureRect().topLeft() - (viewport_.topLeft() + pan_);
    target.setX(
        std::clamp(target.x(), area.left(), std::max(area.left(), area.left() + area.width() - client.width())));
    target.setY(std::clamp(target.y(), area.top(), std::max(area.top(), area.top() + area.height() - client.height())));
    // Called again for each waiting frame, so a window already in place is not moved.
    if (client.topLeft() == target)
        return;
    callbacks_.moveClientTo(window_, target);
}

void CaptureEditor::uncloakPinWindow()
{
    if (!waitingFirstFrames_)
        return;
    // Cleared first, so a second call does nothing.
    waitingFirstFrames_ = false;
    uncloakTimer_.stop();
    if (window_ && callbacks_.cloak)
        callbacks_.cloak(window_, false);
    // The pin goes only after the editor has been revealed, so there is no moment with neither on
    // the screen.
    if (pinAlive() && pin_.setShown)
        pin_.setShown(false);
}

void CaptureEditor::settle()
{
    if (!open_ || !window_)
        return;
    if (pinMode_) {
        // The real size and ratio are taken over first, because placing the window relies on the
        // viewport and pan they lead to.
        setWindowSize(window_->size(), window_->devicePixelRatio());
        fitPinWindow();
        placePinWindow();
        logLayout(QStringLiteral("settled (pin)"));
        return;
    }
    // Only a window in its normal state is corrected; one that was maximized meanwhile is left
    // alone.
    if (window_->windowStates() == Qt::WindowNoState && expectedSize_.isValid() && window_->size() != expectedSize_) {
        qInfo("Editor: the window came up %dx%d, not %dx%d: sized again", window_->width(), window_->height(),
            expectedSize_.width(), expectedSize_.height());
        window_->resize(expectedSize_);
        window_->setPosition(expectedPosition_);
    }
    setWindowSize(window_->size(), window_->devicePixelRatio());
    logLayout(QStringLiteral("settled"));
}

void CaptureEditor::syncWindowSize()
{
    if (!window_)
        return;
    setWindowSize(window_->size(), window_->devicePixelRatio());
    // Several signals can report one change. Comparing with the values logged last keeps repeats
    // out of the log.
    if (open_ && (window_->size() != loggedSize_ || window_->devicePixelRatio() != loggedDpr_))
        logLayout(QStringLiteral("window changed"));
}

void CaptureEditor::logLayout(const QString& reason)
{
    const QRect client = window_ && callbacks_.clientRect ? callbacks_.clientRect(window_) : QRect();
    const QPoint inWindow = viewport_.topLeft() + pan_;
    const QSize canvas = imageSize();
    const QRect crop = model_->crop();
    const QRect shown = exportScreenRect();
    // Each arg call fills the lowest numbered places still open, so the order of the calls must
    // follow the numbers in the text.
    qInfo().noquote() << QStringLiteral(
        "Editor: %1; zoom %2, dpr %3, window %4x%5 logical, client at %6,%7 %8x%9, viewport "
        "%10,%11 %12x%13 device px, top left of the picture in the window %14,%15, picture "
        "%16x%17, crop %18,%19 %20x%21, export on the screen at %22,%23 %24x%25")
                             .arg(reason, shortest(zoom_), shortest(dpr_))
                             .arg(windowSize_.width())
                             .arg(windowSize_.height())
                             .arg(client.x())
                             .arg(client.y())
                             .arg(client.width())
                             .arg(client.height())
                             .arg(viewport_.x())
                             .arg(viewport_.y())
                             .arg(viewport_.width())
                             .arg(viewport_.height())
                             .arg(inWindow.x())
                             .arg(inWindow.y())
                             .arg(canvas.width())
                             .arg(canvas.height())
                             .arg(crop.x())
                             .arg(crop.y())
                             .arg(crop.width())
                             .arg(crop.height())
                             .arg(shown.x())
                             .arg(shown.y())
                             .arg(shown.width())
                             .arg(shown.height());
    // Remembered for syncWindowSize, which logs again only when these differ.
    loggedSize_ = windowSize_;
    loggedDpr_ = dpr_;
}

// ---- hiding ----

void CaptureEditor::hideWindow()
{
    if (hiding_)
        return;
    // Nothing is on the screen to take away, so the hide finishes at once and the closed callback
    // still runs.
    if (!window_ || !window_->isVisible()) {
        finishHide();
        return;
    }
    hiding_ = true;
    hideCloaked_ = bool(callbacks_.cloak);
    if (hideCloaked_)
        callbacks_.cloak(window_, true);
    // The window is really hidden only after two more presented frames, counted down in
    // framePresented. The update asks for the first, since an idle window may present none.
    hideFramesLeft_ = 2;
    window_->update();
    hideTimer_.start();
}

void CaptureEditor::finishHide()
{
    hiding_ = false;
    hideTimer_.stop();
    if (window_) {
        // If a session has opened in the meantime, the window stays.
        if (!open_)
            window_->hide();
        // Uncloaked after the hide, not before, so that the old picture does not flash up.
        if (hideCloaked_ && callbacks_.cloak)
            callbacks_.cloak(window_, false);
        window_->releaseResources();
    }
    hideCloaked_ = false;
    // Called last, when the hiding state is already reset, so the callback finds the editor ready.
    if (callbacks_.closed)
        callbacks_.closed();
}

// Drops a hide that is still under way: the window was not hidden yet, so lifting the cloak is
// enough, and the closed callback is not called.
void CaptureEditor::cancelHide()
{
    if (!hiding_)
        return;
    hiding_ = false;
    hideTimer_.stop();
    if (window_ && hideCloaked_ && callbacks_.cloak)
        callbacks_.cloak(window_, false);
    hideCloaked_ = false;
}

// ---- frames ----

void CaptureEditor::framePresented()
{
    // The first frame leaves one to go and asks for another, the second finishes the hide. Such
    // frames are kept out of the timing samples.
    if (hiding_) {
        if (--hideFramesLeft_ <= 0)
            finishHide();
        else if (window_)
            window_->update();
        return;
    }
    if (waitingFirstFrames_) {
        ++framesCounted_;
        // Fitted and placed again on each frame, because the ratio or the chrome's width may
        // change once the window is shown.
        const bool resized = fitPinWindow();
        placePinWindow();
        // Revealed as soon as a fit changes nothing, and at the fourth frame at the latest, so a
        // size that never settles cannot keep it cloaked.
        if (framesCounted_ > 3 || !resized)
            uncloakPinWindow();
        else if (window_)
            window_->update();
    }
    const qint64 now = clock_.elapsed();
    // A negative value means that no notch waits for its frame.
    if (pendingNotch_ >= 0) {
        notchSamples_.append(double(now - pendingNotch_));
        pendingNotch_ = -1;
    }
    // The view is at rest. Forgetting the last frame keeps the idle time from counting as an
    // interval when movement starts again.
    if (now >= movingUntil_) {
        lastFrame_ = -1;
        return;
    }
    if (lastFrame_ >= 0) {
        const double interval = double(now - lastFrame_);
        frameSamples_.append(interval);
        // The stored times are in nanoseconds, so phase divides by 1e6. They split the interval
        // from one swap to the next into its stages.
        if (interval > 25) {
            const auto phase = [](qint64 from, qint64 to) { return ms((to - from) / 1e6); };
            qInfo().noquote() << QStringLiteral("Editor: slow frame %1 ms: %2 ms from the last swap to the sync, sync "
                                                "%3 ms, to the render %4 ms, render %5 ms, to the swap %6 ms")
                                     .arg(ms(interval), phase(previousSwap_, beforeSync_),
                                         phase(beforeSync_, afterSync_), phase(afterSync_, beforeRender_),
                                         phase(beforeRender_, afterRender_), phase(afterRender_, lastSwap_));
        }
    }
    lastFrame_ = now;
}

// Each call moves the end of the movement to 250 ms from now, so a run of steps is measured as one
// movement.
void CaptureEditor::markMoving()
{
    movingUntil_ = clock_.elapsed() + 250;
    summaryTimer_.start();
}

void CaptureEditor::summarizeTiming()
{
    // Too few samples would give meaningless percentiles. The limits here and below also keep
    // empty lists away from percentilesOf.
    if (frameSamples_.size() >= 8) {
        const Percentiles p = percentilesOf(frameSamples_);
        qInfo().noquote() << QStringLiteral("Editor: view moved over %1 frames, between them p50 %2 ms, p95 %3 ms, "
                                            "max %4 ms (zoom %5)")
                                 .arg(frameSamples_.size())
                                 .arg(ms(p.p50), ms(p.p95), ms(p.max), shortest(zoom_));
    }
    if (wheelSamples_.size() >= 4) {
        const Percentiles p = percentilesOf(wheelSamples_);
        qInfo().noquote() << QStringLiteral("Editor: %1 wheel notches handled in p50 %2 ms, p95 %3 ms, max %4 ms "
                                            "(the view's bindings included)")
                                 .arg(wheelSamples_.size())
                                 .arg(ms(p.p50), ms(p.p95), ms(p.max));
    }
    if (notchSamples_.size() >= 4) {
        const Percentiles p = percentilesOf(notchSamples_);
        qInfo().noquote() << QStringLiteral("Editor: from a wheel notch to the frame that shows it: p50 %1 ms, p95 "
                                            "%2 ms, max %3 ms (%4 notches)")
                                 .arg(ms(p.p50), ms(p.p95), ms(p.max))
                                 .arg(notchSamples_.size());
    }
    // Cleared even when nothing was logged, so a short movement does not mix with the next.
    frameSamples_.clear();
    wheelSamples_.clear();
    notchSamples_.clear();
}

} // namespace qx::capture
