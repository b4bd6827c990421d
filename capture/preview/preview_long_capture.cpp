/*
 * Checks the long capture end to end: it paints a page whose pixels are known, captures it while
 * it scrolls, and compares the exported picture with the rows that were shown. runLongCapture
 * reads the arguments into one Run, which the helpers share by reference, and hands over to
 * explicitRegion for a place given in numbers or to generatedRun for the check's own page. Both
 * start a capture through Controller, whose callbacks write results back into the Run, so the Run
 * must outlive it. A driver then scrolls or waits, and the outcome is checked. The result is 3
 * when the set-up fails, else the number of failures.
 */
#include "capture/preview/preview_long_capture.h"

#include "capture/longcapture/long_capture.h"
#include "capture/longcapture/scroll_stitcher.h"
#include "capture/pins/pin_manager.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_long_capture_run.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/uikit/quillet_module.h"
#include "capture/uikit/window_functions.h"
#include "qx/platform/screen.h"
#include "qx/platform/spawn.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QThread>
#include <QtCore/QTranslator>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPointingDevice>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace qx::captureplugin::preview {

namespace {

using capture::CaptureSession;
using capture::LongCapture;
using long_capture::findBelow;
using long_capture::rounded;
using long_capture::Run;

// In logical pixels: 80 rows of 36 make 2880. fixtureQml repeats the number in its scroll limit
// and content sizes, so the two must change together.
constexpr int pageRows = 2880;
// The share of the picture that frames from the screen may leave unseen: the
// places the check's own windows cover briefly as they pass over the region.
constexpr double maximumUnseenPercent = 1;

// scrollY is in logical pixels along the scrolling direction. One wheel notch of 120 moves it by
// 72, and scrollTo clamps it and snaps it to a whole physical pixel: at a ratio of 1.5, 71 becomes
// 106.5, rounds to 107 and is stored as 71.33. Sideways the bars stand left and right of a 360
// wide view, and a vertical wheel moves the page only with wheelTurns. The view is not
// interactive, so a drag cannot move the page behind the check's back.
const QByteArray fixtureQml = R"(import QtQuick
import QtQuick.Window
Window {
    id: fixture
    required property int viewport
    required property url headerSource
    required property url bodySource
    required property url footerSource
    required property bool sideways
    required property bool wheelTurns
    property real scrollY: 0
    readonly property int farthest: 2880 - (sideways ? 360 : viewport)
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    function scrollTo(y) {
        scrollY = Math.round(Math.max(0, Math.min(farthest, y)) * dpr) / dpr
    }
    width: 1060
    height: 720
    x: 80
    y: 60
    title: "Quillet long capture test"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "#f8f9fb"
    Text {
        x: 20
        y: 16
        text: "长截图验证 · 在下方区域滚动，Enter 完成"
        color: "#1c293a"
    }
    Item {
        objectName: "longCaptureRegion"
        x: 20
        y: 48
        width: fixture.sideways ? 440 : 600
        height: fixture.sideways ? 600 : fixture.viewport + 80
        Image {
            width: fixture.sideways ? 40 : 600
            height: fixture.sideways ? 600 : 40
            source: fixture.headerSource
            sourceSize.width: width * fixture.dpr
            smooth: false
        }
        Flickable {
            id: view
            x: fixture.sideways ? 40 : 0
            y: fixture.sideways ? 0 : 40
            width: fixture.sideways ? 360 : 600
            height: fixture.sideways ? 600 : fixture.viewport
            contentWidth: fixture.sideways ? 2880 : 600
            contentHeight: fixture.sideways ? 600 : 2880
            contentX: fixture.sideways ? fixture.scrollY : 0
            contentY: fixture.sideways ? 0 : fixture.scrollY
            interactive: false
            clip: true
            Image {
                width: fixture.sideways ? 2880 : 600
                height: fixture.sideways ? 600 : 2880
                source: fixture.bodySource
                sourceSize.width: width * fixture.dpr
                smooth: false
            }
            WheelHandler {
                enabled: !fixture.sideways || fixture.wheelTurns
                orientation: Qt.Vertical
                onWheel: event => {
                    fixture.scrollTo(fixture.scrollY - event.angleDelta.y / 120 * 72)
                    event.accepted = true
                }
            }
            WheelHandler {
                enabled: fixture.sideways
                orientation: Qt.Horizontal
                onWheel: event => {
                    fixture.scrollTo(fixture.scrollY - event.angleDelta.x / 120 * 72)
                    event.accepted = true
                }
            }
        }
        Image {
            x: fixture.sideways ? 400 : 0
            y: fixture.sideways ? 0 : fixture.viewport + 40
            width: fixture.sideways ? 40 : 600
            height: fixture.sideways ? 600 : 40
            source: fixture.footerSource
            sourceSize.width: width * fixture.dpr
            smooth: false
        }
    }
}
)";

