/*
 * Keeps one CaptureOptions record in memory and handles the changes to it. A setter checks or
 * normalizes its value and hands it with the member pointer to store; the pin group, toolbar and
 * key methods change options themselves and call commit, which queues a full write and emits
 * changed at once. The outcome of the write comes back later through saved. hotkeyConflict
 * compares the global hotkeys with one another, and globalClash compares an in-capture key with
 * them; both return translated text, empty when there is no clash.
 */
#include "capture/settings/capture_settings.h"

#include "capture/settings/fixed_keys.h"
#include "capture/settings/hotkey_rule.h"
#include "capture/settings/native_pickers.h"
#include "capture/settings/pin_group.h"
#include "capture/settings/toolbar_buttons.h"

#include "qx/platform/input.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeySequence>
#include <QStandardPaths>

namespace qx::captureplugin {

namespace {

using capture::CaptureKeys;
using capture::KeyAction;

// Compares exactly, with case. The setters that use it ignore "Ctrl", though load accepts it from
// the file by lower-casing.
bool oneOf(const QString& value, std::initializer_list<QStringView> allowed)
{
    return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

// The Qt key a Windows virtual key names, for keys of fixed position.
std::optional<Qt::Key> qtKeyOfVirtualKey(unsigned vk)
{
    switch (vk) {
    case 0x08:
        return Qt::Key_Backspace;
    case 0x09:
        return Qt::Key_Tab;
    case 0x0D:
        return Qt::Key_Return;
    case 0x1B:
        return Qt::Key_Escape;
    case 0x20:
        return Qt::Key_Space;
    case 0x21:
        return Qt::Key_PageUp;
    case 0x22:
        return Qt::Key_PageDown;
    case 0x23:
        return Qt::Key_End;
    case 0x24:
        return Qt::Key_Home;
    case 0x25:
        return Qt::Key_Left;
    case 0x26:
        return Qt::Key_Up;
    case 0x27:
        return Qt::Key_Right;
    case 0x28:
        return Qt::Key_Down;
    case 0x2D:
        return Qt::Key_Insert;
    case 0x2E:
        return Qt::Key_Delete;
    case 0x6B:
    case 0xBB:
        return Qt::Key_Plus;
    case 0x6D:
    case 0xBD:
        return Qt::Key_Minus;
    default:
        break;
    }
    // Qt gives digits and letters the same numbers as the virtual keys, so 0x41 is Qt::Key_A as it
    // stands.
    if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5A))
        return static_cast<Qt::Key>(vk);
    // Keypad digits become plain digits: 0x65 gives Key_0 + 5, which is Key_5.
    if (vk >= 0x60 && vk <= 0x69)
        return static_cast<Qt::Key>(Qt::Key_0 + int(vk - 0x60));
    // The codes for F1 to F24 run without a gap, as Qt's do: 0x7B gives Key_F1 + 11, which is
    // Key_F12.
    if (vk >= 0x70 && vk <= 0x87)
        return static_cast<Qt::Key>(Qt::Key_F1 + int(vk - 0x70));
    return std::nullopt;
}

// Drops bits other than the four modifiers. The keypad bit stays for a key as Qt reported it, but
// not for one derived from its position, where keypad digits have already become plain ones.
Qt::KeyboardModifiers keyModifiers(int modifiers, bool keypad)
{
    Qt::KeyboardModifiers mask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    if (keypad)
        mask |= Qt::KeypadModifier;
    return Qt::KeyboardModifiers(modifiers) & mask;
}

} // namespace

CaptureSettings::CaptureSettings(const QString& path, QObject* parent)
    : QObject(parent)
    , iniPath(path)
    , options(CaptureOptions::load(path))
{
}

// This and the other hotkey setters only trim the text. Looking for a clash is the work of
// hotkeyConflict, and empty text stands for no hotkey.
void CaptureSettings::setCaptureHotkey(const QString& value)
{
    store(&CaptureOptions::hotkey, value.trimmed());
}

void CaptureSettings::setCapturePrintScreen(bool value)
{
    store(&CaptureOptions::printScreen, value);
}

// Another number is ignored and the old setting stays, while load moves it into range: 3 changes
// nothing here but becomes 2 when read from the file.
void CaptureSettings::setCaptureGuardedKeys(int value)
{
    if (value == 0 || value == 1 || value == 2)
        store(&CaptureOptions::guardedKeys, value);
}

void CaptureSettings::setCaptureCopyOnSelect(bool value)
{
    store(&CaptureOptions::copyOnSelect, value);
}

