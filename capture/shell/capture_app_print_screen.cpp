// The PrtScn take-over: the system's own binding of the key to its
// screenshot tool, taken while the PrtScn slot is on and given back after.
// Its reads and writes run on the PrtScn worker, one after another; their
// answers come back here on the GUI thread, and slot 2 is registered once
// the take has run.
#include "capture/shell/capture_app.h"

#include <QtCore/QDebug>
#include <QtQuick/QQuickWindow>

#include <utility>

namespace qx::captureplugin {

namespace {

// How long shutdown waits for the key to be given back.
constexpr auto giveBackLimit = std::chrono::seconds(10);

CaptureSettings::Problems currentProblems(const CaptureSettings& s)
{
    return {s.captureHotkeyError(), s.capturePinsHotkeyError(), s.capturePinsRestoreHotkeyError(),
        s.captureLastPinHotkeyError(), s.capturePresentHotkeyError(), s.captureOcrHotkeyError(),
        s.captureOcrTableHotkeyError(), s.captureTranslateHotkeyError(), s.capturePinCaptureHotkeyError(),
        s.captureCopyCaptureHotkeyError(), s.capturePinGroupHotkeyError(), s.captureNote()};
}

} // namespace

// What one settings application did to the key.
struct CaptureApp::PrintScreenApplied {
    enum class Note { None, NotTaken, NotGivenBack };
    bool on = false;
    QString before; // "Capture/PrintScreenBefore" from now on
    Note note = Note::None;
    bool watchOpened = false;
    std::shared_ptr<capture::PrintScreenKeyWatch::DesktopSource> watch;

    // Off the GUI thread: takes the key when `on`, else gives back `before`.
    static PrintScreenApplied run(bool on, QString before, bool settleEarlier, bool openWatch)
    {
        PrintScreenApplied done;
        done.on = on;
        // A take of an earlier run that ended before the settings noted it is given back as the value 1.
        if (settleEarlier && capture::settlePrintScreenKey() && before.isEmpty())
            before = capture::printScreenValueText(1u);
        if (on) {
            const std::optional<std::uint32_t> value = capture::readPrintScreenKey();
            if (!value || *value != 0) {
                if (!capture::writePrintScreenKey(0u))
                    done.note = Note::NotTaken;
                // Also after a failure: another of the desktop's bindings may have been taken.
                if (before.isEmpty())
                    before = capture::printScreenValueText(value);
            }
            // Opened after the take, so that it watches the files the take made.
            if (openWatch) {
                done.watchOpened = true;
                done.watch = std::make_shared<capture::PrintScreenKeyWatch::DesktopSource>(
                    capture::PrintScreenKeyWatch::openDesktopSource());
            }
        } else if (!before.isEmpty()) {
            const auto stored = capture::parsePrintScreenValue(before);
            if (stored && !capture::writePrintScreenKey(*stored))
                done.note = Note::NotGivenBack;
            else
                before.clear();
        }
        done.before = before;
        return done;
    }
};

// What a take-back after the watch fired did.
struct CaptureApp::PrintScreenTakeBack {
    bool taken = false;
    bool givenUp = false; // too many in the last minute: not taken
    QString value;

