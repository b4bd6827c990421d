/*
 * Checks how the capture options travel between an ini file and a CaptureOptions record, and how
 * the texts for toolbar order and size presets are cleaned up. A load reads the file, replaces
 * values it can't use and queues the defaults for a writer thread; a save is queued the same way.
 * A test therefore waits for the file before it reads it back or writes it anew. The toolbar and
 * preset tests work on plain strings and touch no file.
 */
#include "capture/settings/capture_options.h"
#include "capture/settings/ini_writer.h"
#include "capture/settings/size_presets.h"
#include "capture/settings/toolbar_buttons.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>

using namespace qx::captureplugin;
using qx::capture::CaptureKeys;
using qx::capture::KeyAction;

namespace {

class Options : public ::testing::Test {
protected:
    // Sets just the path. The file doesn't exist until a test writes it or a load queues its
    // defaults.
    void SetUp() override { path_ = dir_.filePath(QStringLiteral("capture.ini")); }
    // A load queues its defaults; they are written before the folder and the program's statics go.
    void TearDown() override { EXPECT_TRUE(qx::ini::flush(5000)); }
    // Replaces the whole file and loads it, so a row of a table sees its own keys and none from
    // the row before.
    CaptureOptions loadFrom(const char* text)
    {
        // The defaults an earlier load queued are written first; like the host, the test writes after them.
        EXPECT_TRUE(qx::ini::waitForFile(path_, 5000));
        writeBytes(path_, text);
        return CaptureOptions::load(path_);
    }
    // Returns void because the ASSERT macros need it. A failed ASSERT leaves this function but not
    // its caller. The file is closed on return, so the bytes are on disk before a load opens it.
    static void writeBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Deletes the folder when the fixture is destroyed, which comes after TearDown has flushed the
    // queue.
    QTemporaryDir dir_;
    QString path_;
};

// GoogleTest prints a std::string as readable text, which helps when a Chinese label differs.
std::string str(const QString& s)
{
    return s.toStdString();
}

QKeyCombination keyOf(const CaptureOptions& options, KeyAction action)
{
    return options.keys[static_cast<int>(action)];
}

} // namespace

TEST_F(Options, AFirstLoadWritesTheDefaultsItRead)
{
    const CaptureOptions options = CaptureOptions::load(path_);
    EXPECT_EQ(str(options.windowAction), "copy");
    EXPECT_EQ(options.keys, CaptureKeys::defaults());
    ASSERT_TRUE(qx::ini::waitForFile(path_, 5000)); // the writer thread writes them
    QSettings file(path_, QSettings::IniFormat);
    // Compared as text, so the spelling of a stored bool is pinned as well as its value.
    EXPECT_EQ(file.value(QStringLiteral("Capture/Magnifier")).toString(), "true");
    EXPECT_EQ(file.value(QStringLiteral("Capture/LineCount")).toInt(), 12);
    EXPECT_EQ(file.value(QStringLiteral("Capture/PauseInFullScreen")).toString(), "false");
    EXPECT_EQ(file.value(QStringLiteral("Capture/RecordingHighQuality")).toString(), "false");
    EXPECT_TRUE(file.contains(QStringLiteral("Capture/ActivePinGroup")));
    // These keys are left out of a file of defaults. Absence carries meaning for some of them:
    // PauseInFullScreen counts when GuardedKeys is missing, and a missing key entry means the
    // default key.
    for (const char* absent : {"Capture/GuardedKeys", "Capture/ToolbarHidden", "Capture/ToolbarOrder",
             "Capture/SmartWords", "Capture/SizePresets", "Capture/PinGroups", "Capture/Keys/Pin"})
        EXPECT_FALSE(file.contains(QLatin1String(absent))) << absent;
    // The record holds the built-in presets even though the file has no SizePresets entry.
    EXPECT_EQ(str(options.sizePresets), "1920x1080,1280x720,800x600,16:9,4:3,1:1");
}

