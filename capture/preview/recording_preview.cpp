/*
 * Drives the recording panel over a live fixture window and answers 0 when the checks held, 4 when
 * one failed and 3 when the setup could not be made. runRecording shows the fixture, selects its
 * region through the capture overlay, finds the recorder with its panel, and keeps both in a
 * Check. With --auto, panelChecks first works through the controls, and then uiOnly, failureRun or
 * fullRun ends the run. Without it, the application's event loop runs for use by hand. The
 * automatic steps share the Check's preferences, which the recorder reads and stores through
 * callbacks, and gather their verdict in its `passed`.
 */
#include "capture/preview/recording_preview.h"

#include "capture/preview/preview_controller_check.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_window.h"
#include "capture/preview/recording_checks.h"
#include "capture/screen/capture.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/shell/translation.h"
#include "capture/uikit/quillet_module.h"
#include "capture/uikit/system_theme.h"
#include "qx/platform/screen.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QScreen>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <functional>

namespace qx::captureplugin::preview {

namespace {

using capture::Recorder;

// The moving bar keeps the recorded picture changing: it goes from 20 to 710 and back in 5
// seconds, and at the far end its right edge is at 710 + 64 = 774, still inside the 800 wide
// window.
const QByteArray fixtureQml = R"(import QtQuick
import Quillet
Window {
    width: 800
    height: 460
    x: 80
    y: 80
    title: "Quillet recording test"
    flags: Qt.Window | Qt.WindowStaysOnTopHint
    color: "#f8f9fb"
    Column {
        x: 24
        y: 20
        spacing: 14
        Repeater {
            model: ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa", "lambda", "mu"]
            Text {
                required property string modelData
                text: "区域录屏测试 · 中文小字 ABC 0123456789 · " + modelData + " / MP4"
                color: "#1c212a"
                font.pixelSize: 15
            }
        }
    }
    Rectangle {
        width: 64
        height: 28
        y: 220
        color: "#286ec8"
        SequentialAnimation on x {
            loops: Animation.Infinite
            NumberAnimation { from: 20; to: 710; duration: 2500 }
            NumberAnimation { from: 710; to: 20; duration: 2500 }
        }
    }
}
)";

// Copies the four numbers without scaling, so the result can be compared directly with the
// recorder's region.
QRect physical(const platform::screen::Rect& r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

// The monitor nearest the window's centre.
std::optional<platform::screen::Monitor> monitorOf(QWindow* window)
{
    const auto list = platform::screen::monitors();
    const QPoint centre = window->geometry().center();
    const int index = platform::screen::monitorAt(list, centre.x(), centre.y(), platform::screen::Fallback::Nearest);
    // A negative index means that no monitor was found; callers turn the empty optional into an
    // empty rectangle or a failed check.
    if (index < 0)
        return std::nullopt;
    return list[static_cast<std::size_t>(index)];
}

// Sends both halves of the key stroke to the window, which passes them to the item with active
// focus, so callers set the focus first. The short pump lets queued work run before the result is
// read.
void pressKey(QQuickWindow* panel, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &release);
    pump(20);
}

// Sends Return to the body item itself, so the answer does not depend on which item has focus. It
// tells whether the press was accepted; the release is sent only to complete the stroke, and a
// missing body answers false.
bool returnOnBody(QQuickWindow* panel, bool autoRepeat)
{
    QQuickItem* body = findWindowItem(panel, "recordingBody");
    if (!body)
        return false;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(body, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QString(), autoRepeat);
    QCoreApplication::sendEvent(body, &release);
    return press.isAccepted();
}

// isVisible is the effective visibility, so an item inside a hidden parent counts as hidden, as
// does one that is not found.
bool itemVisible(QQuickWindow* panel, const QByteArray& name)
{
    QQuickItem* item = findWindowItem(panel, name);
    return item && item->isVisible();
}

// State shared by the automatic steps. The window and recorder pointers are borrowed: runRecording
// owns the fixture, and the recorder is found below the capture controller. Since that
// controller's callbacks refer to this object, it has to outlive the controller.
struct Check {
    QStringList arguments;
    QDir output;
    Recorder::Preferences preferences;
    std::unique_ptr<capture::recording::RawClickWindow> clickWindow;
    QQuickWindow* fixture = nullptr;
    QRect region;
    Recorder* recorder = nullptr;
    QQuickWindow* panel = nullptr;
    QString monitor;
    bool passed = true;
    bool fullScreen = false;
    // Set by panelChecks before it touches these options, and compared again at its end. fullRun
    // also reads savedCountdown, so panelChecks has to run before it.
    bool savedCursor = true, savedCountdown = true, savedClicks = false;
    int flagQuality = Recorder::Standard; // the quality the flags chose

