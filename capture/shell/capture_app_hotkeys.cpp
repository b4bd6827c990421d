// The twelve hotkey slots: registration (own or through the host), presses
// and guarded keys.
#include "capture/shell/capture_app.h"

#include "capture/pins/capture_editor.h"
#include "capture/pins/pin_manager.h"
#include "capture/presenter/presenter_host.h"
#include "capture/screen/capture.h"
#include "capture/settings/event_log.h"
#include "capture/settings/hotkey_rule.h"
#include "capture/settings/window_info.h"
#include "capture/shell/hotkey_text.h"
#include "capture/shell/module_component.h"
#include "capture/shell/protocol.h"
#include "capture/uikit/window_frame.h"
#include "qx/platform/hotkeys.h"
#include "qx/platform/window.h"

#include <QtCore/QDebug>
#include <QtCore/QJsonArray>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQuick/QQuickWindow>

#include <chrono>

namespace qx::captureplugin {

namespace {

// The slots in the order their problems are stored (the settings page's order).
constexpr int problemOrder[] = {1, 3, 4, 5, 6, 7, 8, 9, 10, 12, 11};

// Turns a slot into its place in the stored problems: slot 12 gives 9 and slot 11 gives 10. Slot 2
// is not in the table and gives -1, because the PrintScreen message lives in entry 11, outside
// this order. Callers must handle the -1 before they index with it.
int problemIndex(int slot)
{
    for (int i = 0; i < 11; ++i)
        if (problemOrder[i] == slot)
            return i;
    return -1;
}

// The slots whose key starts a capture.
bool guarded(int slot)
{
    // Slots 3 to 6 and 11 are left out: they act on pins or the presenter, so they stay registered
    // while letGo_ is set and their presses are not held back.
    return slot == 1 || slot == 2 || (slot >= 7 && slot <= 10) || slot == 12;
}

// Uses the steady clock, so a change of the system time cannot stretch or cut the interval between
// two guarded presses.
std::int64_t tickMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// An empty result means the slot is off, either because no key is set or because its feature is
// missing. Registration, the host's reply and the lookup of a host press all go through here, so a
// disabled feature drops out of all three together.
QString CaptureApp::slotText(int slot) const
{
    const CaptureOptions& o = settings_.options;
    switch (slot) {
    case 1:
        return o.hotkey;
    case 2:
        // This slot has no text of its own in the options, just a switch, so a fixed key name
        // stands in when it is on.
        return o.printScreen ? QStringLiteral("PrintScreen") : QString();
    case 3:
        return features_.pins ? o.pinsHotkey : QString();
    case 4:
        return features_.pins ? o.pinsRestoreHotkey : QString();
    case 5:
        return features_.pins ? o.lastPinHotkey : QString();
    case 6:
        return features_.presenter ? o.presentHotkey : QString();
    case 7:
        return features_.recognition ? o.ocrHotkey : QString();
    case 8:
        return features_.recognition ? o.ocrTableHotkey : QString();
    case 9:
        return features_.recognition ? o.translateHotkey : QString();
    case 10:
        return features_.pins ? o.pinCaptureHotkey : QString();
    case 11:
        return features_.pins ? o.pinGroupHotkey : QString();
    case 12:
        return o.copyCaptureHotkey;
    default:
        return {};
    }
}

// Rebuilds the whole registration from the current settings, so it can be called again after a
// change to them. Keys are dropped first, then each slot is registered here or collected for the
// host, and the problems found are stored and reported.
void CaptureApp::applyHotkeys()
{
    // While the PrtScn take-over runs the keys wait for it; recording a key releases them at once.
    if (printScreenWaits() && !settings_.recordingHotkey()) {
        // Leaves the present registration untouched and notes that an apply is still owed.
        hotkeysWaitForPrintScreen_ = true;
        return;
    }
    // Raised before the recording branch too, so a host reply to an earlier list is dropped by
    // onRegisterReply even when this call ends early.
    ++hotkeyGeneration_;
    // All twelve ids are released, not just those in use now: a slot whose text was cleared, or
    // whose key is let go, would otherwise keep its old key.
    for (int id = 1; id <= 12; ++id)
        hotkeys_->unregisterKey(id);
    if (settings_.recordingHotkey()) {
        // An empty list makes the host give up its keys as well, so the key being recorded can
        // reach the settings page. No reply is awaited, and announcedKeys_ keeps its value.
        if (hostHotkeys_)
            protocol_.tool(QStringLiteral("register_hotkeys"), {{QStringLiteral("keys"), QJsonArray()}});
        return;
    }
    // With mode 2 the guarded keys are left to a foreground program that asks for them. The first
    // answer is taken at once, so the registration below is already right. While the watch runs,
    // letGo_ belongs to letGoStep, which calls back into this method, and it is not read afresh
    // here.
    if (capture_ && settings_.options.guardedKeys == 2) {
        if (!letGoWatch_.isActive()) {
            letGo_ = foregroundAsksLetGo(winfo::foregroundInfo());
            letGoWatch_.start();
        }
    } else {
        letGoWatch_.stop();
        letGo_ = false;
    }

    // These two lists differ while keys are let go: full holds the accepted keys of the slots
    // tried, registered leaves out the guarded ones. Just full is announced, so letting go and
    // taking back does not send a new announcement.
    QStringList full;
    QStringList registered;
    bool retry = false;
    bool printScreenTaken = false;
    CaptureSettings::Problems problems;
    const auto addSlot = [&](int id, const QString& text) {
        if (text.isEmpty())
            return;
        QString problem;
        int modifiers = 0;
        int key = 0;
        // Text that cannot be parsed skips this block and lands in the problem branch below, the
        // same place a refused registration reaches.
        if (parseHotkey(text, &modifiers, &key)) {
            full.append(text);
            // A key let go on purpose is no problem, so the slot ends here without a message.
            if (letGo_ && guarded(id))
                return;
            registered.append(text);
            // The host registers the collected list later, and its answer supplies the problems
            // for these keys.
            if (hostHotkeys_)
                return;
            // A capture closes a menu that holds the keyboard, so its keys reach it through such a menu.
            const unsigned flags
                = static_cast<unsigned>(modifiers) | (guarded(id) ? platform::hotkey::throughGrabs : 0u);
            // Zero means the key was registered; any other value falls through to the problem
            // text.
            if (hotkeys_->registerKey(id, flags, static_cast<unsigned>(key)) == 0)
                return;
        }
        retry = true;
        // Of the slots passed in, slot 2 alone has no index; its failure is kept as a flag and
        // turned into entry 11 once the take-over note is known.
        if (const int index = problemIndex(id); index >= 0)
            problems[static_cast<std::size_t>(index)] = hotkeyProblemText(text);
        else
            printScreenTaken = true;
    };
    if (capture_) {
        // PrintScreen goes first, so it claims its key before any other slot that was given the
        // same one. onRegisterReply keeps the same precedence by seeding its list of seen keys
        // with it.
        addSlot(2, slotText(2));
        // A take-over note says why already; otherwise the row says the key is held elsewhere.
        const QString taken = hotkeyProblemText(QStringLiteral("PrintScreen"));
        // A stored note equal to the plain "held elsewhere" text is dropped, so that text appears
        // just when this very attempt failed and does not linger after the key became free.
        problems[11] = settings_.captureNote() == taken ? QString() : settings_.captureNote();
        if (printScreenTaken && problems[11].isEmpty())
            problems[11] = taken;
        for (int id : {1, 3, 4, 5, 6})
            addSlot(id, slotText(id));
        const std::pair<int, QString> conflicts[]
            = {{7, settings_.ocrHotkeyConflict()}, {8, settings_.ocrTableHotkeyConflict()},
                {9, settings_.translateHotkeyConflict()}, {10, settings_.pinCaptureHotkeyConflict()},
                {11, settings_.pinGroupHotkeyConflict()}, {12, settings_.copyCaptureHotkeyConflict()}};
        // A slot in conflict with another setting is not tried at all: its row shows the conflict,
        // and its key enters neither list.
        for (const auto& [id, conflict] : conflicts) {
            if (slotText(id).isEmpty())
                continue;
            if (!conflict.isEmpty())
                problems[static_cast<std::size_t>(problemIndex(id))] = conflict;
            else
                addSlot(id, slotText(id));
        }
        settings_.setProblems(problems);
    }

    // The announcement goes out on a change of the list. A failure in that same pass is retried
    // once after 300 ms before anyone is told: on the second pass full equals announcedKeys_, so
    // the code goes on to report instead of starting another timer.
    if (full != announcedKeys_) {
        announcedKeys_ = full;
        protocol_.notify(
            QStringLiteral("quillet/hotkeys"), {{QStringLiteral("keys"), QJsonArray::fromStringList(full)}});
        if (retry) {
            QTimer::singleShot(300, this, &CaptureApp::applyHotkeys);
            return;
        }
    }
    if (hostHotkeys_)
        sendHostHotkeys(registered, problems);
    else
        reportHotkeyProblems(problems);
}

// The reply is handled only while its generation is the current one.
void CaptureApp::sendHostHotkeys(const QStringList& keys, const CaptureSettings::Problems& problems)
{
    // The generation is copied at sending time, and the problems found so far travel with the
    // callback, so the reply can be merged into the state it belongs to. The guard covers a reply
    // that arrives after the app object is gone.
    const std::uint64_t generation = hotkeyGeneration_;
    protocol_.tool(QStringLiteral("register_hotkeys"), {{QStringLiteral("keys"), QJsonArray::fromStringList(keys)}},
        [this, guard = QPointer<CaptureApp>(this), generation, problems](
            const QJsonValue& result, const QString& error) {
            if (guard)
                onRegisterReply(generation, result, error, problems);
        });
}

void CaptureApp::onRegisterReply(
    std::uint64_t generation, const QJsonValue& result, const QString& error, CaptureSettings::Problems problems)
{
    // A newer applyHotkeys has run since the request, so this answer describes keys that may no
    // longer be wanted.
    if (generation != hotkeyGeneration_)
        return;
    // When the call itself failed there are no errors per key; the flag then marks each slot that
    // has a key as unavailable.
    const bool failed = !error.isEmpty();
    const QJsonObject errors = failed ? QJsonObject() : result.toObject().value(QLatin1String("errors")).toObject();
    const bool printScreen = settings_.options.printScreen;
    QStringList seen;
    // Counts PrintScreen as used beforehand, so another slot set to the same key is shown as a
    // duplicate.
    if (printScreen)
        seen.append(HotkeyRule::normalize(QStringLiteral("PrintScreen")));
    // Returns the message for one slot and remembers its key, so the order of calls matters: if
    // slots 1 and 7 hold the same key, slot 1 is checked first and stays clear while slot 7 gets
    // the message. Empty keys are remembered too but do not count as duplicates.
    const auto perKey = [&](const QString& text) -> QString {
        const QString normalised = HotkeyRule::normalize(text);
        const bool duplicate = !normalised.isEmpty() && seen.contains(normalised);
        seen.append(normalised);
        // Tested before the general case, so that a key the host could not understand gets its own
        // wording and not the "held elsewhere" one.
        if (errors.value(text).toInt() == 87)
            return tr("无法识别“%1”，请重新设置。").arg(text);
        if (text.isEmpty())
            return {};
        if (normalised.isEmpty() || duplicate || failed || errors.contains(text))
            return hotkeyProblemText(text);
        return {};
    };
    const std::pair<int, QString (CaptureSettings::*)() const> conflicts[]
        = {{7, &CaptureSettings::ocrHotkeyConflict}, {8, &CaptureSettings::ocrTableHotkeyConflict},
            {9, &CaptureSettings::translateHotkeyConflict}, {10, &CaptureSettings::pinCaptureHotkeyConflict},
            {11, &CaptureSettings::pinGroupHotkeyConflict}, {12, &CaptureSettings::copyCaptureHotkeyConflict}};
    for (int id : {1, 3, 4, 5, 6})
        problems[static_cast<std::size_t>(problemIndex(id))] = perKey(slotText(id));
    for (const auto& [id, conflictOf] : conflicts) {
        // Read when the reply arrives, not when the request was sent. A conflict wins over the
        // host's answer, and the slot's key is then not added to seen.
        const QString conflict = slotText(id).isEmpty() ? QString() : (settings_.*conflictOf)();
        problems[static_cast<std::size_t>(problemIndex(id))] = conflict.isEmpty() ? perKey(slotText(id)) : conflict;
    }
    // Entry 11 is replaced on failure alone; otherwise the take-over note passed in stays.
    if (printScreen && (failed || errors.contains(QLatin1String("PrintScreen"))))
        problems[11] = hotkeyProblemText(QStringLiteral("PrintScreen"));
    settings_.setProblems(problems);
    reportHotkeyProblems(problems);
}

// Shows at most one notification, the first problem in stored order, and none while the settings
// window is visible.
void CaptureApp::reportHotkeyProblems(const CaptureSettings::Problems& problems)
{
    if (!capture_ || (settingsWindow() && settingsWindow()->isVisible()))
        return;
    for (int i = 0; i < 11; ++i)
        if (!problems[static_cast<std::size_t>(i)].isEmpty()) {
            notify(tr("快捷键不可用"), problems[static_cast<std::size_t>(i)]);
            return;
        }
    // PrtScn held by another program; a take-over note was told on its own.
    if (problems[11] == hotkeyProblemText(QStringLiteral("PrintScreen")))
        notify(tr("快捷键不可用"), problems[11]);
}

void CaptureApp::handleHostHotkey(const QJsonObject& params)
{
    if (!hostHotkeys_ || settings_.recordingHotkey())
        return;
    // Both sides are normalised before comparing, so a different spelling of the same combination
    // still matches.
    const QString key = HotkeyRule::normalize(params.value(QLatin1String("key")).toString());
    if (key.isEmpty())
        return;
    // The first match wins. If slots 3 and 7 share a key, slot 3 runs; this is the slot
    // onRegisterReply leaves without a duplicate message.
    for (int slot : {1, 3, 4, 5, 6, 2, 7, 8, 9, 10, 11, 12}) {
        const QString text = slotText(slot);
        if (!text.isEmpty() && HotkeyRule::normalize(text) == key) {
            dispatchHotkey(slot);
            return;
        }
    }
}

void CaptureApp::dispatchHotkey(int slot)
{
    if (slot < 1 || slot > 12 || !capture_)
        return;
    switch (slot) {
    case 1:
    case 2:
        // A true answer means the press was held back, so nothing may start.
        if (!guardCaptureHotkey(slot))
            capture_->toggle();
        break;
    case 3:
        if (features_.pins && pins_)
            pins_->setHidden(!pins_->allHidden());
        break;
    case 4:
        if (features_.pins && pins_)
            pins_->releaseClickThrough();
        break;
    case 5:
        // During a capture the pin key is offered to the capture first; when pinKey() answers true
        // the press is used up.
        if (!features_.pins || capture_->pinKey())
            break;
        if (editor_ && editor_->isOpen() && editor_->window() && editor_->window()->isActive())
            editor_->act(3); // the editor pins its picture
        else
            pinCurrentImage();
        break;
    case 6:
        if (features_.presenter)
            presenter().presenter().toggle();
        break;
    case 7:
    case 8:
    case 9:
        // The modes do not follow the slot order: slot 7 passes 0, slot 8 passes 2 and slot 9
        // passes 1.
        if (features_.recognition && !guardCaptureHotkey(slot))
            capture_->recognize(slot == 7 ? 0 : slot == 8 ? 2 : 1);
        break;
    case 10:
        if (features_.pins && !guardCaptureHotkey(slot))
            capture_->capturePin();
        break;
    case 11:
        if (features_.pins)
            nextPinGroup();
        break;
    case 12:
        if (!guardCaptureHotkey(slot))
            capture_->captureCopy();
        break;
    default:
        break;
    }
}

// Returns true when the press must not start a capture. Mode 1 lets a second press of the same
// slot through within 1500 ms, mode 2 refuses while the foreground program asks for the keys, and
// other modes do not interfere. Without an idle capture the press passes, so the key still reaches
// one that is running.
bool CaptureApp::guardCaptureHotkey(int slot)
{
    const int mode = settings_.options.guardedKeys;
    if ((mode != 1 && mode != 2) || !captureIdle()) {
        lastGuardedPress_ = {};
        return false;
    }
    const winfo::ForegroundInfo info = winfo::foregroundInfo();
    const std::int64_t now = tickMs();
    const bool asks = foregroundAsksLetGo(info);
    // The remembered press is taken and cleared first, so it can confirm just one later press.
    // Slot 1 held at 1000 ms passes at 2400 (1400 later); at 2501 it is 1501 late, is held again
    // and starts a new wait.
    const GuardedPress last = lastGuardedPress_;
    lastGuardedPress_ = {};
    if (!asks)
        return false;
    bool again = false;
    bool said = false;
    if (mode == 2) {
        // A press can still arrive in this mode, for instance between a change of the foreground
        // program and the next letGoStep.
        hideKeyAgainHint();
    } else {
        if (last.slot == slot && now - last.tick <= 1500)
            return false;
        lastGuardedPress_ = {slot, now};
        again = true;
        // No window is put over an exclusive full-screen program; the second press works all the
        // same, just without the hint.
        if (info.exclusiveFullScreen) {
            hideKeyAgainHint();
        } else {
            showKeyAgainHint(slot);
            said = true;
        }
    }
    diagnostics::record(QStringLiteral("capture-hotkey-held"),
        {{QStringLiteral("key"), slot}, {QStringLiteral("program"), info.program}, {QStringLiteral("again"), again},
            {QStringLiteral("said"), said}});
    return true;
}

// The one test for both the single press and the running watch, so they agree. A hidden cursor
// alone is not enough: it must also be clipped or the mouse captured. An unknown program counts as
// not asking.
bool CaptureApp::foregroundAsksLetGo(const winfo::ForegroundInfo& info)
{
    if (info.program.isEmpty())
        return false;
    return info.fullScreen || info.exclusiveFullScreen
        || (info.cursorHidden && (info.cursorClipped || info.mouseCaptured));
}

void CaptureApp::letGoStep()
{
    const winfo::ForegroundInfo info = winfo::foregroundInfo();
    const bool asks = foregroundAsksLetGo(info);
    // Acts on a change alone, since applyHotkeys drops and registers the keys again. letGo_ is set
    // before that call because the registration reads it.
    if (asks == letGo_)
        return;
    letGo_ = asks;
    diagnostics::record(QStringLiteral("capture-hotkeys-let-go"),
        {{QStringLiteral("let_go"), asks}, {QStringLiteral("program"), info.program}});
    applyHotkeys();
}

namespace {

// The screen of the monitor nearest to the foreground window, else the primary one.
QScreen* foregroundScreen()
{
    const std::optional<platform::WindowFacts> facts = platform::windowFacts(platform::foregroundWindow());
    const std::optional<platform::WindowRect> monitor
        = facts ? platform::nearestMonitor(facts->rect) : std::optional<platform::WindowRect>();
    if (monitor) {
        const QPoint centre(monitor->x + monitor->width / 2, monitor->y + monitor->height / 2);
        for (QScreen* screen : QGuiApplication::screens()) {
            // A screen's origin stays in desktop pixels; its size is logical.
            const QRect g = screen->geometry();
            // The size is scaled to desktop pixels to match the centre. A screen at (1920, 0) with
            // logical size 1920 x 1080 and ratio 2 covers 3840 x 2160; its centre (3840, 1080)
            // lies outside the unscaled rectangle and would be missed.
            if (QRect(g.topLeft(), g.size() * screen->devicePixelRatio()).contains(centre))
                return screen;
        }
    }
    return QGuiApplication::primaryScreen();
}

} // namespace

void CaptureApp::showKeyAgainHint(int slot)
{
    const CaptureOptions& o = settings_.options;
    QString key;
    QString what;
    switch (slot) {
    case 1:
        key = o.hotkey, what = tr("截图");
        break;
    case 2:
        key = QStringLiteral("PrtScn"), what = tr("截图");
        break;
    case 7:
        key = o.ocrHotkey, what = tr("识别文字");
        break;
    case 8:
        key = o.ocrTableHotkey, what = tr("识别表格");
        break;
    case 9:
        key = o.translateHotkey, what = tr("截图翻译");
        break;
    case 10:
        key = o.pinCaptureHotkey, what = tr("截图并贴图");
        break;
    case 12:
        key = o.copyCaptureHotkey, what = tr("截图并复制");
        break;
    default:
        return;
    }
    loadFonts();
    // The window is made on the first hint and kept. Its frame must exist earlier because it is
    // passed in as a property; if the window fails, the frame goes too and the next hint tries
    // again.
    if (!keyHint_) {
        keyHintFrame_ = std::make_unique<WindowFrame>(true);
        QQuickWindow* window = createModuleWindow(*engine_, QStringLiteral("KeyAgainHint"),
            {{QStringLiteral("frame"), QVariant::fromValue(keyHintFrame_.get())}}, "Screen capture: no key hint:");
        if (!window) {
            keyHintFrame_.reset();
            return;
        }
        prepareWindow(window, true, {});
        keyHintFrame_->attach(window);
        // The hint must not take the focus, or the second press would meet a different foreground
        // window.
        keyHintFrame_->setNoActivate(true);
        keyHint_ = window;
    }
    keyHint_->setProperty("key", key);
    keyHint_->setProperty("what", what);
    QScreen* screen = foregroundScreen();
    if (screen) {
        const QRect area = screen->geometry();
        // Centred across the screen and 48 below its top: a hint 400 wide on a screen 1920 wide,
        // starting at 0, sits at x = 760.
        keyHint_->setPosition(area.left() + (area.width() - keyHint_->width()) / 2, area.top() + 48);
    }
    keyHint_->show();
    keyHint_->raise();
    // Starting a running timer restarts it, so a repeated hint stays for the full time.
    keyHintTimer_.start();
}

// Returns whether a visible hint was taken away.
bool CaptureApp::hideKeyAgainHint()
{
    keyHintTimer_.stop();
    if (keyHint_ && keyHint_->isVisible()) {
        keyHint_->hide();
        return true;
    }
    return false;
}

} // namespace qx::captureplugin
