/*
 * Turns a capture request into a running session. start() grabs the screens, lists the windows,
 * pairs each shot with the overlay that has the same native rectangle, and begins the session with
 * the screens that matched. A delayed request takes a detour: startDelayed() puts up a badge,
 * countdownTick() re-arms itself until the time is gone, then calls start(Plain). prewarm() can
 * build the overlays ahead, so that start() finds them made. The shots, the window list and
 * hotkeyClock are shared state that each start() fills anew.
 */
#include "capture/screen/capture_impl.h"

// The road from a request to the overlays: grab, window list, hover
// sources, the session's begin and the capture-now target.
namespace qx::capture {

// Sums the minor and major faults the process has taken so far, or gives -1 if the reading fails.
// One value says little alone; the difference between two readings is the useful number.
qint64 Capture::Impl::pageFaults()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    return qint64(usage.ru_minflt) + usage.ru_majflt;
}

// The three purposes that read text share mode 1, the other four have one each. A purpose not
// listed, such as Plain, gives 0.
int Capture::Impl::quickModeFor(int purpose)
{
    switch (purpose) {
    case Capture::Text:
    case Capture::Table:
    case Capture::Translate:
        return 1;
    case Capture::PinShot:
        return 2;
    case Capture::CopyShot:
        return 3;
    case Capture::RecordArea:
        return 4;
    case Capture::LongShot:
        return 5;
    default:
        return 0;
    }
}

// Covers the same seven purposes as quickModeFor(), so one without a quick mode gets an empty
// hint. A purpose added to one switch belongs in the other too.
QString Capture::Impl::quickHint(int purpose)
{
    switch (purpose) {
    case Text:
        return tr("识别文字：拖选区域，或单击窗口 · Esc 取消");
    case Table:
        return tr("识别表格：拖选表格区域，或单击窗口 · Esc 取消");
    case Translate:
        return tr("截图翻译：拖选区域，或单击窗口 · Esc 取消");
    case PinShot:
        return tr("截图并贴图：拖选区域，或单击窗口 · Esc 取消");
    case CopyShot:
        return tr("截图并复制：拖选区域，或单击窗口 · Esc 取消");
    case RecordArea:
        return tr("录屏：拖选要录的区域，或单击窗口 · Esc 取消");
    case LongShot:
        return tr("长截图：拖选要滚动的区域，或单击窗口 · Esc 取消");
    default:
        return {};
    }
}

// Made on first use and kept in grabber; the reference holds only as long as that pointer is not
// reset.
Grabber& Capture::Impl::grabberMade()
{
    if (!grabber)
        grabber = std::make_unique<Grabber>();
    return *grabber;
}

// Paints the pointer into the grabbed shots. It has to run after the grab and before start() hands
// the images to the overlay models. If the cursor cannot be read or has no size, the shots stay as
// they were.
void Capture::Impl::drawCursor()
{
    std::unique_ptr<platform::cursor::CursorReader> reader = platform::cursor::CursorReader::open();
    platform::cursor::CursorImage image;
    int x = 0, y = 0;
    if (!reader || !reader->current(&image) || !reader->position(&x, &y) || image.width <= 0 || image.height <= 0)
        return;
    // This QImage borrows the pixels of image.argb without copying them, so it must not outlive
    // image; drawCursorImage() is given a deep copy.
    const QImage cursor(reinterpret_cast<const uchar*>(image.argb.data()), image.width, image.height, image.width * 4,
        QImage::Format_ARGB32_Premultiplied);
    for (Grabber::Shot& shot : shots) {
        if (!shot.rect.contains(x, y) || shot.image.isNull())
            continue;
        // The position goes from desktop to shot coordinates: a pointer at 2000,300 on a shot that
        // starts at 1920,0 is drawn at 80,300, with the hot spot passed separately.
        const bool drawn = drawCursorImage(
            shot.image, QPoint(x, y) - shot.rect.topLeft(), cursor.copy(), QPoint(image.hotX, image.hotY));
        qInfo().noquote() << QStringLiteral("Screen capture: mouse cursor %1 (handle %2) at %3,%4")
                                 .arg(drawn ? QStringLiteral("drawn") : QStringLiteral("not drawn"))
                                 .arg(image.serial)
                                 .arg(x)
                                 .arg(y);
    }
}

