/*
 * Drives a real capture over a fixture window through its ways of saving and copying, and checks
 * the files, counters and selection after each. The check sends mouse and key events to the
 * overlay, while a timer answers the file dialogs and their questions, because the input that
 * opens a dialog does not return until it is answered. The two sides share the driver's state: it
 * is armed before such an input and read after it. The capture reports copies, history entries and
 * saved paths through callbacks, which are counted here. The steps build on each other, since
 * later ones rely on the number of saves so far.
 */
#include "capture/preview/preview_capture_save.h"

#include "capture/annotation/annotation_model.h"
#include "capture/preview/preview_capture_state.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_long_capture.h"
#include "capture/preview/preview_overlay_pixels.h"
#include "capture/preview/preview_window.h"
#include "capture/screen/capture.h"
#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"
#include "capture/uikit/quillet_module.h"
#include "qx/platform/shell.h"
#include "qx/platform/synthetic_input.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPointingDevice>
#include <QtGui/QScreen>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <functional>
#include <memory>

namespace qx::captureplugin::preview {

namespace {

using capture::CaptureSession;

// The flag changes the background colour, so that a second capture of the same area has other
// pixels than the first and an overwritten file can be told from an old one.
constexpr char fixtureQml[] = R"(
import QtQuick
Window {
    property bool alternate: false
    color: alternate ? "#c9e6db" : "#e8edf7"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    Text {
        x: 60
        y: 50
        text: "截图保存验证 / Save screenshot"
        color: "#243044"
        font.pixelSize: 24
    }
}
)";

// The picker the capture opens: Qt's own widget file dialog.
constexpr char pickerName[] = "qx-file-dialog";

// Compares in one common format, because a picture read back from a PNG may have another format
// than the one in memory. A file that is missing or unreadable loads as null and counts as
// different.
bool samePixels(const QImage& picture, const QImage& expected)
{
    if (picture.isNull())
        return false;
    return picture.convertToFormat(QImage::Format_RGBA8888) == expected.convertToFormat(QImage::Format_RGBA8888);
}

// Whether the annotated picture is the plain one's size and shows more than
// rounding where the annotation is drawn.
bool annotationShows(const QImage& annotated, const QImage& plain)
{
    return !annotated.isNull() && annotated.size() == plain.size()
        && countDifferences(annotated, plain, annotated.rect(), 1, 2, {}).count > 0;
}

qulonglong windowNumber(const QWindow* window)
{
    return window ? qulonglong(window->winId()) : 0;
}

// The item itself or the first item below it, depth first, that passes the test.
QQuickItem* firstItem(QQuickItem* item, const std::function<bool(QQuickItem*)>& test)
{
    // Null is accepted and finds nothing, so a menu or window part that does not exist can be
    // passed straight in and the miss is dealt with by the caller.
    if (!item)
        return nullptr;
    if (test(item))
        return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = firstItem(child, test))
            return found;
    return nullptr;
}

// Goes up through the parents, and the item itself counts. Null is inside nothing, so a window
// without a focus item gives false.
bool inside(const QQuickItem* item, const char* name)
{
    for (; item; item = item->parentItem())
        if (item->objectName() == QLatin1String(name))
            return true;
    return false;
}

// A button of a dialog: the standard button of its button box.
QAbstractButton* dialogButton(QDialog* dialog, QDialogButtonBox::StandardButton which)
{
    // A message box has its own button enum with the same values as the button box's, so the cast
    // is enough. Null means that the dialog has no such button, which tick uses to tell a question
    // from a picker.
    if (auto* box = qobject_cast<QMessageBox*>(dialog))
        return box->button(QMessageBox::StandardButton(int(which)));
    for (QDialogButtonBox* buttons : dialog->findChildren<QDialogButtonBox*>())
        if (QAbstractButton* button = buttons->button(which))
            return button;
    return nullptr;
}

