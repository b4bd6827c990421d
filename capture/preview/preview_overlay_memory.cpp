/*
 * Runs real captures one after another through the capture controller and checks first-frame sizes
 * and the graphics memory left over. run() pre-warms the controller, hooks the overlay windows'
 * synchronising signal and then calls captureStep() repeatedly; each call opens the overlays,
 * compares the sizes the hook recorded with the monitors' sizes, cancels the session and waits for
 * the close. The recorded sizes are shared with the render thread under a lock. A failed check
 * lowers allPassed_ and the run goes on, while a step that cannot open or close its overlays ends
 * the run with 4.
 */
#include "capture/preview/preview_overlay_memory.h"

#include "capture/preview/preview_capture_state.h"
#include "capture/preview/preview_controller_check.h"
#include "capture/preview/preview_harness.h"
#include "capture/screen/capture.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/util/capture_geometry.h"
#include "qx/platform/gpu_memory.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QHash>
#include <QtGui/QGuiApplication>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

namespace qx::captureplugin::preview {

namespace {

// GPU memory of the own process, from the DRM drivers' per-client counters;
// not available while no DRM device is open (software rendering).
struct GpuMemory {
    double dedicatedMiB = 0;
    double sharedMiB = 0;
    bool available = false;
};

GpuMemory gpuMemory()
{
    const std::optional<platform::GpuMemory> memory = platform::processGpuMemory();
    if (!memory)
        return {};
    return {double(memory->dedicatedBytes) / (1 << 20), double(memory->sharedBytes) / (1 << 20), true};
}

QSize deviceSize(const QWindow* window)
{
    const double dpr = window->devicePixelRatio();
    // Rounds to the nearest pixel: a window 1707 logical pixels wide at a ratio of 1.5 gives
    // 2560.5 and so 2561.
    return {int(std::lround(window->width() * dpr)), int(std::lround(window->height() * dpr))};
}

class MemoryCheck {
public:
    int run();

private:
    void logMemory(const QString& label, bool checkDrivers);
    bool captureStep(const QString& label, bool trimWanted);
    void recordFirstFrame(QQuickWindow* window);