QFont pageFont(double s, int weight)
{
    QFont font(QStringLiteral("Segoe UI"));
    // The pictures are painted in physical pixels, so the size is given in pixels and scaled here;
    // a point size would depend on the image's own resolution.
    font.setPixelSize(rounded(16 * s));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

// Needs r.s, r.W and r.out to be set. The same three pictures serve as the page on screen and as
// the source of the expected result, so rounding or font differences between machines cannot show
// up as a mismatch.
void makePictures(Run& r)
{
    const double s = r.s;
    r.header = r.solidPicture(40, QColor(QStringLiteral("#e7edf5")));
    {
        // The inner block ends the painter before the picture is read again for saving. The body
        // and the footer are painted the same way.
        QPainter p(&r.header);
        p.setFont(pageFont(s, 600));
        p.drawText(QPointF(16 * s, 26 * s), QStringLiteral("Quillet · scrolling capture verification"));
    }
    r.body = r.solidPicture(pageRows, Qt::white);
    {
        QPainter p(&r.body);
        p.setFont(pageFont(s, QFont::Normal));
        // Rows must differ from one another, or a shift by whole rows would look the same to the
        // stitcher and to the comparison. Row i = 3 reads 004, item 122 and 26, with its block at
        // x = 489 and hue 93; the block's place repeats after seven rows, but the numbers go on.
        for (int i = 0; i < 80; ++i) {
            p.fillRect(QRect(0, rounded(36 * i * s), r.W, rounded(36 * s)),
                i % 2 ? QColor(QStringLiteral("#f4f7fb")) : QColor(Qt::white));
            p.setPen(QColor(QStringLiteral("#1c293a")));
            p.drawText(QPointF(16 * s, (36 * i + 24) * s),
                QStringLiteral("%1  中文滚动验证 · item %2 · %3")
                    .arg(i + 1, 3, 10, QLatin1Char('0'))
                    .arg(11 + 37 * i)
                    .arg(i * i + 17));
            p.fillRect(QRect(rounded((450 + 13 * (i % 7)) * s), rounded(36 * i * s) + rounded(9 * s), rounded(24 * s),
                           rounded(18 * s)),
                QColor::fromHsv((31 * i) % 360, 130, 170, 255));
        }
    }
    r.footer = r.solidPicture(40, QColor(QStringLiteral("#dae2ec")));
    {
        QPainter p(&r.footer);
        p.fillRect(QRect(rounded(16 * s), rounded(14 * s), rounded(200 * s), rounded(4 * s)),
            QColor(QStringLiteral("#8392a5")));
    }
    // References, so no picture is copied. The names must match the files that generatedRun gives
    // to the fixture as its image sources.
    const struct {
        const QImage& picture;
        const char* name;
    } files[] = {{r.header, "header"}, {r.body, "body"}, {r.footer, "footer"}};
    for (const auto& f : files) {
        const QString name = QLatin1String(f.name);
        // Only the saved file is turned for a sideways page. The picture in the Run stays upright,
        // because compareWithPage puts the expected result together upright and turns it at the
        // end.
        if (!savePicture(r.orientPicture(f.picture), r.out.filePath(name + QStringLiteral(".png"))))
            r.fail(QStringLiteral("save ") + name);
    }
}

// The top-level window whose property "capture" holds the long capture.

// The top-level window whose property "capture" holds the long capture.
QQuickWindow* findPanel()
{
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        // A window without such a property yields an empty variant, so both the pointer and the
        // cast are null and the window is passed over.
        if (qobject_cast<LongCapture*>(w->property("capture").value<QObject*>()))
            return qobject_cast<QQuickWindow*>(w);
    }
    return nullptr;
}

// A press and a release at the item's centre, sent at once to the panel.
void clickAction(Run& r, QQuickWindow* panel, const QString& name)
{
    QQuickItem* item = findBelow(panel, name);
    if (!item) {
        r.fail(QStringLiteral("missing action button"));
        return;
    }
    // The item's own centre is mapped into the window's scene and rounded to a whole pixel: an
    // item of 32 x 32 at (100, 8) is clicked at (116, 24). The clamp keeps the rounded value
    // within the range of int.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QPointF point(std::clamp<double>(std::round(centre.x()), INT_MIN, INT_MAX),
        std::clamp<double>(std::round(centre.y()), INT_MIN, INT_MAX));
    const QPointF global = panel->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
        QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(panel, &press);
    // The held buttons describe the state after the event, so the release names the left button as
    // its cause but reports none as held.
    QMouseEvent release(QEvent::MouseButtonRelease, point, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
        QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(panel, &release);
}

bool capturing(const LongCapture& lc)
{
    return lc.isRunning();
}

// The scroll positions to visit after r.startScroll, in logical pixels. Steps of 120 in a view of
// 360 leave 240 rows in common between neighbouring positions, which the stitcher can match. Going
// up from 2520 the list is 2400, 2280 and so on to 0; with another viewport it ends at the last
// value that is not negative.
std::vector<int> scriptedSequence(const Run& r)
{
    std::vector<int> values;
    if (r.has("--up")) {
        for (int y = r.startScroll - 120; y >= 0; y -= 120)
            values.push_back(y);
    } else if (r.has("--both")) {
        // The run starts at 720, goes back to 480, turns, passes its start on the way to 1080 and
        // turns again to end at 0. The picture must therefore grow at both ends and not repeat
        // rows seen before: with a view of 360 it holds page rows 0 to 1440.
        values = {600, 480, 600, 720, 840, 960, 1080, 960, 840, 720, 600, 480, 360, 240, 120, 0};
    } else {
        for (int y = 120; y <= 1440; y += 120)
            values.push_back(y);
    }
    return values;
}