// Notes the windows the real pointer enters: the X server's own Enter, not
// one the check sends.
class PointerEntries : public QObject {
public:
    // Installed on the application, so it sees the events of windows that do not exist yet, such
    // as the next overlay.
    PointerEntries() { QCoreApplication::instance()->installEventFilter(this); }
    void clear() { entered_.clear(); }
    // The pointers are compared and not followed, so a window may be gone by then. The list is
    // cleared at each reopening, so that an entry of an earlier overlay does not count for the new
    // one.
    bool entered(const QWindow* window) const { return entered_.contains(window); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An event is spontaneous when it comes from the window system; those sent by sendEvent
        // are not. The filter just takes notes and returns false, so each event still reaches its
        // receiver.
        if (event->type() == QEvent::Enter && event->spontaneous() && watched->isWindowType())
            entered_ << static_cast<const QWindow*>(watched);
        return false;
    }

private:
    QList<const QWindow*> entered_;
};

// Holds the whole run: the overlay found last, the counters fed by the capture's callbacks, and
// the driver that answers dialogs. One object makes one run, since the counters start at zero and
// are not reset between steps.
class SaveCheck {
public:
    explicit SaveCheck(const QStringList& arguments);
    int run();

private:
    // The dialog driver's state, read and changed by the timer's ticks.
    struct Driver {
        bool active = false;
        // Restarted by arm. Both the wait before a picker is answered and the time-out of 8
        // seconds are measured from here.
        QElapsedTimer armed;
        // True answers the picker with Cancel; false types the chosen path and presses Save.
        bool cancel = false;
        QString chosen;
        // Seen says that a picker came up, handled that its answer has been given. A step that
        // must not open a picker tests that the first stayed false.
        bool pickerSeen = false;
        bool pickerHandled = false;
        bool overwriteConfirmed = false;
        bool closingAll = false; // after the time-out: every dialog is answered No or Cancel
        QFileDialog* picker = nullptr;
        // Dialogs already written to the log, as the same dialog is met again on each tick.
        QList<const QDialog*> logged;
    };

    void check(bool ok, const QString& label);
    void mouse(QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons buttons);
    void drag(QPoint from, QPoint to);
    void clickItem(QQuickItem* item);
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    bool waitFor(const std::function<bool()>& condition);
    bool overlaySearch();
    bool reopen();
    void pointToFixture();
    void close();
    void arm(bool cancel, const QString& chosen);
    void tick();
    void handlePicker(QFileDialog* picker);
    QList<QDialog*> dialogs() const;
    QImage selected() const;
    QQuickItem* contentItem(const char* name) const;
    void enterStep(const QString& label);
    bool sequence();

    QStringList arguments_;
    QDir output_;
    QString oldFolder_;
    QString chosenFile_;
    bool allPassed_ = true;
    int copies_ = 0;
    int overlaysShown_ = 0;
    // Counts the keepShot calls, which the sequence expects for confirmed saves and not for
    // cancelled ones.
    int history_ = 0;
    QStringList savedPaths_;
    Overlay overlay_;
    Driver driver_;
    PointerEntries entries_;
    // A plain pointer for the steps; the owner is a local in run, so it is valid while run is
    // under way.
    QQuickWindow* fixture_ = nullptr;
    std::unique_ptr<capture::Capture> capture_;
};

// Both corners are in device pixels of the screen; drag turns them into logical ones. The
// annotation is drawn inside this area.
const QPoint selectionFrom(160, 220);
const QPoint selectionTo(579, 459);

SaveCheck::SaveCheck(const QStringList& arguments)
    : arguments_(arguments)
{
}

// Logs the result and remembers a failure for the exit code. It does not stop the sequence; steps
// that cannot go on return by themselves.
void SaveCheck::check(bool ok, const QString& label)
{
    logLine(QStringLiteral("%1: %2").arg(label, ok ? QStringLiteral("PASS") : QStringLiteral("FAIL")));
    allPassed_ = allPassed_ && ok;
}

// Needs an overlay, so reopen must have succeeded before. The event goes to the window itself,
// hence the same point serves as local and scene position, and the idle time after it lets the
// overlay react before the next event.
void SaveCheck::mouse(QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QQuickWindow* window = overlay_.window;
    const QPointF global = window->mapToGlobal(point.toPoint());
    QMouseEvent event(
        type, point, point, global, button, buttons, Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(window, &event);
    idleFor(20);
}

// Takes device pixels, while events carry logical ones: at a ratio of 1.25 the point 160, 220 is
// sent as 128, 176. A ratio that is not positive counts as 1, which avoids a division by zero.
void SaveCheck::drag(QPoint from, QPoint to)
{
    const double dpr = overlay_.screen->dpr() > 0 ? overlay_.screen->dpr() : 1.0;
    const QPointF a = QPointF(from) / dpr;
    const QPointF b = QPointF(to) / dpr;
    mouse(QEvent::MouseButtonPress, a, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, b, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
}

// A control that was not found becomes a failed check here, so the callers can pass the result of
// a search without testing it.
void SaveCheck::clickItem(QQuickItem* item)
{
    if (!item) {
        check(false, QStringLiteral("requested QML save control exists"));
        return;
    }
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
}

// Press and release both go to the overlay's window, which passes them to its focus item. A press
// that opens a picker does not come back until the picker is closed.
void SaveCheck::key(int key, Qt::KeyboardModifiers modifiers)
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, key, modifiers);
        QCoreApplication::sendEvent(overlay_.window, &event);
    }
    idleFor(40);
}

