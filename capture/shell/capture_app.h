#pragma once

#include "capture/contracts/smart_hooks.h"
#include "capture/formula/capture_formula.h"
#include "capture/pins/print_screen_key.h"
#include "capture/pins/print_screen_key_worker.h"
#include "capture/recording/recorder.h"
#include "capture/screen/capture_surface_bridge.h"
#include "capture/settings/capture_settings.h"
#include "capture/settings/pin_group.h"
#include "capture/shell/capture_features.h"
#include "capture/shell/components_watch.h"
#include "capture/shell/local_only_network.h"
#include "capture/shell/picture_utilities.h"
#include "capture/stores/pin_history.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

class QQmlEngine;
class QQuickWindow;
class QWindow;

namespace qx {
class HotPages;
class IdleTrim;
class PresenterHost;
class WindowFrame;
namespace diagnostics {
class UiStallWatch;
}
namespace platform {
class GlobalHotkeys;
}
namespace winfo {
struct ForegroundInfo;
}
} // namespace qx

namespace qx::capture {
class Capture;
class CaptureEditor;
class PinManager;
class PinWindow;
struct PinKeyCardLook;
struct RedactLine;
namespace recording {
class ClickStream;
class RawClickWindow;
} // namespace recording
} // namespace qx::capture

namespace qx::captureplugin {

class LineHost;
class CaptureOcrShell;
class Protocol;
class SettingsWindow;

// Frees a window's graphics once it has been hidden for `milliseconds`;
// showing it again within that time costs nothing.
void releaseWhenHidden(QWindow* window, int milliseconds, std::function<void()> released);

// Places a window beside a rectangle in desktop pixels, on the monitor nearest to it.
void placeWindowBeside(QWindow* window, const QRect& rect);
// Centres a window over a rectangle in desktop pixels, inside the work area of
// the monitor nearest to it.
void placeWindowOver(QWindow* window, const QRect& rect);
// The work area of the monitor nearest to a rectangle in desktop pixels, in
// the units of that monitor's windows; empty when there is no monitor.
QSize workAreaNear(const QRect& rect);
// The window of ours with that native id; nullptr when none has it.
QWindow* windowOf(std::uint32_t nativeId);

// The capture plug-in's controller: turns hotkeys, host requests and menu
// choices into work for the capture features and hands their results back
// to the host. One per process, on the GUI thread.
class CaptureApp : public QObject {
    Q_OBJECT
public:
    // Set while the host writes the clipboard, with the time it said so.
    struct HostClipboardWrite {
        std::atomic<bool> active{false};
        std::atomic<std::int64_t> since{0}; // ms since the epoch
    };

    CaptureApp(Protocol& protocol, QString hostFolder, QString dataFolder, QObject* parent = nullptr);
    ~CaptureApp() override;

    // Whether windows may get a system backdrop (not with the software renderer).
    void setBackdropAvailable(bool available) { backdropAvailable_ = available; }
    void start(const QJsonObject& appearance, bool hostHotkeys);
    void appearance(const QJsonObject& look);
    void loadFonts();
    void ensureTheme();
    // The QML engine's Theme singleton, made on first use; null when it cannot be made.
    QObject* theme();
    void prepareWindow(QQuickWindow* window, bool translucent, std::function<void()> released);
    void showSettings();
    // Drops the hidden settings window's page, then its scene, font engines and caches.
    void releaseSettings();
    // The settings window once made; null before.
    QQuickWindow* settingsWindow() const;
    void releaseCaches();
    void watchStalls();
    void shutdown();
    void encodeRecentShot(std::int64_t id, int version, const QImage& picture);

    QQmlEngine& engine() { return *engine_; }
    CaptureSettings& settings() { return settings_; }
    const capture::PinHistory& recentShots() const { return recentShots_; }