// Only the purposes in the table depend on an action the session may lack; the rest pass without
// asking it.
bool Capture::Impl::purposeAvailable(int why) const
{
    struct Needs {
        int purpose;
        CaptureSession::Action action;
        const char* name;
    };
    static constexpr Needs needs[] = {{PinShot, CaptureSession::Pin, "pin"},
        {RecordArea, CaptureSession::Record, "recording"}, {LongShot, CaptureSession::Long, "long capture"}};
    for (const Needs& n : needs) {
        if (n.purpose == why && !session.available(n.action)) {
            qInfo("Screen capture: no %s here; the hotkey is ignored", n.name);
            return false;
        }
    }
    return true;
}

bool Capture::Impl::recorderActive() const
{
    return recorder && recorder->isActive();
}

// Begins a countdown only when idle, with none running and no long capture active. A positive
// number of seconds is remembered in delaySeconds after snapDelay(); zero or less reuses the one
// kept there.
void Capture::Impl::startDelayed(int seconds)
{
    if (state != Idle || countdown || QGuiApplication::screens().isEmpty() || longActive())
        return;
    if (seconds > 0)
        delaySeconds = snapDelay(seconds);
    const std::vector<platform::screen::Monitor> monitors = platform::screen::monitors();
    const auto pointer = platform::queryPointer();
    // A pointer outside every monitor falls back to the nearest one. Without a pointer position
    // the index is -1 and no countdown begins.
    const int at = pointer ? platform::screen::monitorAt(
                       monitors, pointer->position.x, pointer->position.y, platform::screen::Fallback::Nearest)
                           : -1;
    if (at < 0)
        return;
    const platform::screen::Rect& work = monitors[std::size_t(at)].workArea;
    const QColor color = callbacks.countdownColor ? callbacks.countdownColor() : QColor();
    const double radius = callbacks.countdownRadius ? callbacks.countdownRadius() : 8.0;
    // cancelDelayed() destroys the countdown window, and this callback belongs to that window.
    // Queuing the call lets the callback return first, and the guard covers a Capture that is gone
    // by then.
    QPointer<Capture> guard(q);
    countdown
        = std::make_unique<CountdownWindow>(QRect(work.x, work.y, work.width, work.height), color, radius, [guard] {
              QMetaObject::invokeMethod(
                  QCoreApplication::instance(),
                  [guard] {
                      if (guard)
                          guard->d->cancelDelayed();
                  },
                  Qt::QueuedConnection);
          });
    countdownSeconds = delaySeconds;
    countdownClock.start();
    countdown->setSeconds(countdownSecondsLeft(0, countdownSeconds));
    countdownTimer.start(100);
    qInfo().noquote() << QStringLiteral("Screen capture: delayed capture, %1s").arg(countdownSeconds);
}

// Works from the elapsed time, not from a count of ticks, so late ticks do not stretch the delay.
void Capture::Impl::countdownTick()
{
    if (!countdown)
        return;
    const qint64 elapsed = countdownClock.elapsed();
    const std::int64_t left = countdownRemainingMs(elapsed, countdownSeconds);
    if (left > 0) {
        countdown->setSeconds(countdownSecondsLeft(elapsed, countdownSeconds));
        // The last wait is cut to what is left: with 40 ms to go the timer runs 40 ms, not 100.
        countdownTimer.start(int(std::min<std::int64_t>(left, 100)));
        return;
    }
    countdownTimer.stop();
    countdown.reset();
    // The badge has left the screen before the grab.
    QGuiApplication::sync();
    qInfo().noquote() << QStringLiteral("Screen capture: the countdown is over after %1 ms").arg(elapsed);
    // Set right before start(), which takes the flag and later marks the session as delayed.
    startedByCountdown = true;
    start(Plain);
}

