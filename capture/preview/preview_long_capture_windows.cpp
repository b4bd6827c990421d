// The long-capture check's sub-checks of the long capture's own windows: the
// panel, the preview window and the strips around the region. Whether a
// window is kept out of the frames is its display affinity, as the long
// capture records it on the window; where it is, the X server says.
#include "capture/longcapture/capture_exclusion.h"
#include "capture/longcapture/long_capture.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_long_capture.h"
#include "capture/preview/preview_long_capture_run.h"
#include "capture/preview/preview_overlay_pixels.h"
#include "capture/preview/preview_window.h"
#include "capture/recording/edge_windows.h"
#include "capture/screen/capture_save.h"
#include "capture/uikit/asked_position.h"
#include "capture/uikit/window_functions.h"
#include "capture/util/capture_geometry.h"
#include "capture/util/capture_util.h"

#include "qx/platform/capture_exclusion.h"
#include "qx/platform/process.h"
#include "qx/platform/screen.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"
#include "qx/platform/window_list.h"

#include <QtCore/QDebug>
#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace qx::captureplugin::preview::long_capture {

namespace {

using capture::LongCapture;
using capture::windowRect;
using platform::WindowId;

// Gives 0 for a null window and for one with no native window yet. The handle is tested first
// because winId() would otherwise create the native window as a side effect.
WindowId idOf(const QWindow* window)
{
    return window && window->handle() ? WindowId(window->winId()) : 0;
}

QString rectText(const QRect& rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The shadow margin in the window's physical pixels.
int marginOf(const Run& r, const QWindow* window)
{
    // Scales by the window's own pixel ratio, not by the run's scale, and takes 1.0 when the ratio
    // is not positive: a margin of 12 at ratio 1.5 gives 18 pixels.
    return rounded(r.shadowMargin * (window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0));
}

// Moves all four edges outwards, so each side length grows by twice the amount: 20x20 at 10,10
// grown by 4 is 28x28 at 6,6.
QRect grown(const QRect& rect, int by)
{
    return rect.adjusted(-by, -by, by, by);
}

// Where a point of an item lies on the screen, in physical pixels: from the
// window's place as the X server has it, where the pointer finds it (Qt's
// idea of the place can lag behind a window manager).
QPoint screenPoint(QQuickWindow* window, QQuickItem* item, QPointF at)
{
    const double dpr = window->devicePixelRatio() > 0 ? window->devicePixelRatio() : 1.0;
    const QPointF scene = item->mapToScene(at);
    const auto facts = platform::windowFacts(idOf(window));
    const QPoint qt = window->mapToGlobal(QPoint(0, 0));
    // The server's rectangle is already in physical pixels. Only Qt's fallback position has to be
    // multiplied by the pixel ratio, as the offset inside the window is below.
    const QPoint origin
        = facts ? QPoint(facts->rect.x, facts->rect.y) : QPoint(rounded(qt.x() * dpr), rounded(qt.y() * dpr));
    return origin + QPoint(int(scene.x() * dpr), int(scene.y() * dpr));
}

// Empty when the pointer cannot be queried. Callers then leave the pointer where their input put
// it instead of moving it back.
std::optional<platform::ScreenPoint> cursor()
{
    if (const auto pointer = platform::queryPointer())
        return pointer->position;
    return std::nullopt;
}

// Blocks the calling thread without handling events. It serves the drag threads, while the GUI
// thread keeps running idleFor() so that the windows can react to the input.
void sleepMs(int ms)
{
    QThread::msleep(ulong(ms));
}

// The left-out rule: a window of the long capture is left out of the frames
// exactly while it, grown by its shadow, lies on the region.
void checkLeftOut(Run& r, const QWindow* window, const QString& text)
{
    // A null or hidden window passes without a verdict, so callers need not test for it first.
    if (!window || !window->isVisible())
        return;
    const int margin = marginOf(r, window);
    // The wanted fault widens the region by 16 scaled pixels on each side, so that a window just
    // beside it counts as lying on it and the comparison below no longer agrees.
    const QRect region
        = faultWanted("long-capture-left-out-wide-region") ? grown(r.region, rounded(16 * r.s)) : r.region;
    std::optional<QRect> rect;
    bool onRegion = false;
    // Place and affinity are both read again on each pass, since either can change while events
    // run. The loop ends at the first agreement or after 5000 ms of counted waits, and the last
    // values read are the ones judged.
    bool leftOut = false;
    // A window just placed is left out (or let in) once its move is handled: up to 5 s on a busy desktop.
    for (int waited = 0;; waited += 50) {
        rect = windowRect(window);
        const auto affinity = platform::displayAffinity(idOf(window));
        // With no rectangle or no affinity to read there is nothing to compare, so the check ends
        // without a failure.
        if (!rect || !affinity)
            return;
        onRegion = grown(*rect, margin).intersects(region);
        // Any affinity other than none counts as left out here, the monitor one included. The
        // preview's drag and show checks are stricter and accept excludeFromCapture alone.
        leftOut = *affinity != platform::affinity::none;
        if (leftOut == onRegion || waited >= 5000)
            break;
        idleFor(50);
    }
    qInfo().noquote() << QStringLiteral("long capture: %1 at %2,%3, shadow %4 px, on the region %5, left out %6")
                             .arg(window->title())
                             .arg(rect->x())
                             .arg(rect->y())
                             .arg(margin)
                             .arg(int(onRegion))
                             .arg(int(leftOut));
    // Both views of the place are logged on a mismatch: the server's in physical pixels and Qt's
    // frame in its own units, with the scale needed to compare them.
    if (leftOut != onRegion) {
        const QRect qt = window->frameGeometry();
        qInfo().noquote() << QStringLiteral(
            "long capture: the server has %1 at %2,%3 %4x%5, Qt at %6,%7 %8x%9 (scale %10)")
                                 .arg(window->title())
                                 .arg(rect->x())
                                 .arg(rect->y())
                                 .arg(rect->width())
                                 .arg(rect->height())
                                 .arg(qt.x())
                                 .arg(qt.y())
                                 .arg(qt.width())
                                 .arg(qt.height())
                                 .arg(window->devicePixelRatio());
    }
    r.check(leftOut == onRegion, text);
    // Stricter than the rule above: in these runs the window may neither lie on the region nor be
    // left out, so even a consistent pair of true values fails.
    if (r.has("--square") && !r.fillTall && !r.has("--preview-over") && (onRegion || leftOut))
        r.fail(QStringLiteral("square, a window beside the region must stay in the pictures others take"));
}

// The long capture's strip windows and Qt windows that are up, with their affinities.
struct OwnWindow {
    // The affinity is the one found when the list was made. saveInterface() relies on it to put
    // each window back as it was.
    WindowId id = 0;
    std::uint32_t affinity = platform::affinity::none;
};

// Every top-level window of this process that is up, but the fixture: the
// strips by their window class, the QML windows by Qt's list.
std::vector<OwnWindow> ownCaptureWindows(const Run& r)
{
    // The wanted fault drops the strips from both sources below, so the count in saveInterface()
    // falls short wherever strips are due.
    const bool qmlOnly = faultWanted("long-capture-interface-qt-only");
    const platform::ProcessId self = platform::currentProcessId();
    std::vector<WindowId> ids;
    for (const platform::ChildWindow& child : platform::listChildWindows(platform::rootWindow())) {
        if (!child.mapped || child.className != "QuilletLongCaptureEdge" || qmlOnly)
            continue;
        // The class name alone could belong to another running instance, so the owning process is
        // compared too.
        const auto facts = platform::windowFacts(child.id);
        if (facts && facts->processId == self)
            ids.push_back(child.id);
    }
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window == r.fixture || !window->isVisible() || !window->handle())
            continue;
        const auto facts = platform::windowFacts(idOf(window));
        if (!qmlOnly || !facts || facts->className != "QuilletLongCaptureEdge")
            ids.push_back(idOf(window));
    }
    // A strip that is also among Qt's top-level windows would be listed twice and inflate the
    // count. Sorting comes first because std::unique removes only neighbouring duplicates.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::vector<OwnWindow> found;
    for (WindowId id : ids)
        found.push_back({id, platform::displayAffinity(id).value_or(0)});
    return found;
}