    // Hotkeys.
    void applyHotkeys();
    void dispatchHotkey(int slot);
    bool guardCaptureHotkey(int slot);
    static bool foregroundAsksLetGo(const winfo::ForegroundInfo& info);
    void showKeyAgainHint(int slot);
    bool hideKeyAgainHint();
    void reportHotkeyProblems(const CaptureSettings::Problems& problems);
    void takeOverPrintScreen();

    // Host requests and notifications.
    void handleRequest(const QJsonValue& id, const QString& method, const QJsonObject& params);
    void handleNotification(const QString& method, const QJsonObject& params);
    void notify(
        const QString& title, const QString& text, const QString& openPath = {}, const QString& revealPath = {});
    void showLauncher(const QString& text, bool webSearch);
    void runLauncherAction(const QString& id);

    // The tray menu.
    QJsonArray trayMenuItems() const;
    void runMenuAction(const QString& id);

    // Capture hand-offs.
    void apply();
    void copyImage(const QImage& picture, const QByteArray& project, bool copy, bool screenshot, const QString& origin,
        const std::optional<QList<capture::RedactLine>>& lines);
    void copyText(const QString& text);
    void copyTable(const QString& text, const QString& html);
    void reportSaveResult(const QString& path, const QString& error, bool toSource);
    // Saves on the shell's save slot (an empty path: the save folder decides), then says how it went,
    // also on the pin that asked while the manager holds it.
    void savePicture(
        const QImage& picture, const QString& path, bool toSource = false, capture::PinWindow* pin = nullptr);

    // The clothesline.
    void applyLine();
    void hangOnLine(const QImage& picture, const QByteArray& project);
    LineHost* lineHost() const { return line_.get(); }
    // Hangs a picture file from the host; `done` learns whether it hangs.
    void hangFile(const QString& file, std::function<void(bool hung)> done);
    void hangAfterSave(const QImage& picture, const QByteArray& project);
    void toggleLineLater();
    bool hideLine();

    // Capture record intake and capture-time services.
    std::int64_t takeCapturedShot(capture::PinHistory::Entry entry, capture::PinWindow* pin = nullptr);
    capture::SmartHooks smartHooks();

    // The editor (capture_app_editor.cpp).
    capture::CaptureEditor* editor();
    void editRequest(const QString& action, const QJsonObject& params);
    void editPicture(const QString& file);
    void editClipEntry(std::int64_t id, const QString& file, const QString& project);
    void editFor(const QString& session, const QString& file, const QString& project);
    // Saves over the picture's source file; the pin, when given, shows how it went.
    void saveToSource(const QImage& picture, const QString& path, capture::PinWindow* pin = nullptr);
    void editPin(capture::PinWindow* pin);

    // The host's surface windows over a full-screen program.
    capture::CaptureSurfaceBridge::OpenFunction surfaceOpener();
    std::function<void()> surfaceCloser();

    // Formula recognition.
    capture::CaptureFormula& captureFormula();
    void showFormulaPanel(const QImage& picture, const QRect& rect);
    void closeFormulaPanel(bool dispose);

    // Text recognition for the user; made on first use.
    CaptureOcrShell& ocrShell();
    const QString& hostFolder() const { return hostFolder_; }

    // Pins and pin groups (capture_app_pins.cpp).
    capture::PinManager& pins();
    void pinCurrentImage();
    void pinNextFromHistory(bool clipboardEmpty);
    void pinFromRequest(const QString& file, bool screenshot, int slot, bool keepSource);
    capture::PinWindow* pinText(const QString& text);
    void recordPin(capture::PinWindow* pin);
    // An edited picture pinned with its project, a screenshot unless it names its source file.
    void pinEditedPicture(const QImage& picture, const QByteArray& project, QPoint topLeft, const QString& source);
    void pinRecentEntry(const capture::PinHistory::Entry& entry);
    void nextPinGroup();
    void promptNewGroupForPin(capture::PinWindow* pin);
    void promptRenameGroup(const QString& id);
    void persistPinGroups();
    void applyPinKeep();

