/*
 * Turns the capture plug-in's INI text into a CaptureOptions record and back. A table ties INI
 * keys to members, and both directions run over it: load reads the plain rows in a loop and the
 * special ones by hand, while write stores both kinds alike. The readers work on an in-memory copy
 * of the file and add missing defaults to it, so comparing its keys before and after tells
 * storeDefaults what to queue. The in-capture keys take their own way through
 * CaptureKeys::table().
 */
#include "capture/settings/capture_options.h"

#include "capture/settings/ini_file.h"
#include "capture/settings/ini_writer.h"
#include "capture/settings/pin_group.h"
#include "capture/settings/size_presets.h"
#include "capture/settings/toolbar_buttons.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QRegularExpression>
#include <QtDebug>

#include <variant>

namespace qx::captureplugin {

namespace {

using capture::CaptureKeys;

using Member = std::variant<bool CaptureOptions::*, int CaptureOptions::*, QString CaptureOptions::*>;
using IntCheck = int (*)(int);

// How load reads a key; every key is written alike by save.
enum class Read { plain, special };

// The type behind member picks the reader, so choices matters only for text and check only for
// numbers. A special row needs its own code in load; without it the value would be saved but come
// back as the default.
struct Field {
    const char* key;
    Member member;
    Read read = Read::plain;
    // Text: trimmed and lower-cased, kept when listed, else the first entry.
    const char* const* choices = nullptr;
    IntCheck check = nullptr;
};

// In this and the lists below, the null ends the loop in choose and the first entry is what an
// unknown word becomes. That entry equals the member's initial value in CaptureOptions, so change
// the two together.
constexpr const char* actions[] = {"copy", "save", "pin", "none", nullptr};
constexpr const char* lineKeys[] = {"none", "ctrl", "shift", nullptr};
constexpr const char* lineClicks[] = {"edit", "pin", "ocr", nullptr};
constexpr const char* lineStyles[] = {"glass", "twine", nullptr};
constexpr const char* colorFormats[] = {"hex", "rgb", "hsl", "hexbare", nullptr};
constexpr const char* formulaFormats[] = {"latex", "markdown", "word", "typst", nullptr};
constexpr const char* recordingKeys[] = {"off", "shortcuts", "all", nullptr};
constexpr const char* keyPlaces[]
    = {"bottom-right", "bottom-center", "bottom-left", "top-left", "top-center", "top-right", nullptr};
constexpr const char* pinClicks[] = {"reset", "close", "collapse", "none", nullptr};
constexpr const char* historyOrders[] = {"closed", "created", nullptr};

int clampHistory(int v)
{
    return std::clamp(v, 0, 100);
}

using O = CaptureOptions;
// Plain rows are read in this order. The lambdas serve as IntCheck: for LineCount 6, 12 and 20
// pass and 7 becomes 12. PauseInFullScreen and RecordingHighQuality have no row, since no member
// holds them; load derives other values from them.
const Field fields[] = {
    {"Capture/Hotkey", &O::hotkey},
    {"Capture/PrintScreen", &O::printScreen},
    {"Capture/GuardedKeys", &O::guardedKeys, Read::special},
    {"Capture/PrintScreenBefore", &O::printScreenBefore},
    {"Capture/CopyOnSelect", &O::copyOnSelect},
    {"Capture/KeepTool", &O::keepTool},
    {"Capture/GridLines", &O::gridLines},
    {"Capture/WindowAction", &O::windowAction, Read::plain, actions},
    {"Capture/ScreenAction", &O::screenAction, Read::plain, actions},
    {"Capture/LastTool", &O::lastTool},
    {"Capture/Magnifier", &O::magnifier},
    {"Capture/KeyHints", &O::keyHints},
    {"Capture/OcrBubble", &O::ocrBubble},
    {"Capture/OcrPicture", &O::ocrPicture},
    {"Capture/OcrBubbleSeconds", &O::ocrBubbleSeconds, Read::plain, nullptr,
        [](int v) { return v == 0 || v == 2 || v == 4 ? v : 2; }},
    {"Capture/OcrMergeLines", &O::ocrMergeLines},
    {"Capture/Line", &O::line},
    {"Capture/LineAuto", &O::lineAuto},
    {"Capture/LineEdge", &O::lineEdge},
    {"Capture/LineKey", &O::lineKey, Read::plain, lineKeys},
    {"Capture/LinePeek", &O::linePeek},
    {"Capture/LineZoom", &O::lineZoom},
    {"Capture/LineCount", &O::lineCount, Read::plain, nullptr,
        [](int v) { return v == 6 || v == 12 || v == 20 ? v : 12; }},
    {"Capture/LineDoubleClick", &O::lineDoubleClick, Read::plain, lineClicks},
    {"Capture/LineStyle", &O::lineStyle, Read::plain, lineStyles},
    {"Capture/PinOnCopy", &O::pinOnCopy},
    {"Capture/MouseDoubleLeft", &O::mouseDoubleLeft, Read::special},
    {"Capture/MouseRight", &O::mouseRight, Read::special},
    {"Capture/MouseMiddle", &O::mouseMiddle, Read::special},
    {"Capture/MouseBack", &O::mouseBack, Read::special},
    {"Capture/MouseForward", &O::mouseForward, Read::special},
    {"Capture/ToolbarHidden", &O::toolbarHidden, Read::special},
    {"Capture/ToolbarOrder", &O::toolbarOrder, Read::special},
    {"Capture/AnnotateStyles", &O::annotateStyles},
    {"Capture/SmartPrescan", &O::smartPrescan},
    {"Capture/SmartIpMac", &O::smartIpMac},
    {"Capture/SmartAllText", &O::smartAllText},
    {"Capture/SmartWords", &O::smartWords, Read::special},
    {"Capture/IncludeCursor", &O::includeCursor},
    {"Capture/HdrFile", &O::hdrFile},
    {"Capture/ControlsUia", &O::controlsUia},
    {"Capture/WindowsOnly", &O::windowsOnly},
    {"Capture/DelaySeconds", &O::delaySeconds, Read::plain, nullptr,
        [](int v) { return v == 3 || v == 5 || v == 10 ? v : 5; }},
    {"Capture/HistoryCount", &O::historyCount, Read::plain, nullptr, clampHistory},
    {"Capture/ColorFormat", &O::colorFormat, Read::plain, colorFormats},
    {"Formula/Format", &O::formulaFormat, Read::plain, formulaFormats},
    {"Capture/SizePresets", &O::sizePresets, Read::special},
    {"Capture/PinsHotkey", &O::pinsHotkey},
    {"Capture/PinsRestoreHotkey", &O::pinsRestoreHotkey},
    {"Capture/LastPinHotkey", &O::lastPinHotkey},
    {"Capture/PresentHotkey", &O::presentHotkey},
    {"Capture/OcrHotkey", &O::ocrHotkey},
    {"Capture/OcrTableHotkey", &O::ocrTableHotkey},
    {"Capture/TranslateHotkey", &O::translateHotkey},
    {"Capture/PinCaptureHotkey", &O::pinCaptureHotkey},
    {"Capture/CopyCaptureHotkey", &O::copyCaptureHotkey},
    {"Capture/PinGroupHotkey", &O::pinGroupHotkey},
    {"Capture/PinGroups", &O::pinGroups, Read::special},
    {"Capture/ActivePinGroup", &O::activePinGroup, Read::special},
    {"Capture/SaveFolder", &O::saveFolder},
    {"Capture/RecordingFolder", &O::recordingFolder},
    {"Capture/RecordingSystemAudio", &O::recordingSystemAudio},
    {"Capture/RecordingMicrophone", &O::recordingMicrophone},
    {"Capture/RecordingQuality", &O::recordingQuality, Read::special},
    {"Capture/RecordingFrameRate", &O::recordingFrameRate, Read::special},
    {"Capture/RecordingCursor", &O::recordingCursor},
    {"Capture/RecordingCountdown", &O::recordingCountdown},
    {"Capture/RecordingClicks", &O::recordingClicks},
    {"Capture/RecordingFormat", &O::recordingFormat, Read::plain, nullptr, [](int v) { return v == 1 ? 1 : 0; }},
    {"Capture/RecordingKeys", &O::recordingKeys, Read::plain, recordingKeys},
    {"Capture/RecordingMouseButtons", &O::recordingMouseButtons},
    {"Capture/RecordingKeysPlace", &O::recordingKeysPlace, Read::plain, keyPlaces},
    {"Capture/RecordingCursorTrail", &O::recordingCursorTrail},
    {"Capture/PinDoubleClick", &O::pinDoubleClick, Read::plain, pinClicks},
    {"Capture/PinAutoOcr", &O::pinAutoOcr},
    {"Capture/PinFrame", &O::pinFrame},
    {"Capture/PinKeep", &O::pinKeep},
    {"Capture/PinHistoryCount", &O::pinHistoryCount, Read::plain, nullptr, clampHistory},
    {"Capture/PinHistoryOrder", &O::pinHistoryOrder, Read::plain, historyOrders},
};

// With the actions list " PIN " gives "pin" and "move" gives "copy". The list needs at least one
// entry before its null, because choices[0] is returned untested.
QString choose(const QString& text, const char* const* choices)
{
    const QString word = text.trimmed().toLower();
    for (const char* const* choice = choices; *choice; ++choice) {
        if (word == QLatin1String(*choice))
            return word;
    }
    return QLatin1String(choices[0]);
}

// The member pointer held by the row also picks the default out of an untouched record.
// Corrections go into options alone: with LineCount=7 in the file the record gets 12, and the file
// keeps 7 until the next write.
void readPlain(QSettings& settings, const Field& field, CaptureOptions& options, const CaptureOptions& defaults)
{
    const QString key = QLatin1String(field.key);
    std::visit(
        [&](auto member) {
            using T = std::decay_t<decltype(options.*member)>;
            if constexpr (std::is_same_v<T, bool>) {
                options.*member = readBool(settings, key, defaults.*member);
            } else if constexpr (std::is_same_v<T, int>) {
                const int value = readInt(settings, key, defaults.*member);
                options.*member = field.check ? field.check(value) : value;
            } else {
                const QString value = readString(settings, key, defaults.*member);
                options.*member = field.choices ? choose(value, field.choices) : value.trimmed();
            }
        },
        field.member);
}

// QSettings splits an unquoted INI value at its commas into a string list, and toString() on a
// list of several items is empty. Joining restores the text: 16:9,4:3 arrives as two items and
// leaves as "16:9,4:3".
QString listText(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// Tells apart the three states write leaves behind: no entry means the table's default, an empty
// entry means no key, and text means a key. Text that is not exactly one known key, such as
// "Ctrl+K, Ctrl+C", falls back to the default.
QKeyCombination storedKey(QSettings& settings, const CaptureKeys::Entry& row)
{
    const QString key = CaptureKeys::keyPath(row);
    if (!settings.contains(key))
        return row.defaultKey;
    const QString text = listText(settings.value(key)).trimmed();
    if (text.isEmpty())
        return QKeyCombination();
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (sequence.count() == 1 && sequence[0].key() != Qt::Key_unknown)
        return sequence[0];
    return row.defaultKey;
}

// Gives out keys in table order. When check finds two stored keys in conflict, the earlier row
// keeps its key and the later one takes its default, or no key if the default is refused too.
void loadKeys(QSettings& settings, CaptureKeys::Keys& keys)
{
    // The record arrives filled with defaults. Left in place, they would make a row clash with the
    // default of a later row whose stored key is not read yet.
    keys.fill(QKeyCombination());
    for (const CaptureKeys::Entry& row : CaptureKeys::table()) {
        QKeyCombination key = storedKey(settings, row);
        if (CaptureKeys::check(keys, row.action, key))
            key = CaptureKeys::check(keys, row.action, row.defaultKey) ? QKeyCombination() : row.defaultKey;
        keys[static_cast<int>(row.action)] = CaptureKeys::normalized(key);
    }
}

// The defaults the readers stored for keys the file lacked go to the file
// through the writer, for the keys it still lacks then; the loading thread
// never waits on the file or its lock.
void storeDefaults(const QString& path, QSettings& settings, const QStringList& found)
{
    QList<std::pair<QString, QVariant>> stored;
    // The readers have added their defaults by now, so a key that is not in found is one the file
    // lacked.
    for (const QString& key : settings.allKeys()) {
        if (!found.contains(key))
            stored.append({key, settings.value(key)});
    }
    if (stored.isEmpty())
        return;
    ini::submit(path, [stored](QSettings& file) {
        for (const auto& [key, value] : stored) {
            // A save that reached the file first may have set the key, and a default must not
            // replace its value.
            if (!file.contains(key))
                file.setValue(key, value);
        }
    });
}

} // namespace

QString readString(QSettings& settings, const QString& key, const QString& defaultValue)
{
    if (settings.contains(key))
        return settings.value(key).toString();
    settings.setValue(key, defaultValue);
    return defaultValue;
}

bool readBool(QSettings& settings, const QString& key, bool defaultValue)
{
    if (settings.contains(key))
        return settings.value(key).toBool();
    settings.setValue(key, defaultValue);
    return defaultValue;
}

// A stored value that is no number, such as "abc", gives the default but stays as it is in
// settings, unlike an absent key.
int readInt(QSettings& settings, const QString& key, int defaultValue)
{
    if (!settings.contains(key)) {
        settings.setValue(key, defaultValue);
        return defaultValue;
    }
    bool ok = false;
    const int value = settings.value(key).toInt(&ok);
    return ok ? value : defaultValue;
}

// Stores nothing, so an absent list key is not queued by storeDefaults. An entry that is present
// but empty gives empty text, not the default.
QString readList(QSettings& settings, const QString& key, const QString& defaultValue)
{
    const QVariant value = settings.value(key);
    return value.isValid() ? listText(value) : defaultValue;
}

// Compares after trimming and lower-casing, so "Copy " gives "copy". The word "back" counts only
// with allowBack; for the middle button it gives the default "none".
QString readMouseAction(QSettings& settings, const QString& key, const QString& defaultValue, bool allowBack)
{
    const QString action = readString(settings, key, defaultValue).trimmed().toLower();
    if (actionNames().contains(action) || (allowBack && action == QLatin1String("back")))
        return action;
    return defaultValue;
}

QString normalizeAction(const QString& text)
{
    return choose(text, actions);
}

const QStringList& actionNames()
{
    static const QStringList names{
        QStringLiteral("none"),
        QStringLiteral("copy"),
        QStringLiteral("copypin"),
        QStringLiteral("save"),
        QStringLiteral("pin"),
        QStringLiteral("ocr"),
        QStringLiteral("ocrcopy"),
        QStringLiteral("ocrsearch"),
        QStringLiteral("ocrweb"),
        QStringLiteral("ocrtranslate"),
        QStringLiteral("hang"),
        QStringLiteral("cancel"),
    };
    return names;
}

// The words hold no separators, so the list can be joined with commas, stored and split again with
// the same result. "Foo, foo;bar" gives Foo and bar, as the first spelling wins.
QStringList splitSmartWords(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\n\\r，、；]"));
    QStringList words;
    for (const QString& piece : text.split(separators, Qt::SkipEmptyParts)) {
        // The second trim is needed because the cut at 64 can leave a space at the end.
        const QString word = piece.trimmed().left(64).trimmed();
        if (!word.isEmpty() && !words.contains(word, Qt::CaseInsensitive))
            words << word;
    }
    return words;
}

// The order of steps matters: found is taken before the readers add defaults, the frame rate needs
// the checked quality, and storeDefaults follows the last reader.
CaptureOptions CaptureOptions::load(const QString& path)
{
    ini::waitForFile(path, 3000);
    const CaptureOptions defaults;
    CaptureOptions options;
    const ini::IniRead read = ini::readIniFile(path);
    if (read.state == ini::IniRead::State::notAFile || read.state == ini::IniRead::State::unreadable)
        qWarning().noquote() << "Settings:" << QFileInfo(path).fileName()
                             << "is not read, the defaults are taken:" << read.problem();
    ini::IniCopy copy(read.bytes);
    QSettings& settings = copy.settings();
    const QStringList found = settings.allKeys();
    for (const Field& field : fields) {
        if (field.read == Read::plain)
            readPlain(settings, field, options, defaults);
    }

    // With GuardedKeys absent, PauseInFullScreen decides: true gives 2, false gives 0. The test
    // with contains comes first because readInt would add GuardedKeys to the copy and so to the
    // file. write keeps the two keys in step.
    const QString guarded = QStringLiteral("Capture/GuardedKeys");
    if (settings.contains(guarded))
        options.guardedKeys = std::clamp(readInt(settings, guarded, 0), 0, 2);
    else
        options.guardedKeys = readBool(settings, QStringLiteral("Capture/PauseInFullScreen"), false) ? 2 : 0;

    // RecordingHighQuality supplies the default for a missing RecordingQuality: true gives 2,
    // false gives 1. A stored number outside 0 to 3 becomes 1 whatever this key says.
    const bool highQuality = readBool(settings, QStringLiteral("Capture/RecordingHighQuality"), false);
    const int quality = readInt(settings, QStringLiteral("Capture/RecordingQuality"), highQuality ? 2 : 1);
    options.recordingQuality = quality >= 0 && quality <= 3 ? quality : 1;
    // A missing rate follows the quality, 15 for quality 0 and 30 otherwise. A stored rate that is
    // not allowed, such as 25, becomes 30 even at quality 0.
    const int rate
        = readInt(settings, QStringLiteral("Capture/RecordingFrameRate"), options.recordingQuality == 0 ? 15 : 30);
    options.recordingFrameRate = rate == 15 || rate == 30 || rate == 60 ? rate : 30;

    const auto mouse = [&](const char* key, QString CaptureOptions::*member, bool allowBack) {
        options.*member = readMouseAction(settings, QLatin1String(key), defaults.*member, allowBack);
    };
    mouse("Capture/MouseDoubleLeft", &O::mouseDoubleLeft, false);
    mouse("Capture/MouseRight", &O::mouseRight, true);
    mouse("Capture/MouseMiddle", &O::mouseMiddle, false);
    mouse("Capture/MouseBack", &O::mouseBack, false);
    mouse("Capture/MouseForward", &O::mouseForward, false);

    options.toolbarHidden = normalizeToolbarHidden(readList(settings, QStringLiteral("Capture/ToolbarHidden"), {}));
    options.toolbarOrder = normalizeToolbarOrder(readList(settings, QStringLiteral("Capture/ToolbarOrder"), {}));
    options.smartWords
        = splitSmartWords(readList(settings, QStringLiteral("Capture/SmartWords"), {})).join(QLatin1Char(','));
    options.sizePresets = sizePresetsText(
        parseSizePresets(readList(settings, QStringLiteral("Capture/SizePresets"), defaults.sizePresets), 12));

    capture::PinGroups groups;
    groups.load(readList(settings, QStringLiteral("Capture/PinGroups"), {}));
    groups.setCurrent(readString(settings, QStringLiteral("Capture/ActivePinGroup"), {}));
    options.pinGroups = groups.toJson();
    options.activePinGroup = groups.currentKey();

    // Reading these keys adds nothing to settings, so a missing one stays missing in the file and
    // goes on meaning the table's default.
    loadKeys(settings, options.keys);
    storeDefaults(path, settings, found);
    return options;
}

void CaptureOptions::write(QSettings& settings) const
{
    for (const Field& field : fields) {
        std::visit([&](auto member) { settings.setValue(QLatin1String(field.key), this->*member); }, field.member);
    }
    settings.setValue(QStringLiteral("Capture/PauseInFullScreen"), guardedKeys == 2);
    for (const CaptureKeys::Entry& row : CaptureKeys::table()) {
        const QKeyCombination key = keys[static_cast<int>(row.action)];
        const QString path = CaptureKeys::keyPath(row);
        // A default key is removed rather than stored, and this test comes first, so a row whose
        // default is no key leaves no entry either. An empty text then means that the key was
        // taken away, as storedKey reads it.
        if (key == row.defaultKey)
            settings.remove(path);
        else if (CaptureKeys::isNone(key))
            settings.setValue(path, QString());
        else
            settings.setValue(path, QKeySequence(key).toString(QKeySequence::PortableText));
    }
}

// The lambda owns its copy of the record, so later edits do not reach a write that is still
// queued. The record is written whole, not as a difference.
void CaptureOptions::save(const QString& path, ini::DoneFunction done) const
{
    ini::submit(
        path, [copy = *this](QSettings& settings) { copy.write(settings); }, std::move(done));
}

} // namespace qx::captureplugin