// Moves the page and widens the range of positions shown, from which compareWithPage works out the
// expected rows. A scroll that bypasses this function needs its own update of lowest and highest.
// The property is written directly, without the clamp of scrollTo, so y must already be a valid
// position. The wait lets the page be drawn and frames arrive.
void scrollFixture(Run& r, QQuickWindow* fixture, int y, int ms)
{
    fixture->setProperty("scrollY", y);
    r.lowest = std::min(r.lowest, y);
    r.highest = std::max(r.highest, y);
    idleFor(ms);
}

// The strips and the panel are native windows of their own. A strip that
// the monitor's border pushes onto the region is not drawn here (X11 cannot
// leave it out of the frames), so it is not counted.

struct ChannelDifference {
    int most = 0;
    int unseen = 0; // pixels left out as the picture's unseen places
};

// The largest difference of a colour channel between the pictures; 255 when
// their sizes differ. With `unseenAllowed`, a pixel that holds the picture's
// unseen grey is counted instead: no frame showed that place of the page.
ChannelDifference maximumChannelDifference(const QImage& result, const QImage& expected, bool unseenAllowed)
{
    // 255 is far above the limit in compareWithPage, so a wrong size fails there without a test of
    // its own, and the loops below can rely on equal bounds.
    if (result.size() != expected.size())
        return {255, 0};
    // Both pictures get the same layout of 32 bits a pixel, so that a scan line can be read as
    // QRgb values whatever format came in.
    const QImage a = result.convertToFormat(QImage::Format_RGB32);
    const QImage b = expected.convertToFormat(QImage::Format_RGB32);
    ChannelDifference d;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // The worst channel counts, not the sum: (200, 100, 50) against (201, 98, 50) gives 2,
            // which is already too much for the caller's limit of less than 2.
            const int most = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                std::abs(qBlue(pa[x]) - qBlue(pb[x]))});
            // A pixel that equals the page is not counted as unseen, even if the page happens to
            // have that very grey there.
            if (most > 0 && unseenAllowed && pa[x] == capture::ScrollStitcher::unseen)
                ++d.unseen;
            else
                d.most = std::max(d.most, most);
        }
    }
    return d;
}

// Expects the header once, then the page rows from the lowest position to the highest plus one
// view, then the footer once. At scale 1 the default run covers positions 0 to 1560 with a view of
// 360, so F is 1920, and bars of 40 rows each make the picture 2000 high.
int compareWithPage(Run& r, const LongCapture& lc)
{
    const int F = rounded((r.highest + r.viewport - r.lowest) * r.s);
    QImage expected(r.W, r.header.height() + F + r.footer.height(), QImage::Format_RGB32);
    {
        QPainter p(&expected);
        // The new image holds undefined pixels until it is painted. Source mode overwrites them
        // instead of blending with them, and the three parts together cover every row.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, r.header);
        p.drawImage(QPoint(0, r.header.height()), r.body, QRect(0, rounded(r.lowest * r.s), r.W, F));
        p.drawImage(0, r.header.height() + F, r.footer);
    }
    if (r.sideways) {
        expected = capture::transposeImage(expected);
        r.check(lc.horizontal(), QStringLiteral("the capture must have gone sideways (the button, or seen)"));
    }
    savePicture(expected, r.out.filePath(QStringLiteral("expected.png")));
    savePicture(r.result, r.out.filePath(QStringLiteral("result.png")));
    // Frames from the screen leave out the places the windows covered; what no
    // frame showed uncovered stays unseen in the picture.
    // A window that stood over the page the whole time must not pass as
    // unseen: only a small share may be left out of the comparison.
    const bool screenFrames = r.has("--screen-frames");
    // Only frames from the screen may have unseen places. In the other runs the same grey counts
    // as an ordinary difference and fails the check.
    const ChannelDifference difference = maximumChannelDifference(r.result, expected, screenFrames);
    r.check(difference.most < 2,
        QStringLiteral("WGC output must match the page geometry and both fixed bars within one colour level"));
    qInfo().noquote() << QStringLiteral("long capture: maximum channel difference %1").arg(difference.most);
    if (screenFrames) {
        // The product is taken in 64 bits, and the floor of 1 keeps an empty picture from dividing
        // by zero. For 600 x 2000 the limit of 1 % allows 12000 unseen pixels.
        const double unseenPercent
            = 100.0 * difference.unseen / std::max<qint64>(1, qint64(expected.width()) * expected.height());
        qInfo().noquote() << QStringLiteral("long capture: %1 px never seen uncovered (%2 %)")
                                 .arg(difference.unseen)
                                 .arg(unseenPercent, 0, 'f', 2);
        r.check(unseenPercent <= maximumUnseenPercent,
            QStringLiteral("at most %1 % of the picture may be left unseen; %2 % was never seen uncovered")
                .arg(maximumUnseenPercent)
                .arg(unseenPercent, 0, 'f', 2));
    }
    qInfo().noquote() << QStringLiteral("long capture: %1 x %2, expected %3 x %4, %5 failures")
                             .arg(r.result.width())
                             .arg(r.result.height())
                             .arg(expected.width())
                             .arg(expected.height())
                             .arg(r.failures);
    return r.failures;
}

