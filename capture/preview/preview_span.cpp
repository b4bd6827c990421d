/*
 * Runs three captures over two real monitors with system-wide pointer input and compares the
 * copied pictures with the plain colours put on each monitor. runSpan covers the monitors with
 * coloured windows, builds the capture with a counting copy callback and hands a Run to
 * runCaptures. For each capture that opens the overlays, selects, presses Enter and waits for the
 * copy count to rise. The overlays are looked up afresh every time, but the copy count is a
 * running total, so the captures must keep their order.
 */
#include "capture/preview/preview_span.h"

#include "capture/preview/preview_capture_state.h"
#include "capture/preview/preview_controller_check.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_overlay_driving.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture.h"
#include "capture/screen/capture_screen.h"
#include "capture/uikit/quillet_module.h"
#include "qx/platform/synthetic_input.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace qx::captureplugin::preview {

namespace {

using capture::Capture;
using capture::CaptureScreen;
using platform::PointerButton;
using platform::ScreenPoint;

const char fixtureQml[] = R"(import QtQuick
import QtQuick.Window
Window {
    property string words
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    Text {
        x: 60
        y: 60
        text: Window.window ? words : ""
        color: "#253047"
        font.pixelSize: 28
    }
}
)";

// Indexed by monitor from left to right, starting over after three. The pixel checks take the
// first for the left side of the seam and the second for the right.
const QColor fixtureColours[] = {QColor(216, 228, 248), QColor(248, 232, 208), QColor(216, 240, 216)};

QString colourText(QRgb pixel)
{
    return QStringLiteral("#%1").arg(pixel & 0xFFFFFFu, 6, 16, QLatin1Char('0'));
}