    bool has(const char* flag) const { return arguments.contains(QLatin1String(flag)); }
    void click(const QByteArray& name) { clickItem(panel, passed, name); }
    void settlePanel() { settle(panel, 4); }
    // Saves first and combines afterwards, so a run that has already failed still leaves its
    // pictures.
    void shot(const char* name) { passed = saveShot(panel, output.filePath(QString::fromLatin1(name))) && passed; }
    void expect(bool ok) { passed = passed && ok; }
    // failureRun changes `preferences` and then calls this, so that the recorder starts again from
    // a closed state with the new folder or region.
    void reopen(const QRect& rect)
    {
        recorder->close();
        recorder->open(rect, monitor, fixture->devicePixelRatio());
    }
    // Uses the fixture's monitor and not the panel's, because full screen has to mean the screen
    // that is being recorded. Without a monitor the rectangle is empty.
    QRect monitorRect() const
    {
        const auto m = monitorOf(fixture);
        return m ? physical(m->rect) : QRect();
    }

    void panelChecks();
    bool dragPanel(QPointF point);
    QPointF itemPoint(const QByteArray& name) const;
    void dragChecks();
    void compactLayout();
    void optionsByKeyboard();
    void keysPlace();
    int uiOnly();
    int failureRun();
    int fullRun();
};

// A toggle clicked twice changes its property and puts it back.
void toggleTwice(Check& c, const QByteArray& name, const std::function<bool()>& value)
{
    // The value comes through a function because it has to be read anew after each click.
    const bool before = value();
    c.click(name);
    c.expect(value() != before);
    c.click(name);
    c.expect(value() == before);
}

// Expects the panel in Ready with its options closed, and leaves it so, with the area chosen and
// with quality, pointer, countdown and click highlights as they were. The later runs build on that
// state. The order matters: the move into the corner prepares optionsByKeyboard, and the format
// chosen midway decides which frame rate checks run.
void Check::panelChecks()
{
    Recorder& r = *recorder;
    {
        // The stream covers the panel's frame widened by 20 on each side and is given the panel's
        // window id. A click on the panel must not count, while one beside it must: for a panel at
        // (100, 100) the area starts at (80, 80), and the second click lands at (90, 90).
        const QRect frame = panel->geometry();
        capture::recording::ClickStream clicks(
            frame.adjusted(-20, -20, 20, 20), static_cast<std::uint32_t>(panel->winId()));
        clicks.add(frame.center(), false, 1);
        const bool none = clicks.snapshot().count == 0;
        clicks.add(frame.topLeft() - QPoint(10, 10), false, 2);
        expect(none && clicks.snapshot().count == 1);
    }
    log(QStringLiteral("compact ready: %1 x %2").arg(panel->width()).arg(panel->height()));
    expect(panel->height() <= 60 && !panel->property("optionsShown").toBool());

    dragChecks();
    // Into the work area's bottom-right corner, so that the options open against two edges.
    if (const auto m = monitorOf(panel)) {
        const QRect work = physical(m->workArea);
        const QRect frame = panel->frameGeometry();
        // Leaves 4 pixels between the frame and the work area's corner. With a work area of 1920 x
        // 1040 at the origin and a frame of 500 x 60, the corner (1919, 1039) gives the position
        // (1416, 976), and the frame's last column is 1416 + 499 = 1915.
        panel->setFramePosition(work.bottomRight() - QPoint(4, 4) - QPoint(frame.width() - 1, frame.height() - 1));
        pump(50);
    }
    if (has("--compact-width") && valueAfter(arguments, QStringLiteral("--compact-width")).toInt() > 0)
        compactLayout();

    // Kept from before the range changes, to show further down that going to full screen and back
    // leaves these choices alone.
    const int format = r.format(), quality = r.quality();
    const bool systemAudio = r.systemAudio(), microphone = r.microphone();
    const QRect whole = monitorRect();
    click("recordingFullScreen");
    // The second click shows that choosing what is already chosen keeps it, which a plain toggle
    // would not do. GIF and high quality are clicked twice below for the same reason.
    click("recordingFullScreen");
    settlePanel();
    const bool full = r.fullScreen() && r.region() == whole && areaChecked(panel, true);
    log(QStringLiteral("full-screen uses source monitor (physical %1,%2 %3x%4): %5")
            .arg(whole.x())
            .arg(whole.y())
            .arg(whole.width())
            .arg(whole.height())
            .arg(full ? 1 : 0));
    expect(full);
    if (full)
        shot("ready-full-screen.png");
    click("recordingArea");
    // `region` is the rectangle selected in the overlay, so coming back from full screen has to
    // restore exactly that one.
    const bool area = !r.fullScreen() && r.region() == region && areaChecked(panel, false);
    log(QStringLiteral("area choice restores original selection: %1").arg(area ? 1 : 0));
    expect(area);

    if (QQuickItem* item = findWindowItem(panel, "recordingFullScreen")) {
        // Space acts on the focused item, so the button takes the focus as if reached with Tab.
        item->forceActiveFocus(Qt::TabFocusReason);
        pressKey(panel, Qt::Key_Space);
        const bool byKey = r.fullScreen() && r.region() == whole && areaChecked(panel, true);
        click("recordingArea");
        const bool kept = byKey && r.region() == region && r.format() == format && r.quality() == quality
            && r.systemAudio() == systemAudio && r.microphone() == microphone;
        log(QStringLiteral("keyboard selects full-screen; switching preserves recording preferences: %1")
                .arg(kept ? 1 : 0));
        expect(kept);
    } else {
        expect(false);
    }

    optionsByKeyboard();

    toggleTwice(*this, "recordingSystemAudio", [&] { return r.systemAudio(); });
    click("recordingGif");
    expect(r.format() == Recorder::Gif);
    click("recordingGif");
    QQuickItem* gifButton = findWindowItem(panel, "recordingGif");
    QQuickItem* audio = findWindowItem(panel, "recordingSystemAudio");
    settlePanel();
    shot("ready-gif.png");
    // GIF has no sound, so the system audio button must be disabled while it is chosen. That is
    // why its toggle is tried before the format changes.
    expect(gifButton && gifButton->property("checked").toBool() && audio && !audio->isEnabled());
    // With --gif the format stays GIF for the rest of the run, and the frame rate part below takes
    // its other branch.
    if (!has("--gif"))
        click("recordingMp4");
    expect(r.format() == (has("--gif") ? Recorder::Gif : Recorder::Mp4));

    click("recordingOptions");
    settlePanel();
    expect(panel->property("optionsShown").toBool());
    shot("options.png");
    click("recordingOptions");
    settlePanel();
    expect(!panel->property("optionsShown").toBool() && panel->height() <= 60);

    click("recordingOptions");
    settlePanel();
    savedCursor = r.cursor();
    savedCountdown = r.countdown();
    savedClicks = r.clickHighlights();
    toggleTwice(*this, "recordingCursor", [&] { return r.cursor(); });
    toggleTwice(*this, "recordingCountdown", [&] { return r.countdown(); });
    // Flipped once here and put back only after the trail, mouse button and key options were
    // clicked, to show that none of those disturbs the click highlights.
    click("recordingClicks");
    const bool trailBefore = r.cursorTrail();
    toggleTwice(*this, "recordingTrail", [&] { return r.cursorTrail(); });

    // The trail depends on the pointer. With the pointer off, the trail button must read
    // unchecked, and clicking it must turn both on. Then each goes back: if the pointer was on and
    // the trail off before, one more click on the trail is enough, and the pointer, already on
    // again, is left alone.
    if (r.cursor())
        click("recordingCursor");
    QQuickItem* trail = findWindowItem(panel, "recordingTrail");
    const bool offWithoutPointer = trail && !trail->property("checked").toBool();
    click("recordingTrail");
    const bool turnsPointerOn = trail && r.cursor() && r.cursorTrail() && trail->property("checked").toBool();
    if (!trailBefore)
        click("recordingTrail");
    if (!savedCursor)
        click("recordingCursor");
    log(QStringLiteral("trail off without the pointer: %1, turning it on records the pointer: %2")
            .arg(offWithoutPointer ? 1 : 0)
            .arg(turnsPointerOn ? 1 : 0));
    expect(offWithoutPointer && turnsPointerOn && r.cursorTrail() == trailBefore && r.cursor() == savedCursor);

    toggleTwice(*this, "recordingMouseButtons", [&] { return r.mouseButtons(); });
    click("recordingKeysAll");
    settlePanel();
    shot("options-all-keys.png");
    expect(r.keys() == Recorder::KeysAll);
    click("recordingKeysShortcuts");
    expect(r.keys() == Recorder::KeysShortcuts);
    // Called while shortcuts are shown, because the row of places has to be visible when it
    // starts.
    keysPlace();
    click("recordingKeysOff");
    expect(r.clickHighlights() != savedClicks);
    click("recordingClicks");

    click("recordingSmallFile");
    expect(r.quality() == Recorder::SmallFile);
    click("recordingHighQuality");
    click("recordingHighQuality");
    QQuickItem* high = findWindowItem(panel, "recordingHighQuality");
    expect(r.quality() == Recorder::HighQuality && high && high->property("checked").toBool());
    click("recordingUltraQuality");
    expect(r.quality() == Recorder::UltraQuality);
    settlePanel();
    shot("options-ultra.png");
    if (r.format() == Recorder::Gif) {
        expect(!itemVisible(panel, "recordingFps60"));
    } else {
        // The text must name the size of the saved file, not of the region: if the allowed scale
        // is 2, a region of 800 x 460 has to read "1600 × 920 " at its start. The trailing space
        // keeps a longer number from matching.
        const int scale = capture::recording::allowedOutputScale(r.region().size(), r.frameRate());
        const bool sized = r.dimensions().startsWith(
            QStringLiteral("%1 × %2 ").arg(r.region().width() * scale).arg(r.region().height() * scale));
        log(QStringLiteral("ultra quality shows the saved size (%1): %2").arg(r.dimensions()).arg(sized ? 1 : 0));
        expect(sized);
        const int rate = r.frameRate();
        click("recordingFps60");
        expect(r.frameRate() == 60 && r.dimensions().contains(QLatin1String(" 60 ")));
        click("recordingFps15");
        expect(r.frameRate() == 15 && r.dimensions().contains(QLatin1String(" 15 ")));
        // Brings back the earlier rate through its button. Only 60 and 15 are told apart and 30 is
        // pressed otherwise, so a rate outside these three fails the check that follows.
        click(rate == 60 ? "recordingFps60" : rate == 15 ? "recordingFps15" : "recordingFps30");
        expect(r.frameRate() == rate);
    }
    // Indexed by the recorder's quality value, so the names must stay in the order of those
    // values; a swapped pair would press the wrong button and fail the check below.
    static const char* const qualityButtons[]
        = {"recordingSmallFile", "recordingStandard", "recordingHighQuality", "recordingUltraQuality"};
    click(qualityButtons[flagQuality]);
    expect(r.quality() == flagQuality && r.cursor() == savedCursor && r.countdown() == savedCountdown
        && r.clickHighlights() == savedClicks);
    click("recordingOptions");
    settlePanel();
    expect(!panel->property("optionsShown").toBool() && panel->height() <= 60);
}

// Presses at a point, moves straight down in steps with the button held and
// answers whether the panel's drag handler took over.
bool Check::dragPanel(QPointF point)
{
    QObject* handler = panel->findChild<QObject*>(QStringLiteral("recordingPanelDrag"));
    mouseAt(panel, QEvent::MouseButtonPress, point, Qt::LeftButton, Qt::LeftButton);
    bool active = false;
    // The handler is asked after each move and one active answer is enough, because the release
    // ends the drag. Moves report no changed button but keep the left one as held.
    for (int dy : {15, 30, 45, 60}) {
        mouseAt(panel, QEvent::MouseMove, point + QPointF(0, dy), Qt::NoButton, Qt::LeftButton);
        active = active || (handler && handler->property("active").toBool());
    }
    mouseAt(panel, QEvent::MouseButtonRelease, point + QPointF(0, 60), Qt::LeftButton, Qt::NoButton);
    pump(20);
    return active;
}

QPointF Check::itemPoint(const QByteArray& name) const
{
    QQuickItem* item = findWindowItem(panel, name);
    // Gives the item's centre in scene coordinates. A missing item yields (-1, -1), a point
    // outside the panel, so that a press there meets no control.
    return item ? item->mapToScene(QPointF(item->width() / 2, item->height() / 2)) : QPointF(-1, -1);
}

// The panel must follow a drag that starts on the grip, on the margin above the controls or in the
// gap beside a button, but not one that starts on a button itself.
void Check::dragChecks()
{
    const bool handler = panel->findChild<QObject*>(QStringLiteral("recordingPanelDrag")) != nullptr;
    const bool grip = dragPanel(itemPoint("recordingDragHandle"));
    const bool margin = dragPanel(QPointF(panel->width() / 2.0, 4));
    QQuickItem* options = findWindowItem(panel, "recordingOptions");
    // Starts 3 units left of the options button at half its height, which is between two controls.
    const bool gap = options && dragPanel(options->mapToScene(QPointF(-3, options->height() / 2)));
    bool buttonDragged = false;
    for (const char* name : {"recordingOptions", "recordingStart", "recordingGif"}) {
        // The assignment is meant: the loop stops at the first button that lets the panel be
        // dragged.
        if ((buttonDragged = dragPanel(itemPoint(name))))
            break;
    }
    // A press on a button that is released 60 units lower must not count as a click either, hence
    // the checks that the options are still closed and the recorder is still Ready.
    const bool ok = handler && grip && margin && gap && !buttonDragged && !panel->property("optionsShown").toBool()
        && recorder->stage() == Recorder::Ready;
    log(QStringLiteral("panel drags by grip %1, margin %2, gap %3, not by a button %4: %5")
            .arg(grip ? 1 : 0)
            .arg(margin ? 1 : 0)
            .arg(gap ? 1 : 0)
            .arg(buttonDragged ? 0 : 1)
            .arg(ok ? 1 : 0));
    expect(ok);
}

// The names are listed from left to right, and each control must start no further left than the
// previous one ended. After a control ending at 70, one starting at 68 fails. Each must also be at
// least 24 wide and end 10 or more before the panel's right edge.
void Check::compactLayout()
{
    bool ok = true;
    qreal previousRight = 0;
    for (const char* name : {"recordingArea", "recordingFullScreen", "recordingMp4", "recordingGif",
             "recordingSystemAudio", "recordingMicrophone", "recordingOptions", "recordingStart", "recordingClose"}) {
        QQuickItem* item = findWindowItem(panel, name);
        if (!item) {
            ok = false;
            break;
        }
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        ok = ok && box.left() >= previousRight && box.right() <= panel->width() - 10 && box.width() >= 24;
        previousRight = box.right();
    }
    log(QStringLiteral("recording controls fit compact width %1 without overlap: %2")
            .arg(panel->width())
            .arg(ok ? 1 : 0));
    expect(ok);
}

// Relies on panelChecks having put the panel into the work area's corner with the options closed.
// Opens them by key, checks place, spacing and scrolling, and closes them by key again.
void Check::optionsByKeyboard()
{
    QQuickItem* options = findWindowItem(panel, "recordingOptions");
    if (!options) {
        expect(false);
        return;
    }
    options->forceActiveFocus(Qt::TabFocusReason);
    pressKey(panel, Qt::Key_Space);
    settlePanel();
    shot("keyboard-options.png");
    expect(panel->property("optionsShown").toBool());
    const auto m = monitorOf(panel);
    const QRect frame = panel->frameGeometry();
    // The panel stood 4 pixels from the bottom, so the added height fits only if the panel also
    // moves up while it opens.
    const bool inside = m && physical(m->workArea).contains(frame);
    log(QStringLiteral("options expanded beside screen edge stay in work area: %1").arg(inside ? 1 : 0));
    expect(inside);

    QQuickItem* divider = findWindowItem(panel, "recordingOptionsDivider");
    QQuickItem* content = findWindowItem(panel, "recordingOptionsContent");
    if (divider && content) {
        const qreal dpr = panel->devicePixelRatio();
        const qreal optionsBottom = options->mapToScene(QPointF(0, options->height())).y();
        const qreal dividerTop = divider->mapToScene(QPointF(0, 0)).y();
        // Gaps are measured in scene units and compared in device pixels, rounded the same way as
        // the limit. At a ratio of 1.5 the limit is 12 pixels, so a gap of 7.5 units, 11.25
        // rounded to 11, is too small.
        const int gap1 = qRound((dividerTop - optionsBottom) * dpr);
        const int gap2 = qRound((content->mapToScene(QPointF(0, 0)).y() - dividerTop - divider->height()) * dpr);
        const bool spaced = panel->height() <= 240 && gap1 >= qRound(8 * dpr) && gap2 >= qRound(8 * dpr);
        log(QStringLiteral("compact options with spacing on both sides of divider: %1 (%2 x %3; native gaps %4/%5 px)")
                .arg(spaced ? 1 : 0)
                .arg(panel->width())
                .arg(panel->height())
                .arg(gap1)
                .arg(gap2));
        expect(spaced);
    } else {
        expect(false);
    }

    QQuickItem* viewport = findWindowItem(panel, "recordingOptionsViewport");
    QQuickItem* chooser = findWindowItem(panel, "recordingChooseFolder");
    if (findWindowItem(panel, "recordingOptionsLoader") && viewport && chooser) {
        const QVariant maximum = panel->property("maximumOptionsHeight");
        // Shortens the options so that the last one cannot be in view without scrolling. The
        // former limit is put back afterwards, because later steps need the full height.
        panel->setProperty("maximumOptionsHeight", 96);
        settlePanel();
        chooser->forceActiveFocus(Qt::TabFocusReason);
        pump(20);
        const QRectF box = chooser->mapRectToItem(viewport, QRectF(0, 0, chooser->width(), chooser->height()));
        // The button must lie inside the viewport, with one unit allowed for rounding: in a
        // viewport 96 high a lower edge at 97 passes and one at 98 fails. contentY above zero
        // proves that the focus change really scrolled.
        const bool scrolled
            = box.top() >= 0 && box.bottom() <= viewport->height() + 1 && viewport->property("contentY").toReal() > 0;
        log(QStringLiteral("keyboard focus scrolls the final option into a short viewport: %1").arg(scrolled ? 1 : 0));
        if (scrolled)
            shot("options-short-height.png");
        expect(scrolled);
        panel->setProperty("maximumOptionsHeight", maximum);
    } else {
        expect(false);
    }

    pressKey(panel, Qt::Key_Escape);
    settlePanel();
    const bool closedOnly = !panel->property("optionsShown").toBool() && panel->isVisible();
    log(QStringLiteral("keyboard Space opens options, Escape closes only options: %1").arg(closedOnly ? 1 : 0));
    // Focus has to return to the button that opened the options, so that keyboard use can go on
    // from there.
    expect(closedOnly && panel->activeFocusItem() == options);
}

// Expects mouse buttons to be off on entry, since otherwise the row would still have something to
// place once the keys are off. Returns with the place restored and the keys off.
void Check::keysPlace()
{
    Recorder& r = *recorder;
    QQuickItem* row = findWindowItem(panel, "recordingKeysPlace");
    QQuickItem* content = findWindowItem(panel, "recordingOptionsContent");
    bool ok = row && content && row->isVisible();
    const bool wide = content && content->property("wide").toBool();
    const int remembered = r.keysPlace();
    // Pairs each button with the recorder's number for its place: 0 to 2 run from right to left
    // along the bottom, 3 to 5 from left to right along the top.
    static const struct {
        const char* button;
        int place;
    } places[] = {{"recordingKeysPlaceBottomLeft", 2}, {"recordingKeysPlaceBottomCenter", 1},
        {"recordingKeysPlaceBottomRight", 0}, {"recordingKeysPlaceTopRight", 5}, {"recordingKeysPlaceTopCenter", 4},
        {"recordingKeysPlaceTopLeft", 3}};
    for (const auto& p : places) {
        click(p.button);
        QQuickItem* button = findWindowItem(panel, p.button);
        // `preferences` changes here only through the recorder's store callback, so this tells a
        // choice that was stored from one that is merely shown.
        ok = ok && r.keysPlace() == p.place && preferences.keysPlace == p.place && button
            && button->property("checked").toBool();
    }
    settlePanel();
    ok = saveShot(panel, output.filePath(QStringLiteral("options-keys-place.png"))) && ok;
    // The loop finds the button of the place in use before: for 5 it is the top right one. If no
    // entry matches, the starting value is clicked and the comparison after it fails.
    const char* back = "recordingKeysPlaceTopLeft";
    for (const auto& p : places) {
        if (p.place == remembered)
            back = p.button;
    }
    click(back);
    ok = ok && r.keysPlace() == remembered;
    click("recordingKeysOff");
    settlePanel();
    // The row disappears once there are no keys to place, but `wide` must hold, so that hiding it
    // does not change the layout. Mouse buttons alone then have to bring it back.
    ok = ok && row && !row->isVisible() && content && content->property("wide").toBool() == wide;
    click("recordingMouseButtons");
    settlePanel();
    ok = ok && row && row->isVisible();
    click("recordingMouseButtons");
    log(QStringLiteral("keys' place: chosen, remembered, hidden with nothing to show: %1").arg(ok ? 1 : 0));
    expect(ok);
}

// Ends after the panel checks without recording anything.
int Check::uiOnly()
{
    recorder->close();
    return passed ? 0 : 4;
}

// Provokes two failures of different kinds. An unusable folder is refused at the start click,
// leaving the recorder in Ready with an error text and the options open. A region that is too
// small lets the start go ahead and ends in Failed.
int Check::failureRun()
{
    const QString notAFolder = output.filePath(QStringLiteral("not-a-folder"));
    // A file takes the name that is then given as the folder, so the path exists but cannot hold
    // recordings.
    expect(writeOutput(notAFolder, {}));
    preferences.folder = notAFolder;
    preferences.countdown = false;
    reopen(region);
    click("recordingStart");
    settlePanel();
    if (recorder->stage() == Recorder::Ready && !recorder->error().isEmpty()
        && panel->property("optionsShown").toBool())
        shot("validation-error.png");
    else
        expect(false);

    preferences.folder = output.absolutePath();
    // The folder is valid again, so the 8 x 8 region is the only thing left to fail.
    reopen(QRect(region.topLeft(), QSize(8, 8)));
    click("recordingStart");
    QElapsedTimer waited;
    waited.start();
    // The failure arrives while events are processed, so this pumps in steps of 50 ms for up to 10
    // seconds. Running out of time is caught by the stage check below.
    while (recorder->stage() != Recorder::Failed && waited.elapsed() < 10000)
        pump(50);
    settlePanel();
    if (recorder->stage() == Recorder::Failed)
        shot("failed.png");
    else
        expect(false);
    for (const char* name : {"recordingPlay", "recordingCopy", "recordingReveal"}) {
        QQuickItem* item = findWindowItem(panel, name);
        // A failed take has no file to play, copy or reveal, so these buttons must be disabled.
        expect(item && !item->isEnabled());
    }
    click("recordingAgain");
    settlePanel();
    if (recorder->stage() == Recorder::Ready && panel->property("optionsShown").toBool())
        shot("retry.png");
    else
        expect(false);
    recorder->close();
    return passed ? 0 : 4;
}

// Makes two real takes. After a trial of the countdown, a local event loop runs while the
// recorder's changed signal and timers click through the first take; takeFinished then starts the
// second and quits the loop when that one ends.
int Check::fullRun()
{
    Recorder& r = *recorder;
    const QRect whole = monitorRect();
    if (fullScreen)
        click("recordingFullScreen");
    if (savedCountdown) {
        click("recordingStart");
        expect(r.stage() == Recorder::Counting);
        const QRect before = r.region();
        // Once counting begins the range is fixed, so the setter must change neither the region
        // nor the mode.
        r.setFullScreen(!r.fullScreen());
        expect(r.region() == before && r.fullScreen() == fullScreen);
        settlePanel();
        shot("counting.png");
        // Closing during the countdown must cancel the take and hide the panel. The recorder is
        // then opened again on the area, which is why full screen has to be chosen a second time.
        click("recordingClose");
        expect(!r.isActive() && !panel->isVisible());
        r.open(region, monitor, fixture->devicePixelRatio());
        if (fullScreen)
            click("recordingFullScreen");
        settlePanel();
    }

    QEventLoop loop;
    const bool byKey = has("--start-by-key");
    TakeState take;
    take.panel = panel;
    take.recorder = &r;
    take.output = output;
    // These values are taken before the first take, so that takeFinished can tell whether the
    // panel still has them when it offers another.
    take.quality = r.quality();
    take.cursor = r.cursor();
    take.countdown = r.countdown();
    take.clickHighlights = r.clickHighlights();
    take.fullScreen = fullScreen;
    take.fullScreenRegion = whole;
    take.areaRegion = region;
    take.loop = &loop;

    const auto clickStart = [&] {
        if (!byKey) {
            click("recordingStart");
            return;
        }
        const Recorder::Stage before = r.stage();
        // A repeated Return, as from a key held down, must be accepted by the body without
        // starting anything; only a fresh press may change the stage. The key is sent first and
        // the stage read after it, so the order within && matters.
        const bool repeatTaken = returnOnBody(panel, true) && r.stage() == before;
        const bool freshTaken = returnOnBody(panel, false) && r.stage() != before;
        expect(repeatTaken && freshTaken);
    };
    const auto onChanged = [&] {
        // The signal can come many times in one stage, and Recording is entered again after the
        // pause. The flag lets this part run once per take and is set first, because the calls
        // below may raise the signal again.
        if (r.stage() == Recorder::Recording && !take.recordingSeen) {
            take.recordingSeen = true;
            if (byKey) {
                QQuickItem* body = findWindowItem(panel, "recordingBody");
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                if (body)
                    QCoreApplication::sendEvent(body, &press);
                // During a take the body must leave Return unaccepted, or the key that started the
                // recording could also end it.
                expect(body && !press.isAccepted() && r.stage() == Recorder::Recording);
            }
            const QRect expected = fullScreen ? whole : region;
            const bool wasFull = r.fullScreen();
            // Tries to switch the range in the middle of a take, which must have no effect.
            r.setFullScreen(!wasFull);
            const bool locked = r.region() == expected && r.fullScreen() == wasFull;
            log(QStringLiteral("recording range is locked after start: %1").arg(locked ? 1 : 0));
            expect(locked);
            if (take.takeCount != 0) {
                // The second take needs only a file of its own, so it is stopped after 700 ms.
                QTimer::singleShot(700, &loop, [&] { click("recordingStart"); });
                return;
            }
            // Timetable of the first take, counted from its start: picture at 0.3 s, pause at 1.5
            // s, picture at 1.8 s, resume at 2.6 s, stop at 4.2 s. About 1.5 + 1.6 = 3.1 seconds
            // are recorded. One button both pauses and resumes, and the start button also stops.
            QTimer::singleShot(300, &loop, [&] { shot("recording.png"); });
            QTimer::singleShot(1500, &loop, [&] {
                click("recordingPause");
                expect(r.stage() == Recorder::Paused);
            });
            QTimer::singleShot(1800, &loop, [&] { shot("paused.png"); });
            QTimer::singleShot(2600, &loop, [&] {
                click("recordingPause");
                expect(r.stage() == Recorder::Recording);
            });
            QTimer::singleShot(4200, &loop, [&] { click("recordingStart"); });
        }
        if (r.stage() == Recorder::Done || r.stage() == Recorder::Failed)
            QTimer::singleShot(200, &loop, [&] {
                // TakeState has its own `passed`, so the verdict is copied in, extended by
                // takeFinished and copied back; without this, failures on either side would be
                // lost.
                take.passed = passed;
                takeFinished(take);
                passed = take.passed;
            });
    };
    // The loop is the context of this connection and of the timers, so none of them can run once
    // the loop and the locals they refer to are gone.
    QObject::connect(&r, &Recorder::changed, &loop, onChanged);
    QTimer::singleShot(25000, &loop, &QEventLoop::quit);
    clickStart();
    // A second start while counting must skip the rest of the countdown.
    if (has("--skip-countdown") && r.stage() == Recorder::Counting) {
        settlePanel();
        clickStart();
    }
    loop.exec();
    // After the first take `done` is already true and takeCount stays 1. If the 25 second limit
    // cuts off the second take, it is the stage, still Recording instead of Done, that makes the
    // run fail.
    const bool succeeded = take.done && take.takeCount == 1 && r.stage() == Recorder::Done;
    r.close();
    return passed && succeeded ? 0 : 4;
}

} // namespace