void CaptureSettings::setCaptureWindowAction(const QString& value)
{
    store(&CaptureOptions::windowAction, normalizeAction(value));
}

void CaptureSettings::setCaptureScreenAction(const QString& value)
{
    store(&CaptureOptions::screenAction, normalizeAction(value));
}

void CaptureSettings::setCaptureGridLines(bool value)
{
    store(&CaptureOptions::gridLines, value);
}

void CaptureSettings::setCaptureKeepTool(bool value)
{
    store(&CaptureOptions::keepTool, value);
}

void CaptureSettings::setCaptureMagnifier(bool value)
{
    store(&CaptureOptions::magnifier, value);
}

void CaptureSettings::setCaptureKeyHints(bool value)
{
    store(&CaptureOptions::keyHints, value);
}

void CaptureSettings::setCaptureOcrBubble(bool value)
{
    store(&CaptureOptions::ocrBubble, value);
}

// The numbers repeat the check in the fields table of CaptureOptions. One allowed only here would
// be replaced at the next load, and one allowed only there would be refused here.
void CaptureSettings::setCaptureOcrBubbleSeconds(int value)
{
    if (value == 0 || value == 2 || value == 4)
        store(&CaptureOptions::ocrBubbleSeconds, value);
}

void CaptureSettings::setCaptureOcrMergeLines(bool value)
{
    store(&CaptureOptions::ocrMergeLines, value);
}

void CaptureSettings::setCaptureLine(bool value)
{
    store(&CaptureOptions::line, value);
}

void CaptureSettings::setCaptureLineAuto(bool value)
{
    store(&CaptureOptions::lineAuto, value);
}

void CaptureSettings::setCaptureLineEdge(bool value)
{
    store(&CaptureOptions::lineEdge, value);
}

void CaptureSettings::setCaptureLineKey(const QString& value)
{
    if (oneOf(value, {u"none", u"ctrl", u"shift"}))
        store(&CaptureOptions::lineKey, value);
}

void CaptureSettings::setCaptureLinePeek(bool value)
{
    store(&CaptureOptions::linePeek, value);
}

void CaptureSettings::setCaptureLineZoom(bool value)
{
    store(&CaptureOptions::lineZoom, value);
}

void CaptureSettings::setCaptureLineCount(int value)
{
    if (value == 6 || value == 12 || value == 20)
        store(&CaptureOptions::lineCount, value);
}

void CaptureSettings::setCaptureLineStyle(const QString& value)
{
    if (oneOf(value, {u"glass", u"twine"}))
        store(&CaptureOptions::lineStyle, value);
}

void CaptureSettings::setCaptureLineDoubleClick(const QString& value)
{
    if (oneOf(value, {u"edit", u"pin", u"ocr"}))
        store(&CaptureOptions::lineDoubleClick, value);
}

void CaptureSettings::setCapturePinOnCopy(bool value)
{
    store(&CaptureOptions::pinOnCopy, value);
}

void CaptureSettings::setCaptureMouseDoubleLeft(const QString& value)
{
    if (actionNames().contains(value))
        store(&CaptureOptions::mouseDoubleLeft, value);
}

// This button alone may take "back", as in load.
void CaptureSettings::setCaptureMouseRight(const QString& value)
{
    if (actionNames().contains(value) || value == u"back")
        store(&CaptureOptions::mouseRight, value);
}

void CaptureSettings::setCaptureMouseMiddle(const QString& value)
{
    if (actionNames().contains(value))
        store(&CaptureOptions::mouseMiddle, value);
}

void CaptureSettings::setCaptureMouseBack(const QString& value)
{
    if (actionNames().contains(value))
        store(&CaptureOptions::mouseBack, value);
}

void CaptureSettings::setCaptureMouseForward(const QString& value)
{
    if (actionNames().contains(value))
        store(&CaptureOptions::mouseForward, value);
}

void CaptureSettings::setCaptureToolbarHidden(const QString& value)
{
    store(&CaptureOptions::toolbarHidden, normalizeToolbarHidden(value));
}

void CaptureSettings::setCaptureToolbarOrder(const QString& value)
{
    store(&CaptureOptions::toolbarOrder, normalizeToolbarOrder(value));
}

void CaptureSettings::setCaptureSmartPrescan(bool value)
{
    store(&CaptureOptions::smartPrescan, value);
}

void CaptureSettings::setCaptureSmartIpMac(bool value)
{
    store(&CaptureOptions::smartIpMac, value);
}

