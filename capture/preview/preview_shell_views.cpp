/*
 * Checks that a capture overlay and an ordinary window can come in front of a shell pop-up that
 * holds the keyboard or pointer. ShellCheck owns the controller, the pop-up and the verdict; one
 * subclass types into a menu, the other covers the monitor with a view and holds Ctrl down while
 * the pop-up has to close. Each opens its pop-up, starts a capture and cancels it, then opens the
 * pop-up again and brings a plain window forward. Keys go through the server's input stream and so
 * reach whatever has the keyboard, which is why a key pressed has to be released on each way out.
 */
#include "capture/preview/preview_shell_views.h"

#include "capture/preview/preview_capture_state.h"
#include "capture/preview/preview_controller_check.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_overlay_pixels.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/settings/process_info.h"
#include "capture/uikit/window_functions.h"
#include "qx/platform/input_grab.h"
#include "qx/platform/shell_popup.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQml/QQmlApplicationEngine>
#include <QtQuick/QQuickWindow>

#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace qx::captureplugin::preview {

namespace {

using capture::CaptureSession;
using platform::ShellPopup;

// One step of a key sequence: a press if down is true, a release if not. A tap therefore takes two
// of them.
struct Key {
    std::uint32_t keysym;
    bool down;
};

// Presses and releases keys through the server's input stream, in order.
void sendKeys(const std::vector<Key>& keys)
{
    for (const Key& key : keys) {
        const std::optional<std::uint8_t> code = platform::keycodeOfKeysym(key.keysym);
        // A key that has no keycode or is refused is logged and the rest still go out, so the
        // release of an earlier press is not lost.
        if (!code || platform::pressKeycode(*code, key.down) != platform::error::success)
            logLine(QStringLiteral("the key %1 could not be sent").arg(key.keysym, 0, 16));
    }
}

// Describes a window for the log and the check names by its program and class. A zero id, or a
// window without facts, gives "no window".
QString windowInfo(platform::WindowId window)
{
    const std::optional<platform::WindowFacts> facts = window ? platform::windowFacts(window) : std::nullopt;
    if (!facts)
        return QStringLiteral("no window");
    return QStringLiteral("%1 (%2)").arg(
        winfo::processImageName(facts->processId), QString::fromStdString(facts->className));
}

// What stands in front of the middle of `rect`, as the server hit-tests it:
// override-redirect pop-ups and overlays included, which the window
// manager's active window never names.
platform::WindowId frontAt(const platform::WindowRect& rect)
{
    return platform::windowHitAt(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

// Whether `window` is really in front at its own middle: the root's child
// that a click there reaches holds it (a managed window counts by its frame).
bool isInFront(platform::WindowId window)
{
    const std::optional<platform::WindowFacts> facts = window ? platform::windowFacts(window) : std::nullopt;
    // A window that is not mapped still has a rectangle, and a hit at its middle would find some
    // other window, so it counts as not in front.
    if (!facts || !facts->mapped)
        return false;
    const platform::WindowId hit = frontAt(facts->rect);
    return hit && hit == platform::topLevelOf(window);
}

// The program the user had in front before a check began (the manager's
// active window), or none.
platform::WindowId programInFront()
{
    return platform::foregroundWindow();
}

// That program is in front again; with none, nothing of ours stays in front.
bool backInFront(platform::WindowId before)
{
    return before ? isInFront(before) : platform::foregroundWindow() == 0;
}

// The overlays on show at one moment. The pointers are not owned and are of use only while that
// capture is open.
struct OverlayWindows {
    std::vector<platform::WindowId> windows;
    CaptureSession* session = nullptr;
    capture::CaptureScreen* screen = nullptr; // the one whose monitor holds the rectangle
};

// Gathers the windows and the session of the shown overlays. An empty QRect is contained in no
// rectangle, so with {} the screen stays null and only the windows and the session are of use.
OverlayWindows overlayWindows(const QRect& rect)
{
    OverlayWindows found;
    for (const Overlay& shown : shownOverlays()) {
        found.windows.push_back(platform::WindowId(shown.window->winId()));
        if (shown.session)
            found.session = shown.session;
        if (shown.screen->nativeRect().contains(rect))
            found.screen = shown.screen;
    }
    return found;
}

// A shell pop-up stands in front: another client holds the keyboard or the pointer.
bool shellInFront()
{
    return platform::keyboardGrabbedElsewhere() || platform::pointerGrabbedElsewhere();
}

// The primary monitor in physical pixels. Qt's logical geometry times the ratio is a first guess,
// 1280 × 720 at 1.5 giving 1920 × 1080, and the platform's nearest monitor replaces it if there is
// one. Without a screen the guess is 1024 × 768.
platform::WindowRect primaryMonitor()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpr = screen ? screen->devicePixelRatio() : 1.0;
    const QRect g = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const platform::WindowRect guess{
        qRound(g.x() * dpr), qRound(g.y() * dpr), qRound(g.width() * dpr), qRound(g.height() * dpr)};
    return platform::nearestMonitor(guess).value_or(guess);
}

// What stands in front of the primary monitor's middle.
platform::WindowId inFront()
{
    return frontAt(primaryMonitor());
}

// Compares the window hit at the primary monitor's middle with the overlays shown now. A zero hit
// counts as none.
bool overlayInFront()
{
    const platform::WindowId front = inFront();
    const std::vector<platform::WindowId> windows = overlayWindows({}).windows;
    return front && std::find(windows.begin(), windows.end(), front) != windows.end();
}

// A plain window to bring forward over a pop-up.
std::unique_ptr<QQuickWindow> plainWindow(QPoint at)
{
    auto window = std::make_unique<QQuickWindow>();
    window->setFlag(Qt::FramelessWindowHint, true);
    window->setColor(QColor(64, 96, 128));
    window->setGeometry(at.x(), at.y(), 320, 200);
    // Has to be set before show(), so that the window does not take the focus by itself and coming
    // forward is left to bringToFront.
    window->setProperty("_q_showWithoutActivating", true);
    window->show();
    pump(150);
    return window;
}

// What both checks share: the controller with its hooks, the pop-up and the verdict.
class ShellCheck {
public:
    explicit ShellCheck(const QStringList& arguments)
        : arguments_(arguments)
        , output_(valueAfter(arguments, QStringLiteral("--preview-capture-tools"), QStringLiteral(".")))
    {
        QDir().mkpath(output_.path());
        // The controller reports back through the two flags, which are members so that they last
        // as long as it does.
        capture_ = quietCapture(engine_, trimmed_, &overlayShown_);
    }
    // The controller goes before the engine it runs on. The pop-up is closed last, which also
    // covers the early returns from run().
    ~ShellCheck()
    {
        capture_.reset();
        engine_.reset();
        closePopup();
    }

protected:
    void check(bool ok, const QString& label) { report(allPassed_, ok, label); }

    void prewarm()
    {
        capture_->prewarmIn(0);
        // Waits for the prewarming to end, so that its work does not fall into the times measured
        // after the hotkey.
        check(waitUntil([this] { return trimmed_; }, 8000), QStringLiteral("prewarmed"));
    }

    // Escape while a pop-up stands in front, at most three times.
    void closePopup()
    {
        // Sends nothing unless a grab is held, as Escape would otherwise go to the user's own
        // program. The limit ends the loop if some other client keeps its grab.
        for (int i = 0; i < 3 && shellInFront(); ++i) {
            sendKeys({{XK_Escape, true}, {XK_Escape, false}});
            pump(400);
        }
        popup_.reset();
    }

    // Closes the pop-up before, so that two are not open at once. False means that none is open,
    // and the reason is in the log.
    bool openPopup(ShellPopup::Kind kind, const platform::WindowRect& rect)
    {
        closePopup();
        platform::ErrorCode error = 0;
        popup_ = ShellPopup::open(kind, rect, &error);
        if (!popup_)
            logLine(QStringLiteral("the pop-up could not be opened (error %1)").arg(error));
        return popup_ != nullptr;
    }

    // Ends the capture through its session and waits up to three seconds for the controller to be
    // idle. The session must still be that of the capture on show.
    bool closedWithCancel(CaptureSession* session)
    {
        session->act(CaptureSession::Cancel);
        return waitUntil([this] { return captureIdle(*capture_); }, 3000);
    }

    QStringList arguments_;
    QDir output_;
    bool allPassed_ = true;
    bool overlayShown_ = false;
    bool trimmed_ = false;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    std::unique_ptr<capture::Capture> capture_;
    std::unique_ptr<ShellPopup> popup_;
};

// The menu case: the pop-up has text typed into it when the overlay or the window has to come in
// front.
class StartSearchCheck : public ShellCheck {
public:
    using ShellCheck::ShellCheck;
    int run();

private:
    bool openStart(const QString& label);
};

// Opens the menu and types into it. The result tells whether it is still in front after that, as
// what follows would prove nothing without it.
bool StartSearchCheck::openStart(const QString& label)
{
    const platform::WindowRect monitor = primaryMonitor();
    // Sits at the lower left with 48 pixels free below it: on a monitor 1080 high it starts at 432
    // and ends at 1032. On one of 600 or less it starts at the top and takes the full height.
    const platform::WindowRect menu{
        monitor.x + 8, monitor.y + qMax(0, monitor.height - 648), 480, qMin(600, monitor.height)};
    if (!openPopup(ShellPopup::Kind::Menu, menu) || !waitUntil(shellInFront, 3000)) {
        check(false, QStringLiteral("%1: the Start menu opened (%2)").arg(label, windowInfo(frontAt(menu))));
        return false;
    }
    pump(700);
    // With the fault, Escape is sent in place of the third letter, the same key that closePopup
    // uses to close a pop-up.
    const std::uint32_t letters[] = {XK_z, XK_q, std::uint32_t(faultWanted("start-search-escape") ? XK_Escape : XK_x)};
    for (const std::uint32_t letter : letters) {
        // Stops typing once the grab is gone, since the remaining letters would land in whatever
        // window has the focus.
        if (!shellInFront())
            break;
        sendKeys({{letter, true}, {letter, false}});
        pump(120);
    }
    pump(1000);
    logLine(QStringLiteral("%1: typed into the menu: \"%2\"").arg(label, QString::fromStdString(popup_->typed())));
    check(shellInFront(),
        QStringLiteral("%1: Start in front with words typed (%2)").arg(label, windowInfo(frontAt(menu))));
    return shellInFront();
}

int StartSearchCheck::run()
{
    logLine(QStringLiteral("in front before: %1").arg(windowInfo(programInFront())));
    prewarm();
    if (!openStart(QStringLiteral("capture")))
        return 4;
    // Cleared just before the hotkey, so that the wait below sees this capture's overlay and not
    // an earlier report.
    overlayShown_ = false;
    QElapsedTimer clock;
    clock.start();
    capture_->toggle();
    // Both are needed: the flag tells that the overlay was shown, the hit test that nothing stands
    // over it.
    const bool front = waitUntil([this] { return overlayShown_ && overlayInFront(); }, 3000);
    check(front,
        QStringLiteral(
            "capture: the overlay in front over Start with words typed (%1 ms after the hotkey; in front: %2)")
            .arg(clock.elapsed())
            .arg(windowInfo(inFront())));
    CaptureSession* session = overlayWindows({}).session;
    if (!session) {
        check(false, QStringLiteral("capture: its session"));
        return 4;
    }
    check(closedWithCancel(session), QStringLiteral("capture: closed with Cancel"));
    pump(300);
    // Looks at the grab and at the pop-up itself, since a pop-up could lose its grab and still be
    // on the screen.
    check(!shellInFront() && !popup_->shown(),
        QStringLiteral("capture: Start is closed after it (%1)").arg(windowInfo(inFront())));

    // The second half needs a new menu, as the first one was closed by the capture.
    if (!openStart(QStringLiteral("window")))
        return 4;
    const std::unique_ptr<QQuickWindow> window = plainWindow({200, 200});
    clock.restart();
    const win::BringResult code = win::bringToFront(window.get());
    // The return code alone is not trusted: the window also has to be the one hit at its own
    // middle.
    check(code != win::NotBrought && isInFront(platform::WindowId(window->winId())),
        QStringLiteral("window: in front over Start with words typed (bringToFront, %1 ms; in front: %2)")
            .arg(clock.elapsed())
            .arg(windowInfo(inFront())));
    window->hide();
    pump(300);
    check(!shellInFront() && !popup_->shown(),
        QStringLiteral("window: Start is closed after it (%1)").arg(windowInfo(inFront())));
    return allPassed_ ? 0 : 4;
}

} // namespace

// Gives the share of pixels that differ, from 0 to 1. A null picture or two different sizes count
// as wholly different, which also keeps the division away from zero.
double pictureDifference(const QImage& a, const QImage& b)
{
    if (a.isNull() || a.size() != b.size())
        return 1.0;
    // One format for both, with 32 bits to a pixel, so that each line can be read as QRgb values.
    const QImage first = a.convertToFormat(QImage::Format_RGB32);
    const QImage second = b.convertToFormat(QImage::Format_RGB32);
    std::int64_t differing = 0;
    for (int y = 0; y < first.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < first.width(); ++x) {
            const int d = qMax(qAbs(qRed(p[x]) - qRed(q[x])),
                qMax(qAbs(qGreen(p[x]) - qGreen(q[x])), qAbs(qBlue(p[x]) - qBlue(q[x]))));
            // A pixel counts if its most different channel is more than 24 away: 100 against 124
            // is still equal, 100 against 125 is not. Small rounding in the colours is thus
            // ignored.
            differing += d > 24;
        }
    }
    return double(differing) / (double(first.width()) * first.height());
}