// Tests at once and then about every 20 ms for up to ten seconds. The condition may do work of its
// own, as reopen's does when it stores the overlay, and it is not called again after it has held.
bool SaveCheck::waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    bool holds = condition();
    while (!holds && clock.elapsed() <= 9999) {
        idleFor(20);
        holds = condition();
    }
    return holds;
}

// The stored overlay is replaced only when a new one is up; until then the old one stays.
bool SaveCheck::overlaySearch()
{
    Overlay found;
    if (!overlayUp(fixture_, found))
        return false;
    overlay_ = found;
    return true;
}

// Up and taking input: the capture has revealed its overlay and the events the
// reveal makes the X server send are through. A focus change among them takes
// the pointer grab from a drag under way, which then never ends; their Enter
// comes last.
bool SaveCheck::reopen()
{
    // Taken before the toggle, so that just an overlay shown by this call counts and not one of an
    // earlier step.
    const int shownBefore = overlaysShown_;
    // The overlay under the pointer takes the input: the pointer goes to the fixture's monitor first.
    if (!faultWanted("capture-save-pointer-stays"))
        pointToFixture();
    // Cleared after the pointer has moved and before the capture starts, so the entry waited for
    // is one into the new overlay.
    entries_.clear();
    capture_->toggle();
    return waitFor([this, shownBefore] {
        // The order of the three tests counts: the search stores the new overlay, and the entry is
        // then looked up for its window. Swapped, the entry would be tested against the overlay of
        // the step before.
        return overlaysShown_ > shownBefore && overlaySearch() && entries_.entered(overlay_.window);
    });
}

// Moves the pointer to the middle of the fixture's monitor unless it is on it already.
void SaveCheck::pointToFixture()
{
    const QScreen* screen = fixture_->screen();
    // A screen's place is in device pixels, its size in logical ones.
    const QRect monitor(screen->geometry().topLeft(), screen->geometry().size() * screen->devicePixelRatio());
    // A pointer whose place cannot be asked is moved as well. At a ratio of 2, a screen of 960x540
    // logical pixels covers 1920x1080 device pixels here, the unit of the pointer's position.
    const auto pointer = platform::queryPointer();
    if (!pointer || !monitor.contains(pointer->position.x, pointer->position.y))
        platform::movePointer({monitor.center().x(), monitor.center().y()});
}

// Can be called whether the capture has already ended or not. The wait lets it become idle before
// the next toggle, which would otherwise meet a capture that is still closing.
void SaveCheck::close()
{
    if (overlay_.session && overlay_.session->active())
        overlay_.session->act(CaptureSession::Cancel);
    waitFor([this] { return captureIdle(*capture_); });
}

// Must come before the input that may open a picker. That input returns once the picker is
// answered, with the ticks running inside it; the caller then sets active to false and reads what
// was seen. The path is not used when the answer is Cancel.
void SaveCheck::arm(bool cancel, const QString& chosen)
{
    driver_.cancel = cancel;
    driver_.chosen = chosen;
    driver_.pickerSeen = false;
    driver_.pickerHandled = false;
    driver_.overwriteConfirmed = false;
    driver_.logged.clear();
    driver_.picker = nullptr;
    driver_.armed.restart();
    // Set last, when the rest of the state is fresh.
    driver_.active = true;
}

// The process's dialogs that are up: the pickers the capture opened and the questions they ask.
QList<QDialog*> SaveCheck::dialogs() const
{
    QList<QDialog*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog && dialog->isVisible()
            && (dialog->objectName() == QLatin1String(pickerName) || qobject_cast<QMessageBox*>(dialog)))
            found << dialog;
    }
    return found;
}

