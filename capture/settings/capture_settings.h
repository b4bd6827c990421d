/*
 * Puts one CaptureOptions record, held in memory, behind QML properties: the getters read it, and
 * a changed field is followed by commit, as the store template shows. A second stream runs beside
 * it: setProblems takes messages from the controller into an array, and the error getters and the
 * note read that array by fixed position. The two streams have separate signals, changed and
 * problemsChanged, so a new message need not re-evaluate the option bindings. Hotkey conflicts are
 * worked out from the same record on demand, through a list whose positions are numbered
 * differently from the messages. The order to keep is options first, then commit.
 */
#pragma once

#include "capture/settings/capture_options.h"
#include "capture/settings/pin_group.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QWindow>

#include <array>
#include <functional>

namespace qx::captureplugin {

// The settings page model over the capture options: every value set from
// QML is checked, the record is saved after every change and the change is
// announced once.
class CaptureSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString captureHotkey READ captureHotkey WRITE setCaptureHotkey NOTIFY changed)
    Q_PROPERTY(bool capturePrintScreen READ capturePrintScreen WRITE setCapturePrintScreen NOTIFY changed)
    Q_PROPERTY(int captureGuardedKeys READ captureGuardedKeys WRITE setCaptureGuardedKeys NOTIFY changed)
    Q_PROPERTY(bool captureCopyOnSelect READ captureCopyOnSelect WRITE setCaptureCopyOnSelect NOTIFY changed)
    Q_PROPERTY(QString captureWindowAction READ captureWindowAction WRITE setCaptureWindowAction NOTIFY changed)
    Q_PROPERTY(QString captureScreenAction READ captureScreenAction WRITE setCaptureScreenAction NOTIFY changed)
    Q_PROPERTY(bool captureGridLines READ captureGridLines WRITE setCaptureGridLines NOTIFY changed)
    Q_PROPERTY(bool captureKeepTool READ captureKeepTool WRITE setCaptureKeepTool NOTIFY changed)
    Q_PROPERTY(bool captureMagnifier READ captureMagnifier WRITE setCaptureMagnifier NOTIFY changed)
    Q_PROPERTY(bool captureKeyHints READ captureKeyHints WRITE setCaptureKeyHints NOTIFY changed)
    Q_PROPERTY(bool captureOcrBubble READ captureOcrBubble WRITE setCaptureOcrBubble NOTIFY changed)
    Q_PROPERTY(int captureOcrBubbleSeconds READ captureOcrBubbleSeconds WRITE setCaptureOcrBubbleSeconds NOTIFY changed)
    Q_PROPERTY(bool captureOcrMergeLines READ captureOcrMergeLines WRITE setCaptureOcrMergeLines NOTIFY changed)
    Q_PROPERTY(bool captureLine READ captureLine WRITE setCaptureLine NOTIFY changed)
    Q_PROPERTY(bool captureLineAuto READ captureLineAuto WRITE setCaptureLineAuto NOTIFY changed)
    Q_PROPERTY(bool captureLineEdge READ captureLineEdge WRITE setCaptureLineEdge NOTIFY changed)
    Q_PROPERTY(QString captureLineKey READ captureLineKey WRITE setCaptureLineKey NOTIFY changed)
    Q_PROPERTY(bool captureLinePeek READ captureLinePeek WRITE setCaptureLinePeek NOTIFY changed)
    Q_PROPERTY(bool captureLineZoom READ captureLineZoom WRITE setCaptureLineZoom NOTIFY changed)
    Q_PROPERTY(int captureLineCount READ captureLineCount WRITE setCaptureLineCount NOTIFY changed)
    Q_PROPERTY(QString captureLineStyle READ captureLineStyle WRITE setCaptureLineStyle NOTIFY changed)
    Q_PROPERTY(
        QString captureLineDoubleClick READ captureLineDoubleClick WRITE setCaptureLineDoubleClick NOTIFY changed)
    Q_PROPERTY(bool capturePinOnCopy READ capturePinOnCopy WRITE setCapturePinOnCopy NOTIFY changed)
    Q_PROPERTY(
        QString captureMouseDoubleLeft READ captureMouseDoubleLeft WRITE setCaptureMouseDoubleLeft NOTIFY changed)
    Q_PROPERTY(QString captureMouseRight READ captureMouseRight WRITE setCaptureMouseRight NOTIFY changed)
    Q_PROPERTY(QString captureMouseMiddle READ captureMouseMiddle WRITE setCaptureMouseMiddle NOTIFY changed)
    Q_PROPERTY(QString captureMouseBack READ captureMouseBack WRITE setCaptureMouseBack NOTIFY changed)
    Q_PROPERTY(QString captureMouseForward READ captureMouseForward WRITE setCaptureMouseForward NOTIFY changed)
    Q_PROPERTY(QString captureToolbarHidden READ captureToolbarHidden WRITE setCaptureToolbarHidden NOTIFY changed)
    Q_PROPERTY(QString captureToolbarOrder READ captureToolbarOrder WRITE setCaptureToolbarOrder NOTIFY changed)
    Q_PROPERTY(bool captureSmartPrescan READ captureSmartPrescan WRITE setCaptureSmartPrescan NOTIFY changed)
    Q_PROPERTY(bool captureSmartIpMac READ captureSmartIpMac WRITE setCaptureSmartIpMac NOTIFY changed)
    Q_PROPERTY(bool captureSmartAllText READ captureSmartAllText WRITE setCaptureSmartAllText NOTIFY changed)
    Q_PROPERTY(QString captureSmartWords READ captureSmartWords WRITE setCaptureSmartWords NOTIFY changed)
    Q_PROPERTY(bool captureCursor READ captureCursor WRITE setCaptureCursor NOTIFY changed)
    Q_PROPERTY(bool captureHdrFile READ captureHdrFile WRITE setCaptureHdrFile NOTIFY changed)
    Q_PROPERTY(bool captureControlsUia READ captureControlsUia WRITE setCaptureControlsUia NOTIFY changed)
    Q_PROPERTY(bool captureWindowsOnly READ captureWindowsOnly WRITE setCaptureWindowsOnly NOTIFY changed)
    Q_PROPERTY(int captureDelay READ captureDelay WRITE setCaptureDelay NOTIFY changed)
    Q_PROPERTY(int captureHistoryCount READ captureHistoryCount WRITE setCaptureHistoryCount NOTIFY changed)
    Q_PROPERTY(QString capturePinsHotkey READ capturePinsHotkey WRITE setCapturePinsHotkey NOTIFY changed)
    Q_PROPERTY(
        QString capturePinsRestoreHotkey READ capturePinsRestoreHotkey WRITE setCapturePinsRestoreHotkey NOTIFY changed)
    Q_PROPERTY(QString captureLastPinHotkey READ captureLastPinHotkey WRITE setCaptureLastPinHotkey NOTIFY changed)
    Q_PROPERTY(QString capturePresentHotkey READ capturePresentHotkey WRITE setCapturePresentHotkey NOTIFY changed)
    Q_PROPERTY(QString captureOcrHotkey READ captureOcrHotkey WRITE setCaptureOcrHotkey NOTIFY changed)
    Q_PROPERTY(QString captureOcrTableHotkey READ captureOcrTableHotkey WRITE setCaptureOcrTableHotkey NOTIFY changed)
    Q_PROPERTY(
        QString captureTranslateHotkey READ captureTranslateHotkey WRITE setCaptureTranslateHotkey NOTIFY changed)
    Q_PROPERTY(
        QString capturePinCaptureHotkey READ capturePinCaptureHotkey WRITE setCapturePinCaptureHotkey NOTIFY changed)
    Q_PROPERTY(
        QString captureCopyCaptureHotkey READ captureCopyCaptureHotkey WRITE setCaptureCopyCaptureHotkey NOTIFY changed)
    Q_PROPERTY(QString capturePinGroupHotkey READ capturePinGroupHotkey WRITE setCapturePinGroupHotkey NOTIFY changed)
    Q_PROPERTY(QString captureSaveFolder READ captureSaveFolder WRITE setCaptureSaveFolder NOTIFY changed)
    Q_PROPERTY(
        QString captureRecordingFolder READ captureRecordingFolder WRITE setCaptureRecordingFolder NOTIFY changed)
    Q_PROPERTY(QString capturePinDoubleClick READ capturePinDoubleClick WRITE setCapturePinDoubleClick NOTIFY changed)
    Q_PROPERTY(bool capturePinAutoOcr READ capturePinAutoOcr WRITE setCapturePinAutoOcr NOTIFY changed)
    Q_PROPERTY(bool capturePinFrame READ capturePinFrame WRITE setCapturePinFrame NOTIFY changed)
    Q_PROPERTY(bool capturePinKeep READ capturePinKeep WRITE setCapturePinKeep NOTIFY changed)
    Q_PROPERTY(int capturePinHistoryCount READ capturePinHistoryCount WRITE setCapturePinHistoryCount NOTIFY changed)
    Q_PROPERTY(
        QString capturePinHistoryOrder READ capturePinHistoryOrder WRITE setCapturePinHistoryOrder NOTIFY changed)
    Q_PROPERTY(bool captureToolbarChanged READ captureToolbarChanged NOTIFY changed)
    Q_PROPERTY(QVariantList capturePinGroups READ capturePinGroups NOTIFY changed)
    Q_PROPERTY(bool capturePinGroupsShowAll READ capturePinGroupsShowAll NOTIFY changed)
    Q_PROPERTY(QString captureRecordingDefaultFolder READ captureRecordingDefaultFolder CONSTANT)
    Q_PROPERTY(QString captureHotkeyError READ captureHotkeyError NOTIFY problemsChanged)
    Q_PROPERTY(QString capturePinsHotkeyError READ capturePinsHotkeyError NOTIFY problemsChanged)
    Q_PROPERTY(QString capturePinsRestoreHotkeyError READ capturePinsRestoreHotkeyError NOTIFY problemsChanged)
    Q_PROPERTY(QString captureLastPinHotkeyError READ captureLastPinHotkeyError NOTIFY problemsChanged)
    Q_PROPERTY(QString capturePresentHotkeyError READ capturePresentHotkeyError NOTIFY problemsChanged)
    Q_PROPERTY(QString captureOcrHotkeyError READ captureOcrHotkeyError NOTIFY problemsChanged)
    Q_PROPERTY(QString captureOcrTableHotkeyError READ captureOcrTableHotkeyError NOTIFY problemsChanged)
    Q_PROPERTY(QString captureTranslateHotkeyError READ captureTranslateHotkeyError NOTIFY problemsChanged)
    Q_PROPERTY(QString capturePinCaptureHotkeyError READ capturePinCaptureHotkeyError NOTIFY problemsChanged)
    Q_PROPERTY(QString captureCopyCaptureHotkeyError READ captureCopyCaptureHotkeyError NOTIFY problemsChanged)
    Q_PROPERTY(QString capturePinGroupHotkeyError READ capturePinGroupHotkeyError NOTIFY problemsChanged)
    Q_PROPERTY(QString captureNote READ captureNote NOTIFY problemsChanged)
    Q_PROPERTY(QVariantMap captureKeys READ captureKeys NOTIFY changed)
    Q_PROPERTY(bool recordingHotkey READ recordingHotkey WRITE setRecordingHotkey NOTIFY recordingHotkeyChanged)