// The capture controller with the check's own callbacks: it plays the shell's
// part for each output and keeps what reaches it.
struct Controller {
    // Declared before the capture, which asks for it through a callback, so that it is also
    // destroyed after it. That callback holds this object's address, so the controller must stay
    // where it was built.
    std::unique_ptr<capture::PinManager> pins = std::make_unique<capture::PinManager>(capture::PinManager::Callbacks{});
    std::unique_ptr<capture::Capture> capture;

    // `all`: the seven callbacks of a generated run, else those of an explicit region.
    Controller(QQmlEngine& engine, Run& r, bool all)
    {
        capture::Capture::Callbacks callbacks;
        // The flags set by the callbacks tell outputRoutes which way the picture left the capture.
        // Here editorOpened marks the editor's route; the copy route sets copied instead.
        callbacks.editPicture = [&r](const QImage& picture) {
            r.result = picture;
            r.exported = true;
            r.editorOpened = true;
        };
        // Rewritten twice a second: a copy that cannot be written is logged
        // once, when the copies begin to fail, and the run goes on.
        callbacks.copyText = [&r](const QString& text) {
            r.diagnosticsFailing
                = !writeOutput(r.out.filePath(QStringLiteral("diagnostics.txt")), text.toUtf8(), r.diagnosticsFailing);
        };
        callbacks.pins = [this] { return pins.get(); };
        if (all) {
            callbacks.copyShot = [&r](const QImage& picture, const QByteArray&, const QString& identity,
                                     const capture::Capture::Lines&) {
                // One callback serves both kinds of capture, and startFromSelection raises
                // regularCopy around the first one. The early return keeps that picture out of
                // r.result and leaves exported and copied unset, so that they speak for the long
                // capture alone.
                if (r.regularCopy) {
                    r.check(
                        !identity.isEmpty(), QStringLiteral("regular capture must supply its own clipboard identity"));
                    r.identity = identity;
                    return;
                }
                r.check(identity.isEmpty(),
                    QStringLiteral("long capture must not inherit the preceding screenshot's identity"));
                r.result = picture;
                r.exported = true;
                r.copied = true;
            };
            callbacks.keepShot = [&r](const QImage& picture, const QByteArray&, const capture::Capture::Lines&) {
                r.result = picture;
                r.exported = true;
            };
            callbacks.saveFolder = [&r] { return r.out.absolutePath(); };
            callbacks.saveResult = [&r](const QString&, const QString& error) {
                r.check(error.isEmpty(), QStringLiteral("save exported image"));
                // Set after a failed save too: it means that the answer has come, which ends the
                // wait in outputRoutes. The failure itself is recorded by the check above.
                r.saved = true;
            };
            // The identity the controller keeps for its last shot.
            callbacks.shotTaken = [&r](capture::Capture::CapturedShot shot) { r.keptIdentity = shot.id; };
        }
        capture = std::make_unique<capture::Capture>(&engine, std::move(callbacks));
    }
    ~Controller()
    {
        // The capture goes first, while the pins its callback hands out still exist; only then are
        // the pins closed.
        capture.reset();
        pins->closeAll();
        // A closed pin's window goes in a queued call: run it while the
        // application can still end the window's timers.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    LongCapture* longCapture() const { return capture->longCapture(); }
};

struct Overlay {
    CaptureSession* session = nullptr;
    capture::CaptureScreen* screen = nullptr;
};

// The overlay whose screen holds the region, once the capture shows it.
std::optional<Overlay> overlayHolding(const QRect& region)
{
    // Looks up to 500 times with at least 10 ms between, so it gives up after about five seconds
    // at the earliest. The events handled in idleFor are what let the overlay appear at all. The
    // region must lie wholly on one screen; one that spans two is not found.
    for (int i = 0; i < 500; ++i) {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            auto* screen = qobject_cast<capture::CaptureScreen*>(window->property("screenModel").value<QObject*>());
            auto* session = qobject_cast<CaptureSession*>(window->property("session").value<QObject*>());
            if (screen && session && session->active() && QRect(screen->origin(), screen->pixels()).contains(region))
                return Overlay{session, screen};
        }
        idleFor(10);
    }
    return std::nullopt;
}

// The region dragged out on the overlay's screen, in its physical pixels.
void selectRegion(const Overlay& o, const QRect& region)
{
    // The session takes positions relative to its screen: with an origin of (1920, 0), a region
    // starting at (2000, 100) is pressed at (80, 100). bottomRight of a QRect is its last pixel,
    // not the one beyond it, so the drag ends inside the region.
    const QPoint origin = o.screen->origin();
    const int index = o.screen->index();
    o.session->pointerPressed(index, region.topLeft() - origin, Qt::LeftButton);
    o.session->pointerMoved(index, region.bottomRight() - origin);
    o.session->pointerReleased(index, region.bottomRight() - origin, Qt::LeftButton);
}