// Runs every 50 ms, also inside the event loops the dialogs start, which is how a dialog gets its
// answer while the step that opened it is still waiting. Each tick does what is possible at that
// moment and leaves the rest to the next one.
void SaveCheck::tick()
{
    if (driver_.closingAll) {
        // No to a question, Cancel to a picker, until none is left.
        const QList<QDialog*> open = dialogs();
        for (QDialog* dialog : open) {
            QAbstractButton* button = dialogButton(dialog, QDialogButtonBox::No);
            if (!button)
                button = dialogButton(dialog, QDialogButtonBox::Cancel);
            if (button)
                button->click();
        }
        // Stays on until a tick finds no dialog open: closing a question brings back the picker
        // below it, which needs an answer of its own.
        driver_.closingAll = !open.isEmpty();
        return;
    }
    if (!driver_.active)
        return;
    // A dialog left open would hold up the step that opened it for good. The driver gives up once,
    // records the failure and goes over to closing everything, so the sequence can continue.
    if (driver_.armed.elapsed() > 8000) {
        driver_.active = false;
        check(false, QStringLiteral("native dialog automation timed out"));
        driver_.closingAll = true;
        return;
    }
    // Looked up through the translator, so the picker is recognised by its title in whichever
    // language the run has loaded.
    const QString title = QCoreApplication::translate("qx::capture::Capture", "保存截图");
    for (QDialog* dialog : dialogs()) {
        const QWindow* window = dialog->windowHandle();
        if (!driver_.logged.contains(dialog)) {
            driver_.logged << dialog;
            logLine(QStringLiteral("native dialog: %1; hwnd=%2; owner=%3; yes=%4; ok=%5")
                        .arg(dialog->windowTitle())
                        .arg(windowNumber(window))
                        .arg(windowNumber(window ? platform::fileDialogOwner(*window) : nullptr))
                        .arg(dialogButton(dialog, QDialogButtonBox::Yes) ? 1 : 0)
                        .arg(dialogButton(dialog, QDialogButtonBox::Save) ? 1 : 0));
        }
        // The picker asks about an existing file in a window of its own, over the picker.
        auto* question = qobject_cast<QMessageBox*>(dialog);
        // Just the overwrite question is answered with Yes: it must belong to the picker seen
        // before, and the chosen file must already exist. Any other message box is left alone and
        // ends in the time-out.
        if (question && driver_.picker && question->parentWidget() == driver_.picker
            && QFileInfo::exists(driver_.chosen)) {
            driver_.overwriteConfirmed = true;
            if (QAbstractButton* yes = dialogButton(dialog, QDialogButtonBox::Yes))
                yes->click();
        } else if (auto* picker = qobject_cast<QFileDialog*>(dialog); picker && dialog->windowTitle() == title) {
            handlePicker(picker);
        }
    }
}

