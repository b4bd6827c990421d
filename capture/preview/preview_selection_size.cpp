/*
 * Walks the size panel of a single capture from its label at rest to the final copy, as one long
 * chain of steps. Each step starts from the size, ratio, preset list and focus that the one before
 * left, so a step added, removed or moved changes the numbers expected further down. Run finds the
 * panel's items by object name, sends mouse and key events to the overlay window and reads the
 * result from both the session and the fields. Preset changes arrive through a callback as text,
 * and the only copy is made at the very end.
 */
#include "capture/preview/preview_selection_size.h"

#include "capture/preview/preview_capture_state.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_overlay_driving.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture.h"
#include "capture/settings/size_presets.h"

#include <QtCore/QDir>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <memory>

namespace qx::captureplugin::preview {

namespace {

using capture::Capture;

// The background is one fixed colour, as this check makes a single capture and has no older
// picture to tell it from.
const char fixtureQml[] = R"(import QtQuick
import QtQuick.Window
Window {
    color: "#f4f6f8"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    Text {
        x: 80
        y: 48
        text: "截图尺寸验证 / Capture size verification"
        color: "#253047"
        font.pixelSize: 24
    }
}
)";

struct Run {
    QQuickWindow* fixture = nullptr;
    QString output;
    // Its callbacks write to copies and presetTexts, which are declared later and so would be
    // destroyed first; runSelectionSize therefore resets it by hand on both ways out.
    std::unique_ptr<Capture> capture;
    Overlay overlay;
    CopyCounter copies;
    // One entry for each save, each holding the whole list as text, so the number of entries is
    // also the number of saves.
    QStringList presetTexts;
    bool passed = true;

    void check(bool ok, const QString& name) { report(passed, ok, name); }
    capture::CaptureSession& session() { return capture->session(); }
    QRect selected() { return session().selection().rect; }
    QSize size() { return selected().size(); }
    // The size as it goes into the check names, such as 640x480, so that a failure shows what came
    // out.
    QString sizeText() { return QStringLiteral("%1x%2").arg(size().width()).arg(size().height()); }