public:
    using Problems = std::array<QString, 12>;
    // One row of the list that hotkeyList builds. The row does not own its title: it is a bare
    // pointer, so it must point at text that outlives the row, such as a string literal.
    // Translation has to happen where the title is shown.
    struct Hotkey {
        QString key;
        const char* title; // untranslated, context qx::captureplugin::CaptureSettings
    };

    // The parameter has the same name as the member iniPath, so inside the constructor the plain
    // name means the argument. With a parent given, Qt deletes this object together with the
    // parent, so no other owner may delete it as well.
    CaptureSettings(const QString& iniPath, QObject* parent = nullptr);

    // This getter and the inline ones after it return what the options record holds now, without
    // reading the file. A binding therefore sees a new value as soon as the field is assigned, but
    // QML only asks again once changed is emitted, so the field must be assigned before the
    // signal.
    QString captureHotkey() const { return options.hotkey; }
    // Runs when QML assigns the property. C++ code that writes options.hotkey directly does not
    // pass through here, and so skips whatever the setter does with the value; the same holds for
    // the other setters.
    void setCaptureHotkey(const QString& value);
    bool capturePrintScreen() const { return options.printScreen; }
    void setCapturePrintScreen(bool value);
    int captureGuardedKeys() const { return options.guardedKeys; }
    void setCaptureGuardedKeys(int value);
    bool captureCopyOnSelect() const { return options.copyOnSelect; }
    void setCaptureCopyOnSelect(bool value);
    QString captureWindowAction() const { return options.windowAction; }
    void setCaptureWindowAction(const QString& value);
    QString captureScreenAction() const { return options.screenAction; }
    void setCaptureScreenAction(const QString& value);
    bool captureGridLines() const { return options.gridLines; }
    void setCaptureGridLines(bool value);
    bool captureKeepTool() const { return options.keepTool; }
    void setCaptureKeepTool(bool value);
    bool captureMagnifier() const { return options.magnifier; }
    void setCaptureMagnifier(bool value);
    bool captureKeyHints() const { return options.keyHints; }
    void setCaptureKeyHints(bool value);
    bool captureOcrBubble() const { return options.ocrBubble; }
    void setCaptureOcrBubble(bool value);
    // The number is in seconds, as the field name also says. Code that feeds it to a millisecond
    // timer has to multiply, so 4 becomes 4000.
    int captureOcrBubbleSeconds() const { return options.ocrBubbleSeconds; }
    void setCaptureOcrBubbleSeconds(int value);
    bool captureOcrMergeLines() const { return options.ocrMergeLines; }
    void setCaptureOcrMergeLines(bool value);
    bool captureLine() const { return options.line; }
    void setCaptureLine(bool value);
    bool captureLineAuto() const { return options.lineAuto; }
    void setCaptureLineAuto(bool value);
    bool captureLineEdge() const { return options.lineEdge; }
    void setCaptureLineEdge(bool value);
    QString captureLineKey() const { return options.lineKey; }
    void setCaptureLineKey(const QString& value);
    bool captureLinePeek() const { return options.linePeek; }
    void setCaptureLinePeek(bool value);
    bool captureLineZoom() const { return options.lineZoom; }
    void setCaptureLineZoom(bool value);
    int captureLineCount() const { return options.lineCount; }
    void setCaptureLineCount(int value);
    QString captureLineStyle() const { return options.lineStyle; }
    void setCaptureLineStyle(const QString& value);
    QString captureLineDoubleClick() const { return options.lineDoubleClick; }
    void setCaptureLineDoubleClick(const QString& value);
    bool capturePinOnCopy() const { return options.pinOnCopy; }
    void setCapturePinOnCopy(bool value);
    QString captureMouseDoubleLeft() const { return options.mouseDoubleLeft; }
    void setCaptureMouseDoubleLeft(const QString& value);
    QString captureMouseRight() const { return options.mouseRight; }
    void setCaptureMouseRight(const QString& value);
    QString captureMouseMiddle() const { return options.mouseMiddle; }
    void setCaptureMouseMiddle(const QString& value);
    QString captureMouseBack() const { return options.mouseBack; }
    void setCaptureMouseBack(const QString& value);
    QString captureMouseForward() const { return options.mouseForward; }
    void setCaptureMouseForward(const QString& value);
    QString captureToolbarHidden() const { return options.toolbarHidden; }
    void setCaptureToolbarHidden(const QString& value);
    // The one writable option whose getter is not a plain inline field return. Code that needs the
    // order as the settings page sees it should call this getter instead of reading the options
    // field.
    QString captureToolbarOrder() const;
    void setCaptureToolbarOrder(const QString& value);
    bool captureSmartPrescan() const { return options.smartPrescan; }
    void setCaptureSmartPrescan(bool value);
    bool captureSmartIpMac() const { return options.smartIpMac; }
    void setCaptureSmartIpMac(bool value);
    bool captureSmartAllText() const { return options.smartAllText; }
    void setCaptureSmartAllText(bool value);
    QString captureSmartWords() const { return options.smartWords; }
    void setCaptureSmartWords(const QString& value);
    // The property and the field have different names here: captureCursor in QML is includeCursor
    // in the record. A search for one name does not find the uses of the other.
    bool captureCursor() const { return options.includeCursor; }
    void setCaptureCursor(bool value);
    bool captureHdrFile() const { return options.hdrFile; }
    void setCaptureHdrFile(bool value);
    bool captureControlsUia() const { return options.controlsUia; }
    void setCaptureControlsUia(bool value);
    bool captureWindowsOnly() const { return options.windowsOnly; }
    void setCaptureWindowsOnly(bool value);
    // Backed by delaySeconds, so the unit is seconds although the property name leaves it out.
    int captureDelay() const { return options.delaySeconds; }
    void setCaptureDelay(int value);
    int captureHistoryCount() const { return options.historyCount; }
    void setCaptureHistoryCount(int value);
    QString capturePinsHotkey() const { return options.pinsHotkey; }
    void setCapturePinsHotkey(const QString& value);
    QString capturePinsRestoreHotkey() const { return options.pinsRestoreHotkey; }
    void setCapturePinsRestoreHotkey(const QString& value);
    QString captureLastPinHotkey() const { return options.lastPinHotkey; }
    void setCaptureLastPinHotkey(const QString& value);
    QString capturePresentHotkey() const { return options.presentHotkey; }
    void setCapturePresentHotkey(const QString& value);
    QString captureOcrHotkey() const { return options.ocrHotkey; }
    void setCaptureOcrHotkey(const QString& value);
    QString captureOcrTableHotkey() const { return options.ocrTableHotkey; }
    void setCaptureOcrTableHotkey(const QString& value);
    QString captureTranslateHotkey() const { return options.translateHotkey; }
    void setCaptureTranslateHotkey(const QString& value);
    QString capturePinCaptureHotkey() const { return options.pinCaptureHotkey; }
    void setCapturePinCaptureHotkey(const QString& value);
    QString captureCopyCaptureHotkey() const { return options.copyCaptureHotkey; }
    void setCaptureCopyCaptureHotkey(const QString& value);
    QString capturePinGroupHotkey() const { return options.pinGroupHotkey; }
    void setCapturePinGroupHotkey(const QString& value);
    QString captureSaveFolder() const { return options.saveFolder; }
    void setCaptureSaveFolder(const QString& value);
    QString captureRecordingFolder() const { return options.recordingFolder; }
    void setCaptureRecordingFolder(const QString& value);
    QString capturePinDoubleClick() const { return options.pinDoubleClick; }
    void setCapturePinDoubleClick(const QString& value);
    bool capturePinAutoOcr() const { return options.pinAutoOcr; }
    void setCapturePinAutoOcr(bool value);
    bool capturePinFrame() const { return options.pinFrame; }
    void setCapturePinFrame(bool value);
    bool capturePinKeep() const { return options.pinKeep; }
    void setCapturePinKeep(bool value);
    int capturePinHistoryCount() const { return options.pinHistoryCount; }
    void setCapturePinHistoryCount(int value);
    QString capturePinHistoryOrder() const { return options.pinHistoryOrder; }
    void setCapturePinHistoryOrder(const QString& value);

    // Read-only for QML, as the property has no WRITE accessor. It is announced through changed
    // like the options themselves, so anything that can alter the answer has to end in that signal
    // or the page keeps the old state.
    bool captureToolbarChanged() const;
    // The list is returned by value, so adding or removing entries in the received list changes
    // nothing here. Changes go through the invokable group methods below, which name a group by
    // its id.
    QVariantList capturePinGroups() const;
    bool capturePinGroupsShowAll() const;
    // Declared CONSTANT, with no notify signal, so QML may read it once and keep the result. The
    // value must therefore stay the same for the life of the object; if it ever has to vary, the
    // property needs a signal.
    QString captureRecordingDefaultFolder() const;
    // Slots 0 to 10 each belong to one hotkey and slot 11 holds the note. Whoever fills the array
    // for setProblems must use exactly the order of these getters, since the compiler cannot
    // notice two swapped messages: text put in slot 5 shows up as the OCR hotkey's error whatever
    // it says.
    QString captureHotkeyError() const { return problems_[0]; }
    QString capturePinsHotkeyError() const { return problems_[1]; }
    QString capturePinsRestoreHotkeyError() const { return problems_[2]; }
    QString captureLastPinHotkeyError() const { return problems_[3]; }
    QString capturePresentHotkeyError() const { return problems_[4]; }
    QString captureOcrHotkeyError() const { return problems_[5]; }
    QString captureOcrTableHotkeyError() const { return problems_[6]; }
    QString captureTranslateHotkeyError() const { return problems_[7]; }
    QString capturePinCaptureHotkeyError() const { return problems_[8]; }
    QString captureCopyCaptureHotkeyError() const { return problems_[9]; }
    QString capturePinGroupHotkeyError() const { return problems_[10]; }
    // The note takes the last of the twelve slots. A twelfth hotkey error therefore needs a larger
    // Problems array, and either the new error goes to slot 12 or the note moves, with the code
    // that fills the array changed to match.
    QString captureNote() const { return problems_[11]; }
    // Returned by value and without a WRITE accessor, so QML cannot assign a whole map. Single
    // keys are changed by id through setCaptureKey, clearCaptureKey and resetCaptureKey.
    QVariantMap captureKeys() const;
    bool recordingHotkey() const { return recordingHotkey_; }
    // Writes state that lives outside the options record and has its own signal, so turning it on
    // or off need not make QML read all the options again.
    void setRecordingHotkey(bool on);

    // QML finds this and the other invokable methods by name at run time. Renaming one still
    // compiles in C++ but breaks the QML that calls it, so both sides have to change together.
    Q_INVOKABLE void resetCaptureToolbar();
    Q_INVOKABLE QString addPinGroup(const QString& name);
    // Takes the id next to the new name because the id is what identifies the group. Code that
    // remembers a group should keep the id, as the name can change.
    Q_INVOKABLE QString renamePinGroup(const QString& id, const QString& name);
    Q_INVOKABLE void removePinGroup(const QString& id);
    Q_INVOKABLE void selectPinGroup(const QString& id);
    Q_INVOKABLE QString suggestedPinGroupName() const;
    // The folder chosen in the system's folder picker over the settings window; empty when cancelled.
    Q_INVOKABLE QString pickFolder(const QString& title, const QString& start = QString());
    // Key and modifiers are plain ints because Qt enum values reach QML as numbers. The default
    // scan code lets QML leave the last argument out, so 0 has to be treated as no scan code
    // given.
    Q_INVOKABLE QString setCaptureKey(const QString& id, int key, int modifiers, int scanCode = 0);
    Q_INVOKABLE void clearCaptureKey(const QString& id);
    Q_INVOKABLE void resetCaptureKey(const QString& id);

    // For the capture controller.
    void commit();
    // Hands the callback the whole record by mutable reference, so several fields can change in
    // one step instead of one setter call for each. The callback bypasses the setters, so it must
    // itself write only values that they would accept.
    void edit(const std::function<void(CaptureOptions&)>& change);
    // Takes the full set of twelve texts, not a single slot. A caller with one new message must
    // pass the other eleven along as well, since an empty text stands in for whatever was there
    // before.
    void setProblems(const Problems& texts);
    // Static, so the parameter is the only record it can see, although it has the same name as the
    // member. This allows a list to be built from a changed copy of the options before anything is
    // stored. The order of the rows is fixed by the indexes used below and must not be rearranged
    // alone.
    static QList<Hotkey> hotkeyList(const CaptureOptions& options);
    // Needs the whole list as well as the index, because a conflict is a relation between one row
    // and the others. The index counts from 0 and must lie inside the list.
    static QString hotkeyConflict(const QList<Hotkey>& list, int index);
    // Positions in the hotkey list are not positions in the problems array. The OCR hotkey is row
    // 6 here but its error is slot 5, and the table, translate and pin capture hotkeys are
    // likewise one higher here than there. Using one number for both would report the conflict of
    // a different hotkey. The list is rebuilt on each call, so the answer follows the current
    // options.
    QString ocrHotkeyConflict() const { return hotkeyConflict(hotkeyList(options), 6); }
    QString ocrTableHotkeyConflict() const { return hotkeyConflict(hotkeyList(options), 7); }
    QString translateHotkeyConflict() const { return hotkeyConflict(hotkeyList(options), 8); }
    QString pinCaptureHotkeyConflict() const { return hotkeyConflict(hotkeyList(options), 9); }
    // The pin group hotkey is number 10 in both numberings, so the shift by one seen above does
    // not hold here.
    QString pinGroupHotkeyConflict() const { return hotkeyConflict(hotkeyList(options), 10); }
    // Row 11 here, but slot 9 among the problems, where 11 is the note. This index also means the
    // list must have at least twelve rows.
    QString copyCaptureHotkeyConflict() const { return hotkeyConflict(hotkeyList(options), 11); }
    // The callback gets the KeyAction and returns the combination for it, so the id has to be
    // resolved to an action before the callback can run. That lets the new combination depend on
    // the action, as a return to a default would need.
    void changeKey(const QString& id, const std::function<QKeyCombination(capture::KeyAction)>& produce);
    QString globalClash(QKeyCombination key, bool askOthers, capture::KeyAction action) const;

    // Fixed for the life of the object. Members are initialised in declaration order, so this one
    // is ready before options and may be used to initialise it; moving it below options would
    // break such use.
    const QString iniPath;
    // The single copy that the getters, store and the conflict checks share. Assigning to it
    // neither saves nor signals by itself, and this class holds no lock for it, so it should be
    // used from one thread.
    CaptureOptions options;
    // Does not own the window. QPointer turns null when the window is destroyed, so test it before
    // each use instead of keeping the raw pointer.
    QPointer<QWindow> settingsWindow;
    // Whether a combination (hotkey modifier bits, virtual key) could be registered now.
    std::function<bool(unsigned modifiers, unsigned virtualKey)> hotkeyFree;

