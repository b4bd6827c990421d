/*
 * Feeds synthetic mouse events to a capture overlay and measures what they cost in CPU time, event
 * handling, frame intervals and memory. A precise timer inside a nested event loop sends a point
 * of a fixed curve at each tick, while FrameClock collects swap times from the window, possibly on
 * another thread. The stamps become sorted intervals, from which percentiles go to a JSON file and
 * the log. The arrow run first draws and verifies its arrows; the brush run measures idle CPU
 * before and after its stroke.
 */
#include "capture/preview/preview_draw_speed.h"

#include "capture/annotation/annotation_model.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture_session.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTimer>
#include <QtGui/QScreen>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace qx::captureplugin::preview {

namespace {

namespace annot = capture::annot;
using capture::AnnotationModel;

constexpr double mebibyte = 1048576.0;

// Both lists of times are sorted ascending by the time measurePhase returns, because percentile
// reads them by position.
struct PhaseStats {
    double cpuPercent = 0;
    int moves = 0;
    std::vector<double> moveMs;
    int frames = 0;
    std::vector<double> frameMs;
};

double percentile(const std::vector<double>& sorted, double p)
{
    // Takes an existing value, without interpolation: with 10 values and p 0.95 the index is
    // floor(9 * 0.95) = 8, the ninth value, not the largest. p = 1 gives the maximum and an empty
    // list gives 0; p must stay within 0 to 1.
    return sorted.empty() ? 0 : sorted[static_cast<std::size_t>(std::floor((sorted.size() - 1) * p))];
}

double cpuPercent(const ProcessCounters& before, const ProcessCounters& after, double elapsedMs)
{
    // The scale is one core: 500 ms of CPU time in 2000 ms is 25, and several busy threads can
    // take it above 100. No elapsed time gives 0 rather than a division by zero.
    return elapsedMs > 0 ? (after.cpuMs - before.cpuMs) / elapsedMs * 100 : 0;
}

// The times of the window's frame swaps, stamped on the thread that swaps.
class FrameClock {
public:
    // The connection is direct, so the lambda runs on the thread that emits frameSwapped, which is
    // the render thread under Qt's threaded render loop. That is why the stamps and the flag sit
    // behind a mutex.
    explicit FrameClock(QQuickWindow* window)
    {
        // The clock starts once and is not restarted by record, so stamps and nsecs() share one
        // time base.
        clock_.start();
        connection_ = QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [this] {
                // Read before taking the lock, so that waiting for the mutex does not shift the
                // stamp.
                const qint64 now = clock_.nsecsElapsed();
                std::lock_guard lock(mutex_);
                if (recording_)
                    stamps_.push_back(now);
            },
            Qt::DirectConnection);
    }
    ~FrameClock() { disconnect(); }
    // The connected lambda holds this object's address, so the clock must stay where it was made.
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    void disconnect() { QObject::disconnect(connection_); }
    qint64 nsecs() const { return clock_.nsecsElapsed(); }
    void record(std::size_t room)
    {
        std::lock_guard lock(mutex_);
        stamps_.clear();
        // Reserving keeps the swapping thread from reallocating in the middle of a measurement
        // until more than `room` frames have arrived.
        stamps_.reserve(room);
        recording_ = true;
    }
    // Ends the recording; the stamps taken since it began.
    std::vector<qint64> stop()
    {
        std::lock_guard lock(mutex_);
        recording_ = false;
        // Returns a copy, made while the lock is still held.
        return stamps_;
    }

private:
    QElapsedTimer clock_;
    QMetaObject::Connection connection_;
    std::mutex mutex_;
    bool recording_ = false;
    std::vector<qint64> stamps_;
};

// The intervals between consecutive stamps in ms, sorted.
std::vector<double> intervals(const std::vector<qint64>& stamps)
{
    std::vector<double> ms;
    // Starting at 1 also covers empty and single-stamp lists, which give no intervals. Stamps at
    // 0, 16 and 33 ms give 16 and 17, so n frames yield n - 1 values.
    for (std::size_t i = 1; i < stamps.size(); ++i)
        ms.push_back((stamps[i] - stamps[i - 1]) / 1e6);
    std::sort(ms.begin(), ms.end());
    return ms;
}