// The strips that are to show: all four, except those on the region when the
// frames come from the screen (they would hide its border rows for good).
int stripsShown(const Run& r)
{
    // The strip thickness passed on below is at least 2 pixels and otherwise one more than the
    // rounded scale: 1.0 gives 2, 1.5 rounds to 2 and gives 3, 2.0 gives 3.
    const int whole = rounded(r.s);
    const auto list = platform::screen::monitors();
    const int index = platform::screen::monitorAt(
        list, r.region.center().x(), r.region.center().y(), platform::screen::Fallback::Nearest);
    // Without a monitor no strip can be expected, so saveInterface() then asks for one window
    // only.
    if (index < 0)
        return 0;
    const auto& m = list[std::size_t(index)].rect;
    const capture::EdgeStrips strips
        = capture::edgeRects(r.region, QRect(m.x, m.y, m.width, m.height), whole < 2 ? 2 : whole + 1);
    int shown = 0;
    // An empty strip is not counted. One that touches the region is dropped only when
    // screenFramesOnly() holds; otherwise it still counts.
    for (const QRect& strip : {strips.top, strips.bottom, strips.left, strips.right})
        shown += !strip.isEmpty() && !(capture::screenFramesOnly() && strip.intersects(r.region)) ? 1 : 0;
    return shown;
}