// The order of the locals matters: the Check comes first because callbacks refer to it, and the
// engine comes before the component and window that are made with it. Returns 3 if the fixture,
// screen, overlay or panel cannot be had.
int runRecording(const QStringList& arguments)
{
    Check c;
    c.arguments = arguments;
    const QString folder = valueAfter(arguments, QStringLiteral("--preview-recording"));
    QDir().mkpath(folder);
    c.output = QDir(QDir(folder).absolutePath());
    QTranslator translator;
    // Loaded before the panel is made, so that its texts appear in the chosen language. Chinese is
    // the default, and --english wins if both flags are given.
    captureplugin::loadTranslation(translator, QStringLiteral("capture"),
        c.has("--english")       ? QStringLiteral("en")
            : c.has("--russian") ? QStringLiteral("ru")
                                 : QStringLiteral("zh"));

    QQmlEngine engine;
    uikit::prepareEngine(engine);
    QQmlComponent component(&engine);
    std::unique_ptr<QQuickWindow> fixture(
        createFixtureWindow(component, fixtureQml, QUrl(QStringLiteral("qrc:/recording-fixture.qml"))));
    if (!fixture)
        return 3;
    c.fixture = fixture.get();
    bool indexOk = false;
    const int index = valueAfter(arguments, QStringLiteral("--screen-index"), QStringLiteral("0")).toInt(&indexOk);
    const QList<QScreen*> screens = QGuiApplication::screens();
    // A missing flag means screen 0, while a value that is no number, is negative or is past the
    // last screen ends the run.
    if (!indexOk || index < 0 || index >= screens.size()) {
        log(QStringLiteral("recording test screen is unavailable"));
        return 3;
    }
    fixture->setScreen(screens[index]);
    fixture->setPosition(screens[index]->geometry().topLeft() + QPoint(80, 80));
    c.fullScreen = c.has("--full-screen");
    if (c.fullScreen) {
        fixture->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        fixture->showFullScreen();
    } else {
        fixture->show();
    }
    settle(fixture.get(), 4);
    // Read only after the window is shown and settled on its screen. The region is in physical
    // pixels: at a ratio of 1.5, a window of 800 x 460 at (80, 80) becomes 1200 x 690 at (120,
    // 120).
    const qreal ratio = fixture->devicePixelRatio();
    const QPoint origin = fixture->mapToGlobal(QPoint(0, 0)) * ratio;
    const QSize client = fixture->size() * ratio;
    // In full-screen mode the selected area is a part of the fixture, 40 pixels in from its corner
    // and at most 800 x 460, so that it differs from the whole monitor and a switch between the
    // two can be noticed.
    c.region = c.fullScreen
        ? QRect(origin + QPoint(40, 40), QSize(std::min(client.width() - 80, 800), std::min(client.height() - 80, 460)))
        : QRect(origin, client);

    Recorder::Preferences& p = c.preferences;
    p.folder = c.output.absolutePath();
    p.systemAudio = c.has("--system-audio");
    p.quality = c.has("--small-file") ? Recorder::SmallFile
        : c.has("--high-quality")     ? Recorder::HighQuality
        : c.has("--ultra-quality")    ? Recorder::UltraQuality
                                      : Recorder::Standard;
    // Kept apart from the preferences, since these change with each click while panelChecks has to
    // return to the flag's choice.
    c.flagQuality = p.quality;
    p.cursor = !c.has("--no-cursor");
    p.countdown = !c.has("--no-countdown");
    p.clickHighlights = c.has("--clicks");
    p.frameRate = valueAfter(arguments, QStringLiteral("--fps"), QStringLiteral("30")).toInt();
    p.cursorTrail = c.has("--trail");

    // The recorder as a user reaches it: the capture controller's overlay, a
    // region selected in it and the recording action.
    capture::Capture::Callbacks callbacks;
    callbacks.countdownColor = [] { return SystemTheme::instance()->accent(); };
    Recorder::Callbacks recorder;
    // Hands out a copy of the current values at each call, so changes made between two openings
    // are seen.
    recorder.preferences = [&c] { return c.preferences; };
    recorder.storePreferences = [&c](const Recorder::Preferences& stored) { c.preferences = stored; };
    recorder.attachClicks = [&c](std::shared_ptr<capture::recording::ClickStream> stream) {
        return attachClicks(c.clickWindow, std::move(stream));
    };
    auto controller = std::make_unique<capture::Capture>(&engine, std::move(callbacks), std::move(recorder));
    const auto monitor = monitorOf(fixture.get());
    c.monitor = monitor ? QString::fromStdString(monitor->name) : QString();
    controller->toggle();
    pump(500);
    const std::vector<Overlay> overlays = shownOverlays();
    // The whole region has to lie on one overlay's screen; one that reaches over two screens finds
    // none.
    const auto overlay = std::find_if(overlays.begin(), overlays.end(), [&c](const Overlay& o) {
        return o.session && QRect(o.screen->origin(), o.screen->pixels()).contains(c.region);
    });
    if (overlay == overlays.end()) {
        log(QStringLiteral("no capture overlay for recording region"));
        return 3;
    }
    const QPoint screenOrigin = overlay->screen->origin();
    const int screenIndex = overlay->screen->index();
    // The session takes positions relative to its screen. bottomRight is the last pixel inside, so
    // a region 800 wide that starts at 80 is dragged from 80 to 879, and the recorder must later
    // report the same rectangle.
    overlay->session->pointerPressed(screenIndex, c.region.topLeft() - screenOrigin, Qt::LeftButton);
    overlay->session->pointerMoved(screenIndex, c.region.bottomRight() - screenOrigin);
    overlay->session->pointerReleased(screenIndex, c.region.bottomRight() - screenOrigin, Qt::LeftButton);
    overlay->session->act(capture::CaptureSession::Record);
    pump(500);
    // The recorder is found by type below the controller, and its panel is the first top-level
    // window whose "recorder" property points to it.
    c.recorder = controller->findChild<Recorder*>();
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (c.recorder && !c.panel && window->property("recorder").value<QObject*>() == c.recorder)
            c.panel = qobject_cast<QQuickWindow*>(window);
    }
    if (!c.recorder || !c.panel || !c.panel->isVisible()) {
        log(QStringLiteral("no recording panel"));
        return 3;
    }
    settle(c.panel, 4);
    // Applied before the first picture, so that all later checks see the narrow panel; without a
    // positive number it keeps its own width.
    if (const int compact = valueAfter(arguments, QStringLiteral("--compact-width")).toInt(); compact > 0) {
        c.panel->setWidth(compact);
        settle(c.panel, 4);
    }
    c.passed = saveShot(c.panel, c.output.filePath(QStringLiteral("ready.png")))
        && saveShot(fixture.get(), c.output.filePath(QStringLiteral("source.png")));

    int result;
    if (!c.has("--auto")) {
        // Limits use by hand to 600000 ms, which is ten minutes; the result is then the event
        // loop's own exit code.
        QTimer::singleShot(600000, qApp, &QCoreApplication::quit);
        result = QCoreApplication::exec();
    } else {
        c.panelChecks();
        // With both flags given, --ui-only wins over --failure-ui.
        result = c.has("--ui-only") ? c.uiOnly() : c.has("--failure-ui") ? c.failureRun() : c.fullRun();
    }
    log(QStringLiteral("warnings: %1").arg(warningCount()));
    // The controller goes first, because its recorder's click hook refers to c.clickWindow; only
    // then is that window released.
    controller.reset();
    c.clickWindow.reset();
    return result;
}

} // namespace qx::captureplugin::preview