// A plain capture over all screens, the region selected on it and the long
// capture started from it; first, with "--preceding-capture", a regular copy.
// False, with the warning logged, when no overlay holds the region.
bool startFromSelection(Run& r, Controller& controller, const char* missing)
{
    controller.capture->toggle();
    idleFor(300);
    std::optional<Overlay> overlay = overlayHolding(r.region);
    if (!overlay) {
        qWarning().noquote() << missing;
        return false;
    }
    selectRegion(*overlay, r.region);
    if (r.has("--preceding-capture")) {
        // Raised only around act, and the identities are compared right after it without a wait.
        // The copy and the shotTaken callback must therefore both have run by the time act
        // returns.
        r.regularCopy = true;
        // With this fault wanted, Cancel takes the place of Copy, so no copy is asked for and the
        // identity check below is left without one to match.
        overlay->session->act(
            faultWanted("long-capture-preceding-no-copy") ? CaptureSession::Cancel : CaptureSession::Copy);
        r.check(!r.identity.isEmpty() && r.identity == r.keptIdentity,
            QStringLiteral("remember the regular capture before starting a long capture"));
        r.regularCopy = false;
        idleFor(400);
        controller.capture->toggle();
        idleFor(300);
        // The first overlay's pointers belong to the capture that has just ended, so the overlay
        // is looked up afresh and the region selected again before Long is requested.
        overlay = overlayHolding(r.region);
        if (!overlay) {
            qWarning().noquote() << missing;
            return false;
        }
        selectRegion(*overlay, r.region);
    }
    overlay->session->act(CaptureSession::Long);
    return true;
}

QQuickWindow* waitForPanel()
{
    // Gives the panel at least three seconds to appear. Each turn idles first, as the window can
    // only come up while events are handled.
    for (int i = 0; i < 300; ++i) {
        idleFor(10);
        if (QQuickWindow* panel = findPanel())
            return panel;
    }
    return nullptr;
}

// Must come before the results are judged: the callbacks arrive while events are handled here, and
// checkReleased looks at a capture that has ended. After about five seconds a capture still
// running is recorded as a failure.
void releaseWait(Run& r, const LongCapture& lc)
{
    for (int i = 0; i < 500 && capturing(lc); ++i)
        idleFor(10);
    r.check(!capturing(lc), QStringLiteral("capture must finish and release its stream"));
    long_capture::checkReleased(r, lc);
}

// Judges which callbacks ran. Returns -1 when a picture was exported and its pixels are still to
// be compared, or the failure count after a cancel, where there is no picture to compare. When the
// picture is missing that is recorded, and the result is still -1.
int outputRoutes(Run& r, Controller& controller)
{
    const bool cancel = r.has("--cancel");
    // An equality, so it fails in both directions: when the copy button did not copy, and when
    // something was copied without being asked for. The editor test below works the same way, so a
    // run without an output flag has to end in the editor.
    r.check(r.copied == r.has("--copy"), QStringLiteral("copy button must use the copy callback"));
    r.check(r.editorOpened == !(r.has("--copy") || r.has("--save") || r.has("--pin") || cancel),
        QStringLiteral("only Done opens the editor"));
    if (r.has("--save")) {
        // The result of a save may come after the capture has ended, so it gets about three more
        // seconds.
        for (int i = 0; i < 300 && !r.saved; ++i)
            idleFor(10);
        r.check(r.saved, QStringLiteral("save must complete before the test ends"));
    }
    if (r.has("--pin")) {
        // Counted before closeAll, which would leave nothing to count.
        r.check(controller.pins->pins().size() == 1, QStringLiteral("pin action must create one pin"));
        controller.pins->closeAll();
    }
    if (cancel) {
        r.check(!r.exported && r.result.isNull(), QStringLiteral("cancel must not export a picture"));
        qInfo().noquote() << QStringLiteral("long capture: cancelled, %1 failures").arg(r.failures);
        return r.failures;
    }
    r.check(r.exported && !r.result.isNull(), QStringLiteral("capture must export a picture"));
    return -1;
}

QString importPath()
{
    const QString app = qEnvironmentVariable("QX_APP_DIR");
    // An unset or empty variable gives an empty path, and prepare then adds no import path.
    return app.isEmpty() ? QString() : QDir(app).filePath(QStringLiteral("qml"));
}

void prepare(QQmlEngine& engine)
{
    uikit::prepareEngine(engine);
    if (const QString path = importPath(); !path.isEmpty())
        engine.addImportPath(path);
}