// Called on each tick while the picker is up. The first call makes the checks that need an open
// picker, later ones wait, and one of them gives the answer.
void SaveCheck::handlePicker(QFileDialog* picker)
{
    if (!driver_.pickerSeen) {
        driver_.pickerSeen = true;
        driver_.picker = picker;
        check(overlay_.window && picker->windowHandle()
                && platform::fileDialogOwner(*picker->windowHandle()) == overlay_.window,
            QStringLiteral("native picker belongs to the capture overlay"));
        // With the picker open, the capture is toggled and a save requested once more. Both must
        // leave the capture as it is; the session still being active is the proof.
        capture_->toggle();
        if (overlay_.session)
            overlay_.session->act(CaptureSession::Save);
        check(overlay_.session && overlay_.session->active(),
            QStringLiteral("repeated save/hotkey does not close the capture or open another picker"));
    }
    // The picker gets half a second to be laid out and drawn before it is answered. Once answered
    // it is left alone, though it may be up for a few more ticks.
    if (driver_.pickerHandled || driver_.armed.elapsed() < 500)
        return;
    if (driver_.cancel || driver_.armed.elapsed() > 8000) {
        QAbstractButton* cancel = dialogButton(picker, QDialogButtonBox::Cancel);
        if (!cancel)
            return;
        driver_.pickerHandled = true;
        // A widget's geometry is logical and the screen is grabbed in device pixels: at a ratio of
        // 1.5 a dialog at 200, 100 is grabbed from 300, 150. The grab comes before the click,
        // since the dialog is gone after it.
        const double dpr = picker->devicePixelRatioF();
        const QRect frame = picker->geometry();
        savePicture(grabScreen(QRect(QPoint(qRound(frame.x() * dpr), qRound(frame.y() * dpr)), frame.size() * dpr)),
            output_.filePath(QStringLiteral("native-save-dialog.png")));
        cancel->click();
        return;
    }
    auto* field = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QAbstractButton* save = dialogButton(picker, QDialogButtonBox::Save);
    // Parts that are not there yet are no failure: nothing has been marked as handled, so the next
    // tick tries again until the time-out.
    if (!field || !field->isVisible() || !save)
        return;
    driver_.pickerHandled = true;
    // As a person would: go to the folder, type the name into the name field and press the button.
    const QFileInfo chosen(driver_.chosen);
    // The folder goes first, so that the bare name typed afterwards is taken in that folder.
    picker->setDirectory(chosen.absolutePath());
    field->setFocus();
    // The test switch adds a second ending, so the file is saved under another name and the check
    // of the chosen path has to fail.
    const QString typed
        = faultWanted("capture-save-name") ? chosen.fileName() + QStringLiteral(".png") : chosen.fileName();
    field->setText(typed);
    logLine(QStringLiteral("native filename field located and set"));
    // Pressed once this tick is over: a question the picker asks runs its own loop, where the next ticks answer it.
    QMetaObject::invokeMethod(save, &QAbstractButton::click, Qt::QueuedConnection);
}

// The part of the captured screen picture under the selection, without annotations. It must be
// taken before the save or copy, as the session and screen it reads belong to the open overlay.
QImage SaveCheck::selected() const
{
    const QRect rect = overlay_.session->selection().rect;
    return overlay_.screen->image().copy(rect);
}

QQuickItem* SaveCheck::contentItem(const char* name) const
{
    return firstItem(
        overlay_.window->contentItem(), [name](QQuickItem* item) { return item->objectName() == QLatin1String(name); });
}

// One whole capture ended with Enter: it must copy exactly once, open no picker and become idle.
// It is run after different uses of the save controls, to show that they do not change what Enter
// does in the next capture.
void SaveCheck::enterStep(const QString& label)
{
    const int before = copies_;
    if (!reopen()) {
        check(false, QStringLiteral("capture reopens for Enter"));
        return;
    }
    drag(selectionFrom, selectionTo);
    // Noted before the key is sent, because the overlay may be gone afterwards; the log needs it
    // to explain a failure.
    const QQuickItem* focus = overlay_.window->activeFocusItem();
    const QString focusName = focus
        ? QString::fromLatin1(focus->metaObject()->className()) + QLatin1Char(' ') + focus->objectName()
        : QStringLiteral("nothing");
    // Armed although no picker is expected. Should one open, it is cancelled instead of holding up
    // the run, and its having been seen fails the check.
    arm(true, QString());
    key(Qt::Key_Return);
    driver_.active = false;
    const bool copied = waitFor([this, before] { return copies_ == before + 1 && captureIdle(*capture_); });
    if (!copied || driver_.pickerSeen)
        logLine(QStringLiteral("Enter: %1 copies, %2 before; picker %3; focus on %4")
                    .arg(copies_)
                    .arg(before)
                    .arg(driver_.pickerSeen ? QStringLiteral("seen") : QStringLiteral("not seen"))
                    .arg(focusName));
    check(copied && !driver_.pickerSeen, label);
    close();
}