signals:
    // Shared by all the option properties and carries no hint of which one changed, so each
    // emission makes QML read every bound option again. That is why store returns early on an
    // equal value, and why a group of changes is better announced once.
    void changed();
    void problemsChanged();
    void recordingHotkeyChanged();
    // A change could not be written to the file; once in a run of failures,
    // until a change is written again. `reason` is the system's, in the
    // person's language (empty when there is none).
    void saveFailed(const QString& reason);

private:
    // Receives the outcome of a write. Together with saveFailing_ it can tell the first failure of
    // a run from the later ones: for the results fail, fail, written, fail, the person should hear
    // of the first and the fourth.
    void saved(bool written, platform::ErrorCode reason);

    // The value has its own template type, so it may differ from the field's type as long as the
    // two can be compared and assigned. Nothing is checked here: a setter has to bring the value
    // into range first, or an int of 99 is stored as 99.
    template <typename T, typename V> void store(T CaptureOptions::*member, const V& value)
    {
        // An equal value ends here with no save and no signal, which also stops a QML binding from
        // writing back in a loop. If the field is 10 and a setter reduces 50 to 10 before calling,
        // QML gets no signal either.
        if (options.*member == value)
            return;
        options.*member = value;
        commit();
    }
    // Returned by value from a const method, so the result is not the stored record itself. An
    // edit to it lasts only once it has been put into options and committed.
    capture::PinGroups groups() const;

    // The texts start out empty, so the error getters and the note return empty strings until
    // setProblems is first called.
    Problems problems_;
    bool recordingHotkey_ = false;
    // Remembers that the last write failed. It has to be cleared when a write succeeds, otherwise
    // a later run of failures would go unreported.
    bool saveFailing_ = false;
};

} // namespace qx::captureplugin