// A capture.ini that is a FIFO or a link loads the defaults at once, never
// through the link, and the defaults are written as a file of their own.
TEST_F(Options, ACaptureIniThatIsNoRegularFileLoadsTheDefaults)
{
    // The link's target. Its delay of 10 differs from the default of 5, so a load that followed
    // the link would show.
    const QString own = dir_.filePath(QStringLiteral("mine.ini"));
    const QByteArray mine = "[Capture]\nDelaySeconds=10\n";
    writeBytes(own, mine);
    // Opening a FIFO to read blocks until a writer comes, so a load that simply opened the path
    // would hang here.
    const struct {
        const char* what;
        std::function<bool(const QString&)> make;
    } cases[] = {
        {"a FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"a link to a file of the user's", [&](const QString& path) { return QFile::link(own, path); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A fresh name per case, capture1.ini then capture2.ini, keeps the file written for one
        // case out of the next.
        const QString path = dir_.filePath(QStringLiteral("capture%1.ini").arg(++n));
        ASSERT_TRUE(c.make(path)) << c.what;
        EXPECT_EQ(CaptureOptions::load(path).delaySeconds, 5) << c.what;
        ASSERT_TRUE(qx::ini::waitForFile(path, 5000)) << c.what;
        // The link itself has to be replaced by a regular file; writing through it would change
        // the target, which is compared byte for byte below.
        EXPECT_FALSE(QFileInfo(path).isSymLink()) << c.what;
        EXPECT_EQ(QSettings(path, QSettings::IniFormat).value(QStringLiteral("Capture/DelaySeconds")).toInt(), 5)
            << c.what;
        QFile kept(own);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), mine) << c.what;
    }
}

