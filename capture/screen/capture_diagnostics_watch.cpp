/*
 * Measures how a shown capture behaves and turns it into diagnostics records. armStallWatch clears
 * the values in watch and starts the timer; each tick then runs watchStall, which records stalls,
 * a covered pointer or a hidden cursor as they are noted and folds the display pulse into running
 * maxima. noteGestureFrame gathers frame times beside it. reportCapture stops the timer, folds in
 * the last sample and writes one closing record from all of this. Arming invalidates sessionClock,
 * so times since the overlay came up read -1 until it runs again.
 */
#include "capture/screen/capture_impl.h"

#include "capture/settings/window_info.h"
#include "qx/platform/graphics_adapters.h"

// The controller's watch over a shown capture: the 50 ms stall and pointer
// ticks, gesture frame timing, the pointer nudge and report when the overlay
// is up, and the "capture" event that carries what was gathered.
namespace qx::capture {

namespace {

// Process-wide: the first "capture" event, and the time since the last one.
bool firstCapture = true;
// Stays invalid until the first report starts it, which is how reportCapture tells "no earlier
// capture" (-1) from a real gap.
QElapsedTimer sinceLastCapture;

// An empty size gives an empty string, so a missing selection never shows up as 0x0 or -1x-1; 640
// by 480 gives 640x480.
QString sizeText(const QSize& size)
{
    return size.isEmpty() ? QString() : QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// A cursor picture with no visible pixel is a hidden cursor.
bool cursorVisible(const platform::cursor::CursorImage& image)
{
    // The top byte is the alpha: 0x01000000 counts as visible, 0x00FFFFFF does not. A picture
    // without pixels counts as hidden too, since any_of over nothing is false.
    return std::any_of(image.argb.begin(), image.argb.end(), [](std::uint32_t p) { return (p >> 24) != 0; });
}

constexpr std::uint32_t cursorShowing = 1;

} // namespace

bool Capture::Impl::isOwnWindow(platform::WindowId window) const
{
    if (window == 0)
        return false;
    if (bridge && bridge->ownsSurface(window))
        return true;
    // winId() creates the native window if there is none yet, so asking is not entirely free of
    // side effects.
    return std::any_of(overlays.begin(), overlays.end(),
        [window](const Overlay& o) { return o.window && platform::WindowId(o.window->winId()) == window; });
}

// Opens a reader for this one question, so it does not depend on armStallWatch having made the one
// in watch. The position is written whenever it could be read, also when the answer is false
// because another window lies there.
bool Capture::Impl::pointerOverOwnWindow(QPoint* at) const
{
    const std::unique_ptr<platform::PointerWindowReader> reader = platform::PointerWindowReader::open();
    int x = 0, y = 0;
    platform::WindowId under = 0;
    if (!reader || !reader->read(&x, &y, &under))
        return false;
    *at = QPoint(x, y);
    return isOwnWindow(under);
}

void Capture::Impl::armStallWatch()
{
    CaptureWatch& w = watch;
    // The same timer serves capture after capture. The property keeps it from being connected
    // again, which would run watchStall several times per tick.
    if (!w.timer.property("wired").toBool()) {
        w.timer.setProperty("wired", true);
        w.timer.setInterval(StallStats::watchMs);
        w.timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&w.timer, &QTimer::timeout, q, [this] { watchStall(); });
    }
    w.stalls = {};
    w.vblankMax = -1;
    w.dwmMax = -1;
    w.pulseError.clear();
    for (const Overlay& o : overlays) {
        // A window still known from an earlier arming is skipped, or one lost scene graph would be
        // counted once for each capture the window has served. The destroyed handler takes the
        // entry out again, because a later window may get the same address.
        if (!o.window || w.watchedWindows.contains(o.window))
            continue;
        w.watchedWindows.insert(o.window);
        QQuickWindow* window = o.window;
        QObject::connect(window, &QObject::destroyed, q, [this, window] { watch.watchedWindows.remove(window); });
        // Emitted on the render thread: only the counter is touched there.
        QObject::connect(
            window, &QQuickWindow::sceneGraphInvalidated, window, [lost = w.graphicsLost] { ++*lost; },
            Qt::DirectConnection);
    }
    // The counter is shared with the render thread and runs on from capture to capture, so it is
    // compared and not reset: 3 at arming and 4 at the end is reported as 1 loss.
    w.graphicsLostAtArm = w.graphicsLost->load();
    sessionClock.invalidate();
    w.cursorShown = {};
    w.cursorDragging = {};
    if (!w.cursor)
        w.cursor = platform::cursor::CursorReader::open();
    if (!w.pointer)
        w.pointer = platform::PointerWindowReader::open();
    if (!w.pulse)
        w.pulse = std::make_unique<DisplayPulse>();
    QString display;
    if (const auto pointer = platform::queryPointer()) {
        for (const Overlay& o : overlays) {
            // The first overlay with a screen is the default, and the one under the pointer
            // replaces it. With the pointer on the second of three monitors the name goes from the
            // first to the second and stays. If the pointer cannot be read, the name stays empty.
            if (o.screen && (display.isEmpty() || o.nativeRect.contains(pointer->position.x, pointer->position.y)))
                display = o.screen->name();
        }
    }
    w.pulse->start(display);
    w.ticks = 0;
    // Started last, so the set-up above does not count as part of the first tick's gap.
    w.tickClock.start();
    w.showClock.start();
    w.timer.start();
}

// One tick of the watch. The pulse is taken and folded on quiet ticks too, so the maxima cover the
// whole capture. The stall check comes before the pointer part because that part returns early in
// several cases, and a stall has to be recorded even when the pointer cannot be read.
void Capture::Impl::watchStall()
{
    CaptureWatch& w = watch;
    // The time since the previous tick, about 50 ms when the event loop is free. A tick after 180
    // ms gives a gap of 180 and, if noteTick takes it for a stall, a stall_ms of 130.
    const std::int64_t gap = w.tickClock.restart();
    ++w.ticks;
    const std::int64_t sinceShow = w.showClock.elapsed();
    const std::int64_t sinceUp = sessionClock.isValid() ? sessionClock.elapsed() : -1;
    const QString phase = capturePhaseName(session.phase());
    const DisplayPulse::Sample sample = w.pulse ? w.pulse->take() : DisplayPulse::Sample{};
    w.fold(sample);
    if (w.stalls.noteTick(gap, sinceShow, phase)) {
        QJsonObject details{{QStringLiteral("stall_ms"), qint64(gap - StallStats::watchMs)},
            {QStringLiteral("ms_since_overlay_up"), qint64(sinceUp)},
            {QStringLiteral("ms_since_show"), qint64(sinceShow)},
            {QStringLiteral("ms_since_release"), session.msSinceRelease()}, {QStringLiteral("phase"), phase},
            {QStringLiteral("selection"), sizeText(session.hasSelection() ? session.selection().rect.size() : QSize())},
            {QStringLiteral("prescan_running"), scanPending}, {QStringLiteral("first_since_start"), firstCapture},
            {QStringLiteral("graphics_lost"), w.graphicsLost->load() - w.graphicsLostAtArm},
            {QStringLiteral("vblank_gap_ms"), sample.vblankGapMs}, {QStringLiteral("dwm_gap_ms"), sample.dwmGapMs}};
        if (!sample.error.isEmpty())
            details.insert(QStringLiteral("vblank_error"), sample.error);
        diagnostics::record(QStringLiteral("capture-stall"), details);
    }

    int x = 0, y = 0;
    platform::WindowId under = 0;
    if (!w.pointer || !w.pointer->read(&x, &y, &under))
        return;
    platform::cursor::CursorImage image;
    // Serial 0 counts as no cursor and is reported as no_cursor. A cursor that is present but
    // fully transparent gives flags 0 with no_cursor false, so the records keep the two cases
    // apart.
    const bool present = w.cursor && w.cursor->current(&image) && image.serial != 0;
    const std::uint32_t flags = present && cursorVisible(image) ? cursorShowing : 0;
    if (!isOwnWindow(under)) {
        // Another window under the pointer is worth a record only once the overlay is up and no
        // wait for a pop-up is running; before that it is to be expected.
        if (sinceUp < 0 || shellTimer.isActive() || under == 0)
            return;
        const std::optional<platform::WindowFacts> facts = platform::windowFacts(under);
        // A window of this process that is neither overlay nor surface does not count as somebody
        // else covering the capture.
        if (!facts || facts->processId == 0 || facts->processId == platform::ProcessId(getpid()))
            return;
        const QString windowClass = QString::fromStdString(facts->className).left(255);
        // The key joins process id and class, as in 4211|xterm, so several windows of one program
        // with the same class share one key.
        if (w.stalls.noteCovered(QStringLiteral("%1|%2").arg(facts->processId).arg(windowClass))) {
            diagnostics::record(QStringLiteral("capture-pointer-covered"),
                {{QStringLiteral("program"), winfo::processNameOfWindow(under)},
                    {QStringLiteral("window_class"), windowClass},
                    {QStringLiteral("topmost"), platform::isKeptAbove(under)}, {QStringLiteral("no_cursor"), !present},
                    {QStringLiteral("flags"), qint64(flags)}, {QStringLiteral("ms_since_overlay_up"), qint64(sinceUp)},
                    {QStringLiteral("phase"), phase}});
        }
        return;
    }
    if (flags == cursorShowing) {
        w.stalls.noteShown();
    } else if (w.stalls.noteHidden()) {
        diagnostics::record(QStringLiteral("capture-cursor-hidden"),
            {{QStringLiteral("flags"), qint64(flags)}, {QStringLiteral("no_cursor"), !present},
                {QStringLiteral("ms_since_overlay_up"), qint64(sinceUp)},
                {QStringLiteral("ms_since_show"), qint64(sinceShow)}, {QStringLiteral("phase"), phase}});
    }
    // Both cursor reports are filled once and then left alone. The first tick is passed over for
    // cursorShown, so it describes the cursor on the first later tick that finds the pointer over
    // an own window.
    if (w.ticks >= 2 && w.cursorShown.isEmpty())
        w.cursorShown = cursorReport(present, readCursorInfo(image), flags);
    if (phase == QLatin1String("dragging") && w.cursorDragging.isEmpty())
        w.cursorDragging = cursorReport(present, readCursorInfo(image), flags);
}

// Wraps the hooks so that scans are timed and a running one is known to the stall records. An
// unset scan stays unset, so it can still be tested for; cancel is set in any case, even if none
// was given, because it has to clear the pending mark.
SmartHooks Capture::Impl::timedSmartHooks(SmartHooks hooks)
{
    if (hooks.scan) {
        hooks.scan = [this, scan = std::move(hooks.scan)](
                         const QImage& picture, const QRect& area, double dpr, std::function<void(RedactScan)> done) {
            const int generation = ++scanGeneration;
            scanPending = true;
            QElapsedTimer clock;
            clock.start();
            // The result may come back after the controller is gone. The guard then skips the
            // bookkeeping, but done is still called.
            scan(picture, area, dpr,
                [guard = QPointer<Capture>(q), generation, clock, done = std::move(done)](RedactScan found) {
                    if (guard) {
                        Impl& d = *guard->d;
                        // Only the newest scan clears the mark: if scan 4 starts while scan 3
                        // runs, the return of 3 leaves it set for 4.
                        if (generation == d.scanGeneration)
                            d.scanPending = false;
                        // The first scan to come back gives the time, even an outdated one; later
                        // ones do not overwrite it.
                        if (d.prescanMs < 0)
                            d.prescanMs = clock.elapsed();
                    }
                    if (done)
                        done(std::move(found));
                });
        };
    }
    hooks.cancel = [this, cancel = std::move(hooks.cancel)] {
        scanPending = false;
        if (cancel)
            cancel();
    };
    return hooks;
}

// The first call inside a gesture only starts the clock, so five calls give four frame times. The
// first call after the gesture logs its line and moves the times to captureFrames for the closing
// record; further calls find gestureStats false and add nothing.
void Capture::Impl::noteGestureFrame()
{
    CaptureWatch& w = watch;
    if (state == Shown && session.annotation()->gestureActive()) {
        if (w.gestureStats)
            w.gestureFrames.push_back(w.frameClock.nsecsElapsed());
        w.frameClock.start();
        w.gestureStats = true;
        return;
    }
    if (w.gestureStats) {
        const QString line = gestureLine(w.gestureFrames, session.annotation()->itemCount());
        if (!line.isEmpty())
            qInfo().noquote() << line;
        w.captureFrames.insert(w.captureFrames.end(), w.gestureFrames.begin(), w.gestureFrames.end());
    }
    w.gestureFrames.clear();
    w.gestureStats = false;
}

// Call this after reportCapture, which still reads captureFrames.
void Capture::Impl::dropGestureFrames()
{
    watch.gestureFrames.clear();
    watch.captureFrames.clear();
    watch.gestureStats = false;
}

// The position itself is not used. A pointer over another program's window is left alone.
void Capture::Impl::nudgePointer()
{
    QPoint at;
    if (pointerOverOwnWindow(&at))
        platform::overlay::nudgePointer();
}

// The cursor settings read here wait in watch until reportCapture writes them out and clears them.
void Capture::Impl::prepareOverlayState()
{
    watch.pointerSettings = cursorSettingsReport();
    listHistoryShots();
    if (callbacks.overlayShown)
        callbacks.overlayShown();
}

// Reads the session, the overlays and the gathered frames, so it has to run before onFinished ends
// and clears them.
void Capture::Impl::reportCapture(CaptureSession::Action outcome, const QRect& selection)
{
    CaptureWatch& w = watch;
    w.timer.stop();
    if (w.pulse) {
        // Covers the time since the last tick, which the maxima would miss otherwise.
        w.fold(w.pulse->take());
        w.pulse->pause();
    }
    QJsonArray refresh;
    QJsonArray dprs;
    for (const Overlay& o : overlays) {
        // One entry per overlay, so the list lines up with dpr: 59.94 Hz becomes 60, and 0 stands
        // for an overlay without a screen.
        refresh.append(o.screen ? int(std::lround(o.screen->refreshRate())) : 0);
        dprs.append(o.model->dpr());
    }
    QString presented = QStringLiteral("copy");
    if (QQuickWindow::sceneGraphBackend() == QLatin1String("software"))
        presented = QStringLiteral("software");
    else if (qEnvironmentVariableIsSet("QUILLET_CAPTURE_FLIP"))
        presented = QStringLiteral("flip");
    QSize chosen = selection.size();
    if (selection.isEmpty() && session.hasSelection())
        chosen = session.selection().rect.size();
    QJsonObject details;
    details.insert(QStringLiteral("overlay_up_ms"), overlayUpMs);
    details.insert(QStringLiteral("grab_ms"), grabMs);
    details.insert(QStringLiteral("begun_ms"), begunMs);
    details.insert(QStringLiteral("shown_ms"), shownMs);
    // A capture that ended before its overlay was up has no such count; it reports -1 here and for
    // session_ms.
    details.insert(QStringLiteral("page_faults"), overlayUp ? faultsToUp : -1);
    details.insert(QStringLiteral("refresh_hz"), refresh);
    details.insert(QStringLiteral("graphics"), graphicsAdapters(platform::graphicsProviders(), w.renderer->name()));
    details.insert(QStringLiteral("presented"), presented);
    details.insert(QStringLiteral("monitors"), int(overlays.size()));
    details.insert(QStringLiteral("dpr"), dprs);
    details.insert(QStringLiteral("overlays_made"), overlaysMade);
    details.insert(QStringLiteral("graphics_made"), graphicsMade);
    details.insert(QStringLiteral("wgc"), 0);
    details.insert(QStringLiteral("hdr"), hdrShots);
    details.insert(QStringLiteral("magnifier"), magnifier);
    details.insert(QStringLiteral("windows_only"), session.windowsOnly());
    details.insert(QStringLiteral("copy_on_select"), session.copyOnSelect());
    details.insert(QStringLiteral("smart_prescan"), callbacks.smart.autoScan ? callbacks.smart.autoScan() : false);
    details.insert(QStringLiteral("first_since_start"), firstCapture);
    details.insert(QStringLiteral("seconds_since_start"), qint64(secondsSinceStart()));
    details.insert(QStringLiteral("seconds_since_last_capture"),
        sinceLastCapture.isValid() ? sinceLastCapture.elapsed() / 1000 : -1);
    details.insert(QStringLiteral("session_ms"), overlayUp ? sessionClock.elapsed() : -1);
    details.insert(QStringLiteral("outcome"), outcomeName(outcome));
    details.insert(QStringLiteral("selection"), sizeText(chosen));
    details.insert(QStringLiteral("stalls"), w.stalls.toJson());
    details.insert(QStringLiteral("pointer"), w.pointerSettings);
    details.insert(QStringLiteral("cursor_shown"), w.cursorShown);
    details.insert(QStringLiteral("vblank_gap_max_ms"), w.vblankMax);
    details.insert(QStringLiteral("dwm_gap_max_ms"), w.dwmMax);
    // From here on a value that was not measured is left out instead of being written as -1.
    if (!w.captureFrames.empty())
        details.insert(QStringLiteral("gesture_frames"), timingStats(w.captureFrames));
    if (prescanMs >= 0)
        details.insert(QStringLiteral("prescan_ms"), prescanMs);
    if (shellWaitMs >= 0)
        details.insert(QStringLiteral("shell_view_ms"), shellWaitMs);
    if (const int lost = w.graphicsLost->load() - w.graphicsLostAtArm; lost > 0)
        details.insert(QStringLiteral("graphics_lost"), lost);
    if (!w.pulseError.isEmpty())
        details.insert(QStringLiteral("vblank_error"), w.pulseError);
    if (!w.cursorDragging.isEmpty())
        details.insert(QStringLiteral("cursor_dragging"), w.cursorDragging);
    diagnostics::record(QStringLiteral("capture"), details);
    // Changed only after the record is written, since its first_since_start and
    // seconds_since_last_capture look back from this capture.
    firstCapture = false;
    sinceLastCapture.start();
    w.pointerSettings = {};
}

} // namespace qx::capture