void CaptureSettings::setCaptureSmartAllText(bool value)
{
    store(&CaptureOptions::smartAllText, value);
}

// Stores the cleaned list, not the typed text: "foo；Foo, bar" becomes "foo,bar".
void CaptureSettings::setCaptureSmartWords(const QString& value)
{
    store(&CaptureOptions::smartWords, splitSmartWords(value).join(QLatin1Char(',')));
}

void CaptureSettings::setCaptureCursor(bool value)
{
    store(&CaptureOptions::includeCursor, value);
}

void CaptureSettings::setCaptureHdrFile(bool value)
{
    store(&CaptureOptions::hdrFile, value);
}

void CaptureSettings::setCaptureControlsUia(bool value)
{
    store(&CaptureOptions::controlsUia, value);
}

void CaptureSettings::setCaptureWindowsOnly(bool value)
{
    store(&CaptureOptions::windowsOnly, value);
}

void CaptureSettings::setCaptureDelay(int value)
{
    if (value == 3 || value == 5 || value == 10)
        store(&CaptureOptions::delaySeconds, value);
}

// A number out of range moves to the nearer end instead of being ignored, so 150 stores 100.
void CaptureSettings::setCaptureHistoryCount(int value)
{
    store(&CaptureOptions::historyCount, std::clamp(value, 0, 100));
}

void CaptureSettings::setCapturePinsHotkey(const QString& value)
{
    store(&CaptureOptions::pinsHotkey, value.trimmed());
}

void CaptureSettings::setCapturePinsRestoreHotkey(const QString& value)
{
    store(&CaptureOptions::pinsRestoreHotkey, value.trimmed());
}

void CaptureSettings::setCaptureLastPinHotkey(const QString& value)
{
    store(&CaptureOptions::lastPinHotkey, value.trimmed());
}

void CaptureSettings::setCapturePresentHotkey(const QString& value)
{
    store(&CaptureOptions::presentHotkey, value.trimmed());
}

void CaptureSettings::setCaptureOcrHotkey(const QString& value)
{
    store(&CaptureOptions::ocrHotkey, value.trimmed());
}

void CaptureSettings::setCaptureOcrTableHotkey(const QString& value)
{
    store(&CaptureOptions::ocrTableHotkey, value.trimmed());
}

void CaptureSettings::setCaptureTranslateHotkey(const QString& value)
{
    store(&CaptureOptions::translateHotkey, value.trimmed());
}

void CaptureSettings::setCapturePinCaptureHotkey(const QString& value)
{
    store(&CaptureOptions::pinCaptureHotkey, value.trimmed());
}

void CaptureSettings::setCaptureCopyCaptureHotkey(const QString& value)
{
    store(&CaptureOptions::copyCaptureHotkey, value.trimmed());
}

void CaptureSettings::setCapturePinGroupHotkey(const QString& value)
{
    store(&CaptureOptions::pinGroupHotkey, value.trimmed());
}

void CaptureSettings::setCaptureSaveFolder(const QString& value)
{
    store(&CaptureOptions::saveFolder, value.trimmed());
}

void CaptureSettings::setCaptureRecordingFolder(const QString& value)
{
    store(&CaptureOptions::recordingFolder, value.trimmed());
}

void CaptureSettings::setCapturePinDoubleClick(const QString& value)
{
    if (oneOf(value, {u"reset", u"close", u"collapse", u"none"}))
        store(&CaptureOptions::pinDoubleClick, value);
}

void CaptureSettings::setCapturePinAutoOcr(bool value)
{
    store(&CaptureOptions::pinAutoOcr, value);
}

void CaptureSettings::setCapturePinFrame(bool value)
{
    store(&CaptureOptions::pinFrame, value);
}

void CaptureSettings::setCapturePinKeep(bool value)
{
    store(&CaptureOptions::pinKeep, value);
}

void CaptureSettings::setCapturePinHistoryCount(int value)
{
    store(&CaptureOptions::pinHistoryCount, std::clamp(value, 0, 100));
}

void CaptureSettings::setCapturePinHistoryOrder(const QString& value)
{
    if (oneOf(value, {u"closed", u"created"}))
        store(&CaptureOptions::pinHistoryOrder, value);
}

QString CaptureSettings::captureToolbarOrder() const
{
    return toolbarOrderText(toolbarButtonOrder(options.toolbarOrder));
}

bool CaptureSettings::captureToolbarChanged() const
{
    return !options.toolbarOrder.isEmpty() || !options.toolbarHidden.isEmpty();
}