bool colourNear(QRgb pixel, const QColor& expected, int tolerance)
{
    return std::abs(qRed(pixel) - expected.red()) <= tolerance
        && std::abs(qGreen(pixel) - expected.green()) <= tolerance
        && std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

struct OverlayOnScreen {
    QQuickWindow* window;
    CaptureScreen* screen;
};

// State carried through the three captures. The overlay and session pointers belong to the capture
// that is open; openAll fetches them again for the next one.
struct Run {
    std::unique_ptr<Capture> capture;
    CopyCounter copies;
    std::vector<OverlayOnScreen> overlays;
    capture::CaptureSession* session = nullptr;
    bool passed = true;

    void check(bool ok, const QString& name) { report(passed, ok, name); }

    // The visible overlays that hold a picture, left to right.
    void findOverlays()
    {
        overlays.clear();
        for (const Overlay& shown : shownOverlays())
            if (shown.screen->hasImage())
                overlays.push_back({shown.window, shown.screen});
        // runCaptures takes index 0 as the left monitor and 1 as the right one, which holds only
        // after this sort.
        std::sort(overlays.begin(), overlays.end(), [](const OverlayOnScreen& a, const OverlayOnScreen& b) {
            return a.screen->origin().x() < b.screen->origin().x();
        });
        session = overlays.empty()
            ? nullptr
            : qobject_cast<capture::CaptureSession*>(overlays.front().window->property("session").value<QObject*>());
    }
    bool openAll()
    {
        capture->toggle();
        const int screens = int(QGuiApplication::screens().size());
        // The list is rebuilt on every poll until each screen has an overlay with a picture and
        // the session is active; a missing overlay ends in false after the wait.
        const bool up = waitFor([&] {
            findOverlays();
            return int(overlays.size()) == screens && session && session->active();
        });
        pump(400);
        return up;
    }
    bool waitCopies(int count)
    {
        // Equality, not at least, so an extra copy does not count as success.
        return waitFor([&] { return captureIdle(*capture) && copies.count == count; });
    }
    void key(int code)
    {
        QWindow* target = overlays.empty() ? nullptr : overlays.front().window;
        for (const OverlayOnScreen& overlay : overlays)
            if (overlay.window->isActive())
                target = overlay.window;
        if (target)
            tapKey(target, code);
        pump(120);
    }
    void saveOverlays(const QString& output, const QString& prefix)
    {
        for (std::size_t i = 0; i < overlays.size(); ++i)
            if (!saveShot(overlays[i].window, QDir(output).filePath(QStringLiteral("%1-%2.png").arg(prefix).arg(i))))
                passed = false;
    }
    // The selection in desktop pixels.
    QRect selectedGlobal() const
    {
        const capture::ScreenRect place = session->selection();
        return session->toGlobal(place.screen, place.rect);
    }
};

void button(bool down)
{
    platform::pressButton(PointerButton::Left, down);
    pump(80);
}

// Sixteen steps, each counted from the start so that rounding does not add up: 600 pixels across
// give 37.5 a step, and the moves land at 38, 75, 113 and so on to exactly 600.
void realDrag(QPoint from, QPoint to)
{
    platform::movePointer({from.x(), from.y()});
    pump(25);
    button(true);
    for (int k = 1; k <= 16; ++k) {
        const QPoint at(from.x() + int(std::lround(k * (to.x() - from.x()) / 16.0)),
            from.y() + int(std::lround(k * (to.y() - from.y()) / 16.0)));
        platform::movePointer({at.x(), at.y()});
        pump(25);
    }
    button(false);
}

// True when one of the seven rows about `row` holds a pixel at column `x`
// that stands out from `fixture`.
bool edgeAt(const QImage& picture, int x, int row, const QColor& fixture)
{
    // Rows outside the picture are skipped. The tolerance of 40 is wider than the 4 used for the
    // plain colours, so only a clear change counts as an edge.
    for (int y = row - 3; y <= row + 3; ++y)
        if (picture.valid(x, y) && !colourNear(picture.pixel(x, y), fixture, 40))
            return true;
    return false;
}

// The three captures; false when the overlays did not come up.
bool runCaptures(Run& run, const QString& output)
{
    if (!run.openAll()) {
        run.check(false, QStringLiteral("the overlays came up on every monitor"));
        return false;
    }
    const QRect l = run.overlays[0].screen->nativeRect();
    const QRect r = run.overlays[1].screen->nativeRect();
    log(QStringLiteral("monitors (physical): %1 at %2 · %3 at %4")
            .arg(rectText(l), shortNumber(run.overlays[0].screen->dpr()), rectText(r),
                shortNumber(run.overlays[1].screen->dpr())));

    // With 1920x1080 beside 2560x1440, tops level, top is 1079 - 380 = 699 and low is 1079 + 360 /
    // 2 = 1259, a row only the taller monitor has. Monitors ending on the same row get a low 80
    // above it.
    const bool leftShorter = l.bottom() < r.bottom();
    const QRect& shorter = leftShorter ? l : r;
    const int longerBottom = std::max(l.bottom(), r.bottom());
    const int top = shorter.bottom() - 380;
    const int low
        = l.bottom() == r.bottom() ? shorter.bottom() - 80 : shorter.bottom() + (longerBottom - shorter.bottom()) / 2;
    // The end at low must be on the taller monitor, so the drag runs down to the right when the
    // left one is shorter and up to the right otherwise. In the example it goes from 1620,699 to
    // 2220,1259.
    const QPoint from(l.right() - 299, leftShorter ? top : low);
    // The fault ends the drag short of the seam.
    const QPoint to(faultWanted("span-short-drag") ? l.right() - 10 : r.left() + 300, leftShorter ? low : top);
    // Both corners belong to a QRect, and minimum and maximum put them in order for an upward drag
    // too; the example gives 601 by 561 pixels.
    const QRect expected(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
        QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
    realDrag(from, to);
    run.check(run.session->selection().screen == CaptureScreen::spanning && run.selectedGlobal() == expected,
        QStringLiteral("a real drag over the seam selects both monitors' pixels: %1 (expected %2)")
            .arg(rectText(run.selectedGlobal()), rectText(expected)));

    int homes = 0, toolbars = 0;
    for (const OverlayOnScreen& overlay : run.overlays) {
        run.check(!overlay.screen->selection().isEmpty(),
            QStringLiteral("the selection shows on %1").arg(overlay.window->screen()->name()));
        homes += overlay.screen->home();
        const QQuickItem* toolbar = findWindowItem(overlay.window, "captureToolbar");
        toolbars += toolbar && toolbar->isVisible();
    }
    run.check(
        homes == 1 && toolbars == 1, QStringLiteral("one toolbar, on one monitor (%1, %2)").arg(homes).arg(toolbars));
    for (const OverlayOnScreen& overlay : run.overlays) {
        const QQuickItem* bar = findWindowItem(overlay.window, "captureToolbarBar");
        const QQuickItem* size = findWindowItem(overlay.window, "captureSizeBox");
        if (!overlay.screen->home() || !bar || !size)
            continue;
        const QRectF barRect(bar->mapToScene(QPointF(0, 0)), bar->size());
        const QRectF sizeRect(size->mapToScene(QPointF(0, 0)), size->size());
        run.check(size->isVisible() && !sizeRect.intersects(barRect),
            QStringLiteral("the size (%1,%2) is clear of the toolbar (%3,%4 %5x%6)")
                .arg(shortNumber(sizeRect.x()), shortNumber(sizeRect.y()), shortNumber(barRect.x()),
                    shortNumber(barRect.y()), shortNumber(barRect.width()), shortNumber(barRect.height())));
    }
    run.saveOverlays(output, QStringLiteral("span"));
    run.key(Qt::Key_Return);
    run.check(run.waitCopies(1), QStringLiteral("Enter took the picture"));
    // The picture is read only when exactly this copy has arrived; otherwise last could be empty
    // or come from another capture.
    if (run.copies.count == 1) {
        const QImage& picture = run.copies.last;
        if (!savePicture(picture, QDir(output).filePath(QStringLiteral("span-copied.png"))))
            run.passed = false;
        const QPoint origin = expected.topLeft();
        // Desktop positions become picture positions by taking off the selection's corner:
        // 1915,703 less 1620,699 is 295,4. The row lies above the end of the shorter monitor, so
        // neither sample falls into the black part.
        const QRgb left = picture.pixel(QPoint(l.right() - 4, top + 4) - origin);
        const QRgb right = picture.pixel(QPoint(r.left() + 4, top + 4) - origin);
        run.check(picture.size() == expected.size() && colourNear(left, fixtureColours[0], 4)
                && colourNear(right, fixtureColours[1], 4),
            QStringLiteral("the picture is both monitors' pixels either side of the seam (%1 | %2)")
                .arg(colourText(left), colourText(right)));
        if (l.bottom() != r.bottom()) {
            // Eight rows past the shorter monitor's end, on its side of the seam: 1915,1087 in the
            // example, inside the selection but on no monitor.
            const QPoint below(leftShorter ? l.right() - 4 : r.left() + 4, shorter.bottom() + 8);
            const QRgb pixel = picture.pixel(below - origin);
            run.check((pixel & 0xFFFFFFu) == 0,
                QStringLiteral("black below the shorter monitor (%1)").arg(colourText(pixel)));
        }
    }

    if (!run.openAll()) {
        run.check(false, QStringLiteral("the overlays came up again"));
        return false;
    }
    // The lower of the two tops, so that rows counted from z start on both monitors.
    const int z = std::max(l.top(), r.top());
    const QPoint second(l.right() - 400, z + 200);
    realDrag(second, QPoint(r.left() + 400, z + 600));
    run.check(run.session->selection().screen == CaptureScreen::spanning,
        QStringLiteral("the second selection is over both"));
    run.key(Qt::Key_1);
    realDrag(QPoint(l.right() - 200, z + 300), QPoint(r.left() + 200, z + 500));
    run.key(Qt::Key_1);
    run.check(run.session->hasAnnotations() && run.session->annotationScreen() == CaptureScreen::spanning,
        QStringLiteral("the rectangle is on the picture of both monitors"));
    run.saveOverlays(output, QStringLiteral("span-annotated"));
    run.key(Qt::Key_Return);
    run.check(run.waitCopies(2), QStringLiteral("Enter took the annotated picture"));
    if (run.copies.count == 2) {
        const QImage& picture = run.copies.last;
        if (!savePicture(picture, QDir(output).filePath(QStringLiteral("span-annotated-copied.png"))))
            run.passed = false;
        // The selection starts 200 below z and the rectangle 300, so its top edge is row 100. The
        // columns, 340 and 461 when the monitors touch, lie inside the edge's run from 200 to 601,
        // away from its corners.
        const int row = z + 300 - second.y();
        run.check(edgeAt(picture, l.right() - 60 - second.x(), row, fixtureColours[0])
                && edgeAt(picture, r.left() + 60 - second.x(), row, fixtureColours[1]),
            QStringLiteral("its top edge is in the picture on both monitors"));
    }

    if (!run.openAll()) {
        run.check(false, QStringLiteral("the overlays came up a third time"));
        return false;
    }
    const QPoint centre = r.center();
    platform::movePointer({centre.x(), centre.y()});
    pump(25);
    platform::movePointer({centre.x() + 3, centre.y() + 3});
    pump(25);
    for (int notch = 0; notch < 4; ++notch) {
        platform::turnWheel(platform::WheelDirection::Up, 1);
        pump(80);
    }
    // Each overlay must outline an area as big as the two monitors together, 4480 by 1440 in the
    // example.
    const QRect all = l.united(r);
    run.check(
        run.overlays[0].screen->hover().size() == all.size() && run.overlays[1].screen->hover().size() == all.size(),
        QStringLiteral("the wheel out past the screen outlines every monitor"));
    if (!saveShot(run.overlays[1].window, QDir(output).filePath(QStringLiteral("span-all.png"))))
        run.passed = false;
    button(true);
    button(false);
    run.check(run.session->selection().screen == CaptureScreen::spanning
            && run.session->selection().rect == QRect(QPoint(0, 0), all.size()),
        QStringLiteral("a click picks them all"));
    run.key(Qt::Key_Return);
    const bool took = run.waitCopies(3);
    run.check(took && run.copies.last.size() == all.size(),
        QStringLiteral("Enter took all of them: %1x%2").arg(run.copies.last.width()).arg(run.copies.last.height()));
    // True means the overlays came up every time; failed checks are kept in run.passed and lead to
    // another exit code.
    return true;
}

} // namespace

int runSpan(const QStringList& arguments)
{
    const QString output = valueAfter(arguments, QStringLiteral("--preview-capture-tools"), QStringLiteral("."));
    QDir().mkpath(output);
    QList<QScreen*> monitors = QGuiApplication::screens();
    if (monitors.size() < 2) {
        log(QStringLiteral("FAIL: two monitors are needed"));
        return 5;
    }
    // The same left-to-right order that findOverlays gives the overlays later, so that a colour
    // index means the same monitor in both lists.
    std::sort(monitors.begin(), monitors.end(),
        [](const QScreen* a, const QScreen* b) { return a->geometry().x() < b->geometry().x(); });

    QQmlEngine engine;
    uikit::prepareEngine(engine);
    QQmlComponent component(&engine);
    std::vector<std::unique_ptr<QQuickWindow>> fixtures;
    for (int i = 0; i < int(monitors.size()); ++i) {
        QQuickWindow* fixture
            = createFixtureWindow(component, fixtureQml, QUrl(QStringLiteral("qrc:/span-fixture.qml")));
        if (!fixture)
            return 3;
        fixtures.emplace_back(fixture);
        fixture->setColor(fixtureColours[i % 3]);
        fixture->setProperty("words", QStringLiteral("跨屏截图验证 · %1").arg(monitors[i]->name()));
        fixture->setScreen(monitors[i]);
        fixture->setGeometry(monitors[i]->geometry());
        fixture->showFullScreen();
    }
    // Time for the fixtures to reach the screens before the capture takes its picture; otherwise
    // the copied pixels would be those of the desktop.
    pump(600);

    Run run;
    Capture::Callbacks callbacks;
    callbacks.copyShot = run.copies.slot();
    run.capture = std::make_unique<Capture>(&engine, std::move(callbacks));
    const std::optional<platform::PointerState> pointer = platform::queryPointer();

    const bool ran = runCaptures(run, output);
    // Ended here by hand: capture is the first member of Run and would be destroyed last, after
    // the copy counter that its callback was made from.
    run.capture.reset();
    // The pointer goes back even when the overlays did not come up, and stays where it is if its
    // position could not be read before.
    if (pointer)
        platform::movePointer(pointer->position);
    if (!ran)
        return 4;
    for (const auto& fixture : fixtures)
        fixture->hide();
    // The wait lets the hiding finish first, so its warnings are in the count too.
    pump(200);
    const int warnings = warningCount();
    log(QStringLiteral("%1 · %2 warning(s)")
            .arg(run.passed ? QStringLiteral("all passed") : QStringLiteral("FAILED"))
            .arg(warnings));
    return run.passed ? std::min(warnings, 100) : 1;
}

} // namespace qx::captureplugin::preview