// Does nothing without a countdown, so a queued cancel that arrives after the countdown ended has
// no effect.
void Capture::Impl::cancelDelayed()
{
    if (!countdown)
        return;
    countdownTimer.stop();
    countdown.reset();
    qInfo("Screen capture: delayed capture cancelled");
}

void Capture::Impl::dropDraft()
{
    draftTimer.stop();
    draft.reset();
}

void Capture::Impl::prewarm()
{
    // While something is busy the attempt is put off by starting warmTimer again. Without screens,
    // or with overlays already there, it simply ends.
    if (state != Idle || countdown || recorderActive() || longActive()) {
        warmTimer.start();
        return;
    }
    if (QGuiApplication::screens().isEmpty() || !overlays.empty())
        return;
    // Started by the first attempt only, so later attempts that still wait for the component count
    // towards the same time.
    if (!warmClock.isValid())
        warmClock.start();
    // The overlay's QML compiles on the engine's loader thread meanwhile: the
    // GUI thread goes on answering.
    if (!overlayComponentLoaded())
        return;
    if (callbacks.preparingOverlays)
        callbacks.preparingOverlays();
    makeOverlays(true);
}

void Capture::Impl::start(int why)
{
    // Taken and cleared ahead of the early returns, so an abandoned start cannot mark the next
    // request as delayed.
    const bool byCountdown = std::exchange(startedByCountdown, false);
    if (QGuiApplication::screens().isEmpty() || longActive())
        return;
    trimTimer.stop();
    releaseTimer.stop();
    everStarted = true;
    if (callbacks.captureStarting)
        callbacks.captureStarting();
    purpose = why;
    // Zero point for grabMs, listedMs and begunMs, which are therefore cumulative: 40 and 55 mean
    // that 15 ms passed between grab and list.
    hotkeyClock.start();
    // A key that brought this request and is still down holds the keyboard
    // through its hotkey's grab, ours or the host's: no pop-up holds it then.
    platform::noteHeldKeysAsOwn();
    if (why != Text && why != Table && why != Translate)
        dropDraft();
    session.setToolStyles(annot::parseToolStyles(callbacks.toolStyles ? callbacks.toolStyles() : QString()));
    session.setLastTool(callbacks.lastTool ? callbacks.lastTool() : QString());
    faultsAtStart = pageFaults();
    overlayUp = false;
    elementsWaiting = false;
    overlayUpMs = -1;
    faultsToUp = -1;
    grabLog.clear();
    // The warmed overlays' pages come back while the screen is grabbed.
    if (!framePagesGiven.empty())
        framePagesBack = std::async(
            std::launch::async, [ranges = std::exchange(framePagesGiven, {})] { platform::prefetchWritable(ranges); });
    shots = grabberMade().grab(&grabLog, hdrFile);
    if (includeCursor)
        drawCursor();
    grabMs = hotkeyClock.elapsed();
    prescanMs = -1;
    scanPending = false;
    hdrShots = int(std::count_if(shots.begin(), shots.end(), [](const Grabber::Shot& s) { return s.hdr; }));

    std::vector<WindowHandle> own;
    for (const Overlay& o : overlays) {
        if (o.window)
            own.push_back(WindowHandle(o.window->winId()));
    }
    windows = listWindows(own);
    listedMs = hotkeyClock.elapsed();
    listedWindows = int(windows.rects.size());

    // Read before makeOverlays() fills the list, so it tells whether this request had to build
    // them itself.
    overlaysMade = overlays.empty();
    if (overlays.empty())
        makeOverlays();
    if (overlays.empty()) {
        shots.clear();
        windows.clear();
        return;
    }
    QList<CaptureScreen*> joined;
    for (Overlay& o : overlays) {
        // The rectangles must be equal. If a monitor changed from 1920x1080 to 2560x1440 since its
        // overlay was made, nothing matches; that overlay is emptied and stays out of the session.
        const auto shot = std::find_if(shots.begin(), shots.end(),
            [&](const Grabber::Shot& s) { return s.rect == o.nativeRect && !s.image.isNull(); });
        if (!o.window || shot == shots.end()) {
            o.model->setImage(QImage());
            continue;
        }
        o.model->place(shot->rect, o.window->devicePixelRatio(), o.window->size());
        o.model->setWorkArea(o.workArea);
        o.model->setImage(shot->image);
        joined.append(o.model);
    }
    if (joined.isEmpty()) {
        qWarning("Screen capture: no monitor matched the overlays; made again");
        shots.clear();
        windows.clear();
        remakeTimer.start();
        return;
    }
    std::sort(joined.begin(), joined.end(), [](CaptureScreen* a, CaptureScreen* b) { return a->index() < b->index(); });

    // The callbacks look indices up in windows when they are called, so the list must stay that of
    // this capture while the session uses them.
    HoverSources sources;
    sources.windows = windows.rects;
    sources.children = [this](std::size_t index) { return windows.childRects(int(index)); };
    if (controlsUia) {
        sources.askUia = [this](std::size_t index, QPoint global) { askUia(int(index), global); };
        sources.elements = [this](const QRect& global, QPoint point) { return elementsAt(global, point); };
    }
    session.setMagnifier(magnifier);
    session.setSaveDirect(callbacks.saveFolder && !callbacks.saveFolder().isEmpty());
    session.setQuickMode(quickModeFor(purpose));
    clearHistoryView();
    browsing.sources = sources;
    session.begin(joined, sources);
    begunMs = hotkeyClock.elapsed();

    // Zero means no target, 1 the window in front, and other values the monitor under the pointer.
    if (nowTarget != 0) {
        QRect target;
        if (nowTarget == 1) {
            // The desktop and the panels are never the window of a request.
            const auto plain = [this](int index) {
                const auto facts = platform::windowFacts(windows.handle(index));
                return !facts
                    || (facts->type != platform::WindowType::Desktop && facts->type != platform::WindowType::Dock);
            };
            // The foreground window wins if it is listed and plain; otherwise the first plain
            // window in list order is taken. A window without facts counts as plain.
            int index = windows.indexOf(platform::foregroundWindow());
            if (index < 0 || !plain(index)) {
                index = -1;
                for (int i = 0; i < int(windows.rects.size()) && index < 0; ++i)
                    index = plain(i) ? i : -1;
            }
            if (index >= 0)
                target = windows.rects[std::size_t(index)];
        }
        // Also reached when no window was found. Without a matching pointer the screen with the
        // lowest index is used, as joined is sorted.
        if (target.isEmpty()) {
            const auto pointer = platform::queryPointer();
            CaptureScreen* chosen = joined.first();
            for (CaptureScreen* s : joined) {
                if (pointer && s->nativeRect().contains(pointer->position.x, pointer->position.y))
                    chosen = s;
            }
            target = chosen->nativeRect();
        }
        if (!session.selectRect(target))
            nowAction.reset();
    } else {
        nowAction.reset();
    }
    if (byCountdown)
        session.markDelayed();
    showInFront();
}

// Element rectangles read from the picture around a point, desktop pixels.
std::vector<QRect> Capture::Impl::elementsAt(const QRect& global, const QPoint& point)
{
    // Reading takes a core for a while; it waits until the overlay is up,
    // so the first frame has the machine to itself.
    if (!overlayUp) {
        // The empty list returned here means "not yet", and this flag records that a query was
        // turned away.
        elementsWaiting = true;
        return {};
    }
    for (const Overlay& o : overlays) {
        if (!o.nativeRect.contains(point) || !o.model->hasImage())
            continue;
        if (!elements)
            elements = ElementReader::start(q, [this] { session.refreshHover(); });
        // The reader works in the overlay's own pixels. With an origin of 1920,0 the point 2000,50
        // is asked as 80,50, and a rectangle found at 70,40 is returned at 1990,40.
        const QPoint origin = o.nativeRect.topLeft();
        std::vector<QRect> found;
        for (const QRect& r :
            elements->elementsAt(o.model->image(), global.translated(-origin), o.model->dpr(), point - origin))
            found.push_back(r.translated(origin));
        return found;
    }
    return {};
}

} // namespace qx::capture