// Builds a fresh model from the stored texts on each call. Changes to it have no effect until the
// caller copies toJson() or currentKey() back into options, so a failed change can simply be
// dropped.
capture::PinGroups CaptureSettings::groups() const
{
    capture::PinGroups model;
    model.load(options.pinGroups);
    model.setCurrent(options.activePinGroup);
    return model;
}

QVariantList CaptureSettings::capturePinGroups() const
{
    const capture::PinGroups model = groups();
    QVariantList list;
    for (const capture::PinGroups::Group& group : model.entries()) {
        // The group with the empty id is the built-in one. While all groups are shown, none of
        // them is marked active.
        list.append(QVariantMap{{QStringLiteral("id"), group.id}, {QStringLiteral("name"), group.name},
            {QStringLiteral("builtin"), group.id.isEmpty()},
            {QStringLiteral("active"), !model.showAll() && group.id == model.current()}});
    }
    return list;
}

// The key "*" in activePinGroup stands for all groups, so no model has to be built.
bool CaptureSettings::capturePinGroupsShowAll() const
{
    return options.activePinGroup == u"*";
}

QString CaptureSettings::captureRecordingDefaultFolder() const
{
    return QDir::toNativeSeparators(
        QDir(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)).filePath(QStringLiteral("Quillet")));
}

// This flag lives in the object alone: it is not part of options and is not saved.
void CaptureSettings::setRecordingHotkey(bool on)
{
    if (recordingHotkey_ == on)
        return;
    recordingHotkey_ = on;
    emit recordingHotkeyChanged();
}

// Clears both members before a single commit, so a listener does not see one cleared without the
// other. With nothing to clear there is no write and no signal.
void CaptureSettings::resetCaptureToolbar()
{
    if (options.toolbarOrder.isEmpty() && options.toolbarHidden.isEmpty())
        return;
    options.toolbarOrder.clear();
    options.toolbarHidden.clear();
    commit();
}

// Empty text means success; otherwise it is the model's error and options is untouched. The new
// group is not selected here, since activePinGroup stays as it was.
QString CaptureSettings::addPinGroup(const QString& name)
{
    capture::PinGroups model = groups();
    QString error;
    if (!model.add(name, &error).ok)
        return error;
    options.pinGroups = model.toJson();
    commit();
    return {};
}

QString CaptureSettings::renamePinGroup(const QString& id, const QString& name)
{
    capture::PinGroups model = groups();
    QString error;
    if (!model.rename(id, name, &error))
        return error;
    options.pinGroups = model.toJson();
    commit();
    return {};
}

void CaptureSettings::removePinGroup(const QString& id)
{
    capture::PinGroups model = groups();
    if (!model.remove(id))
        return;
    options.pinGroups = model.toJson();
    // Copies the selection back as well, so the stored key agrees with the model once the group is
    // gone.
    options.activePinGroup = model.currentKey();
    commit();
}

// Compares the key the model settled on, not the id passed in, so choosing the current group again
// causes no write.
void CaptureSettings::selectPinGroup(const QString& id)
{
    capture::PinGroups model = groups();
    model.setCurrent(id);
    if (model.currentKey() != options.activePinGroup) {
        options.activePinGroup = model.currentKey();
        commit();
    }
}

QString CaptureSettings::suggestedPinGroupName() const
{
    return groups().suggestedName();
}

QString CaptureSettings::pickFolder(const QString& title, const QString& start)
{
    return shell::pickFolder(settingsWindow.data(), title, start);
}

// The write is asynchronous: changed goes out right away with the new values in memory, and a
// failure is reported later by saved. The callback runs on the writer thread, so it touches no
// member there.
void CaptureSettings::commit()
{
    const CaptureOptions copy = options;
    copy.save(iniPath, [self = QPointer<CaptureSettings>(this)](QSettings::Status status, platform::ErrorCode reason) {
        // A format error still wrote the file; only an access error lost the change.
        const bool written = status != QSettings::AccessError;
        // Moves the result to the application object's thread. The application is the target
        // because this object may be gone by then; the QPointer is tested inside the posted call,
        // and a result for a deleted object is dropped.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, written, reason] {
            if (self)
                self->saved(written, reason);
        });
    });
    emit changed();
}