// Runs a nested loop on a precise 2 ms timer; `tick` gets the loop and ends it.
void driveEvery2Ms(const std::function<void(QEventLoop&)>& tick)
{
    QEventLoop loop;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(2);
    // The loop runs until a tick quits it, and frames and other events are handled between ticks.
    // A tick that takes longer than 2 ms builds up no backlog, since Qt drops missed timeouts, so
    // slow handling shows up as fewer moves.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] { tick(loop); });
    timer.start();
    loop.exec();
    timer.stop();
}

using Curve = QPointF (*)(double t);

// Overlay coordinates for a time in seconds: x swings over 210 to 870 once in 4 s, y over 165 to
// 465 at a different rate, so the path does not simply retrace itself.
QPointF hoverCurve(double t)
{
    using std::numbers::pi;
    return {540 + 330 * std::sin(0.5 * pi * t), 315 + 150 * std::sin(0.7 * pi * t)};
}

// A figure of eight, x over 240 to 880 and y over 150 to 450, that closes after 8 s. It starts and
// ends at (560, 300), which is where runArrowPerformance releases the button.
QPointF dragCurve(double t)
{
    using std::numbers::pi;
    return {560 + 320 * std::sin(0.25 * pi * t), 300 + 150 * std::sin(0.5 * pi * t)};
}

// A large figure of eight with a 1.5 unit ripple at 75 Hz on y. One ripple lasts about 13 ms, some
// six ticks, so neighbouring samples rarely lie on a straight line. At t = 0 it gives (520, 310),
// the point where the stroke is pressed.
QPointF strokePoint(double t)
{
    using std::numbers::pi;
    return {520 + 300 * std::sin(0.25 * pi * t), 310 + 105 * std::sin(0.5 * pi * t) + 1.5 * std::sin(150 * pi * t)};
}

// The caller sets up the button state first; `held` is only repeated in the moves. A press or
// release therefore lies outside the measured time.
PhaseStats measurePhase(
    FrameClock& frames, const OverlayMouse& send, double seconds, Qt::MouseButtons held, Curve curve)
{
    PhaseStats stats;
    // Room for 8 s at up to 512 frames a second, the longer of the two phases.
    frames.record(4096);
    const ProcessCounters before = processCounters();
    QElapsedTimer phase;
    phase.start();
    driveEvery2Ms([&](QEventLoop& loop) {
        const double t = phase.nsecsElapsed() / 1e9;
        if (t >= seconds) {
            loop.quit();
            return;
        }
        QElapsedTimer step;
        // `send` returns when the overlay has handled the move, so this times the handling alone;
        // painting that happens later shows in the frame intervals instead.
        step.start();
        send(QEvent::MouseMove, curve(t), Qt::NoButton, held);
        stats.moveMs.push_back(step.nsecsElapsed() / 1e6);
        ++stats.moves;
    });
    // Real elapsed time, not `seconds`: the last tick may come late, and the CPU share must be
    // divided by the time actually spent.
    const double elapsedMs = phase.nsecsElapsed() / 1e6;
    stats.cpuPercent = cpuPercent(before, processCounters(), elapsedMs);
    const std::vector<qint64> stamps = frames.stop();
    stats.frames = int(stamps.size());
    stats.frameMs = intervals(stamps);
    std::sort(stats.moveMs.begin(), stats.moveMs.end());
    return stats;
}

QJsonObject phaseJson(const PhaseStats& stats)
{
    return QJsonObject{{QStringLiteral("cpuOneCorePercent"), stats.cpuPercent}, {QStringLiteral("moves"), stats.moves},
        {QStringLiteral("moveP50Ms"), percentile(stats.moveMs, 0.5)},
        {QStringLiteral("moveP95Ms"), percentile(stats.moveMs, 0.95)},
        {QStringLiteral("moveMaxMs"), percentile(stats.moveMs, 1)}, {QStringLiteral("frames"), stats.frames},
        {QStringLiteral("frameP50Ms"), percentile(stats.frameMs, 0.5)},
        {QStringLiteral("frameP95Ms"), percentile(stats.frameMs, 0.95)},
        {QStringLiteral("frameMaxMs"), percentile(stats.frameMs, 1)}};
}