// The screen of the fixture window as a picture, and where it lies.
QImage fixtureScreen(const Run& r, QRect* where)
{
    // Qt's screen geometry is multiplied by the screen's ratio to get the area to grab: 1280x720
    // at ratio 1.5 becomes 1920x1080. The area is written out before the grab, so the caller has
    // it even if the picture is null.
    QScreen* screen = r.fixture->screen();
    const double dpr = screen->devicePixelRatio();
    const QRect g = screen->geometry();
    *where = QRect(rounded(g.x() * dpr), rounded(g.y() * dpr), rounded(g.width() * dpr), rounded(g.height() * dpr));
    return grabScreen(*where);
}

void saveInterface(Run& r)
{
    // Takes a picture that includes the windows normally kept out of frames: their affinities are
    // lifted, the screen is grabbed once, and the saved affinities are put back.
    std::vector<OwnWindow> windows = ownCaptureWindows(r);
    // The 1 stands for the panel, and the strips come on top. It is a lower bound because the
    // preview may be up as well.
    r.check(int(windows.size()) >= 1 + stripsShown(r),
        QStringLiteral("selection border and controls must be visible native windows"));
    for (const OwnWindow& w : windows) {
        if (w.affinity != platform::affinity::none)
            platform::setDisplayAffinity(w.id, platform::affinity::none);
    }
    QRect screen;
    const QImage grab = fixtureScreen(r, &screen);
    // Restored straight after the grab and before the picture is cut or saved, so the windows are
    // open to capture for as short a time as possible.
    for (const OwnWindow& w : windows) {
        if (w.affinity != platform::affinity::none)
            platform::setDisplayAffinity(w.id, w.affinity);
    }
    // The grab starts at the screen's corner, not at 0,0, so the fixture's area is shifted first:
    // a fixture at 2020,50 on a screen at 1920,0 is cut from 100,50.
    const QImage cut = grab.copy(r.fixtureArea().translated(-screen.topLeft()));
    r.check(!grab.isNull() && savePicture(cut, r.out.filePath(QStringLiteral("interface.png"))),
        QStringLiteral("save actual selection and controls"));
}