    // Off the GUI thread.
    static PrintScreenTakeBack run(bool allowed)
    {
        PrintScreenTakeBack done;
        const std::optional<std::uint32_t> value = capture::readPrintScreenKey();
        if (value && *value == 0)
            return done;
        done.value = capture::printScreenValueText(value);
        if (!allowed) {
            done.givenUp = true;
            return done;
        }
        done.taken = true;
        qInfo().noquote() << QStringLiteral("PrtScn: taken back from the Snipping Tool (value was %1)").arg(done.value);
        if (!capture::writePrintScreenKey(0u))
            qWarning("PrtScn: could not take it back");
        return done;
    }
};

void CaptureApp::runPrintScreenJob(PrintScreenJob kind, capture::PrintScreenKeyWorker::Job job)
{
    if (!printScreenWorker_)
        printScreenWorker_ = std::make_unique<capture::PrintScreenKeyWorker>();
    printScreenJob_ = kind;
    printScreenWorker_->run(std::move(job));
}

bool CaptureApp::printScreenWaits() const
{
    return settings_.options.printScreen && (printScreenJob_ == PrintScreenJob::Apply || printScreenApplyWaits_);
}

void CaptureApp::applyPrintScreen()
{
    takeBacks_.clear();
    printScreenGivenUp_ = false;
    if (printScreenJob_ != PrintScreenJob::None) {
        printScreenApplyWaits_ = true;
        return;
    }
    const bool on = settings_.options.printScreen;
    if (!on)
        registryWatch_.reset();
    const bool settle = !std::exchange(printScreenSettled_, true);
    runPrintScreenJob(PrintScreenJob::Apply,
        [guard = QPointer<CaptureApp>(this), on, before = settings_.options.printScreenBefore, settle,
            openWatch = on && !registryWatch_]() -> capture::PrintScreenKeyWorker::Answer {
            const PrintScreenApplied done = PrintScreenApplied::run(on, before, settle, openWatch);
            return [guard, done] {
                if (guard)
                    guard->printScreenApplied(done);
            };
        });
}

void CaptureApp::printScreenApplied(const PrintScreenApplied& done)
{
    if (done.before != settings_.options.printScreenBefore) {
        const QSignalBlocker blocker(&settings_);
        settings_.edit([&](CaptureOptions& o) { o.printScreenBefore = done.before; });
    }
    if (shutDown_) {
        printScreenJob_ = PrintScreenJob::None;
        return;
    }
    if (done.watchOpened && settings_.options.printScreen && !registryWatch_)
        registryWatch_
            = std::make_unique<capture::PrintScreenKeyWatch>(std::move(*done.watch), [this] { takeOverPrintScreen(); });
    QString note;
    if (done.note == PrintScreenApplied::Note::NotTaken)
        note = tr("没能改 PrtScn 的设置，它还会打开截图工具。");
    else if (done.note == PrintScreenApplied::Note::NotGivenBack)
        note = tr("没能把 PrtScn 的设置改回去。");
    if (!note.isEmpty() && !(settingsWindow() && settingsWindow()->isVisible()))
        notify(tr("截图"), note);
    CaptureSettings::Problems problems = currentProblems(settings_);
    problems[11] = note;
    settings_.setProblems(problems);
    printScreenJobDone();
}

void CaptureApp::takeOverPrintScreen()
{
    if (!settings_.options.printScreen || printScreenGivenUp_)
        return;
    if (printScreenJob_ != PrintScreenJob::None) {
        printScreenTakeBackWaits_ = true;
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    while (!takeBacks_.empty() && now - takeBacks_.front() > std::chrono::seconds(60))
        takeBacks_.pop_front();
    runPrintScreenJob(PrintScreenJob::TakeBack,
        [guard = QPointer<CaptureApp>(this),
            allowed = takeBacks_.size() < 3]() -> capture::PrintScreenKeyWorker::Answer {
            const PrintScreenTakeBack done = PrintScreenTakeBack::run(allowed);
            return [guard, done] {
                if (guard)
                    guard->printScreenTakenBack(done);
            };
        });
}

void CaptureApp::printScreenTakenBack(const PrintScreenTakeBack& done)
{
    if (done.taken)
        takeBacks_.push_back(std::chrono::steady_clock::now());
    if (done.givenUp && !shutDown_ && settings_.options.printScreen && !printScreenGivenUp_) {
        printScreenGivenUp_ = true;
        qWarning().noquote() << QStringLiteral(
            "PrtScn: not taken back again, something keeps putting it back (value is %1)")
                                    .arg(done.value);
        const QString note = tr("没能改 PrtScn 的设置，它还会打开截图工具。");
        CaptureSettings::Problems problems = currentProblems(settings_);
        problems[11] = note;
        settings_.setProblems(problems);
        if (!(settingsWindow() && settingsWindow()->isVisible()))
            notify(tr("截图"), note);
    }
    printScreenJobDone();
}

// Runs what waited for the job that ended: another application, the hotkeys, a take-back.
void CaptureApp::printScreenJobDone()
{
    printScreenJob_ = PrintScreenJob::None;
    if (shutDown_)
        return;
    if (std::exchange(printScreenApplyWaits_, false)) {
        printScreenTakeBackWaits_ = false; // the application takes the key anyway
        applyPrintScreen();
        return;
    }
    if (std::exchange(hotkeysWaitForPrintScreen_, false))
        applyHotkeys();
    if (std::exchange(printScreenTakeBackWaits_, false))
        takeOverPrintScreen();
}

// At shutdown: what runs ends first (its answer may note a value to give
// back), then the key is given back; both within a bound, after which the
// next start settles what is left.
void CaptureApp::restorePrintScreen()
{
    printScreenApplyWaits_ = false;
    printScreenTakeBackWaits_ = false;
    const auto deadline = std::chrono::steady_clock::now() + giveBackLimit;
    const auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    };
    bool done = !printScreenWorker_ || printScreenWorker_->finish(left());
    const QString before = settings_.options.printScreenBefore;
    if (done && !before.isEmpty()) {
        runPrintScreenJob(PrintScreenJob::Apply,
            [guard = QPointer<CaptureApp>(this), before]() -> capture::PrintScreenKeyWorker::Answer {
                const PrintScreenApplied given = PrintScreenApplied::run(false, before, false, false);
                return [guard, given] {
                    if (guard)
                        guard->printScreenApplied(given);
                };
            });
        done = printScreenWorker_->finish(left());
    }
    if (!done)
        qWarning("PrtScn: not given back before the end; the next start settles it");
}

} // namespace qx::captureplugin