TEST_F(Options, ValuesOutsideTheirSetsBecomeDefaults)
{
    // Two kinds of repair. Counts are clamped: HistoryCount 500 becomes 100 and PinHistoryCount -3
    // becomes 0. Values from a fixed set go back to the default: LineCount 8 becomes 12 and
    // DelaySeconds 4 becomes 5. Older bools fill in for missing newer keys: PauseInFullScreen=true
    // gives guardedKeys 2, but an explicit GuardedKeys=1 wins over it.
    const struct {
        const char* ini;
        // A pointer to member lets one loop check a different field per row.
        int CaptureOptions::*member;
        int expected;
    } ints[] = {
        {"[Capture]\nPauseInFullScreen=true\n", &CaptureOptions::guardedKeys, 2},
        {"[Capture]\nPauseInFullScreen=true\nGuardedKeys=1\n", &CaptureOptions::guardedKeys, 1},
        {"[Capture]\nGuardedKeys=7\n", &CaptureOptions::guardedKeys, 2},
        {"[Capture]\nGuardedKeys=-1\n", &CaptureOptions::guardedKeys, 0},
        {"[Capture]\nGuardedKeys=lots\n", &CaptureOptions::guardedKeys, 0},
        {"[Capture]\nRecordingHighQuality=true\n", &CaptureOptions::recordingQuality, 2},
        {"[Capture]\nRecordingHighQuality=true\n", &CaptureOptions::recordingFrameRate, 30},
        {"[Capture]\nRecordingQuality=0\n", &CaptureOptions::recordingFrameRate, 15},
        {"[Capture]\nRecordingQuality=9\n", &CaptureOptions::recordingQuality, 1},
        {"[Capture]\nRecordingFrameRate=25\n", &CaptureOptions::recordingFrameRate, 30},
        {"[Capture]\nLineCount=8\n", &CaptureOptions::lineCount, 12},
        {"[Capture]\nDelaySeconds=4\n", &CaptureOptions::delaySeconds, 5},
        {"[Capture]\nOcrBubbleSeconds=6\n", &CaptureOptions::ocrBubbleSeconds, 2},
        {"[Capture]\nOcrBubbleSeconds=0\n", &CaptureOptions::ocrBubbleSeconds, 0},
        {"[Capture]\nHistoryCount=500\n", &CaptureOptions::historyCount, 100},
        {"[Capture]\nPinHistoryCount=-3\n", &CaptureOptions::pinHistoryCount, 0},
        {"[Capture]\nRecordingFormat=2\n", &CaptureOptions::recordingFormat, 0},
    };
    for (const auto& c : ints)
        EXPECT_EQ(loadFrom(c.ini).*c.member, c.expected) << c.ini;

    // Choice words are trimmed and lowercased, while the hotkey is trimmed but keeps its case.
    // What a choice allows depends on the field: "back" suits the right button but turns into
    // "none" for the middle one. An active group must exist, so g2 with just g1 stored becomes
    // empty, while "*" is kept.
    const struct {
        const char* ini;
        QString CaptureOptions::*member;
        const char* expected;
    } texts[] = {
        {"[Capture]\nWindowAction=\"  PIN \"\n", &CaptureOptions::windowAction, "pin"},
        {"[Capture]\nScreenAction=edit\n", &CaptureOptions::screenAction, "copy"},
        {"[Capture]\nMouseMiddle=back\n", &CaptureOptions::mouseMiddle, "none"},
        {"[Capture]\nMouseRight=BACK\n", &CaptureOptions::mouseRight, "back"},
        {"[Capture]\nMouseBack=ocrweb\n", &CaptureOptions::mouseBack, "ocrweb"},
        {"[Capture]\nLineStyle=Twine\n", &CaptureOptions::lineStyle, "twine"},
        {"[Capture]\nLineKey=alt\n", &CaptureOptions::lineKey, "none"},
        {"[Capture]\nRecordingKeysPlace=top-center\n", &CaptureOptions::recordingKeysPlace, "top-center"},
        {"[Capture]\nPinHistoryOrder=newest\n", &CaptureOptions::pinHistoryOrder, "closed"},
        {"[Formula]\nFormat=Typst\n", &CaptureOptions::formulaFormat, "typst"},
        {"[Capture]\nHotkey=\" Ctrl+Shift+A \"\n", &CaptureOptions::hotkey, "Ctrl+Shift+A"},
        {"[Capture]\nSmartWords=\"a, b;B\\n\\x4e2d\\xff0c c\"\n", &CaptureOptions::smartWords, "a,b,中,c"},
        {"[Capture]\nSmartWords=x, y, X\n", &CaptureOptions::smartWords, "x,y"},
        {"[Capture]\nPinGroups=\"[{\\\"id\\\":\\\"g1\\\",\\\"name\\\":\\\"A\\\"}]\"\nActivePinGroup=g2\n",
            &CaptureOptions::activePinGroup, ""},
        {"[Capture]\nActivePinGroup=*\n", &CaptureOptions::activePinGroup, "*"},
    };
    // The two SmartWords rows reach the load in different shapes. Quoted, the value is one string
    // with a comma, semicolon, line break and fullwidth comma as separators; unquoted, QSettings
    // splits it at the commas into a list. In both, a repeat that differs in case is dropped, so
    // "x, y, X" gives "x,y".
    for (const auto& c : texts)
        EXPECT_EQ(str(loadFrom(c.ini).*c.member), c.expected) << c.ini;
}