    bool allPassed_ = true;
    // This flag and trimmed_ are handed to quietCapture and raised from there; the code here only
    // lowers them before waiting.
    bool overlaysUp_ = false;
    bool trimmed_ = false;
    // Guards firstFrames_ and recording_, which the render thread may touch while a capture runs.
    std::mutex lock_;
    QHash<const QQuickWindow*, QSize> firstFrames_;
    bool recording_ = false;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    // Declared after engine_, so it is destroyed first and the engine it was made with outlives
    // it.
    std::unique_ptr<capture::Capture> capture_;
};

void MemoryCheck::logMemory(const QString& label, bool checkDrivers)
{
    pump(500);
    const GpuMemory gpu = gpuMemory();
    const ProcessCounters counters = processCounters();
    const double commit = double(counters.privateBytes) / (1 << 20);
    logLine(QStringLiteral("%1: commit %2 MB, %3")
                .arg(label)
                .arg(commit, 0, 'f', 1)
                .arg(gpu.available ? QStringLiteral("GPU dedicated %1 MB, shared %2 MB")
                                         .arg(gpu.dedicatedMiB, 0, 'f', 1)
                                         .arg(gpu.sharedMiB, 0, 'f', 1)
                                   : QStringLiteral("no GPU memory counters")));
    // Without counters nothing is reported, neither pass nor failure. The limits are inclusive and
    // apply to what remains after a trim, not to growth since the first stage.
    if (checkDrivers && gpu.available)
        report(allPassed_, gpu.dedicatedMiB <= 64.0 && gpu.sharedMiB <= 16.0,
            QStringLiteral("%1: the drivers' memory given back").arg(label));
}

// Runs on the thread that synchronises the window's scene, the render thread included.
void MemoryCheck::recordFirstFrame(QQuickWindow* window)
{
    const std::lock_guard guard(lock_);
    // Only the first synchronisation since captureStep() emptied the table counts; a later frame
    // at the right size cannot hide a wrong first one.
    if (recording_ && !firstFrames_.contains(window))
        firstFrames_.insert(window, deviceSize(window));
}

bool MemoryCheck::captureStep(const QString& label, bool trimWanted)
{
    {
        // The table is emptied and recording turned on before toggle(), so that the earliest frame
        // of this capture is caught and none from the last one remains.
        const std::lock_guard guard(lock_);
        firstFrames_.clear();
        recording_ = true;
    }
    // Lowered before toggle(): a flag still raised by the previous capture would end the waits
    // below at once.
    overlaysUp_ = false;
    trimmed_ = false;
    QElapsedTimer clock;
    clock.start();
    capture_->toggle();
    if (!waitUntil([this] { return overlaysUp_; }, 8000)) {
        report(allPassed_, false, QStringLiteral("%1: the overlays came up").arg(label));
        return false;
    }
    const qint64 upMs = clock.elapsed();
    pump(200);

    int overlays = 0;
    bool allMatch = true;
    QStringList sizes;
    capture::CaptureSession* session = nullptr;
    for (const Overlay& shown : shownOverlays()) {
        ++overlays;
        if (shown.session)
            session = shown.session;
        QSize expected = capture::snappedSize(shown.screen->nativeRect().size(), shown.window->devicePixelRatio());
        if (faultWanted("overlay-memory-size"))
            expected.rwidth() += 1;
        // Stays -1x-1 when no first frame was recorded for the window, which matches no monitor
        // and shows up in the report.
        QSize actual(-1, -1);
        {
            const std::lock_guard guard(lock_);
            actual = firstFrames_.value(shown.window, actual);
        }
        sizes << QStringLiteral("%1x%2").arg(actual.width()).arg(actual.height());
        allMatch = allMatch && actual == expected;
    }
    {
        const std::lock_guard guard(lock_);
        recording_ = false;
    }
    logLine(QStringLiteral("%1: overlay up %2 ms").arg(label).arg(upMs));
    report(allPassed_, overlays > 0 && allMatch,
        QStringLiteral("%1: each first frame at its monitor's size (%2)").arg(label, sizes.join(QStringLiteral(", "))));
    if (!session) {
        report(allPassed_, false, QStringLiteral("%1: its session").arg(label));
        return false;
    }
    session->act(capture::CaptureSession::Cancel);
    if (!waitUntil([this] { return captureIdle(*capture_); }, 8000)) {
        report(allPassed_, false, QStringLiteral("%1: closed").arg(label));
        return false;
    }
    if (trimWanted) {
        report(allPassed_, waitUntil([this] { return trimmed_; }, 8000),
            QStringLiteral("%1: trimmed once closed").arg(label));
        logMemory(label + QStringLiteral(", closed and trimmed"), true);
    }
    return true;
}

int MemoryCheck::run()
{
    capture_ = quietCapture(engine_, trimmed_, &overlaysUp_);

    logMemory(QStringLiteral("before the overlays"), false);
    capture_->prewarmIn(0);
    report(allPassed_, waitUntil([this] { return trimmed_; }, 8000), QStringLiteral("prewarmed, then trimmed"));
    logMemory(QStringLiteral("prewarmed"), true);
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->property("screenModel").value<QObject*>())
            continue;
        // The direct connection runs the lambda on the emitting thread during the synchronisation
        // itself; a queued one would read the window's size later, perhaps after a resize.
        QObject::connect(
            quick, &QQuickWindow::afterSynchronizing, quick, [this, quick] { recordFirstFrame(quick); },
            Qt::DirectConnection);
    }

    // The first capture of each pair does not wait for the trim, so the second one opens right
    // behind its close.
    for (int i = 1; i <= 3; ++i) {
        if (!captureStep(QStringLiteral("capture %1").arg(i), false)
            || !captureStep(QStringLiteral("capture %1 again at once").arg(i), true))
            return 4;
    }
    capture_->setReleaseDelay(2000);
    if (!captureStep(QStringLiteral("capture 4"), true))
        return 4;
    // Capture 4 has already raised the flag for its own trim, so it is lowered to wait for a
    // second one that comes with no capture in between.
    trimmed_ = false;
    report(allPassed_, waitUntil([this] { return trimmed_; }, 8000), QStringLiteral("the devices let go of, unused"));
    logMemory(QStringLiteral("devices let go of"), true);
    if (!captureStep(QStringLiteral("capture after the devices went"), true))
        return 4;
    return allPassed_ ? 0 : 4;
}

} // namespace

int runOverlayMemory(const QStringList&)
{
    MemoryCheck check;
    return check.run();
}

} // namespace qx::captureplugin::preview