// Reports the first failure in a run and stays quiet until a write succeeds. For the outcomes
// fail, fail, success, fail, saveFailed is sent twice.
void CaptureSettings::saved(bool written, platform::ErrorCode reason)
{
    if (written) {
        saveFailing_ = false;
        return;
    }
    if (saveFailing_)
        return;
    saveFailing_ = true;
    emit saveFailed(
        reason == platform::error::success ? QString() : QString::fromStdString(platform::userErrorText(reason)));
}

// Lets a caller change several members with one write and one signal. The change runs on a copy,
// so options stays as it was if it throws. Values are not checked here, and commit follows even
// when nothing differs.
void CaptureSettings::edit(const std::function<void(CaptureOptions&)>& change)
{
    CaptureOptions copy = options;
    change(copy);
    options = std::move(copy);
    commit();
}

void CaptureSettings::setProblems(const Problems& texts)
{
    if (texts == problems_)
        return;
    problems_ = texts;
    emit problemsChanged();
}

// The order matters, because hotkeyConflict blames the later of two equal entries. A row with an
// empty key keeps its place, so an index keeps its meaning. The PrtScn switch appears as a key
// text so that it takes part in the comparison. Titles are source texts that tr() translates when
// a message is built.
QList<CaptureSettings::Hotkey> CaptureSettings::hotkeyList(const CaptureOptions& o)
{
    return {
        {o.hotkey, QT_TRANSLATE_NOOP("qx::captureplugin::CaptureSettings", "开始截图")},
        {o.printScreen ? QStringLiteral("PrintScreen") : QString(),
            QT_TRANSLATE_NOOP("qx::captureplugin::CaptureSettings", "用 PrtScn 键截图")},
        {o.lastPinHotkey, QT_TRANSLATE_NOOP("qx::captureplugin::CaptureSettings", "贴图")},
        {o.pinsHotkey, QT_TRANSLATE_NOOP("qx::captureplugin::CaptureSettings", "隐藏 / 显示全部贴图")},
        {o.pinsRestoreHotkey, QT_TRANSLATE_NOOP("qx::captureplugin::CaptureSettings", "找回穿透贴图")},
        {o.presentHotkey, QT_TRANSLATE_NOOP("qx::captureplugin::CaptureSettings", "演示 / 白板")},
        {o.ocrHotkey, QT_TRANSLATE_NOOP("qx::captureplugin::CaptureSettings", "识别屏幕文字")},
        {o.ocrTableHotkey, QT_TRANSLATE_NOOP("qx::captureplugin::CaptureSettings", "识别屏幕表格")},
        {o.translateHotkey, QT_TRANSLATE_NOOP("qx::captureplugin::CaptureSettings", "截图翻译")},
        {o.pinCaptureHotkey, QT_TRANSLATE_NOOP("qx::captureplugin::CaptureSettings", "截图并直接贴图")},
        {o.pinGroupHotkey, QT_TRANSLATE_NOOP("qx::captureplugin::CaptureSettings", "切换贴图分组")},
        {o.copyCaptureHotkey, QT_TRANSLATE_NOOP("qx::captureplugin::CaptureSettings", "截图并直接复制")},
    };
}

// Looks at earlier entries only: of two equal hotkeys at 0 and 3, the one at 3 gets the message
// and the one at 0 none. value() returns an empty entry for an index outside the list.
QString CaptureSettings::hotkeyConflict(const QList<Hotkey>& list, int index)
{
    const QString key = HotkeyRule::normalize(list.value(index).key);
    if (key.isEmpty())
        return {};
    for (int j = 0; j < index; ++j) {
        if (!list[j].key.isEmpty() && HotkeyRule::normalize(list[j].key) == key)
            return tr("和“%1”的快捷键相同，请换一个。").arg(tr(list[j].title));
    }
    return {};
}

// Compares with the plug-in's own hotkeys first and then, with askOthers, asks hotkeyFree about
// the key. captureKeys leaves out the second step for its listing; setCaptureKey asks for it
// before it accepts a key.
QString CaptureSettings::globalClash(QKeyCombination key, bool askOthers, KeyAction action) const
{
    const QString text = HotkeyRule::normalize(QKeySequence(key).toString(QKeySequence::PortableText));
    if (!text.isEmpty()) {
        // The Pin key may equal lastPinHotkey. Returning here also skips hotkeyFree, so it is not
        // asked about a key the plug-in itself has set as a hotkey.
        if (action == KeyAction::Pin && !options.lastPinHotkey.isEmpty()
            && HotkeyRule::normalize(options.lastPinHotkey) == text)
            return {};
        for (const Hotkey& hotkey : hotkeyList(options)) {
            if (!hotkey.key.isEmpty() && HotkeyRule::normalize(hotkey.key) == text)
                return tr("和“%1”的快捷键相同，按下时会先被它用掉").arg(tr(hotkey.title));
        }
    }
    // Without a hotkeyFree function, or for a key nativeHotkey has no result for, nothing is asked
    // and the key passes.
    if (askOthers && hotkeyFree) {
        if (const std::optional<NativeHotkey> native = nativeHotkey(key);
            native && !hotkeyFree(native->modifiers, native->virtualKey))
            return tr("其他程序或 Quillet 已把它设为全局快捷键，按下时这里收不到");
    }
    return {};
}