namespace {

// The full-screen case: Ctrl is still down when the capture starts, and the view may close only
// after it is up, since Escape with Ctrl held is a different shortcut.
class TaskViewCheck : public ShellCheck {
public:
    using ShellCheck::ShellCheck;
    // Runs before the base destructor, so Ctrl is up by the time closePopup sends Escape there,
    // and it does not stay down on the server after an early return.
    ~TaskViewCheck() { releaseControl(); }
    int run();

private:
    // Zero unless the pop-up is shown and a grab is held, so it can serve as a condition as well
    // as an id.
    platform::WindowId taskViewWindow() const
    {
        return popup_ && popup_->shown() && shellInFront() ? popup_->window() : 0;
    }
    platform::WindowId openTaskView(const QString& label);
    void pressControl()
    {
        sendKeys({{XK_Control_L, true}});
        ctrlHeld_ = true;
    }
    // May be called from the timer, the helper thread and the destructor. The exchange lets only
    // the first call after a press send the release.
    void releaseControl()
    {
        if (ctrlHeld_.exchange(false))
            sendKeys({{XK_Control_L, false}});
    }
    void dumpFrame();

    QRect viewRect_;
    // Atomic because the second half of run() releases Ctrl from another thread.
    std::atomic<bool> ctrlHeld_{false};
    QElapsedTimer hotkeyClock_;
    qint64 nextFrameAt_ = 0;
    bool framesWanted_ = false;
};

// Opens the view over the whole primary monitor. The window is asked for again after the pause, so
// one that closed in the meantime gives 0 although its check passed.
platform::WindowId TaskViewCheck::openTaskView(const QString& label)
{
    const platform::WindowRect monitor = primaryMonitor();
    const bool opened = openPopup(ShellPopup::Kind::View, monitor);
    const bool found = opened && waitUntil([this] { return taskViewWindow() != 0; }, 3000);
    check(found, QStringLiteral("%1: Task View opened (%2)").arg(label, windowInfo(inFront())));
    pump(700);
    return found ? taskViewWindow() : 0;
}

// Saves a picture of the view's area at a quarter of its size, at most one every 60 ms. The name
// holds the time since the hotkey, padded so that files sort by time: 85 ms gives frame-0085.jpg.
void TaskViewCheck::dumpFrame()
{
    if (!framesWanted_ || hotkeyClock_.elapsed() < nextFrameAt_)
        return;
    const qint64 at = hotkeyClock_.elapsed();
    nextFrameAt_ = at + 60;
    const QImage frame = grabScreen(viewRect_);
    savePicture(frame.scaled(qRound(frame.width() * 0.25), qRound(frame.height() * 0.25), Qt::IgnoreAspectRatio,
                    Qt::SmoothTransformation),
        output_.filePath(QStringLiteral("frame-%1.jpg").arg(at, 4, 10, QLatin1Char('0'))), "JPEG", 80);
}

int TaskViewCheck::run()
{
    framesWanted_ = arguments_.contains(QLatin1String("--frames"));
    // Noted before the view opens, as this is the window that has to be in front again at the end
    // of both halves.
    const platform::WindowId before = programInFront();
    logLine(QStringLiteral("in front before: %1").arg(windowInfo(before)));
    prewarm();
    const platform::WindowId view = openTaskView(QStringLiteral("capture"));
    if (!view)
        return 4;
    const std::optional<platform::WindowFacts> facts = platform::windowFacts(view);
    viewRect_ = facts ? QRect(facts->rect.x, facts->rect.y, facts->rect.width, facts->rect.height) : QRect();
    const QRect middle(viewRect_.center() - QPoint(160, 120), QSize(320, 240));
    // Taken while the view is on show and before the hotkey, to compare with the same part of the
    // frozen picture later.
    const QImage beforePicture = grabScreen(middle);

    pressControl();
    hotkeyClock_.start();
    qint64 ctrlUpAt = -1;
    if (!faultWanted("task-view-ctrl-held")) {
        // Ctrl goes up 150 ms later, from the event loop, while the capture is already on its way.
        // With the fault the timer is not set, so ctrlUpAt stays at -1 and the check on the order
        // fails.
        QTimer::singleShot(150, engine_.get(), [this, &ctrlUpAt] {
            if (ctrlHeld_)
                releaseControl();
            ctrlUpAt = hotkeyClock_.elapsed();
        });
    }
    overlayShown_ = false;
    capture_->toggle();
    qint64 closedAt = -1;
    bool controlEscape = false;
    nextFrameAt_ = 0;
    const bool front = waitUntil(
        [&] {
            dumpFrame();
            // Keeps the first moment at which the view was seen out of front. It is read once a
            // poll, so the real moment may be a little earlier.
            if (closedAt < 0 && !isInFront(view))
                closedAt = hotkeyClock_.elapsed();
            // Kept once it has been true, as the wait goes on after the shortcut was seen.
            controlEscape = controlEscape || popup_->controlEscapeSeen();
            return overlayShown_ && overlayInFront();
        },
        3000);
    if (framesWanted_) {
        // Goes on for 400 ms after the wait, so that the frames also show the overlay settling in.
        QElapsedTimer filming;
        filming.start();
        while (filming.elapsed() < 400) {
            dumpFrame();
            pump(5);
        }
    }
    check(front,
        QStringLiteral("capture: the overlay in front over Task View (%1 ms after the hotkey; in front: %2)")
            .arg(hotkeyClock_.elapsed())
            .arg(windowInfo(inFront())));
    check(!controlEscape, QStringLiteral("capture: no Start menu on the way (Ctrl+Esc)"));
    // A value of -1 means that the event was not seen and fails. Ctrl up at 152 and closed at 170
    // passes; closed at 40 does not.
    check(closedAt >= 0 && ctrlUpAt >= 0 && closedAt >= ctrlUpAt,
        QStringLiteral("capture: Task View closed only once Ctrl was up (closed at %1 ms, Ctrl up at %2 ms)")
            .arg(closedAt)
            .arg(ctrlUpAt));
    const OverlayWindows overlays = overlayWindows(middle);
    if (overlays.screen) {
        // The middle is in root pixels and the image starts at its own monitor's corner. On a 1920
        // × 1080 monitor at (1920, 0) the cut moves from (2719, 419) to (799, 419).
        const QImage cut = overlays.screen->image().copy(middle.translated(-overlays.screen->nativeRect().topLeft()));
        const double x = pictureDifference(cut, beforePicture);
        // The cut has 320 × 240 = 76800 pixels, of which fewer than 3840 may differ.
        check(x < 0.05,
            QStringLiteral("capture: Task View is in the picture (%1% of the pixels differ)").arg(x * 100, 0, 'f', 1));
    } else {
        check(false, QStringLiteral("capture: an overlay over the middle of Task View"));
    }
    if (!overlays.session) {
        check(false, QStringLiteral("capture: its session"));
        return 4;
    }
    check(closedWithCancel(overlays.session), QStringLiteral("capture: closed with Cancel"));
    const bool back = waitUntil([before] { return backInFront(before); }, 1500);
    check(
        back, QStringLiteral("capture: the window from before Win+Tab in front again (%1)").arg(windowInfo(inFront())));

    pump(300);
    if (!openTaskView(QStringLiteral("window")))
        return 4;
    const std::unique_ptr<QQuickWindow> window = plainWindow(viewRect_.center() / 2);
    pressControl();
    // bringToFront holds this thread while it waits for Ctrl, so a timer here could not fire; the
    // release has to come from another thread.
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        releaseControl();
    });
    QElapsedTimer clock;
    clock.start();
    const win::BringResult code = win::bringToFront(window.get());
    // Read before the join. Otherwise a call that came back at once would seem to have taken the
    // 200 ms the thread sleeps.
    const qint64 took = clock.elapsed();
    // A std::thread that is still joinable ends the program when destroyed, so this comes before
    // any way out.
    releaser.join();
    check(code != win::NotBrought && isInFront(platform::WindowId(window->winId())),
        QStringLiteral("window: in front over Task View (bringToFront, %1 ms; in front: %2)")
            .arg(took)
            .arg(windowInfo(inFront())));
    // The thread starts a moment before the clock, so 180 leaves some room below its 200 ms.
    check(took >= 180, QStringLiteral("window: Task View closed only once Ctrl was up (%1 ms)").arg(took));
    window->hide();
    const bool backAgain = waitUntil([before] { return backInFront(before); }, 1500);
    check(backAgain,
        QStringLiteral("window: the window from before Win+Tab in front again (%1)").arg(windowInfo(inFront())));
    return allPassed_ ? 0 : 4;
}

} // namespace

// The check's destructor runs after the result is known, so the pop-up and the controller are
// cleared away after a failure too.
int runStartSearch(const QStringList& arguments)
{
    StartSearchCheck check(arguments);
    return check.run();
}

int runTaskView(const QStringList& arguments)
{
    TaskViewCheck check(arguments);
    return check.run();
}

} // namespace qx::captureplugin::preview
