// The whole-screen check: the real capture controller grabs the real
// monitors, with a green fixture window in front.
#include "capture/preview/preview_whole.h"

#include "capture/preview/preview_capture_state.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture_session.h"
#include "capture/uikit/quillet_module.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"

#include <QtGui/QGuiApplication>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <memory>

namespace qx::captureplugin::preview {

namespace {

using capture::CaptureSession;

// The checks below rely on this shape. The colour #2e7d32 is rgb(46, 125, 50), the value the
// picture probe expects, and the text stays in the middle so that a quarter of the way down is
// plain background.
const char fixtureQml[] = R"(import QtQuick
import QtQuick.Window
Window {
    x: 160; y: 120; width: 640; height: 400
    color: "#2e7d32"
    flags: Qt.Window | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    Text {
        anchors.centerIn: parent
        text: "截当前窗口 / Capture current window"
        color: "white"
        font.pixelSize: 22
    }
}
)";

QSize sizeOf(const platform::WindowRect& rect)
{
    return QSize(rect.width, rect.height);
}

QString sizeText(QSize size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The monitor nearest to the pointer, its full rectangle.
QSize monitorUnderPointer()
{
    // The lookup takes a rectangle, so the pointer becomes a 1x1 one; without a pointer the search
    // starts at 0,0. With no monitor the result is an invalid size (-1x-1), which cannot equal
    // even a null picture's 0x0.
    const auto pointer = platform::queryPointer();
    const platform::WindowRect at{pointer ? pointer->position.x : 0, pointer ? pointer->position.y : 0, 1, 1};
    const auto monitor = platform::nearestMonitor(at);
    return monitor ? sizeOf(*monitor) : QSize();
}

// The annotating session of a shown overlay with its selection, else null.
CaptureSession* annotatingSession()
{
    // Windows without a "session" property, or with another type of object in it, cast to null and
    // are passed over. The pointer returned is borrowed and not to be deleted.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* session = qobject_cast<CaptureSession*>(window->property("session").value<QObject*>());
        if (window->isVisible() && session && session->active() && session->hasSelection())
            return session;
    }
    return nullptr;
}

} // namespace

// Returns 3 when the fixture cannot be built, 1 when a check failed and 0 otherwise. A skipped
// window check does not count as a failure.
int runWhole(const QStringList&)
{
    QQmlEngine engine;
    uikit::prepareEngine(engine);
    QQmlComponent component(&engine);
    std::unique_ptr<QQuickWindow> fixture(
        createFixtureWindow(component, fixtureQml, QUrl(QStringLiteral("qrc:/whole-fixture.qml"))));
    if (!fixture)
        return 3;
    fixture->show();
    fixture->requestActivate();
    settle(fixture.get(), 4);
    pump(300);

    // Declared before the capture, so it is destroyed after the object that holds its callback.
    CopyCounter copies;
    capture::Capture::Callbacks callbacks;
    callbacks.copyShot = copies.slot();
    capture::Capture capture(&engine, std::move(callbacks));
    const auto idle = [&capture] { return captureIdle(capture); };

    const platform::WindowId own = platform::WindowId(fixture->winId());
    const platform::WindowId front = platform::foregroundWindow();
    const auto facts = platform::windowFacts(own);
    const QSize windowSize = facts ? sizeOf(facts->rect) : QSize();
    QSize monitor = monitorUnderPointer();
    // The wanted fault makes the expected width one too large, 1921 for a 1920 monitor, to show
    // that the size checks can fail.
    if (faultWanted("whole-monitor-size"))
        monitor.rwidth() += 1;

    bool passed = true;
    capture.captureNow(2, QStringLiteral("copy"));
    // Waiting for idle as well as the copy matters: a request made while a capture is still up is
    // expected to do nothing.
    report(passed, waitFor([&] { return copies.count == 1 && idle(); }),
        QStringLiteral("current screen: copied at once, the capture closed"));
    report(passed, copies.last.size() == monitor,
        QStringLiteral("current screen: the whole monitor under the pointer, %1 of %2x%3")
            .arg(sizeText(copies.last.size()))
            .arg(monitor.width())
            .arg(monitor.height()));
    pump(400);

    // This mode takes whichever window is in front, so the fixture must have been there at the
    // start and still be there now; otherwise a different window would be measured.
    if (front == own && platform::foregroundWindow() == own) {
        capture.captureNow(1, QStringLiteral("copy"));
        report(passed, waitFor([&] { return copies.count == 2 && idle(); }),
            QStringLiteral("current window: copied at once, the capture closed"));
        report(passed, copies.last.size() == windowSize,
            QStringLiteral("current window: the window in front, %1 of %2x%3")
                .arg(sizeText(copies.last.size()))
                .arg(windowSize.width())
                .arg(windowSize.height()));
        const QImage& shot = copies.last;
        // For a 640x400 picture this reads pixel (320, 100), above the centred text. A null
        // picture gives an invalid colour, which fails the check.
        const QColor probe = shot.isNull() ? QColor() : shot.pixelColor(shot.width() / 2, shot.height() / 4);
        report(passed, probe.isValid() && probe.rgb() == qRgb(46, 125, 50),
            QStringLiteral("current window: its own picture (%1)").arg(probe.name()));
        pump(400);
    } else {
        log(QStringLiteral("SKIP: current window (our window is not in front: someone is using the PC)"));
    }

    // The count is 1 or 2 here, depending on whether the window check ran, so the next check
    // compares with this value.
    const int copiesBefore = copies.count;
    capture.captureNow(2, QStringLiteral("none"));
    CaptureSession* session = nullptr;
    // The assignment inside the condition keeps the session found; it stays null if the wait runs
    // out.
    waitFor([&] { return (session = annotatingSession()) != nullptr; });
    pump(300);
    report(passed, session && !idle() && copies.count == copiesBefore,
        QStringLiteral("stay to annotate: the capture is open with its selection, nothing copied"));
    if (session) {
        const auto selected = [&] { return session->hasSelection() && session->selection().rect.size() == monitor; };
        report(passed, selected(), QStringLiteral("stay to annotate: the monitor is selected"));
        // Asks for the other mode on purpose: had it taken effect, the capture would have closed
        // or the selection changed from the monitor's size.
        capture.captureNow(1, QStringLiteral("copy"));
        pump(200);
        report(passed, !idle() && selected(), QStringLiteral("again while a capture is up: nothing"));
        session->act(CaptureSession::Cancel);
    }
    report(passed, waitFor(idle), QStringLiteral("closed"));
    log(QStringLiteral("whole captures: %1").arg(passed ? QStringLiteral("passed") : QStringLiteral("failed")));
    return passed ? 0 : 1;
}

} // namespace qx::captureplugin::preview