    // The presenter (capture_app_presenter.cpp).
    PresenterHost& presenter();
    void togglePresenter();

public slots:
    void onGroupPromptSubmitted(const QString& name);
    void onGroupPromptCancelled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeCapture();
    void pushCaptureSettings();
    void captureStarting();
    void overlayShown();
    void captureEnded();
    bool captureBusy() const;
    bool captureIdle() const;
    void sendHostHotkeys(const QStringList& keys, const CaptureSettings::Problems& problems);
    void onRegisterReply(
        std::uint64_t generation, const QJsonValue& result, const QString& error, CaptureSettings::Problems problems);
    void letGoStep();
    void handleHostHotkey(const QJsonObject& params);
    // The PrtScn take-over (capture_app_print_screen.cpp).
    struct PrintScreenApplied;
    struct PrintScreenTakeBack;
    enum class PrintScreenJob { None, Apply, TakeBack };
    void applyPrintScreen(); // its note follows on the settings page
    void restorePrintScreen();
    void runPrintScreenJob(PrintScreenJob kind, capture::PrintScreenKeyWorker::Job job);
    void printScreenApplied(const PrintScreenApplied& done);
    void printScreenTakenBack(const PrintScreenTakeBack& done);
    void printScreenJobDone();
    bool printScreenWaits() const; // the hotkeys wait for the take-over
    void localClipboardFallback(const QString& picturePath, const QString& projectPath, const QImage& picture,
        bool copy, const QString& origin);
    QString slotText(int slot) const;
    void after200ms(std::function<void()> action);
    FeatureState featureState() const;
    bool holdBackLine() const;
    void applyEditorSettings();
    void returnEdit(const QString& session, const QImage& picture, const QByteArray& project);
    void answerEdit(const QString& session, const QString& file, const QString& project);
    void copyFormula(const QString& text, const QString& format, const QByteArray& look);
    bool formulaPanelClosing(QObject* watched, QEvent* event);

    QMap<QString, int> pinsPerGroup() const;
    capture::PinGroups currentPinGroups() const;
    void pushPinSettings();
    bool runPinGroupAction(const QString& id);
    void runPinMenuAction(const QString& id);
    bool makeGroupPrompt();
    void pinClipboardPicture(ClipboardPicture read, const PlacedPicture& placed, const QString& lastId);
    void deliverRequestedPins();
    void loadHistoryShot(bool clipboardEmpty);
    void applyPresenter();
    capture::Recorder::Callbacks recorderCallbacks();
    void recoverInterruptedRecordings();
    bool attachClicks(std::shared_ptr<capture::recording::ClickStream> stream);

    Protocol& protocol_;
    const QString hostFolder_;
    const QString dataFolder_;
    ComponentsWatch componentsWatch_;
    CaptureSettings settings_;
    // Outlives the engine, which only borrows it.
    LocalOnlyNetwork network_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<platform::GlobalHotkeys> hotkeys_;
    std::unique_ptr<IdleTrim> idleTrim_;
    std::shared_ptr<HotPages> hotPages_;
    // Set once the pages of files mapped at start-up went out, before the
    // overlays warm up: the first trim takes what came back as what the first
    // capture needs.
    std::shared_ptr<std::atomic<bool>> startPagesOut_ = std::make_shared<std::atomic<bool>>(false);
    std::jthread startPages_;
    std::unique_ptr<diagnostics::UiStallWatch> stallWatch_;
    std::unique_ptr<capture::Capture> capture_;
    std::unique_ptr<LineHost> line_;
    CaptureFeatures features_{
        .pins = true, .line = true, .recognition = true, .presenter = true, .recording = true, .longCapture = true};
    std::unique_ptr<CaptureOcrShell> ocrShell_;

    QPointer<QQuickWindow> keyHint_;
    std::unique_ptr<WindowFrame> keyHintFrame_;
    QTimer keyHintTimer_;
    std::unique_ptr<SettingsWindow> settingsWindow_;