// A press at (x, y), a first leg of `first` pixels to the right in 16 steps
// and the rest of `total` in 20 more, then the release: real input.
void dragCursor(int x, int y, int total, int first)
{
    // Blocks for about 0.9 s in sleeps, so it must run off the GUI thread; otherwise the dragged
    // window could not handle the moves.
    platform::movePointer({x, y});
    sleepMs(15);
    platform::pressButton(platform::PointerButton::Left, true);
    // The wanted fault lets go before the first move, so the pointer travels without a held button
    // and the window should stay behind.
    if (faultWanted("long-capture-drag-release-early"))
        platform::pressButton(platform::PointerButton::Left, false);
    sleepMs(60);
    for (int i = 1; i <= 16; ++i) {
        // Multiplying before dividing keeps rounding from adding up, and the last step lands
        // exactly on the leg's end: with a first leg of 32 each step is 2 pixels and step 16 gives
        // 32.
        platform::movePointer({x + i * first / 16, y});
        sleepMs(15);
    }
    // The pause between the legs gives the window time to take up the drag before the longer part
    // follows.
    sleepMs(150);
    for (int i = 1; i <= 20; ++i) {
        platform::movePointer({x + first + i * (total - first) / 20, y});
        sleepMs(15);
    }
    sleepMs(120);
    platform::pressButton(platform::PointerButton::Left, false);
}