// The old bool gives guardedKeys 2 on loading, and the save writes both forms. A program that
// knows just the bool still finds its setting.
TEST_F(Options, TheOlderFullScreenKeyIsStillWritten)
{
    const CaptureOptions options = loadFrom("[Capture]\nPauseInFullScreen=true\n");
    options.save(path_);
    ASSERT_TRUE(qx::ini::waitForFile(path_, 5000));
    QSettings file(path_, QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Capture/GuardedKeys")).toInt(), 2);
    EXPECT_TRUE(file.value(QStringLiteral("Capture/PauseInFullScreen")).toBool());
}

TEST_F(Options, InCaptureKeysLoadWithTheirFallbacksAndSaveOnlyChanges)
{
    // The backslash is how QSettings writes a nested group, so Keys\Long is read as
    // Capture/Keys/Long. Unreadable text gives Long its default Ctrl+L. F3 is still Pin's, so Save
    // falls back to Ctrl+S. Where two entries want Shift+Return, PinEdit keeps it.
    const CaptureOptions fallbacks = loadFrom("[Capture]\nKeys\\Long=nonsense+key+x\nKeys\\Save=F3\n"
                                              "Keys\\PinEdit=Shift+Return\nKeys\\PinOcr=Shift+Return\n");
    EXPECT_EQ(keyOf(fallbacks, KeyAction::Long), QKeyCombination(Qt::ControlModifier, Qt::Key_L));
    EXPECT_EQ(keyOf(fallbacks, KeyAction::Save), QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    EXPECT_EQ(keyOf(fallbacks, KeyAction::PinEdit), QKeyCombination(Qt::ShiftModifier, Qt::Key_Return));
    EXPECT_EQ(keyOf(fallbacks, KeyAction::PinOcr), QKeyCombination(Qt::Key_O)); // clashed with PinEdit

    // With Pin cleared, F3 is free and Save takes it.
    CaptureOptions options = loadFrom("[Capture]\nKeys\\Pin=\nKeys\\Save=F3\n");
    // An entry with an empty value means "no key", unlike a missing entry, which means the
    // default.
    EXPECT_TRUE(CaptureKeys::isNone(keyOf(options, KeyAction::Pin)));
    EXPECT_EQ(keyOf(options, KeyAction::Save), QKeyCombination(Qt::Key_F3));

    options.keys[static_cast<int>(KeyAction::PinRotateLeft)] = QKeyCombination(Qt::AltModifier, Qt::Key_L);
    options.save(path_);
    ASSERT_TRUE(qx::ini::waitForFile(path_, 5000));
    {
        QSettings file(path_, QSettings::IniFormat);
        EXPECT_EQ(file.value(QStringLiteral("Capture/Keys/Pin")).toString(), "");
        // A missing entry reads as an empty string too, so the value check above can't tell a
        // cleared key from one that wasn't written.
        EXPECT_TRUE(file.contains(QStringLiteral("Capture/Keys/Pin")));
        EXPECT_EQ(file.value(QStringLiteral("Capture/Keys/PinRotateLeft")).toString(), "Alt+L");
        EXPECT_EQ(file.value(QStringLiteral("Capture/Keys/Save")).toString(), "F3");
        // Long still has its default, so it gets no entry.
        EXPECT_FALSE(file.contains(QStringLiteral("Capture/Keys/Long")));
    }
    // Would fail if the empty Pin entry were read as missing: Pin would get F3 back and Save,
    // which wants F3, would lose it.
    EXPECT_EQ(CaptureOptions::load(path_).keys, options.keys);

    // Saved over the file that still has entries for Pin, Save and PinRotateLeft. Leaving defaults
    // out isn't enough; the save must also remove the old entries, or they would come back on the
    // next load.
    CaptureOptions defaults;
    defaults.save(path_);
    ASSERT_TRUE(qx::ini::waitForFile(path_, 5000));
    QSettings file(path_, QSettings::IniFormat);
    file.beginGroup(QStringLiteral("Capture"));
    file.beginGroup(QStringLiteral("Keys"));
    EXPECT_TRUE(file.allKeys().isEmpty());
}

TEST_F(Options, SaveAndLoadGiveTheSameRecord)
{
    // The values differ from the defaults, such as 20 lines against 12, so a field lost on the way
    // can't pass by falling back.
    CaptureOptions options;
    options.hotkey = QStringLiteral("Ctrl+Alt+A");
    options.copyOnSelect = true;
    options.lineCount = 20;
    options.recordingQuality = 3;
    options.toolbarHidden = QStringLiteral("copy,line");
    options.pinGroups = QStringLiteral(R"([{"id":"g1","name":"工作"}])");
    // Survives the load because pinGroups above defines g1; an unknown id would come back empty.
    options.activePinGroup = QStringLiteral("g1");
    options.save(path_);
    ASSERT_TRUE(qx::ini::waitForFile(path_, 5000));
    const CaptureOptions loaded = CaptureOptions::load(path_);
    EXPECT_EQ(str(loaded.hotkey), "Ctrl+Alt+A");
    EXPECT_TRUE(loaded.copyOnSelect);
    EXPECT_EQ(loaded.lineCount, 20);
    EXPECT_EQ(loaded.recordingQuality, 3);
    EXPECT_EQ(str(loaded.toolbarHidden), "copy,line");
    EXPECT_EQ(str(loaded.pinGroups), R"([{"id":"g1","name":"工作"}])");
    EXPECT_EQ(str(loaded.activePinGroup), "g1");
    EXPECT_EQ(str(loaded.sizePresets), str(options.sizePresets));
}

TEST(ToolbarButtons, OrdersCompleteAroundTheirAnchors)
{
    // A bar separates the two rows. Stored buttons come first and missing ones follow in default
    // order, except that some stick to an anchor: round follows redo, and table follows ocr. Case,
    // blanks, repeats and unknown names are cleaned away. Text after a second bar joins the second
    // row, so "rect|line|qr" starts that row with line,qr.
    const struct {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"copy|line",
            "copy,rect,ellipse,arrow,pen,text,number,mosaic,undo,redo,round,pin,hang,save,cancel|"
            "line,marker,spotlight,ocr,table,formula,translate,qr,long,record,delay,help"},
        {"rect, REDO ,copy,,bogus,copy|ocr,line",
            "rect,redo,round,copy,ellipse,arrow,pen,text,number,mosaic,undo,pin,hang,save,cancel|"
            "ocr,table,line,marker,spotlight,formula,translate,qr,long,record,delay,help"},
        {"rect|line|qr",
            "rect,ellipse,arrow,pen,text,number,mosaic,undo,redo,round,pin,hang,save,cancel,copy|"
            "line,qr,marker,spotlight,ocr,table,formula,translate,long,record,delay,help"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(toolbarOrderText(toolbarButtonOrder(QString::fromLatin1(c.stored)))), c.expected) << c.stored;

    // The default order is stored as empty text.
    EXPECT_EQ(str(normalizeToolbarOrder(toolbarOrderText(defaultToolbarRows()))), "");
    EXPECT_EQ(str(normalizeToolbarOrder(QString())), "");
    // The names come out in a fixed order, with copy ahead of line although it was given later.
    EXPECT_EQ(str(normalizeToolbarHidden(QStringLiteral("LINE,copy,,copy,bogus"))), "copy,line");
}

TEST(SizePresets, ParseDropsWhatIsNotAPreset)
{
    // Accepts x, X, * and × for a size and either colon for a ratio, then writes them back with x
    // and a plain colon. The second 1:1 is dropped.
    EXPECT_EQ(str(sizePresetsText(parseSizePresets(u" 1920 X 1080 ,4：3,800*600,2×1,1:1,1:1", 12))),
        "1920x1080,4:3,800x600,2x1,1:1");
    // A side must be a whole number above zero and within a limit that 100000 exceeds, and both
    // sides must be there.
    for (const char* bad : {"0x100", "100x100000", "x100", "100x", "100", "1.5x2", "ax2"})
        EXPECT_FALSE(parseSizePreset(QString::fromLatin1(bad)).isValid()) << bad;
    // Thirteen different presets, 1x1 to 13x13, so a result of 12 comes from the limit and not
    // from dropping repeats.
    QStringList many;
    for (int i = 1; i <= 13; ++i)
        many << QStringLiteral("%1x%1").arg(i);
    EXPECT_EQ(parseSizePresets(many.join(QLatin1Char(',')), 12).size(), 12);
    EXPECT_TRUE(parseSizePresets(u"", 12).isEmpty());
}