    // Looks the item up afresh on each call and gives null when there is none, which the callers
    // below test for.
    QQuickItem* item(const char* name) const { return findItem(overlay.window->contentItem(), QLatin1String(name)); }
    bool visible(const char* name) const
    {
        const QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    // A missing item gives an empty string, which then fails the comparison in the check and does
    // not stop the run.
    QString field(const char* name) const
    {
        const QQuickItem* found = item(name);
        if (!found)
            return {};
        // The field's own input when it shows it, else the field's text.
        const QObject* input = found->property("input").value<QObject*>();
        return (input ? input : found)->property("text").toString();
    }
    // Tells whether a text input has the keys. The class is named by a string, so no private Qt
    // Quick header is needed.
    bool fieldFocused() const
    {
        const QQuickItem* focus = overlay.window->activeFocusItem();
        return focus && focus->inherits("QQuickTextInput");
    }
    // Clicks the middle of a named item, or returns false if it is missing or hidden, so a check
    // can tell a click that was not sent from one without effect.
    bool click(const char* name)
    {
        QQuickItem* found = item(name);
        if (!found || !found->isVisible())
            return false;
        const QPointF centre = found->mapToScene(QPointF(found->width() / 2, found->height() / 2));
        // The pointer moves there before the press, as a real one would, so the item is hovered
        // when the button goes down.
        sendMouse(overlay.window, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
        sendMouse(overlay.window, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
        sendMouse(overlay.window, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
        return true;
    }
    void key(int code, Qt::KeyboardModifiers modifiers = {}, const QString& text = {})
    {
        pressKey(overlay.window, code, modifiers, text);
    }
    // Takes a lower-case letter only: the key code is counted from 'a', so 'f' gives Qt::Key_F.
    void letter(char lower) { key(Qt::Key_A + (lower - 'a'), {}, QString(QLatin1Char(lower))); }
    // Takes digits only: digitValue() is -1 for other characters and would give a wrong key code.
    void type(const QString& digits)
    {
        for (const QChar digit : digits)
            key(Qt::Key_0 + digit.digitValue(), {}, QString(digit));
    }
    void shot(const QString& name)
    {
        // Lets the overlay draw its latest state before the picture is taken.
        settle(overlay.window, 4);
        check(saveShot(overlay.window, QDir(output).filePath(name)), QStringLiteral("saved %1").arg(name));
    }

    // Being visible is not enough: the panel counts as open once one of its fields has the keys,
    // as the steps type right after it.
    bool panel() { return visible("captureSizePanel") && fieldFocused(); }
    bool waitPanel()
    {
        return waitFor([this] { return panel(); });
    }
    bool waitFocused()
    {
        return waitFor([this] { return fieldFocused(); });
    }
};

// Runs the steps in order. A failed check does not stop them, so after one failure the later ones
// may fail for the same reason.
void runSteps(Run& run)
{
    capture::CaptureSession& session = run.session();
    capture::CaptureScreen& screen = *run.overlay.screen;
    QQuickWindow* window = run.overlay.window;
    // The screen's pixels divided by the ratio give logical ones, which window events use: 3840
    // pixels at a ratio of 2 put the middle at 960.
    const QPointF middle(screen.pixels().width() / screen.dpr() / 2, screen.pixels().height() / screen.dpr() / 2);

    sendMouse(window, QEvent::MouseMove, middle, Qt::NoButton, Qt::NoButton);
    run.check(
        run.visible("captureSizeLabel") && !run.visible("captureSizePanel"), QStringLiteral("at rest it is the label"));
    run.letter('f');
    // Waits for the session, the list and the focus together, since the magnifier, the hints and
    // the preset are checked right after.
    run.check(waitFor([&] { return session.sizeEditing() && run.visible("captureSizeList") && run.panel(); }),
        QStringLiteral("F with no selection opens the panel with its list, the width has the keys"));
    run.check(!screen.magnifierShown() && session.keyHints().isEmpty(),
        QStringLiteral("the magnifier and the key hints give way"));
    run.shot(QStringLiteral("size-before-selection.png"));
    run.check(run.click("captureSizePreset0"), QStringLiteral("the first preset can be clicked"));
    run.check(session.hasSelection() && run.size() == QSize(640, 480) && run.selected().contains(screen.cursor()),
        QStringLiteral("a size preset makes a 640 × 480 selection about the pointer: ") + run.sizeText());
    run.check(!session.sizeEditing() && !run.visible("captureSizePanel") && !run.fieldFocused(),
        QStringLiteral("the panel closed and the capture has the keys again"));
    // The top left corner that later sizes are measured from: typing a size has to change the
    // right and bottom edges only.
    const QPoint w = run.selected().topLeft();

    run.check(run.click("captureSizeLabel"), QStringLiteral("the label can be clicked"));
    const bool opened = run.waitPanel();
    run.check(opened && !run.visible("captureSizeList") && run.field("captureSizeWidth") == QLatin1String("640")
            && run.field("captureSizeHeight") == QLatin1String("480"),
        QStringLiteral("a click on the label opens the panel with the size now, the list closed"));
    // The fault types a width one pixel wider than the one the check expects.
    run.type(faultWanted("selection-size-wrong-width") ? QStringLiteral("801") : QStringLiteral("800"));
    // Tab applies the width alone, which gives 800 × 480 for now, and moves on to the height for
    // the 600 typed next.
    run.key(Qt::Key_Tab);
    run.check(
        run.selected() == QRect(w, QSize(800, 480)), QStringLiteral("Tab gives the width typed to the selection"));
    run.type(QStringLiteral("600"));
    run.key(Qt::Key_Return);
    run.check(run.selected() == QRect(w, QSize(800, 600)) && !session.sizeEditing() && !run.fieldFocused(),
        QStringLiteral("Enter gives 800 × 600 with the top left where it was, and closes the panel"));
    // Shift+Right widens the selection by one only if the panel has let go of the keys. Shift+Left
    // takes it back to 800, which the lock below needs for its ratio.
    run.key(Qt::Key_Right, Qt::ShiftModifier);
    run.check(run.size() == QSize(801, 600), QStringLiteral("the capture's own keys work again (Shift+Right)"));
    run.key(Qt::Key_Left, Qt::ShiftModifier);

    run.letter('f');
    run.check(run.waitPanel(), QStringLiteral("F with a selection opens the panel"));
    // The lock takes the ratio of the size now, 800 : 600, and the next numbers come from it: a
    // width of 400 gives a height of 400 × 600 / 800 = 300.
    const bool locked = run.click("captureSizeLock");
    run.check(locked && session.ratioLocked() && session.ratio() == QSize(800, 600) && run.fieldFocused(),
        QStringLiteral("the lock holds 800 : 600 and the field keeps the keys"));
    run.type(QStringLiteral("400"));
    run.check(run.field("captureSizeHeight") == QLatin1String("300"),
        QStringLiteral("with the lock the height follows the width typed: ") + run.field("captureSizeHeight"));
    run.key(Qt::Key_Return);
    run.check(run.selected() == QRect(w, QSize(400, 300)), QStringLiteral("Enter gives 400 × 300"));
    run.letter('f');
    // The result is not looked at here. If the field did not get the keys, the check after Up
    // fails.
    run.waitFocused();
    run.key(Qt::Key_Up);
    // A width of 401 asks for a height of 300.75, which is rounded to 301.
    run.check(run.size() == QSize(401, 301) && run.field("captureSizeWidth") == QLatin1String("401")
            && run.field("captureSizeHeight") == QLatin1String("301") && session.sizeEditing(),
        QStringLiteral("Up steps a pixel, the shape kept, the panel stays"));
    run.key(Qt::Key_Down);
    run.key(Qt::Key_Down, Qt::ShiftModifier);
    // Down goes back to 400 and Shift+Down takes off ten: 390 asks for 292.5, which is rounded up
    // to 293.
    run.check(run.size() == QSize(390, 293), QStringLiteral("Shift+Down steps ten: ") + run.sizeText());
    // Outside the panel f would be a command, so the field still reading 390 shows that neither
    // letter was typed or acted on.
    run.letter('f');
    run.letter('c');
    run.check(session.active() && session.sizeEditing() && run.field("captureSizeWidth") == QLatin1String("390"),
        QStringLiteral("letters typed into the panel do nothing"));

    run.check(
        run.click("captureSizePresets") && run.visible("captureSizeList"), QStringLiteral("the arrow opens the list"));
    run.shot(QStringLiteral("size-panel.png"));
    const QString keptName
        = QStringLiteral("the size now is kept as a preset: ") + run.presetTexts.join(QStringLiteral(" | "));
    // The new preset goes to the end of the list. value(0) gives an empty string if nothing was
    // saved, where an index would be out of range.
    const bool added = run.click("captureSizeAdd");
    run.check(
        added && run.presetTexts.value(0) == QLatin1String("640x480,16:9,390x293") && run.visible("captureSizeList"),
        keptName);
    // A size already in the list must not be saved again, so the number of saves stays at one.
    run.check(run.click("captureSizeAdd") && run.presetTexts.size() == 1, QStringLiteral("not twice"));
    const QQuickItem* row = run.item("captureSizePreset0");
    // Hovers the row before its remove button is clicked, as click() refuses an item that is not
    // visible. Without a row the pointer goes to the middle of the screen.
    sendMouse(window, QEvent::MouseMove, row ? row->mapToScene(QPointF(row->width() / 2, row->height() / 2)) : middle,
        Qt::NoButton, Qt::NoButton);
    const QString removedName
        = QStringLiteral("a preset is taken out without being applied: ") + run.presetTexts.join(QStringLiteral(" | "));
    const bool removed = run.click("captureSizePreset0Remove");
    // Removing row 0 makes the second save, without 640x480; the selection staying at 390 × 293
    // shows that the click did not apply the preset as well.
    run.check(removed && run.presetTexts.value(1) == QLatin1String("16:9,390x293") && run.size() == QSize(390, 293),
        removedName);
    run.key(Qt::Key_Down);
    run.key(Qt::Key_Return);
    // A ratio preset keeps the width and works out the height: 390 × 9 / 16 is 219.375, which is
    // rounded to 219.
    run.check(session.ratio() == QSize(16, 9) && run.size() == QSize(390, 219) && !session.sizeEditing(),
        QStringLiteral("the arrows and Enter pick 16 : 9 from the list: ") + run.sizeText());
    run.shot(QStringLiteral("size-locked-label.png"));

    run.letter('f');
    run.waitFocused();
    run.key(Qt::Key_Escape);
    run.check(session.active() && session.hasSelection() && !session.sizeEditing() && !run.fieldFocused(),
        QStringLiteral("Esc closes the panel, not the selection"));
    run.letter('f');
    run.waitFocused();
    const QRect c = run.selected();
    // The middle of the selection in logical pixels. A press there could also start a drag, so the
    // check wants the rectangle unchanged.
    const QPointF centre = QRectF(c).center() / screen.dpr();
    sendMouse(window, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    sendMouse(window, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    run.check(!session.sizeEditing() && !run.fieldFocused() && run.selected() == c,
        QStringLiteral("a press on the picture closes the panel"));

    // Taken before Enter, while the overlay and its frozen image are still there.
    const QImage expected = screen.image().copy(c);
    run.key(Qt::Key_Return);
    const bool idle = waitFor([&run] { return captureIdle(*run.capture); });
    // A count of one also shows that the earlier presses of Enter, which closed the panel, copied
    // nothing.
    run.check(idle && run.copies.count == 1 && samePixels(run.copies.last, expected)
            && showsFixture(expected, run.fixture, c) && run.copies.last.size() == QSize(390, 219),
        QStringLiteral("Enter copies the picture at the size asked for"));
}

} // namespace

int runSelectionSize(const QStringList& arguments)
{
    FullScreenCheck check;
    if (!check.open(arguments, fixtureQml, QUrl(QStringLiteral("qrc:/selection-size-fixture.qml"))))
        return 3;

    Run run;
    run.fixture = check.fixture.get();
    run.output = check.output;
    Capture::Callbacks callbacks;
    callbacks.copyShot = run.copies.slot();
    // Appends and does not replace, so the steps can see each save in turn.
    callbacks.saveSizePresets = [&run](const QString& text) { run.presetTexts.append(text); };
    run.capture = std::make_unique<Capture>(&check.engine, std::move(callbacks));
    // Set before the capture opens, so the list starts with 640x480 in row 0 and 16:9 in row 1, as
    // the steps expect.
    run.session().setSizePresets(parseSizePresets(u"640x480,16:9", 12));
    run.capture->toggle();
    // The overlay is filled in here and runSteps uses its pointers at once, so without an overlay
    // the run ends with 4.
    if (!waitFor([&run] { return overlayUp(run.fixture, run.overlay); })) {
        run.check(false, QStringLiteral("real capture overlay appeared"));
        run.capture.reset();
        return 4;
    }
    runSteps(run);
    run.capture.reset();
    return check.verdict(QStringLiteral("selection size checks"), run.passed);
}

} // namespace qx::captureplugin::preview