void dragPreviewByHeading(Run& r, QQuickWindow* preview)
{
    const auto r0 = windowRect(preview);
    if (!r0)
        return;
    // The press point is 24 right and 14 down from the window's corner, scaled.
    const QPoint p(r0->x() + rounded(24 * r.s), r0->y() + rounded(14 * r.s));
    // Compared with the preview's top-level window, since a window manager may have put it inside
    // a frame. If something else covers the point, the real press would land there, so the drag is
    // not tried.
    const WindowId hit = platform::windowHitAt(p.x(), p.y());
    if (hit == 0 || hit != platform::topLevelOf(idOf(preview))) {
        r.fail(QStringLiteral("the preview's heading must be on top where it is dragged by"));
        return;
    }
    const int first = rounded(32 * r.s);
    const int margin = marginOf(r, preview);
    // Enough travel to carry the left edge and its shadow past the region's right edge, even if
    // the first leg is lost. With scale 1, margin 12, a region ending at pixel 699 and the preview
    // at 140, it is 12 + 32 + 559 + 16 = 619, which puts the preview at 759.
    int wanted = margin + first + (r.region.x() + r.region.width() - 1 - r0->x()) + 16;
    const auto list = platform::screen::monitors();
    const int index = platform::screen::monitorAt(list, p.x(), p.y(), platform::screen::Fallback::Nearest);
    if (index >= 0) {
        const auto& work = list[std::size_t(index)].workArea;
        // Keeps the preview's right edge inside the work area. It may then still overlap the
        // region at the end, which is why the check below judges the place it really reached.
        wanted = std::min(wanted, work.x + work.width - (r0->x() + r0->width()));
    }
    const auto cursorWas = cursor();
    std::atomic_bool done{false};
    // The drag runs on its own thread so that this one can go on handling events. The lambda
    // refers to locals, so it must be joined before any return.
    std::thread drag([&] {
        dragCursor(p.x(), p.y(), wanted, first);
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    // Waits for both conditions: at least 1.5 s of events, and the drag finished.
    while (clock.elapsed() < 1500 || !done)
        idleFor(10);
    drag.join();
    idleFor(200);
    if (cursorWas)
        platform::movePointer(*cursorWas);
    const auto r1 = windowRect(preview);
    if (!r1)
        return;
    const bool leftOut = platform::displayAffinity(idOf(preview)) == platform::affinity::excludeFromCapture;
    const int dx = r1->x() - r0->x();
    qInfo().noquote() << QStringLiteral(
        "long capture: preview dragged by %1 px (wanted %2), from %3,%4 to %5,%6; region %7; left out %8")
                             .arg(dx)
                             .arg(wanted)
                             .arg(r0->x())
                             .arg(r0->y())
                             .arg(r1->x())
                             .arg(r1->y())
                             .arg(rectText(r.region))
                             .arg(int(leftOut));
    // The window may lag by as much as the first leg, plus 2 pixels either way: for 619 wanted and
    // a first leg of 32, any shift from 585 to 621 passes. The vertical place may change by 2 at
    // most.
    r.check(wanted - first - 2 <= dx && dx <= wanted + 2 && std::abs(r1->y() - r0->y()) <= 2,
        QStringLiteral("the preview must follow a drag by its heading"));
    r.check(leftOut == grown(*r1, margin).intersects(r.region),
        QStringLiteral("the preview must be left out of the frames only while over the region"));
}

// What the drag thread of "--drag-panel" saw where it held the panel over the region.
struct PanelDragState {
    QRect start; // the panel's rectangle before the drag
    QRect target; // where the drag puts it
    QRect held; // where it stood at the end of the hold
    std::uint32_t heldAffinity = platform::affinity::none;
    std::atomic_bool done{false};
};

// Lives outside the functions because the drag goes on after startPanelDrag() has returned. The
// thread writes the held values and endPanelDrag() reads them after the join; only the flag is
// polled in between, so it alone is atomic. There is room for one drag at a time.
PanelDragState panelDragState;

} // namespace

// Counts and logs but does not stop the run, so callers that cannot go on must return themselves.
void Run::fail(const QString& text)
{
    ++failures;
    qWarning().noquote() << QStringLiteral("long capture: ") + text;
}

QImage Run::solidPicture(double height, const QColor& colour) const
{
    // Only the height is scaled; the width is used as it stands. A height of 40 at scale 1.5 gives
    // 60 rows.
    QImage picture(W, rounded(height * s), QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

QImage Run::orientPicture(const QImage& picture) const
{
    // Either way the caller gets a picture with pixels of its own, so changing it leaves the
    // upright one as it was.
    return sideways ? capture::transposeImage(picture) : picture.copy();
}

QRect Run::fixtureArea() const
{
    // The origin is already physical, so only the size is scaled.
    return QRect(clientOrigin, QSize(rounded(fixture->width() * s), rounded(fixture->height() * s)));
}

int rounded(double value)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(std::lround(value));
}

QQuickItem* findBelow(QQuickWindow* window, const QString& name)
{
    return window ? findItem(window->contentItem(), name) : nullptr;
}

void checkPanel(Run& r, LongCapture& lc, QQuickWindow* panel, QSize* strip)
{
    r.check(!lc.autoScroll(), QStringLiteral("manual scrolling must be the default"));
    // Up to 100 passes of at least 10 ms each, so about a second or more, ending as soon as the
    // panel shows.
    for (int i = 0; i < 100 && !panel->isVisible(); ++i)
        idleFor(10);
    r.check(panel->isVisible(), QStringLiteral("the panel must show once the first frame is in"));
    idleFor(200);
    checkLeftOut(r, panel, QStringLiteral("the panel must be left out of the frames only on the region"));
    checkLeftOut(
        r, lc.previewWindow(), QStringLiteral("the preview must be left out of the frames only on the region"));
    if (r.fillTall) {
        const QRect rect = windowRect(panel).value_or(QRect());
        qInfo().noquote()
            << QStringLiteral("long capture: panel at %1; region %2").arg(rectText(rect), rectText(r.region));
        // Only the upper quarter is accepted: for a region from 100 with height 800, the panel's
        // bottom must lie above 300.
        r.check(r.region.contains(rect.topLeft()) && rect.bottom() < r.region.top() + r.region.height() / 4,
            QStringLiteral("a panel inside the region must stand at its top"));
    }
    // The size stored next is the reference for the speed check below, and windowShots() compares
    // against it again later through the caller.
    r.check(!lc.horizontal(), QStringLiteral("up and down must be the default"));
    *strip = panel->size();
    for (const char* name : {"longCaptureDirection", "longCaptureSpeed", "longCapturePin", "longCaptureSave",
             "longCaptureDone", "longCaptureCancel", "longCaptureCopy"}) {
        QQuickItem* button = findBelow(panel, QLatin1String(name));
        r.check(button && button->isVisible() && button->isEnabled(),
            QStringLiteral("output and mode buttons must remain visible during capture"));
    }
    if (!r.has("--interactive")) {
        // The speed is remembered and set back at the end, so the rest of the run scrolls as it
        // was configured to.
        const LongCapture::Speed speed = lc.autoScrollSpeed();
        lc.cycleAutoScrollSpeed();
        idleFor(30);
        r.check(lc.autoScrollSpeed() != speed, QStringLiteral("speed button must cycle speed modes"));
        r.check(panel->size() == *strip, QStringLiteral("speed changes must not resize the action strip"));
        lc.setAutoScrollSpeed(speed);
        idleFor(30);
    }
    r.check(lc.previewWindow() != nullptr, QStringLiteral("preview must have its own window"));
}

void previewOverRegion(Run& r, LongCapture& lc)
{
    QQuickWindow* panel = lc.panel();
    QQuickWindow* preview = lc.previewWindow();
    if (!panel || !preview)
        return;
    // The preview is hidden before it is moved, so that showing it again raises a fresh visibility
    // change at the new place.
    panel->setProperty("previewVisible", false);
    idleFor(100);
    const auto list = platform::screen::monitors();
    const int index = platform::screen::monitorAt(
        list, r.region.center().x(), r.region.center().y(), platform::screen::Fallback::Nearest);
    if (index < 0)
        return;
    const auto& m = list[std::size_t(index)].rect;
    // Normally 40 right and 60 down inside the region, scaled. The wanted fault puts it beyond the
    // region's right edge, where it has no reason to be left out.
    const QPoint offset = faultWanted("long-capture-preview-over-beside")
        ? QPoint(r.region.width() + rounded(40 * r.s), rounded(60 * r.s))
        : QPoint(rounded(40 * r.s), rounded(60 * r.s));
    const QPoint origin = r.fixture->screen()->geometry().topLeft();
    // Converts physical pixels to Qt's coordinates: take off the monitor's corner, divide by the
    // scale, add Qt's screen origin. With the region at 2120, an offset of 80, a monitor at 1920
    // and scale 2, that is (2120 + 80 - 1920) / 2 = 140 from the screen's left edge.
    capture::moveWindowTo(preview,
        QPoint(origin.x() + qRound((r.region.x() + offset.x() - m.x) / r.s),
            origin.y() + qRound((r.region.y() + offset.y() - m.y) / r.s)));
    r.leftOutOnShow = false;
    // Reads the affinity at the very moment the window turns visible. One set only later would let
    // the preview into a frame first, and the check after the wait could not tell.
    const auto connection = QObject::connect(preview, &QWindow::visibleChanged, [&r, preview](bool visible) {
        if (visible)
            r.leftOutOnShow = platform::displayAffinity(idOf(preview)) == platform::affinity::excludeFromCapture;
    });
    panel->setProperty("previewVisible", true);
    // Cut right after the property is set, so only a change raised during that call is recorded.
    // Otherwise the flag stays false and the check fails.
    QObject::disconnect(connection);
    QElapsedTimer clock;
    clock.start();
    // About 300 ms of event handling, so the second affinity check sees the settled state and not
    // the one at showing.
    while (clock.elapsed() <= 299) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    const auto rect = windowRect(preview);
    r.check(preview->isVisible() && rect && rect->intersects(r.region),
        QStringLiteral("the preview must be shown over the region for this check"));
    r.check(
        r.leftOutOnShow, QStringLiteral("a preview opened over the region must be left out of the frames as it shows"));
    r.check(platform::displayAffinity(idOf(preview)) == platform::affinity::excludeFromCapture,
        QStringLiteral("a preview shown over the region must stay left out of the frames"));
}

void turnSideways(Run& r, const LongCapture& lc, QQuickWindow* panel)
{
    idleFor(400);
    QQuickItem* button = findBelow(panel, QStringLiteral("longCaptureDirection"));
    r.check(button && button->isVisible(), QStringLiteral("the direction button must be shown"));
    if (button) {
        const QPointF centre(button->width() / 2, button->height() / 2);
        // The wanted fault aims one button width to the left, so the click misses the button's
        // centre by its full width.
        const QPointF aim = faultWanted("long-capture-turn-beside") ? centre - QPointF(button->width(), 0) : centre;
        const QPoint point = screenPoint(panel, button, aim);
        const auto cursorWas = cursor();
        platform::movePointer({point.x(), point.y()});
        idleFor(100);
        // Press and release follow each other with no events handled between them; both are worked
        // off in the wait below, before the direction is checked.
        platform::pressButton(platform::PointerButton::Left, true);
        platform::pressButton(platform::PointerButton::Left, false);
        idleFor(300);
        if (cursorWas)
            platform::movePointer(*cursorWas);
    }
    r.check(lc.horizontal(), QStringLiteral("the direction button must turn it sideways"));
}

void startPanelDrag(Run& r, QQuickWindow* panel)
{
    QQuickItem* heading = findBelow(panel, QStringLiteral("longCaptureHeading"));
    const auto start = windowRect(panel);
    if (!heading || !start) {
        r.fail(QStringLiteral("the panel must have a heading to drag it by"));
        return;
    }
    PanelDragState& state = panelDragState;
    state.start = *start;
    // A little inside the left edge and a third of the way down: for a region of 600x360 at 100,90
    // and scale 1, the target is 120,210.
    state.target = QRect(QPoint(r.region.x() + rounded(20 * r.s), r.region.y() + r.region.height() / 3), start->size());
    state.held = QRect();
    state.done = false;
    const QPoint from = screenPoint(panel, heading, QPointF(24, heading->height() / 2));
    const QPoint by = state.target.topLeft() - start->topLeft();
    // Taken here, on the GUI thread, so that the drag thread works with a plain id and never
    // touches the Qt window.
    const WindowId id = idOf(panel);
    r.panelDrag = std::jthread([from, by, id] {
        PanelDragState& s = panelDragState;
        // Thirty steps of 15 ms along a straight line, about 450 ms, with the last one exactly on
        // the end point.
        const auto along = [&](QPoint a, QPoint b) {
            for (int i = 1; i <= 30; ++i) {
                platform::movePointer({a.x() + (b.x() - a.x()) * i / 30, a.y() + (b.y() - a.y()) * i / 30});
                sleepMs(15);
            }
        };
        platform::movePointer({from.x(), from.y()});
        sleepMs(15);
        platform::pressButton(platform::PointerButton::Left, true);
        if (faultWanted("long-capture-drag-release-early"))
            platform::pressButton(platform::PointerButton::Left, false);
        sleepMs(60);
        along(from, from + by);
        // Holds still with the button down, so the panel can catch up and its affinity can be set
        // before both are read. They must be read before the way back begins.
        sleepMs(450);
        // The place comes from the top-level window, which may be a window manager's frame, while
        // the affinity is read from the panel itself. If no facts can be had, the held rectangle
        // stays empty.
        const WindowId top = platform::topLevelOf(id);
        if (const auto facts = top ? platform::windowFacts(top) : std::nullopt)
            s.held = QRect(facts->rect.x, facts->rect.y, facts->rect.width, facts->rect.height);
        s.heldAffinity = platform::displayAffinity(id).value_or(platform::affinity::none);
        along(from + by, from);
        sleepMs(120);
        platform::pressButton(platform::PointerButton::Left, false);
        // Set last, after the held values are written and the button is released.
        s.done = true;
    });
}

void endPanelDrag(Run& r, QQuickWindow* panel)
{
    // Nothing to do when no drag was started, so this may be called in any run.
    if (!r.panelDrag.joinable())
        return;
    PanelDragState& state = panelDragState;
    // Events must be handled while waiting, or the panel could not follow the pointer. The number
    // of passes is bounded, but the join after it waits for the thread in any case.
    for (int i = 0; i < 1000 && !state.done; ++i)
        idleFor(10);
    r.panelDrag.join();
    idleFor(300);
    const QRect end = windowRect(panel).value_or(QRect());
    qInfo().noquote() << QStringLiteral("long capture: panel dragged from %1 to %2 (wanted %3) and back to %4")
                             .arg(rectText(state.start), rectText(state.held), rectText(state.target), rectText(end));
    // Compares the corners only, with 2 pixels of play on each axis; the sizes are not looked at.
    const auto near
        = [](const QRect& a, const QRect& b) { return std::abs(a.x() - b.x()) <= 2 && std::abs(a.y() - b.y()) <= 2; };
    r.check(near(state.held, state.target) && near(end, state.start),
        QStringLiteral("the panel must follow a drag by its heading"));
    // The monitor affinity also passes, but only where leftOutBlack() holds.
    r.check(state.heldAffinity == platform::affinity::excludeFromCapture
            || (capture::leftOutBlack() && state.heldAffinity == platform::affinity::monitor),
        QStringLiteral("the panel dragged over the region must be left out of the frames"));
    checkLeftOut(r, panel, QStringLiteral("the panel must be left out of the frames only on the region"));
}

void windowShots(Run& r, LongCapture& lc, QQuickWindow* panel, QSize strip)
{
    savePicture(panel->grabWindow(), r.out.filePath(QStringLiteral("panel.png")));
    QQuickWindow* preview = lc.previewWindow();
    if (preview && preview->isVisible()) {
        savePicture(preview->grabWindow(), r.out.filePath(QStringLiteral("preview.png")));
        QRect where;
        // Kept from before the preview is hidden; checkHiddenPreview() uses it in place of a fresh
        // grab when its fault is wanted.
        r.previewPlaceShown = fixtureScreen(r, &where);
    }
    // Comes before the preview is dragged, so the interface picture shows the windows in their
    // undisturbed places.
    saveInterface(r);
    if (r.has("--preview-over") && preview)
        dragPreviewByHeading(r, preview);
    r.check(panel->size() == strip, QStringLiteral("status changes must not move or resize the action strip"));
}

void checkReleased(Run& r, const LongCapture& lc)
{
    QQuickWindow* panel = lc.panel();
    // The panel object must still exist but be hidden, and the preview picture must be gone. A
    // missing preview window is accepted below.
    r.check(
        panel && !panel->isVisible() && lc.preview().isNull(), QStringLiteral("panel and preview must be released"));
    if (QQuickWindow* preview = lc.previewWindow())
        r.check(!preview->isVisible(), QStringLiteral("preview window must close with the controls"));
}

void checkHiddenPreview(Run& r, const LongCapture& lc)
{
    const QQuickWindow* preview = lc.previewWindow();
    if (!preview)
        return;
    QElapsedTimer clock;
    clock.start();
    // Gives the screen about 300 ms to repaint the place the preview has left before it is read.
    while (clock.elapsed() <= 299) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    const int m = rounded(4 * r.s);
    const auto rect = windowRect(preview);
    const QRect place = grown(rect.value_or(QRect()), m);
    // The place, with a small border for edge and shadow, can be judged only where the fixture
    // shows its plain background: wholly inside the client area and clear of the region. Elsewhere
    // the check is skipped with a log line, not failed.
    if (!rect || !r.fixtureArea().contains(place) || place.intersects(grown(r.region, m))) {
        qInfo().noquote() << "long capture: the preview ended off the fixture's plain background; its place not read";
        return;
    }
    QRect screen;
    const QImage grab
        = faultWanted("long-capture-residue-while-shown") ? r.previewPlaceShown : fixtureScreen(r, &screen);
    // The older picture came without its position, so this call is made only to fill in the screen
    // rectangle that the cut below needs.
    if (faultWanted("long-capture-residue-while-shown"))
        fixtureScreen(r, &screen);
    if (grab.isNull()) {
        r.fail(QStringLiteral("the screen under the hidden preview must be readable"));
        return;
    }
    // Converted to 32 bits a pixel because the rows are read as QRgb below.
    const QImage shot = grab.copy(place.translated(-screen.topLeft())).convertToFormat(QImage::Format_RGB32);
    const QColor background(QStringLiteral("#f8f9fb"));
    int marked = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x) {
            // The differences of the three channels are summed and up to 6 is tolerated. Against
            // 248,249,251 a pixel of 246,247,249 differs by 6 and passes, while 245,247,249
            // differs by 7 and is marked.
            const int difference = std::abs(qRed(row[x]) - background.red())
                + std::abs(qGreen(row[x]) - background.green()) + std::abs(qBlue(row[x]) - background.blue());
            marked += difference > 6 ? 1 : 0;
        }
    }
    qInfo().noquote() << QStringLiteral("long capture: %1 px marked where the hidden preview was (%2)")
                             .arg(marked)
                             .arg(rectText(place));
    r.check(marked == 0, QStringLiteral("the hidden preview must leave no edge or shadow on the screen"));
}

} // namespace qx::captureplugin::preview::long_capture
