/*
 * Runs one capture controller through four stages that share a Run and have to go in this order,
 * since each builds on what the one before left. Twelve copies first fill the region history; the
 * second stage cycles through it and makes a thirteenth copy; the formula and text stages recall a
 * region and expect the copy count to stay at thirteen. Input reaches the overlay window as
 * events, and results are read from the session, the copy counter and the formula callback. A
 * failed check is recorded and the run goes on; an overlay that does not come up ends it.
 */
#include "capture/preview/preview_selection_keys.h"

#include "capture/preview/preview_capture_state.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_overlay_driving.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <memory>

namespace qx::captureplugin::preview {

namespace {

using capture::Capture;

// The parity of generation picks the background, so neighbouring generations differ in colour: 11
// gives #e6ecff and 12 gives #f4f6f8. One background pixel is then enough to tell a new frozen
// picture from an old one.
const char fixtureQml[] = R"(import QtQuick
import QtQuick.Window
Window {
    property int generation: 0
    color: generation % 2 ? "#e6ecff" : "#f4f6f8"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    Text {
        x: 80
        y: 48
        text: "截图精调验证 / Capture keyboard verification · " + generation
        color: "#253047"
        font.pixelSize: 24
    }
}
)";

// The regions share one size and differ in the left edge alone, from 180 for 0 to 224 for 11, so
// that edge tells which one was recalled.
QRect probeRegion(int i)
{
    return QRect(180 + 4 * i, 200, 320, 160);
}

// The check's controller, its overlay and the operations its steps use.
struct Run {
    // Not owned; the FullScreenCheck in runSelectionKeys holds it and outlives the Run.
    QQuickWindow* fixture = nullptr;
    // Declared before the fields its callbacks write to. Members are destroyed in reverse order,
    // so runSelectionKeys resets it by hand while those fields still exist.
    std::unique_ptr<Capture> capture;
    Overlay overlay;
    CopyCounter copies;
    int formulas = 0;
    QImage formulaPicture;
    QRect formulaRect;
    bool passed = true;

    void check(bool ok, const QString& name) { report(passed, ok, name); }
    capture::CaptureSession& session() { return capture->session(); }
    QRect selected() { return session().selection().rect; }
    int tool() { return session().annotation()->tool(); }
    // The expected pixels come from the overlay's own frozen image, not from the live screen.
    // Callers take them before they send the key that ends the capture.
    QImage frozen(const QRect& rect) const { return overlay.screen->image().copy(rect); }