// Writes the object indented, whole; true when all of it is in place.
bool writeJson(const QString& path, const QJsonObject& object)
{
    return writeOutput(path, QJsonDocument(object).toJson(QJsonDocument::Indented));
}

QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

void selectKind(AnnotationModel& model, annot::Kind kind)
{
    // The loop does not stop at a match, so the last row of that kind stays chosen; a kind missing
    // from the table leaves the tool as it was.
    const QList<annot::ToolInfo>& table = annot::tools();
    for (int i = 0; i < table.size(); ++i)
        if (table[i].kind == kind)
            model.setTool(i);
}

double refreshHz(const QQuickWindow* window)
{
    return window->screen() ? window->screen()->refreshRate() : 0;
}

double cacheMiB(AnnotationModel& model)
{
    return double(model.compositor().cacheBytes()) / mebibyte;
}

// One shape drawn through the model in picture pixels, as the session draws.
void drawShape(AnnotationModel& model, QPoint from, QPoint to)
{
    // The press is offered to pressControl first, and only when that declines it does it go to
    // pressed as an ordinary press.
    if (!model.pressControl(from, Qt::NoModifier))
        model.pressed(from, Qt::NoModifier);
    model.pointerDrag(to, Qt::NoModifier);
    model.released(to);
}

void busyDocument(AnnotationModel& model, double dpr)
{
    // The model works in picture pixels while the layout is in logical units: at a ratio of 1.5, x
    // = 180 becomes 270.
    const auto pixel
        = [dpr](double x, double y) { return QPoint(int(std::lround(x * dpr)), int(std::lround(y * dpr))); };
    selectKind(model, annot::Kind::Rect);
    for (int i = 0; i < 50; ++i) {
        // Ten columns 70 apart and five rows 65 apart. At 42 by 28 the rectangles leave gaps; the
        // last one spans 810 to 852 by 410 to 438.
        const double x = 180 + 70 * (i % 10), y = 150 + 65 * (i / 10);
        drawShape(model, pixel(x, y), pixel(x + 42, y + 28));
    }
    selectKind(model, annot::Kind::Redact);
    // The redactions start at y = 425, so they cut into the bottom row of rectangles, which
    // reaches down to 438.
    for (int x : {200, 330, 460, 590, 720})
        drawShape(model, pixel(x, 425), pixel(x + 90, 470));
    // The stroke measured next needs the pen. A run that is not busy skips this function and draws
    // with whatever tool the caller left chosen.
    selectKind(model, annot::Kind::Pen);
}

// Where the arrows begin: a press there must reach the picture.
const QRectF arrowStarts(180, 150, 36 + 1, 300 + 1);

