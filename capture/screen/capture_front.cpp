// What can stand in front when the capture key is pressed: another client's
// pop-up that holds the keyboard or the pointer (closed with Escape, and the
// area it left offered for selection), and a full-screen program, over which
// the host may put surface windows of its own.

#include "capture/screen/capture_impl.h"

#include "capture/settings/window_info.h"
#include "qx/platform/input_grab.h"
#include "qx/platform/popup_in_front.h"

#include <X11/keysym.h>

#include <thread>

namespace qx::capture {

namespace {

// Three Escapes go out at about 0, 300 and 600 ms. If the pop-up still holds the input at 900 ms,
// the capture goes on anyway; the wait for modifiers can add up to 1500 ms before the first one.
constexpr int escSpacingMs = 300;
constexpr int escTries = 3;
constexpr int modifierWaitMs = 1500;
constexpr int startMenuSearchMs = 500;
constexpr int startMenuPauseMs = 15;

// While the capture key is down its own grab holds the keyboard: no pop-up
// can hold it then, and the probe would only find that grab.
bool inputGrabbedElsewhere()
{
    return (!platform::ownKeyHeld() && platform::keyboardGrabbedElsewhere()) || platform::pointerGrabbedElsewhere();
}

// Escape closes a pop-up that holds the input; a program that holds it for a
// window of its own on purpose is left alone.
bool popupHoldsInput()
{
    return inputGrabbedElsewhere() && platform::popupInFront();
}

void sendEscape()
{
    if (platform::tapKeysym(XK_Escape) != platform::error::success)
        qWarning("Screen capture: Escape could not be sent");
}

// The hotkey's own modifiers may still be down: an Escape sent with them
// would be another shortcut (Ctrl+Esc opens the desktop's menu).
bool modifierHeld()
{
    const auto pointer = platform::queryPointer();
    // If the pointer cannot be queried, no modifier counts as held and Escape goes out without a
    // wait.
    return pointer && (pointer->shift || pointer->control || pointer->alt || pointer->super);
}

} // namespace

// The flag falls before the bridge stops, so a surface signal that comes during or after the stop
// is ignored by its handler. Calling this without a surface does no harm.
void Capture::Impl::giveUpSurface()
{
    surfaceInUse = false;
    if (bridge)
        bridge->stop();
}

// Clears what an earlier capture left and then takes one of two ways. If a pop-up holds the input,
// the overlays wait until waitForShellWindow lets them through; the full-screen check is not made
// then. Otherwise they are shown at once, with a surface tried first over a full-screen program.
void Capture::Impl::showInFront()
{
    shellTimer.stop();
    giveUpSurface();
    shellWaitMs = -1;
    fullScreenApp = 0;
    fullScreenProgram.clear();
    fullScreenMs = -1;
    if (popupHoldsInput()) {
        shellScreen = -1;
        if (const auto pointer = platform::queryPointer()) {
            for (const Overlay& o : overlays)
                if (o.window && o.nativeRect.contains(pointer->position.x, pointer->position.y))
                    shellScreen = o.model->index();
        }
        escCount = 0;
        shellClock.start();
        state = Preparing;
        shellTimer.start();
        // Takes the first step without waiting for the timer. The timer is started before it,
        // because this call may already find the pop-up gone and stop the timer.
        waitForShellWindow();
        return;
    }
    const winfo::ForegroundInfo front = winfo::foregroundInfo();
    if (front.exclusiveFullScreen) {
        // Set before startSurface, which uses this window to choose a monitor and passes it to the
        // bridge.
        fullScreenApp = platform::foregroundWindow();
        fullScreenProgram = front.program;
        fullScreenClock.start();
        surfaceInUse = startSurface();
    }
    showOverlays();
}

// One step of the wait. Each call sends at most one Escape and returns, so the event loop keeps
// running. Once the pop-up is gone or the tries are used up, it stops the timer and shows the
// overlays.
void Capture::Impl::waitForShellWindow()
{
    if (state != Preparing) {
        shellTimer.stop();
        return;
    }
    if (popupHoldsInput()) {
        if (escCount == 0) {
            if (modifierHeld() && shellClock.elapsed() < modifierWaitMs)
                return;
            sendEscape();
            escCount = 1;
            escClock.start();
            return;
        }
        if (escClock.elapsed() < escSpacingMs)
            return;
        if (escCount < escTries) {
            sendEscape();
            escClock.start();
            ++escCount;
            return;
        }
    }
    shellTimer.stop();
    shellWaitMs = shellClock.elapsed();
    // Has to come before showOverlays, or the fresh grabs would contain the overlays and differ
    // from the earlier picture everywhere.
    findStartMenu();
    showOverlays();
}

// Finds where the closed pop-up stood by comparing the picture already in shots with new grabs;
// the region that changed is offered as an extra window. The early returns leave the session
// without one.
void Capture::Impl::findStartMenu()
{
    QElapsedTimer watch;
    watch.start();
    const Overlay* home = overlayForScreen(shellScreen);
    if (!home || !home->window)
        return;
    const auto shot = std::find_if(shots.begin(), shots.end(),
        [&](const Grabber::Shot& s) { return s.rect == home->nativeRect && !s.image.isNull(); });
    if (shot == shots.end() || inputGrabbedElsewhere())
        return;
    // Both rects are equal here, so this is the monitor moved to 0,0, as the pictures count from
    // their own corner. The result is moved back at the end.
    const QRect monitor = home->nativeRect.translated(-shot->rect.topLeft());
    // The least side is 48 logical pixels, which makes 72 at a device pixel ratio of 1.5.
    const int minimum = int(std::lround(home->window->devicePixelRatio() * 48));
    const auto bigEnough = [minimum](const QRect& r) { return r.width() >= minimum && r.height() >= minimum; };
    QRect block;
    QRect previous;
    int grabs = 0;
    while (watch.elapsed() < startMenuSearchMs) {
        const std::vector<Grabber::Shot> again = grabberMade().grab(nullptr, false);
        ++grabs;
        const auto now = std::find_if(again.begin(), again.end(),
            [&](const Grabber::Shot& s) { return s.rect == shot->rect && !s.image.isNull(); });
        if (now == again.end())
            return;
        block = changedRegion(shot->image, now->image, monitor, 4, 0.3);
        // Two grabs in a row have to agree, so a pop-up still fading out is not measured halfway.
        // When the time runs out first, the last region is used if it is big enough.
        if (block == previous && bigEnough(block))
            break;
        previous = block;
        std::this_thread::sleep_for(std::chrono::milliseconds(startMenuPauseMs));
    }
    qInfo().noquote() << QStringLiteral("Screen capture: the Start menu was at %1,%2 %3x%4 (found in %5 ms, %6 grabs)")
                             .arg(block.x())
                             .arg(block.y())
                             .arg(block.width())
                             .arg(block.height())
                             .arg(watch.elapsed())
                             .arg(grabs);
    if (bigEnough(block))
        session.setExtraWindow(block.translated(shot->rect.topLeft()));
}

// Gives false when the host cannot both open and close surfaces, or when no overlay has a window
// and a picture; the overlays are then shown alone.
bool Capture::Impl::startSurface()
{
    if (!callbacks.openSurface || !callbacks.closeSurface)
        return false;
    // The bridge is kept for later captures, so its signals are connected only once.
    if (!bridge) {
        bridge = std::make_unique<CaptureSurfaceBridge>();
        QObject::connect(bridge.get(), &CaptureSurfaceBridge::ready, q, [this] { onSurfaceReady(); });
        QObject::connect(bridge.get(), &CaptureSurfaceBridge::failed, q,
            [this](const QString& reason, ulong error) { onSurfaceFailed(reason, error); });
        QObject::connect(bridge.get(), &CaptureSurfaceBridge::closedExternally, q,
            [this](capsurface::CloseReason reason) { onSurfaceClosed(reason); });
    }
    std::vector<CaptureSurfaceBridge::Target> targets;
    int active = -1;
    int onApp = -1;
    const auto pointer = platform::queryPointer();
    const auto facts = platform::windowFacts(fullScreenApp);
    const QPoint appCentre
        = facts ? QPoint(facts->rect.x + facts->rect.width / 2, facts->rect.y + facts->rect.height / 2) : QPoint();
    for (const Overlay& o : overlays) {
        if (!o.window || !o.model->hasImage())
            continue;
        // Both indices count targets, not overlays: if the first overlay is skipped, the second
        // one is target 0.
        if (pointer && active < 0 && o.nativeRect.contains(pointer->position.x, pointer->position.y))
            active = int(targets.size());
        if (facts && onApp < 0 && o.nativeRect.contains(appCentre))
            onApp = int(targets.size());
        targets.push_back({o.window, o.nativeRect, o.window->devicePixelRatio()});
    }
    if (targets.empty())
        return false;
    // Without a monitor under the pointer the one with the program's centre is taken, and failing
    // that the first target.
    if (active < 0)
        active = std::max(onApp, 0);
    return bridge->start(WId(fullScreenApp), std::move(targets), active, callbacks.openSurface, callbacks.closeSurface);
}

void Capture::Impl::reportFullScreenApp(QJsonObject details) const
{
    // X11 has no window bands; 0 stands for "not known".
    details.insert(QStringLiteral("program"), fullScreenProgram);
    details.insert(QStringLiteral("band"), 0);
    diagnostics::record(QStringLiteral("capture-full-screen-app"), details);
}

void Capture::Impl::onSurfaceReady()
{
    if (state != Shown || !surfaceInUse)
        return;
    fullScreenMs = fullScreenClock.elapsed();
    reportFullScreenApp({{QStringLiteral("mode"), QStringLiteral("surface")},
        {QStringLiteral("left_full_screen"), false}, {QStringLiteral("ms"), fullScreenMs}});
    // Arming invalidates sessionClock, so it comes before overlayIsUp, here and in
    // onSurfaceFailed.
    armStallWatch();
    overlayIsUp();
}

void Capture::Impl::onSurfaceFailed(const QString& reason, ulong error)
{
    if (!surfaceInUse)
        return;
    giveUpSurface();
    if (state != Preparing && state != Shown)
        return;
    qInfo().noquote() << QStringLiteral(
        "Screen capture: UIAccess surface unavailable over %1 (%2, error %3); going on with the overlays alone")
                             .arg(fullScreenProgram, reason, QString::number(error));
    reportFullScreenApp({{QStringLiteral("mode"), QStringLiteral("surface-fallback")},
        {QStringLiteral("reason"), reason}, {QStringLiteral("error"), qint64(error)}});
    // The overlays stand above the program by themselves; the report waited for the surface.
    const bool revealed = std::none_of(overlays.begin(), overlays.end(),
        [](const Overlay& o) { return o.window && o.window->isVisible() && o.cloaked; });
    if (state == Shown && !overlayUp)
        armStallWatch();
    // A visible overlay that is still cloaked is not up yet, so in that case only the watch has
    // been started here.
    if (state == Shown && revealed && !overlayUp)
        overlayIsUp();
}

// Unlike onSurfaceFailed, which goes on with the overlays, this cancels the capture.
void Capture::Impl::onSurfaceClosed(capsurface::CloseReason reason)
{
    if (!surfaceInUse)
        return;
    giveUpSurface();
    if (state != Preparing && state != Shown)
        return;
    qInfo().noquote() << QStringLiteral("Screen capture: UIAccess surface closed (%1); ending capture")
                             .arg(capsurface::closeReasonWord(std::uint32_t(reason)));
    session.act(CaptureSession::Cancel);
}

} // namespace qx::capture