    void key(int code, Qt::KeyboardModifiers modifiers = {}, const QString& text = {})
    {
        pressKey(overlay.window, code, modifiers, text);
    }
    // A mouse event at a physical pixel of the overlay's screen.
    void mouse(QEvent::Type type, QPoint pixel, Qt::MouseButton button, Qt::MouseButtons held)
    {
        // Window events are in logical pixels: at a ratio of 1.5, physical pixel 180 is sent as
        // 120.
        mouseAt(overlay.window, type, QPointF(pixel) / overlay.screen->dpr(), button, held);
        pump(20);
    }
    // Opens the next capture and waits until overlayUp has filled in the overlay, which the input
    // helpers and frozen() then use.
    bool reopen()
    {
        capture->toggle();
        return waitFor([this] { return overlayUp(fixture, overlay); });
    }
    bool idle()
    {
        return waitFor([this] { return captureIdle(*capture); });
    }
    void setGeneration(int generation)
    {
        fixture->setProperty("generation", generation);
        // The fixture has to show the new colour and number before a capture freezes the screen,
        // so this comes before reopen().
        settle(fixture, 4);
    }
};

// The twelve captures that each select a probe region and copy it; false
// when an overlay did not come up.
bool selectAndCopy(Run& run)
{
    for (int i = 0; i < 12; ++i) {
        run.setGeneration(i);
        if (!run.reopen()) {
            run.check(false, QStringLiteral("real capture overlay appeared"));
            return false;
        }
        // Only the first round can test this: the history is empty until the first Enter has
        // completed a region.
        if (i == 0) {
            run.key(Qt::Key_R);
            run.check(!run.session().hasSelection() && !run.overlay.screen->notice().isEmpty(),
                QStringLiteral("R with no history gives feedback"));
        }
        // QRect::bottomRight is the last pixel inside, so region 0 is dragged from (180, 200) to
        // (499, 359) and has to come out 320 wide. With the fault the release is at 500, which
        // makes it 321 and fails the check below.
        const QRect region = probeRegion(i);
        // The fault releases one pixel beyond the region's last one.
        const QPoint last = region.bottomRight() + QPoint(i == 0 && faultWanted("selection-keys-off-by-one"), 0);
        run.mouse(QEvent::MouseButtonPress, region.topLeft(), Qt::LeftButton, Qt::LeftButton);
        run.mouse(QEvent::MouseMove, last, Qt::NoButton, Qt::LeftButton);
        run.mouse(QEvent::MouseButtonRelease, last, Qt::LeftButton, Qt::NoButton);
        run.check(run.selected() == region, QStringLiteral("real QML mouse routing selected exact physical pixels"));
        const QImage expected = run.frozen(region);
        run.key(Qt::Key_Return);
        const bool idle = run.idle();
        // Comparing the count with i + 1 catches a second copy as well as a missing one.
        run.check(idle && run.copies.count == i + 1 && samePixels(run.copies.last, expected)
                && showsFixture(expected, run.fixture, region),
            QStringLiteral("Enter exported the frozen pixels through Capture"));
    }
    return true;
}

// Recall, pointer keys, nudges and the export of the adjusted region.
bool recallAndAdjust(Run& run, const QString& output)
{
    // The last copy was made at generation 11. The pixel is kept now because the next copy
    // replaces the picture.
    const QRgb before = run.copies.last.pixel(0, 0);
    run.setGeneration(12);
    if (!run.reopen()) {
        run.check(false, QStringLiteral("capture reopened for region recall"));
        return false;
    }
    capture::CaptureSession& session = run.session();
    // Twelve regions went in, so the two oldest, with left edges 180 and 184, have to be gone.
    run.check(session.selectionHistoryCount() == 10, QStringLiteral("only ten unique completed regions retained"));
    // From 224 down to 188 in steps of 4 is ten presses, one for each region still held.
    for (int left = 224; left >= 188; left -= 4) {
        run.key(Qt::Key_R);
        run.check(run.selected() == QRect(left, 200, 320, 160), QStringLiteral("R cycles regions newest first"));
    }
    run.key(Qt::Key_R);
    run.check(session.recalledSelection() == 0, QStringLiteral("R wraps to the newest region"));
    // The index goes from 0 back to 9, and the R after it returns to 0, so `a` is the newest
    // region, with its left edge at 224.
    run.key(Qt::Key_R, Qt::ShiftModifier);
    run.check(session.recalledSelection() == 9, QStringLiteral("Shift+R cycles in reverse"));
    run.key(Qt::Key_R);
    const QRect a = run.selected();

    QList<QPoint> moves;
    // The lambda writes to a local list while the session lives on, so the connection is cut as
    // soon as the two keys are sent.
    const QMetaObject::Connection watch = QObject::connect(
        &session, &capture::CaptureSession::cursorMoveRequested, [&moves](const QPoint& at) { moves.append(at); });
    run.key(Qt::Key_D);
    run.key(Qt::Key_S, Qt::ShiftModifier);
    QObject::disconnect(watch);
    run.check(moves.size() == 2 && run.selected() == a && run.tool() < 0,
        QStringLiteral("WASD requested pointer moves and left the area alone (distances are covered by tst_capture)"));

    run.key(Qt::Key_Left);
    run.key(Qt::Key_Up);
    run.check(
        run.selected() == a.translated(-1, -1), QStringLiteral("arrow keys moved the area by one physical pixel"));
    // The top left stays at (223, 199) while the right and bottom edges each go out by one: 320 ×
    // 160 becomes 321 × 161.
    run.key(Qt::Key_Right, Qt::ShiftModifier);
    run.key(Qt::Key_Down, Qt::ShiftModifier);
    const QRect adjusted = run.selected();
    run.check(
        adjusted.topLeft() == a.topLeft() - QPoint(1, 1) && adjusted.size() == a.size() + QSize(1, 1) && run.tool() < 0,
        QStringLiteral("Shift+arrows resized by one pixel without selecting a tool or starting a countdown"));

    const QImage expected = run.frozen(adjusted);
    // Both pixels lie on the plain background, so they differ only if this capture froze
    // generation 12 and not the picture from generation 11.
    run.check(expected.pixel(0, 0) != before, QStringLiteral("R uses the newly frozen picture"));
    settle(run.overlay.window, 4);
    run.check(saveShot(run.overlay.window, QDir(output).filePath(QStringLiteral("selection-keyboard.png"))),
        QStringLiteral("saved actual overlay for visual inspection"));
    run.key(Qt::Key_Return);
    const bool idle = run.idle();
    run.check(idle && run.copies.count == 13 && samePixels(run.copies.last, expected)
            && showsFixture(expected, run.fixture, adjusted),
        QStringLiteral("recalled and adjusted region exports exact current pixels"));
    run.check(savePicture(run.copies.last, QDir(output).filePath(QStringLiteral("selection-export.png"))),
        QStringLiteral("saved exported pixels"));
    return true;
}

// Recalls a region and sends it to formula recognition in place of the clipboard, which is why the
// copy count has to stay at 13.
bool formulaHandOff(Run& run)
{
    if (!run.reopen()) {
        run.check(false, QStringLiteral("capture reopened for formula"));
        return false;
    }
    run.key(Qt::Key_R);
    const QRect area = run.selected();
    const QImage expected = run.frozen(area);
    const QPoint origin = run.overlay.screen->origin();
    run.key(Qt::Key_F, Qt::ShiftModifier);
    const bool idle = run.idle();
    // The selection is relative to its screen, while the callback gets the area with the screen's
    // origin added: on a screen at (1920, 0), x 223 is handed over as 2143.
    run.check(idle && run.formulas == 1 && run.copies.count == 13 && samePixels(run.formulaPicture, expected)
            && showsFixture(expected, run.fixture, area) && run.formulaRect == area.translated(origin),
        QStringLiteral("Shift+F handed the exact area and its place on the screen to formula recognition"));
    return true;
}

// Shows that the same keys are commands or text depending on whether a text annotation is being
// edited, and that Ctrl+Enter and a later R leave the copies and the annotations alone.
bool textInput(Run& run)
{
    if (!run.reopen()) {
        run.check(false, QStringLiteral("capture reopened for text input"));
        return false;
    }
    capture::AnnotationModel& model = *run.session().annotation();
    run.key(Qt::Key_R);
    const QRect b = run.selected();
    run.key(Qt::Key_1);
    // Tools count from zero, so digit 1 is tool 0 and digit 3 is tool 2; no tool is a negative
    // number.
    run.check(run.tool() == 0, QStringLiteral("1 still selects the rectangle tool"));
    run.key(Qt::Key_1);
    run.key(Qt::Key_3);
    run.check(run.tool() == 2, QStringLiteral("3 still selects the arrow tool"));
    run.key(Qt::Key_3);
    run.key(Qt::Key_T);
    run.mouse(QEvent::MouseButtonPress, b.center(), Qt::LeftButton, Qt::LeftButton);
    run.mouse(QEvent::MouseButtonRelease, b.center(), Qt::LeftButton, Qt::NoButton);
    run.check(!model.editing().isEmpty(), QStringLiteral("text annotation accepts keyboard focus"));
    // The letter w is 22 after a, which gives Qt::Key_W. The event carries the character too,
    // because a text field inserts the event's text and not its key code.
    for (const QChar letter : QStringLiteral("wasdr"))
        run.key(Qt::Key_A + (letter.unicode() - 'a'), {}, QString(letter));
    run.check(model.editing().value(QStringLiteral("text")).toString() == QLatin1String("wasdr") && run.selected() == b,
        QStringLiteral("typing WASDR edits text without moving or restoring the area"));
    run.key(Qt::Key_Return, Qt::ControlModifier);
    run.check(run.copies.count == 13 && !model.picture().isNull() && model.hasItems(),
        QStringLiteral("Ctrl+Enter commits text without copying the screenshot"));
    // The text is committed by now, so R is a command again; with an item in the picture it has to
    // leave the area at b.
    run.key(Qt::Key_R);
    run.check(!model.picture().isNull() && model.hasItems() && run.selected() == b,
        QStringLiteral("R protects existing annotations"));
    run.capture->toggle();
    run.check(run.idle(), QStringLiteral("cancel closes only the isolated capture"));
    return true;
}

} // namespace

int runSelectionKeys(const QStringList& arguments)
{
    FullScreenCheck check;
    if (!check.open(arguments, fixtureQml, QUrl(QStringLiteral("qrc:/selection-keys-fixture.qml"))))
        return 3;

    Run run;
    run.fixture = check.fixture.get();
    Capture::Callbacks callbacks;
    callbacks.copyShot = run.copies.slot();
    // Keeps what was handed over for formulaHandOff to compare; the counter shows that it came
    // exactly once.
    callbacks.readFormula = [&run](const QImage& picture, const QRect& area) {
        run.formulaPicture = picture;
        run.formulaRect = area;
        ++run.formulas;
    };
    run.capture = std::make_unique<Capture>(&check.engine, std::move(callbacks));

    // The && stops at the first stage whose overlay did not come up, as the later ones count on
    // its copies and history.
    const bool ran = selectAndCopy(run) && recallAndAdjust(run, check.output) && formulaHandOff(run) && textInput(run);
    // Ends the controller while the fields its callbacks refer to, and the engine it was given,
    // are still there.
    run.capture.reset();
    if (!ran)
        return 4;
    return check.verdict(QStringLiteral("selection keyboard checks"), run.passed);
}

} // namespace qx::captureplugin::preview