// Returns false when a step cannot be set up, such as a capture that does not open; a failed check
// alone does not end it. The steps keep their order because the expected number of saved paths
// grows from 0 to 3 and the copies stay at 0 until the first Enter step.
bool SaveCheck::sequence()
{
    if (!reopen()) {
        check(false, QStringLiteral("real capture is focused"));
        return false;
    }
    drag(selectionFrom, selectionTo);
    // Pressed before the second drag, so that this draws an annotation instead of a new selection.
    // The drag, 220 to 380 across and 280 to 350 down, stays inside the selection, so the saved
    // picture has to show it.
    key(Qt::Key_1);
    capture::AnnotationModel& model = *overlay_.session->annotation();
    // The fault draws the rectangle in the fixture's own colour: an item the picture never shows.
    if (faultWanted("capture-save-unseen-annotation"))
        model.setPanel({{QStringLiteral("color"), fixture_->color().name()}});
    drag(QPoint(380, 280), QPoint(220, 350));
    key(Qt::Key_1);
    // The selection and the finished picture are noted now, as the reference for the cancelled
    // picker and for the file saved after it.
    const QRect r0 = overlay_.session->selection().rect;
    const QImage a = model.flatten();
    // The annotation's base picture is the whole screen's; the annotated one must differ from it.
    const QImage plain = model.picture().copy(r0);
    const bool annotated = annotationShows(a, plain);
    check(showsFixture(plain, fixture_, r0) && model.hasItems() && annotated,
        QStringLiteral("save includes an actual annotation"));

    // The first save is cancelled. Afterwards the selection and the annotation must be as before,
    // and neither a history entry nor a saved path may have been added.
    arm(true, QString());
    key(Qt::Key_S, Qt::ControlModifier);
    driver_.active = false;
    check(driver_.pickerSeen && driver_.pickerHandled && overlay_.session->active()
            && overlay_.session->selection().rect == r0 && !model.picture().isNull() && model.hasItems()
            && overlay_.session->selectionHistoryCount() == 0 && savedPaths_.isEmpty()
            && history_ == overlay_.session->selectionHistoryCount(),
        QStringLiteral(
            "Ctrl+S opens native Save As; Cancel keeps selection and annotations without recording or saving"));

    arm(false, chosenFile_);
    clickItem(contentItem("captureSaveButton"));
    driver_.active = false;
    // The file is written after the picker has closed, so the step waits for the idle capture and
    // the first saved path before it reads the file.
    check(driver_.pickerSeen && waitFor([this] { return captureIdle(*capture_) && savedPaths_.size() == 1; }),
        QStringLiteral("save button opens Save As and completes"));
    check(!savedPaths_.isEmpty()
            && QFileInfo(savedPaths_.last()).absoluteFilePath() == QFileInfo(chosenFile_).absoluteFilePath()
            && samePixels(QImage(chosenFile_), a) && annotated,
        QStringLiteral("chosen Unicode PNG contains exact annotated pixels"));
    // The picture went to the chosen folder, so the folder for direct saves must still be empty at
    // this point.
    check(QDir(oldFolder_).entryList(QDir::Files, QDir::Unsorted).isEmpty(),
        QStringLiteral("Save As leaves the configured old folder unchanged"));

    // The fixture changes colour and gets time to repaint. The same file name is then chosen
    // again, and the file can only match if it was really replaced.
    fixture_->setProperty("alternate", true);
    idleFor(100);
    if (!reopen()) {
        check(false, QStringLiteral("capture reopens for overwrite"));
        return false;
    }
    drag(selectionFrom, selectionTo);
    // Taken from the open overlay for the comparison after the save. The next line makes sure that
    // it shows the recoloured fixture and not something that covers it.
    const QImage b = selected();
    const bool bShowsFixture = showsFixture(b, fixture_, overlay_.session->selection().rect);
    arm(false, chosenFile_);
    key(Qt::Key_S, Qt::ControlModifier);
    driver_.active = false;
    check(driver_.pickerSeen && driver_.overwriteConfirmed
            && waitFor([this] { return captureIdle(*capture_) && savedPaths_.size() == 2; })
            && samePixels(QImage(chosenFile_), b) && bShowsFixture,
        QStringLiteral("native overwrite confirmation saves new pixels to the chosen file"));

    if (!reopen()) {
        check(false, QStringLiteral("capture reopens for the dropdown"));
        return false;
    }
    drag(selectionFrom, selectionTo);
    QQuickItem* menuButton = contentItem("captureSaveMenuButton");
    QObject* menu = menuButton ? menuButton->findChild<QObject*>(QStringLiteral("captureSaveMenu")) : nullptr;
    // The menu's items hang below its content item, which the menu shows in the window's overlay layer.
    QQuickItem* menuItems = menu ? menu->property("contentItem").value<QQuickItem*>() : nullptr;
    const auto named = [](const char* name) {
        return [name](QQuickItem* item) { return item->objectName() == QLatin1String(name); };
    };
    // Each search copes with a missing parent by giving null, so one test below covers the whole
    // chain from the button to the menu's entries.
    QQuickItem* previous = firstItem(menuItems, named("captureSavePreviousItem"));
    QQuickItem* pdf = firstItem(menuItems, named("captureSavePdfItem"));
    if (!menuButton || !menu || !previous || !pdf) {
        check(false, QStringLiteral("split save menu exists"));
        return false;
    }
    const auto menuShown = [menu] { return menu->property("visible").toBool(); };
    clickItem(menuButton);
    check(menuShown(), QStringLiteral("arrow opens the menu"));
    // Gives the menu time to be drawn before its picture is taken.
    idleFor(100);
    check(savePicture(overlay_.window->grabWindow(), output_.filePath(QStringLiteral("save-menu.png"))),
        QStringLiteral("saved actual dropdown screenshot"));
    clickItem(menuButton);
    check(!menuShown(), QStringLiteral("second arrow click closes the menu"));
    clickItem(menuButton);
    key(Qt::Key_Escape);
    check(!menuShown() && overlay_.session->hasSelection(), QStringLiteral("Escape closes only the menu"));
    const QRect r1 = overlay_.session->selection().rect;
    // One step left must move the selection by exactly one pixel, which shows that the closed menu
    // no longer takes the keys. The step right brings it back, and the next check relies on that.
    key(Qt::Key_Left);
    check(overlay_.session->selection().rect == r1.translated(-1, 0),
        QStringLiteral("arrow keys still work after closing the menu"));
    key(Qt::Key_Right);
    // The key W asks for a move of the pointer through a signal, so the signal is counted and the
    // selection must stay where it was. The connection is cut right after the key, so that later
    // moves do not count.
    int moves = 0;
    const QMetaObject::Connection counting
        = QObject::connect(overlay_.session, &CaptureSession::cursorMoveRequested, [&moves] { ++moves; });
    key(Qt::Key_W);
    QObject::disconnect(counting);
    check(moves == 1 && overlay_.session->selection().rect == r1,
        QStringLiteral("WASD still requests a pointer move after closing the menu"));
    clickItem(menuButton);
    // Clicks the first item whose "primary" property is true; items without that property read as
    // false. The click must be used up by closing the open menu, so the copy counter stays at 0.
    clickItem(
        firstItem(overlay_.window->contentItem(), [](QQuickItem* item) { return item->property("primary").toBool(); }));
    check(!menuShown() && overlay_.session->active() && copies_ == 0,
        QStringLiteral("outside click dismisses the menu without activating Copy"));

    // Taken before the direct save, which closes the capture. The step left and right has restored
    // the selection, so it is the area drawn at the start of this capture.
    const QImage c = selected();
    const bool cShowsFixture = showsFixture(c, fixture_, overlay_.session->selection().rect);
    // No picker is expected here. The driver is armed to cancel one all the same, so that it would
    // be noticed and closed.
    arm(true, QString());
    clickItem(menuButton);
    clickItem(previous);
    driver_.active = false;
    check(!driver_.pickerSeen && waitFor([this] { return captureIdle(*capture_) && savedPaths_.size() == 3; }),
        QStringLiteral("Save to previous folder saves directly without a picker"));
    // The third path is read only when there are three. Otherwise the name is empty, the picture
    // loads as null and the comparison fails without reaching past the list's end.
    check(QDir(oldFolder_).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Unsorted).size() == 1
            && samePixels(QImage(savedPaths_.size() >= 3 ? savedPaths_[2] : QString()), c) && cShowsFixture,
        QStringLiteral("old-folder PNG contains the exact selected pixels"));
    // Three confirmed saves, one through the button, one with Ctrl+S over the old file and one
    // through the menu, make three entries. The cancelled picker added none.
    check(history_ == 3 && copies_ == 0,
        QStringLiteral("only confirmed saves enter history; clipboard remains untouched"));
    enterStep(QStringLiteral("Enter copies in the capture after the save menu was used"));

    if (!reopen()) {
        check(false, QStringLiteral("capture reopens for the save button"));
        return false;
    }
    drag(selectionFrom, selectionTo);
    // Read before Tab, since the check needs both places: the keys must start outside the toolbar
    // and be inside it after the key.
    const QQuickItem* focus = overlay_.window->activeFocusItem();
    const bool offToolbar = focus && !inside(focus, "captureToolbar");
    key(Qt::Key_Tab);
    check(offToolbar && inside(overlay_.window->activeFocusItem(), "captureToolbar"),
        QStringLiteral("a capture begins with the keys off the toolbar; Tab goes on to it"));
    // Clicking Save and cancelling leaves the capture open, so it is closed by hand before the
    // Enter step, which opens a capture of its own.
    arm(true, QString());
    clickItem(contentItem("captureSaveButton"));
    driver_.active = false;
    check(driver_.pickerSeen && overlay_.session->active(),
        QStringLiteral("save button's Save As cancelled, the capture stays"));
    close();
    enterStep(QStringLiteral("Enter copies in the capture after Save was clicked"));
    return true;
}