// "text" has the native spelling for display, while the file keeps the portable one. A row without
// a key has empty text and no conflict, yet counts as changed if its default is a key.
QVariantMap CaptureSettings::captureKeys() const
{
    QVariantMap map;
    for (const CaptureKeys::Entry& row : CaptureKeys::table()) {
        const QKeyCombination key = options.keys[static_cast<int>(row.action)];
        const bool none = CaptureKeys::isNone(key);
        map.insert(QLatin1String(row.id),
            QVariantMap{
                {QStringLiteral("text"), none ? QString() : QKeySequence(key).toString(QKeySequence::NativeText)},
                {QStringLiteral("changed"), key != row.defaultKey},
                {QStringLiteral("defaultText"),
                    CaptureKeys::isNone(row.defaultKey)
                        ? QString()
                        : QKeySequence(row.defaultKey).toString(QKeySequence::NativeText)},
                {QStringLiteral("conflict"), none ? QString() : globalClash(key, false, row.action)},
            });
    }
    return map;
}

// Returns the reason for a refusal. Empty text means either that the key was accepted or that the
// input was passed over, as for an unknown id or a modifier pressed alone.
QString CaptureSettings::setCaptureKey(const QString& id, int key, int modifiers, int scanCode)
{
    const CaptureKeys::Entry* row = CaptureKeys::findRow(id);
    if (!row || key == 0 || key == Qt::Key_unknown || CaptureKeys::isModifierKey(key))
        return {};
    QKeyCombination combination(keyModifiers(modifiers, true), static_cast<Qt::Key>(key));
    // Pin keys go by position, so that layout and Shift do not alter them: Shift+1 may be reported
    // as "!", but if its scan code leads to virtual key 0x31 it becomes Shift+1. Without a scan
    // code or a match in qtKeyOfVirtualKey the reported key stays.
    if (row->scope == CaptureKeys::PinScope && !isFixedKey(key) && scanCode > 0) {
        if (const std::optional<Qt::Key> fixed = qtKeyOfVirtualKey(platform::virtualKeyOfKeycode(unsigned(scanCode))))
            combination = QKeyCombination(keyModifiers(modifiers, false), *fixed);
    }
    if (const std::optional<QString> problem = CaptureKeys::check(options.keys, row->action, combination))
        return *problem;
    if (const QString clash = globalClash(combination, true, row->action); !clash.isEmpty())
        return clash;
    changeKey(id, [combination](KeyAction) { return combination; });
    return {};
}

void CaptureSettings::clearCaptureKey(const QString& id)
{
    changeKey(id, [](KeyAction) { return QKeyCombination(); });
}

// The default may meanwhile belong to another action. If check refuses it for that or another
// reason, the action ends up with no key.
void CaptureSettings::resetCaptureKey(const QString& id)
{
    changeKey(id, [this](KeyAction action) {
        const QKeyCombination fallback = CaptureKeys::row(action).defaultKey;
        return CaptureKeys::check(options.keys, action, fallback) ? QKeyCombination() : fallback;
    });
}

// The common last step of setting, clearing and resetting a key. It does no checking, so produce
// must return a key that has passed check, or no key. An unchanged table causes no write.
void CaptureSettings::changeKey(const QString& id, const std::function<QKeyCombination(KeyAction)>& produce)
{
    const CaptureKeys::Entry* row = CaptureKeys::findRow(id);
    if (!row)
        return;
    CaptureKeys::Keys keys = options.keys;
    const QKeyCombination key = produce(row->action);
    // isNone accepts two forms of no key. Storing just one of them keeps the comparisons with
    // options.keys and defaultKey exact.
    keys[static_cast<int>(row->action)] = CaptureKeys::isNone(key) ? QKeyCombination() : CaptureKeys::normalized(key);
    if (keys == options.keys)
        return;
    options.keys = keys;
    commit();
}

} // namespace qx::captureplugin