    std::uint64_t hotkeyGeneration_ = 0;
    QStringList announcedKeys_;
    bool letGo_ = false;
    struct GuardedPress {
        int slot = -1;
        std::int64_t tick = 0;
    } lastGuardedPress_;
    bool hostHotkeys_ = false;
    QTimer letGoWatch_;
    std::unique_ptr<capture::PrintScreenKeyWatch> registryWatch_;
    std::deque<std::chrono::steady_clock::time_point> takeBacks_;
    bool printScreenGivenUp_ = false;
    std::unique_ptr<capture::PrintScreenKeyWorker> printScreenWorker_; // made on first use
    PrintScreenJob printScreenJob_ = PrintScreenJob::None; // the one running
    bool printScreenApplyWaits_ = false;
    bool printScreenTakeBackWaits_ = false;
    bool hotkeysWaitForPrintScreen_ = false;
    bool printScreenSettled_ = false; // what an earlier run left

    QTimer applyTimer_;
    bool started_ = false;
    bool shutDown_ = false;
    capture::PinHistory recentShots_;
    std::shared_ptr<HostClipboardWrite> hostClipboardWrite_;
    std::jthread historyEncoder_;
    QString resolvedUiFont_;
    bool fontsLoaded_ = false;
    bool themeMade_ = false;
    QPointer<QObject> theme_;
    QTranslator translator_;
    QString lastLocale_;
    std::uint64_t outCounter_ = 1;
    std::uint32_t spentClipboard_ = 0;
    bool learn_ = false;
    bool backdropAvailable_ = false;

    struct LentEntry {
        QString file;
        QByteArray project;
        QImage picture; // read from the file off the GUI thread
    };
    // Keeps the entry under `id` and opens it in the editor: whether it opened,
    // nothing when there is no editor.
    std::optional<bool> lendToEditor(std::int64_t id, LentEntry entry);
    std::unique_ptr<capture::CaptureEditor> editor_;
    QPointer<QQuickWindow> editWindow_;
    std::unique_ptr<WindowFrame> editFrame_;
    std::map<std::int64_t, LentEntry> lentEntries_;
    std::jthread editSaveSlot_;
    std::unique_ptr<capture::CaptureFormula> formula_;
    std::unique_ptr<WindowFrame> formulaFrame_;
    QPointer<QQuickWindow> formulaPanel_;

    // Pins and pin groups.
    struct RequestedPin {
        PlacedPicture placed;
        bool screenshot = false;
        QString source;
    };
    std::unique_ptr<capture::PinManager> pins_;
    QString lastShotId_; // the last capture's, with the clipboard sequence noted with it
    std::uint32_t lastShotSequence_ = 0;
    bool readingClipboard_ = false;
    bool loadingHistory_ = false;
    QStringList unreadableShots_;
    std::int64_t nextPinTicket_ = 0;
    std::int64_t deliverPinTicket_ = 0;
    std::map<std::int64_t, RequestedPin> requestedPins_;
    std::unique_ptr<WindowFrame> groupPromptFrame_;
    QPointer<QQuickWindow> groupPrompt_;
    QString renameGroupId_;
    capture::PinWindow* pinToMove_ = nullptr;
    bool persistingGroups_ = false;
    std::optional<bool> appliedPinKeep_; // while no pin manager exists
    // The presenter and the recorder's click window.
    std::unique_ptr<PresenterHost> presenter_;
    std::unique_ptr<capture::recording::RawClickWindow> clickWindow_;
};

// The key a pin carries for the recent-shot entry it came from.
inline const void* recentKeyOf(std::int64_t id)
{
    return reinterpret_cast<const void*>(static_cast<std::intptr_t>(id));
}
inline std::int64_t recentIdOf(const void* key)
{
    return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(key));
}

// The pin key card's look from the theme object (may be null).
capture::PinKeyCardLook pinKeyCardLook(const QObject* theme, bool dark, bool roundedCorners);

} // namespace qx::captureplugin