// Returns 3 when the fixture window cannot be created, 0 when the sequence ran to its end with
// every check passed, and 4 otherwise.
int SaveCheck::run()
{
    output_ = QDir(valueAfter(arguments_, QStringLiteral("--preview-capture-tools")));
    oldFolder_ = output_.filePath(QStringLiteral("old-path"));
    const QString chosenFolder = output_.filePath(QStringLiteral("chosen-path"));
    QDir().mkpath(oldFolder_);
    QDir().mkpath(chosenFolder);
    chosenFile_ = chosenFolder + QStringLiteral("/自选截图.png");
    QTranslator translator;
    loadLanguage(arguments_, translator);

    QQmlApplicationEngine engine;
    uikit::prepareEngine(engine);
    QQmlComponent component(&engine);
    fixture_ = createFixtureWindow(component, fixtureQml, QUrl(QStringLiteral("qrc:/capture-save-fixture.qml")));
    if (!fixture_)
        return 3;
    // Takes over the window from here, so the plain member can be used freely and the window is
    // destroyed when run returns.
    const std::unique_ptr<QQuickWindow> fixture(fixture_);
    // Without a window manager nothing resizes a window shown full screen; the
    // fault leaves it at its first size, so the screen shows little of it.
    if (!faultWanted("capture-save-small-window"))
        fixture_->setGeometry(fixture_->screen()->geometry());
    fixture_->showFullScreen();
    idleFor(200);

    capture::Capture::Callbacks callbacks;
    // The callbacks count instead of acting, so the run leaves the clipboard and the stored
    // history alone. They hold this object, which must therefore outlive the capture.
    callbacks.copyShot
        = [this](const QImage&, const QByteArray&, const QString&, const capture::Capture::Lines&) { ++copies_; };
    callbacks.keepShot = [this](const QImage&, const QByteArray&, const capture::Capture::Lines&) { ++history_; };
    // The old folder is where a save without a picker goes, asked for while
    // the capture closes; no save folder is chosen, so a capture that starts
    // is told none and its Save asks where.
    callbacks.saveFolder
        = [this] { return capture_ && capture_->state() == capture::Capture::Closing ? oldFolder_ : QString(); };
    // Called for each finished save, with an error text that is empty on success. The path is
    // added in both cases, so the waits for a number of paths end even when a save fails.
    callbacks.saveResult = [this](const QString& path, const QString& error) {
        check(error.isEmpty(), QStringLiteral("asynchronous PNG save succeeded"));
        savedPaths_ << path;
    };
    callbacks.overlayShown = [this] { ++overlaysShown_; };
    capture_ = std::make_unique<capture::Capture>(&engine, std::move(callbacks));

    QTimer driverTimer;
    // Started before the sequence and kept running through it; while the driver is not armed, its
    // ticks return at once.
    driverTimer.setInterval(50);
    QObject::connect(&driverTimer, &QTimer::timeout, [this] { tick(); });
    driverTimer.start();
    const bool ran = sequence();
    driverTimer.stop();
    if (ran) {
        fixture_->hide();
        logLine(QStringLiteral("capture save checks: %1")
                    .arg(allPassed_ ? QStringLiteral("passed") : QStringLiteral("failed")));
    }
    // The capture is a member but was given a pointer to the engine, which is a local here. It
    // must go before run returns, or it would outlive the engine.
    capture_.reset();
    return ran && allPassed_ ? 0 : 4;
}

} // namespace

int runCaptureSave(const QStringList& arguments)
{
    SaveCheck check(arguments);
    return check.run();
}

} // namespace qx::captureplugin::preview