// The toolbar with its style panel, in scene coordinates; empty without one.
QRectF toolbarArea(QQuickWindow* window)
{
    QRectF area;
    for (const char* name : {"captureToolbar", "captureStylePanel"}) {
        // Hidden parts are left out because they take no mouse events. Uniting with the initial
        // null rectangle gives the first visible part unchanged.
        QQuickItem* item = findItem(window->contentItem(), QLatin1String(name));
        if (item && item->isVisible())
            area |= item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    return area;
}

// When the toolbar lies over the arrows' start points (a selection with no
// room below it takes the toolbar inside), drags it by its grip, as a person
// would, until its top is at `top`.
void moveToolbarBelow(QQuickWindow* window, qreal top)
{
    QQuickItem* grip = findItem(window->contentItem(), QStringLiteral("captureToolbarGrip"));
    const QRectF area = toolbarArea(window);
    if (!grip || !area.intersects(arrowStarts))
        return;
    const QPointF from = grip->mapToScene(QPointF(grip->width() / 2, grip->height() / 2));
    // The move is purely vertical. It is measured from the top of the united area, not from the
    // grip, so the higher of toolbar and panel ends at `top`.
    const QPointF delta(0, top - area.top());
    mouseAt(window, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // Step 12 lands exactly on from + delta, the release point, so the release itself adds no
    // further movement.
    for (int step = 1; step <= 12; ++step)
        mouseAt(window, QEvent::MouseMove, from + delta * step / 12, Qt::NoButton, Qt::LeftButton);
    mouseAt(window, QEvent::MouseButtonRelease, from + delta, Qt::LeftButton, Qt::NoButton);
    settle(window, 2);
}

} // namespace

int runArrowPerformance(
    QQuickWindow* window, capture::CaptureSession& session, const QString& output, const OverlayMouse& send)
{
    // The session must already have an annotation model; it is used without a check throughout
    // this run.
    AnnotationModel& model = *session.annotation();
    const QList<annot::ToolInfo>& table = annot::tools();
    int arrowRow = -1;
    for (int i = 0; i < table.size(); ++i)
        if (table[i].kind == annot::Kind::Arrow)
            arrowRow = i;
    if (arrowRow < 0) {
        log(QStringLiteral("FAIL: no arrow tool"));
        return finish(window, false);
    }
    // With nothing selected, so the style reaches the next arrow only and
    // never the one just drawn.
    const bool keepSelection = faultWanted("arrow-performance-style-selected");
    const auto setArrowStyle = [&model, arrowRow, keepSelection](bool hollow) {
        if (keepSelection)
            model.setTool(-1);
        else
            model.escapePressed(true);
        model.setTool(arrowRow);
        model.setPanel({{QStringLiteral("lineMode"), QStringLiteral("bezier")}, {QStringLiteral("width"), 6},
            {QStringLiteral("hollowArrow"), hollow}});
    };

    // The arrow tool is chosen before the toolbar is measured, so that a style panel shown for it
    // counts in toolbarArea.
    setArrowStyle(false);
    settle(window, 2);
    if (!faultWanted("arrow-performance-toolbar-stays"))
        moveToolbarBelow(window, arrowStarts.bottom() + 10);
    for (int i = 0; i < 16; ++i) {
        setArrowStyle(i % 2 == 1);
        // Starts stay within x 180 to 216 and y 150 to 450, the area arrowStarts covers. For i = 5
        // the arrow runs from (192, 250) to (840, 385).
        const QPointF start(180 + 12 * (i % 4), 150 + 20 * i);
        const QPointF end(890 - 25 * (i % 3), 480 - 19 * i);
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        for (int j = 1; j <= 20; ++j)
            send(QEvent::MouseMove, start + (end - start) * j / 20.0, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    }
    int curved = 0, hollow = 0, arrows = 0;
    QStringList wrongHeads;
    for (const annot::Item& item : model.document().items) {
        if (item.kind != annot::Kind::Arrow)
            continue;
        // Counted before the line mode is looked at, so a straight arrow still uses up its index
        // and the odd-means-hollow test stays in step for those after it.
        const int index = arrows++;
        if (item.style.lineMode != annot::LineMode::Bezier)
            continue;
        ++curved;
        hollow += item.style.hollowArrow;
        if (item.style.hollowArrow != (index % 2 == 1))
            wrongHeads << QString::number(index);
    }
    // The arrow total is needed too: it catches a press that failed to begin an arrow, or one that
    // made an extra.
    const bool patternOk = arrows == 16 && curved == 16 && wrongHeads.isEmpty();
    if (!patternOk)
        log(QStringLiteral("FAIL: %1 of %2 arrows curved; arrows %3 have the wrong head (odd ones are hollow)")
                .arg(curved)
                .arg(arrows)
                .arg(wrongHeads.isEmpty() ? QStringLiteral("none") : wrongHeads.join(QStringLiteral(", "))));

    setArrowStyle(true);
    settle(window, 4);
    // Lets work left over from drawing die down, so it is not charged to the hover phase.
    waitMs(700);
    QJsonObject result{{QStringLiteral("curvedArrows"), curved}, {QStringLiteral("hollow"), hollow},
        {QStringLiteral("dpr"), window->devicePixelRatio()}, {QStringLiteral("refreshHz"), refreshHz(window)}};
    PhaseStats hover, drag;
    {
        // One clock serves both phases, and record clears the hover's stamps before the drag. The
        // scope ends its connection before the memory counters are read.
        FrameClock frames(window);
        hover = measurePhase(frames, send, 4, Qt::NoButton, hoverCurve);
        // Sent between the phases, while nothing is recorded, so starting the arrow counts in
        // neither result.
        send(QEvent::MouseButtonPress, QPointF(200, 470), Qt::LeftButton, Qt::LeftButton);
        drag = measurePhase(frames, send, 8, Qt::LeftButton, dragCurve);
        send(QEvent::MouseButtonRelease, QPointF(560, 300), Qt::LeftButton, Qt::NoButton);
    }
    const ProcessCounters after = processCounters();
    result.insert(QStringLiteral("hover"), phaseJson(hover));
    result.insert(QStringLiteral("drag"), phaseJson(drag));
    result.insert(QStringLiteral("privateMiB"), double(after.privateBytes) / mebibyte);
    result.insert(QStringLiteral("compositorCacheMiB"), cacheMiB(model));
    log(compact(result));
    const bool written = writeJson(QDir(output).filePath(QStringLiteral("arrow-performance.json")), result);

    // Low floors, about 50 moves a second for the hover and 12 for the drag where the timer allows
    // 500. They show that the input really ran; the percentiles are reported but do not decide the
    // outcome.
    const bool countsOk = patternOk && hover.moves >= 200 && drag.moves >= 100;
    if (!countsOk)
        log(QStringLiteral("FAIL: %1 curved arrows (%2 hollow), %3 + %4 moves")
                .arg(curved)
                .arg(hollow)
                .arg(hover.moves)
                .arg(drag.moves));
    model.setTool(0);
    settle(window, 4);
    const bool saved = saveShot(window, QDir(output).filePath(QStringLiteral("arrow-performance.png")));
    return finish(window, countsOk && written && saved);
}

int runBrushPerformance(
    QQuickWindow* window, capture::CaptureSession& session, const QString& output, const OverlayMouse& send, bool busy)
{
    AnnotationModel& model = *session.annotation();
    const double dpr = window->devicePixelRatio();
    if (busy)
        busyDocument(model, dpr);

    settle(window, 4);
    waitMs(700);
    const ProcessCounters c0 = processCounters();
    QElapsedTimer idle;
    idle.start();
    // An idle stretch between c0 and c1, after everything has settled, gives the baseline to hold
    // against the stroke's CPU share.
    waitMs(1500);
    const ProcessCounters c1 = processCounters();
    const double idleMs = double(idle.elapsed());

    // The peaks start from the idle state, so they hold sensible values even if the sampling timer
    // never fires.
    std::uint64_t privatePeak = c1.privateBytes, workingPeak = c1.workingSetBytes;
    const auto raisePeaks = [&](const ProcessCounters& counters) {
        privatePeak = std::max(privatePeak, counters.privateBytes);
        workingPeak = std::max(workingPeak, counters.workingSetBytes);
    };
    QTimer peaks;
    peaks.setInterval(100);
    // Fires inside the nested loop of the stroke, on the same thread. Sampling every 100 ms can
    // miss a shorter spike between two readings.
    QObject::connect(&peaks, &QTimer::timeout, [&] { raisePeaks(processCounters()); });

    int samples = 0;
    QPointF last(520, 310);
    ProcessCounters c2;
    double durationMs = 0;
    std::vector<double> frameMs;
    int frameCount = 0;
    {
        FrameClock frames(window);
        // Enough for 12 s at more than 400 frames a second without reallocating.
        frames.record(5000);
        peaks.start();
        send(QEvent::MouseButtonPress, last, Qt::LeftButton, Qt::LeftButton);
        driveEvery2Ms([&](QEventLoop& loop) {
            // Time runs from the construction of the frame clock, so handling the press is part of
            // the 12 s.
            const double t = frames.nsecs() / 1e9;
            if (t >= 12) {
                loop.quit();
                return;
            }
            last = strokePoint(t);
            send(QEvent::MouseMove, last, Qt::NoButton, Qt::LeftButton);
            ++samples;
        });
        peaks.stop();
        const std::vector<qint64> stamps = frames.stop();
        frameCount = int(stamps.size());
        frameMs = intervals(stamps);
        frames.disconnect();
        durationMs = frames.nsecs() / 1e6;
        // Read before the release, so the cost of finishing the stroke stays out of its CPU share.
        // It also feeds the peaks, covering the time since the last sample.
        c2 = processCounters();
        raisePeaks(c2);
        send(QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
    }
    // Taken after the release, when the finished stroke is the last item. Its point count can be
    // compared with `samples` to see how many moves were kept.
    const annot::Document document = model.document();
    const int storedPoints = document.items.isEmpty() ? 0 : int(document.items.last().points.size());
    // Two refreshes at 60 Hz take 33.33 ms, so an interval of exactly two is not counted, but
    // anything longer is.
    const int framesOver33 = int(std::count_if(frameMs.begin(), frameMs.end(), [](double ms) { return ms > 33.34; }));

    QJsonObject result{{QStringLiteral("durationMs"), durationMs}, {QStringLiteral("samples"), samples},
        {QStringLiteral("storedPoints"), storedPoints}, {QStringLiteral("busy"), busy}, {QStringLiteral("dpr"), dpr},
        {QStringLiteral("refreshHz"), refreshHz(window)}, {QStringLiteral("frames"), frameCount},
        {QStringLiteral("frameP50Ms"), percentile(frameMs, 0.5)},
        {QStringLiteral("frameP95Ms"), percentile(frameMs, 0.95)},
        {QStringLiteral("frameP99Ms"), percentile(frameMs, 0.99)},
        {QStringLiteral("frameMaxMs"), percentile(frameMs, 1)}, {QStringLiteral("framesOver33Ms"), framesOver33},
        {QStringLiteral("cpuOneCorePercent"), cpuPercent(c1, c2, durationMs)},
        {QStringLiteral("idleCpuOneCorePercent"), cpuPercent(c0, c1, idleMs)},
        {QStringLiteral("privateBeforeMiB"), double(c1.privateBytes) / mebibyte},
        {QStringLiteral("privatePeakMiB"), double(privatePeak) / mebibyte},
        {QStringLiteral("workingPeakMiB"), double(workingPeak) / mebibyte},
        {QStringLiteral("compositorCacheMiB"), cacheMiB(model)}};
    waitMs(700);
    const ProcessCounters c3 = processCounters();
    // Restarted after c3 is read, so that the divisor matches the second idle stretch and not the
    // time since the first.
    idle.restart();
    waitMs(1500);
    const ProcessCounters c4 = processCounters();
    result.insert(QStringLiteral("idleAfterCpuOneCorePercent"), cpuPercent(c3, c4, double(idle.elapsed())));
    const bool written = writeJson(QDir(output).filePath(QStringLiteral("performance.json")), result);
    log(compact(result));

    model.setTool(0);
    // Moves the pointer off the drawing, which begins at x = 180 or beyond, so no hover state over
    // it gets into the picture.
    send(QEvent::MouseMove, QPointF(30, 30), Qt::NoButton, Qt::NoButton);
    settle(window, 4);
    const bool saved = saveShot(window, QDir(output).filePath(QStringLiteral("performance-overlay.png")));
    // Over 12 s this asks for at least 121 frames, about ten a second, and some 83 moves a second.
    // Percentiles and memory are reported without a limit.
    const bool passed = c1.ok && c2.ok && frameMs.size() >= 120 && samples >= 1000 && written && saved;
    return finish(window, passed);
}

} // namespace qx::captureplugin::preview