// Captures whatever stands at the given place, as in --region 100,200,600,440 in physical pixels.
// The content is unknown, so only the export of a picture is checked and nothing is compared.
int explicitRegion(Run& r)
{
    const QStringList parts = valueAfter(r.arguments, QStringLiteral("--region")).split(QLatin1Char(','));
    // Text that is not a number becomes 0, so an unreadable width or height leaves the region
    // empty and is turned down just below.
    if (parts.size() == 4)
        r.region = QRect(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());
    if (r.region.isEmpty()) {
        qWarning().noquote() << "long capture: --region x,y,w,h";
        return 3;
    }
    // Declared before the controller, which keeps a pointer to it, so that the engine is destroyed
    // last.
    QQmlEngine engine;
    prepare(engine);
    Controller controller(engine, r, false);
    if (!startFromSelection(r, controller, "long capture: no capture overlay over the region"))
        return 3;
    if (!waitForPanel()) {
        qWarning().noquote() << "long capture: no long capture panel";
        return 3;
    }
    LongCapture& lc = *controller.longCapture();
    const bool automatic = r.has("--auto");
    if (automatic)
        lc.setAutoScroll(true);
    QElapsedTimer clock;
    clock.start();
    while (capturing(lc) && clock.elapsed() < (automatic ? 30000 : 60000)) {
        idleFor(10);
        // Roughly once a second: a turn at 3005 ms asks for a copy, one at 3015 ms does not. The
        // extra copy after the loop records the final state whatever the timing was.
        if (clock.elapsed() % 1000 < 12)
            lc.copyDiagnostics();
    }
    lc.copyDiagnostics();
    if (capturing(lc))
        lc.finish();
    for (int i = 0; i < 500 && capturing(lc); ++i)
        idleFor(10);
    // The end of the capture and the arrival of its picture are separate events, so the picture
    // gets a wait of its own of about a second.
    for (int i = 0; i < 100 && r.result.isNull(); ++i)
        idleFor(10);
    r.check(!r.result.isNull(), QStringLiteral("capture must export a picture"));
    savePicture(r.result, r.out.filePath(QStringLiteral("result.png")));
    qInfo().noquote() << QStringLiteral("long capture: region %1,%2 %3x%4, result %5 x %6, %7 failures")
                             .arg(r.region.x())
                             .arg(r.region.y())
                             .arg(r.region.width())
                             .arg(r.region.height())
                             .arg(r.result.width())
                             .arg(r.result.height())
                             .arg(r.failures);
    return r.failures;
}

// The check moves the page itself in fixed steps, then presses one output button.
void scriptedDriver(Run& r, LongCapture& lc, QQuickWindow* panel, QSize strip)
{
    idleFor(100);
    if (r.has("--drag-panel"))
        long_capture::startPanelDrag(r, panel);
    for (int y : scriptedSequence(r))
        scrollFixture(r, r.fixture, y, 150);
    long_capture::endPanelDrag(r, panel);
    long_capture::windowShots(r, lc, panel, strip);
    lc.copyDiagnostics();
    if (r.has("--cancel")) {
        clickAction(r, panel, QStringLiteral("longCaptureCancel"));
    } else {
        // The downward run makes one more step and presses the button after about 20 ms instead of
        // 150. scrollFixture has raised highest to 1560 by then, so the comparison fails unless
        // finishing still takes in this last movement. The other two sequences already end at
        // their last position.
        if (!r.has("--up") && !r.has("--both"))
            scrollFixture(r, r.fixture, 1560, 20);
        clickAction(r, panel,
            r.has("--copy")       ? QStringLiteral("longCaptureCopy")
                : r.has("--save") ? QStringLiteral("longCaptureSave")
                : r.has("--pin")  ? QStringLiteral("longCapturePin")
                                  : QStringLiteral("longCaptureDone"));
    }
}

// Someone scrolls and presses the buttons by hand, so the position is read from the page in each
// turn to keep lowest and highest up to date. After two minutes the capture is cancelled; unless
// --cancel was given, the missing picture then fails in outputRoutes.
void interactiveDriver(Run& r, LongCapture& lc, QQuickWindow* fixture)
{
    QElapsedTimer clock;
    clock.start();
    while (capturing(lc) && clock.elapsed() < 120000) {
        const int y = rounded(fixture->property("scrollY").toDouble());
        r.lowest = std::min(r.lowest, y);
        r.highest = std::max(r.highest, y);
        idleFor(10);
    }
    if (capturing(lc))
        lc.cancel();
}

// The page shown by a second process of this program, for automatic scrolling.
struct FixtureProcess {
    QProcess process;

