// What the recorder asks of the shell: its remembered choices in the
// settings, the raw-input click window, the plug-in's own capture keys and
// drawing on the screen while it records; and, once at the start, the
// recordings a plug-in that went away left behind.
#include "capture/shell/capture_app.h"

#include "capture/recording/key_stream.h"
#include "capture/recording/raw_click_window.h"
#include "capture/recording/recording_recovery.h"
#include "capture/settings/idle_trim.h"
#include "capture/shell/hotkey_text.h"
#include "capture/shell/recorder_preferences.h"
#include "capture/shell/shell_open.h"
#include "qx/platform/hotkeys.h"
#include "qx/platform/media_backend.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QThreadPool>

namespace qx::captureplugin {

namespace {

// RegisterHotKey's modifier flags as the key caps' bits (Ctrl 1, Shift 2, Alt 4, Win 8).
capture::keycaps::Hotkey keyCapsHotkey(int modifiers, int virtualKey)
{
    namespace hotkey = platform::hotkey;
    const auto has = [modifiers](unsigned flag) { return (unsigned(modifiers) & flag) != 0; };
    const auto bits = static_cast<std::uint8_t>((has(hotkey::control) ? 1 : 0) | (has(hotkey::shift) ? 2 : 0)
        | (has(hotkey::alt) ? 4 : 0) | (has(hotkey::win) ? 8 : 0));
    return {bits, static_cast<std::uint16_t>(virtualKey)};
}

} // namespace

capture::Recorder::Preferences recorderPreferences(const CaptureOptions& o)
{
    capture::Recorder::Preferences p;
    p.folder = o.recordingFolder;
    p.systemAudio = o.recordingSystemAudio;
    p.microphone = o.recordingMicrophone;
    p.quality = o.recordingQuality;
    p.cursor = o.recordingCursor;
    p.countdown = o.recordingCountdown;
    p.clickHighlights = o.recordingClicks;
    p.format = o.recordingFormat;
    p.keys = capture::keycaps::parseKeyDisplay(o.recordingKeys);
    p.mouseButtons = o.recordingMouseButtons;
    p.frameRate = o.recordingFrameRate;
    p.cursorTrail = o.recordingCursorTrail;
    p.keysPlace = capture::keycaps::parseKeyPlace(o.recordingKeysPlace);
    return p;
}

void storeRecorderPreferences(CaptureOptions& o, const capture::Recorder::Preferences& p)
{
    o.recordingFolder = p.folder;
    o.recordingSystemAudio = p.systemAudio;
    o.recordingMicrophone = p.microphone;
    o.recordingQuality = p.quality;
    o.recordingCursor = p.cursor;
    o.recordingCountdown = p.countdown;
    o.recordingClicks = p.clickHighlights;
    o.recordingFormat = p.format;
    o.recordingKeys = capture::keycaps::keyDisplayText(p.keys);
    o.recordingMouseButtons = p.mouseButtons;
    o.recordingFrameRate = p.frameRate;
    o.recordingCursorTrail = p.cursorTrail;
    o.recordingKeysPlace = capture::keycaps::keyPlaceText(p.keysPlace);
}

// Names the takes a plug-in that went away during a recording left in the
// recording folder, off the GUI thread (a worker may still be finishing
// one), and tells the person once. Reading a take needs the media module:
// it is loaded only when there is one, and without it the takes stay for a
// start that has it (a take it could not read would count as empty).
void CaptureApp::recoverInterruptedRecordings()
{
    const QString chosen = settings_.options.recordingFolder;
    const QString folder = chosen.isEmpty() ? capture::Recorder::defaultFolder() : chosen;
    QThreadPool::globalInstance()->start([guard = QPointer<CaptureApp>(this), folder] {
        if (!capture::recording::hasInterruptedRecordings(folder))
            return;
        if (std::string problem; !platform::media::loadBackend(&problem)) {
            qWarning().noquote() << "Recording: interrupted recordings left for a later start, the media module "
                                    "did not load:"
                                 << QString::fromStdString(problem);
            return;
        }
        const QStringList recovered = capture::recording::recoverInterruptedRecordings(folder);
        if (recovered.isEmpty())
            return;
        QMetaObject::invokeMethod(qApp, [guard, recovered] {
            if (!guard)
                return;
            const capture::recording::RecoveryNotice notice = capture::recording::recoveryNotice(recovered);
            const QString shown
                = recovered.size() == 1 ? recovered.first() : QFileInfo(recovered.first()).absolutePath();
            guard->notify(notice.title, notice.text, shown, recovered.first());
        });
    });
}

capture::Recorder::Callbacks CaptureApp::recorderCallbacks()
{
    capture::Recorder::Callbacks c;
    c.preferences = [this] { return recorderPreferences(settings_.options); };
    c.storePreferences = [this](const capture::Recorder::Preferences& p) {
        settings_.edit([&p](CaptureOptions& o) { storeRecorderPreferences(o, p); });
    };
    c.ended = [this] {
        if (idleTrim_)
            idleTrim_->touch();
    };
    c.attachClicks
        = [this](std::shared_ptr<capture::recording::ClickStream> stream) { return attachClicks(std::move(stream)); };
    c.hotkeys = [this] {
        std::vector<capture::keycaps::Hotkey> keys;
        int modifiers = 0;
        int virtualKey = 0;
        if (parseHotkey(settings_.options.hotkey, &modifiers, &virtualKey))
            keys.push_back(keyCapsHotkey(modifiers, virtualKey));
        if (settings_.options.printScreen)
            keys.push_back({0, 0x2C});
        return keys;
    };
    c.releaseMemory = [this] { releaseCaches(); };
    c.draw = [this] { togglePresenter(); };
    c.openFile = [](const QString& path) { shell::open(path); };
    c.showInFolder = [](const QString& path) { shell::showInFolder(path); };
    return c;
}

bool CaptureApp::attachClicks(std::shared_ptr<capture::recording::ClickStream> stream)
{
    clickWindow_.reset();
    if (!stream)
        return true;
    clickWindow_ = std::make_unique<capture::recording::RawClickWindow>(std::move(stream));
    if (!clickWindow_->registered())
        clickWindow_.reset();
    return clickWindow_ != nullptr;
}

} // namespace qx::captureplugin