    bool start(const Run& r)
    {
        // The second process gets the same options so that its page looks the same. --auto goes,
        // or it would start a further automatic run; --mouse-in goes with it, because
        // runLongCapture refuses it without --auto. A folder of its own keeps its pictures from
        // overwriting this run's, and --fixture-only makes it stop once the page is shown.
        QStringList arguments = r.arguments;
        arguments.removeAll(QStringLiteral("--auto"));
        arguments.removeAll(QStringLiteral("--mouse-in"));
        const qsizetype at = arguments.indexOf(QStringLiteral("--preview-long-capture"));
        if (at >= 0 && at + 1 < arguments.size())
            arguments[at + 1] = r.out.filePath(QStringLiteral("auto-fixture"));
        arguments << QStringLiteral("--fixture-only") << QStringLiteral("--fixture-of")
                  << QString::number(QCoreApplication::applicationPid());
        process.start(QCoreApplication::applicationFilePath(), arguments, QIODevice::ReadWrite);
        return process.waitForStarted(3000);
    }
    bool running() const { return process.state() == QProcess::Running; }
    // The window under the region's centre belongs to the fixture process.
    bool underRegion(const QRect& region) const
    {
        if (!running())
            return false;
        const auto facts = platform::windowFacts(platform::windowAtPoint(region.center().x(), region.center().y()));
        // Compares processes rather than titles: another window over the centre, even one that
        // looks the same, does not count.
        return facts && facts->processId == static_cast<platform::ProcessId>(process.processId());
    }
    void stop()
    {
        if (!running())
            return;
        // Asks the process to end and forces it only when it has not done so within three seconds.
        process.terminate();
        if (!process.waitForFinished(3000)) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
};

// The long capture scrolls the page by itself until it ends.
int automaticDriver(Run& r, LongCapture& lc, FixtureProcess& fixture)
{
    // Looked up again although generatedRun has tested it, because the overlay and the panel have
    // come up since. Scrolling must not start over another program's window.
    if (!fixture.underRegion(r.region)) {
        lc.cancel();
        fixture.stop();
        return 3;
    }
    std::optional<platform::ScreenPoint> cursorWas;
    if (r.has("--mouse-in")) {
        // The old position is kept only if it could be read; otherwise the cursor stays where the
        // test put it.
        if (const auto pointer = platform::queryPointer())
            cursorWas = pointer->position;
        const QPoint centre = r.region.center();
        r.check(platform::movePointer({centre.x(), centre.y()}) == platform::error::success,
            QStringLiteral("the cursor must go to the region's centre"));
    }
    lc.setAutoScroll(true);
    QElapsedTimer clock;
    clock.start();
    qint64 copiedAt = 0;
    while (capturing(lc) && clock.elapsed() < 20000) {
        idleFor(10);
        if (clock.elapsed() - copiedAt >= 500) {
            lc.copyDiagnostics();
            copiedAt = clock.elapsed();
        }
    }
    if (cursorWas)
        platform::movePointer(*cursorWas);
    // Reaching the time limit means that the end of the page was not noticed. That is recorded as
    // a failure, and the capture is finished anyway so that there is a picture to compare.
    if (capturing(lc)) {
        r.fail(QStringLiteral("auto-scroll must stop at the end"));
        lc.finish();
    }
    // The page moved in the other process, so no position was seen here. The end is taken as
    // reached: 2880 - 360 = 2520, which makes compareWithPage expect the page down to its last
    // row.
    r.highest = pageRows - r.viewport;
    fixture.stop();
    return 0;
}

int generatedRun(Run& r)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    r.s = primary->devicePixelRatio();
    r.fillTall = r.has("--fill") && !r.sideways;
    // 136 covers the 48 above the region and the two bars of 40, and leaves 8 spare. With 1040
    // available the view is 904 and the region 984 high, ending at 1032.
    r.viewport = r.fillTall ? std::min(primary->availableGeometry().height() - 136, 1320) : 360;
    r.W = rounded(600 * r.s);
    r.startScroll = r.has("--up") ? pageRows - r.viewport : r.has("--both") ? 720 : 0;
    // Both ends begin at the starting position, so the first view counts as shown even before any
    // scrolling.
    r.lowest = r.highest = r.startScroll;
    // Must precede the fixture, whose images load the saved files. It uses the scale and width set
    // above.
    makePictures(r);

    QQmlEngine engine;
    prepare(engine);
    QQmlComponent component(&engine);
    component.setData(fixtureQml, QUrl(QStringLiteral("qrc:/long-capture-fixture.qml")));
    const auto file
        = [&r](const char* name) { return QUrl::fromLocalFile(r.out.absoluteFilePath(QLatin1String(name))); };
    // The fixture's properties are required, so it can only be created with all of them given
    // here. A failed creation and a root that is not a window both end as null and are caught
    // below.
    std::unique_ptr<QQuickWindow> fixture(qobject_cast<QQuickWindow*>(component.createWithInitialProperties({
        {QStringLiteral("viewport"), r.viewport},
        {QStringLiteral("headerSource"), file("header.png")},
        {QStringLiteral("bodySource"), file("body.png")},
        {QStringLiteral("footerSource"), file("footer.png")},
        {QStringLiteral("sideways"), r.sideways},
        {QStringLiteral("wheelTurns"), r.has("--wheel-turns")},
    })));
    if (!fixture) {
        qWarning().noquote() << component.errorString();
        return 3;
    }
    r.fixture = fixture.get();
    fixture->setProperty("scrollY", r.startScroll);
    // The region begins at (20, 48) within the window, so this position puts its corner at (0, 0),
    // against the screen's edges.
    if (r.has("--edge"))
        fixture->setPosition(-20, -48);
    if (r.fillTall) {
        const QRect available = primary->availableGeometry();
        fixture->setGeometry(available.x() + 80, available.y(), 1060, available.height());
    }
    fixture->show();
    fixture->requestActivate();
    idleFor(400);
    // The second process of an automatic run stays here, showing the page and answering the wheel
    // until it is ended.
    if (r.has("--fixture-only"))
        return QCoreApplication::exec();

    QQuickItem* regionItem = findItem(fixture->contentItem(), QStringLiteral("longCaptureRegion"));
    if (!regionItem) {
        qWarning().noquote() << "long capture: the fixture has no region";
        return 3;
    }
    // Qt's logical positions become physical pixels, which the capture works in. At a scale of 1.5
    // a window at (80, 60) starts at (120, 90), and its upright region of 600 x 440 at (20, 48)
    // becomes 900 x 660 at (150, 162).
    r.clientOrigin = fixture->mapToGlobal(QPoint(0, 0)) * r.s;
    const QPointF at = regionItem->mapToScene(QPointF(0, 0));
    r.region = QRect(r.clientOrigin.x() + rounded(at.x() * r.s), r.clientOrigin.y() + rounded(at.y() * r.s),
        rounded(regionItem->width() * r.s), rounded(regionItem->height() * r.s));

    const bool automatic = r.has("--auto");
    FixtureProcess fixtureProcess;
    if (automatic) {
        // The own window gives way to the second process, which shows the same page at the same
        // place, so the region worked out above still holds.
        fixture->hide();
        if (!fixtureProcess.start(r))
            return 3;
        // Waits at least ten seconds for the page to come up, but stops early when the process has
        // ended. It is tested once more after a short rest, since a window may still move in
        // front.
        for (int i = 0; i < 1000 && !fixtureProcess.underRegion(r.region) && fixtureProcess.running(); ++i)
            idleFor(10);
        idleFor(200);
        if (!fixtureProcess.underRegion(r.region)) {
            qWarning().noquote()
                << "long capture: generated target window is not under the selection; no scrolling sent";
            fixtureProcess.stop();
            return 3;
        }
    }

    int result = 0;
    {
        // The inner scope ends the controller, with its capture and pins, while the engine and the
        // page still exist.
        Controller controller(engine, r, true);
        if (!startFromSelection(r, controller, "long capture: no capture overlay")) {
            fixtureProcess.stop();
            return 3;
        }
        QQuickWindow* panel = waitForPanel();
        if (!panel) {
            qWarning().noquote() << "long capture: no long capture panel";
            fixtureProcess.stop();
            return 3;
        }
        LongCapture& lc = *controller.longCapture();
        QSize strip;
        // Also fills in strip, which scriptedDriver hands on to windowShots.
        long_capture::checkPanel(r, lc, panel, &strip);
        if (r.has("--preview-over"))
            long_capture::previewOverRegion(r, lc);
        if (r.sideways && r.has("--turn"))
            long_capture::turnSideways(r, lc, panel);

        if (automatic) {
            if (automaticDriver(r, lc, fixtureProcess) != 0)
                return 3;
        } else if (r.has("--interactive")) {
            interactiveDriver(r, lc, fixture.get());
        } else {
            scriptedDriver(r, lc, panel, strip);
        }
        releaseWait(r, lc);
        // Has to come before outputRoutes, which closes the pins and would make this test see
        // none.
        if (!automatic && controller.pins->pins().empty()) // a new pin may stand where the preview was
            long_capture::checkHiddenPreview(r, lc);
        result = outputRoutes(r, controller);
        if (result < 0)
            result = compareWithPage(r, lc);
    }
    return result;
}

} // namespace

// Handles events for at least ms milliseconds, and once even for 0. Apart from --fixture-only no
// event loop runs here, so painting, timers, queued calls and the controller's callbacks depend on
// this function. Fields of the Run and the state of the capture may therefore change across any
// call to it. The short sleep keeps the wait from taking a whole processor.
void idleFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    } while (clock.elapsed() < ms);
}

int runLongCapture(const QStringList& arguments)
{
    Run r;
    r.arguments = arguments;
    r.sideways = r.has("--sideways");
    const QString folder = valueAfter(arguments, QStringLiteral("--preview-long-capture"));
    QDir().mkpath(folder);
    r.out = QDir(folder);
    QTranslator translator;
    loadLanguage(arguments, translator);
    // These switches are set before any capture exists, and a second process started later
    // inherits them with the environment.
    if (r.has("--black-in-frames"))
        qputenv("QUILLET_TEST_LEFT_OUT_BLACK", "1");
    if (r.has("--bitblt"))
        qputenv("QUILLET_TEST_BITBLT_FRAMES", "1");
    if (r.has("--screen-frames"))
        qputenv("QUILLET_TEST_SCREEN_FRAMES", "1");
    if (r.has("--square"))
        win::setRoundedCorners(false);
    // Asked only after --square has had its say, because the answer decides whether a margin for
    // the shadow is counted.
    r.shadowMargin = win::roundedCornersFor(1) ? 64 : 0;
    // The page of an automatic run ends with the check that shows it, even one killed.
    if (r.has("--fixture-only") && arguments.contains(QLatin1String("--fixture-of"))
        && !platform::endWithStarter(valueAfter(arguments, QStringLiteral("--fixture-of")).toUInt()))
        return 3;
    if (r.has("--mouse-in") && !r.has("--auto")) {
        qWarning().noquote() << "long capture: --mouse-in needs --auto";
        return 3;
    }
    if (arguments.contains(QLatin1String("--region")))
        return explicitRegion(r);
    return generatedRun(r);
}

} // namespace qx::captureplugin::preview
