// Hotkey texts, launcher items and the tray menu tree, as the host receives them.
#include "capture/settings/window_info.h"
#include "capture/shell/capture_app.h"
#include "capture/shell/hotkey_text.h"
#include "capture/shell/launcher_items.h"
#include "capture/shell/recorder_preferences.h"
#include "capture/shell/tray_menu.h"

#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

using namespace qx::captureplugin;

// GoogleTest finds PrintTo by argument-dependent lookup, so the overload has to sit in the
// namespace QString itself lives in, which these macros open when Qt was built with one. Elsewhere
// a failing comparison would not pick it up and would print the text as a list of characters.
QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// QJsonObject keeps its keys sorted, so the text does not depend on the order in which the code
// under test inserts them. Expected literals must therefore list keys alphabetically, as in
// actions, favorite, icon, id, subtitle, title.
std::string compact(const QJsonArray& array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

// An entry without an id, such as a separator, yields an empty string instead of being skipped, so
// positions in the result match positions in the array.
QStringList ids(const QJsonArray& items)
{
    QStringList list;
    for (const QJsonValue& item : items)
        list.append(item[QLatin1String("id")].toString());
    return list;
}

// A default state has these flags off, so tests can compare the bare lists with those of a state
// that uses this set.
CaptureFeatures everything()
{
    CaptureFeatures all;
    all.pins = all.line = all.recognition = all.presenter = all.recording = all.longCapture = true;
    return all;
}

} // namespace

TEST(HotkeyText, ParsesKeysAndModifiersAsRegisterHotKeyTakesThem)
{
    // For rows with ok false the modifiers and key are fillers: the loop does not compare them, so
    // nothing is promised about the outputs of a failed parse.
    struct Case {
        const char* text;
        bool ok;
        int modifiers;
        int key;
    };
    // The modifier bits add up as in RegisterHotKey: Alt 1, Ctrl 2, Shift 4, Win 8, and the
    // no-repeat flag 0x4000 in every accepted row. Ctrl+Alt is thus 0x4000 + 2 + 1 = 0x4003, and
    // PrintScreen alone still carries 0x4000. Letters and digits use their upper-case character
    // code as the key.
    const Case cases[] = {
        {"Ctrl+Alt+A", true, 0x4003, 'A'},
        {" control + alt + a ", true, 0x4003, 'A'},
        {"CTRL+ALT+a", true, 0x4003, 'A'},
        {"win+F24", true, 0x4008, 0x87},
        {"Meta+Shift+F1", true, 0x400C, 0x70},
        {"Alt+`", true, 0x4001, 0xC0},
        {"ctrl+backquote", true, 0x4002, 0xC0},
        {"PrintScreen", true, 0x4000, 0x2C},
        {"prtsc", true, 0x4000, 0x2C},
        {"Ctrl+PgDn", true, 0x4002, 0x22},
        {"ctrl+home", true, 0x4002, 0x24},
        {"Ctrl+Space", true, 0x4002, 0x20},
        {"alt+return", true, 0x4001, 0x0D},
        {"Ctrl+1", true, 0x4002, '1'},
        {"ctrl+a+b", true, 0x4002, 'B'}, // a later key replaces an earlier one
        {"ctrl+alt", false, 0, 0},
        {"ctrl+é", false, 0, 0},
        {"F25", false, 0, 0},
        {"ctrl+foo", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        // Both outputs start from zero for each row, so a value left by the row before cannot
        // satisfy the checks.
        int modifiers = 0;
        int key = 0;
        // The row's text is streamed into each check because the loop would otherwise not tell
        // which row failed.
        EXPECT_EQ(parseHotkey(QString::fromUtf8(c.text), &modifiers, &key), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(modifiers, c.modifiers) << c.text;
            EXPECT_EQ(key, c.key) << c.text;
        }
    }
    // The message depends on whether the text parses: a valid key is reported as taken by another
    // program, while one without a main key, like the second, is reported as not recognised. Both
    // quote the text as it was written.
    EXPECT_EQ(hotkeyProblemText(QStringLiteral("Ctrl+Alt+A")),
        QStringLiteral("“Ctrl+Alt+A” 已被其他程序或系统占用，请换一个。"));
    EXPECT_EQ(hotkeyProblemText(QStringLiteral("ctrl+alt")), QStringLiteral("无法识别“ctrl+alt”，请重新设置。"));
}

TEST(LauncherItems, EmptyTextListsEveryItemOfTheFeaturesThereAre)
{
    LauncherState state;
    state.options.hotkey = QStringLiteral("Ctrl+Alt+A");
    // This is the order the host shows. These six items need no feature, and the delay item is
    // among them.
    EXPECT_EQ(ids(launcherItems({}, {}, state)),
        QStringList({"start", "captureCopy", "captureWindow", "captureScreen", "delay", "settings"}));

    // Items of features are slotted in between the others, not appended: capturePin lands second,
    // and settings stays last.
    state.features = everything();
    EXPECT_EQ(ids(launcherItems({}, {}, state)),
        QStringList({"start", "capturePin", "captureCopy", "captureWindow", "captureScreen", "long", "record", "ocr",
            "ocrTable", "translate", "delay", "last", "present", "settings"}));

    // A query equal to one title leaves a single item, so its whole JSON can be compared,
    // including the favorite mark and the action's title.
    const QJsonArray items = launcherItems(QStringLiteral("截当前窗口"), {}, state);
    EXPECT_EQ(compact(items),
        R"([{"actions":[{"id":"default","title":"开始"}],"favorite":true,"icon":"glyph:U+E722","id":"captureWindow",)"
        R"("subtitle":"截下来直接复制","title":"截当前窗口"}])");
}

TEST(LauncherItems, SubtitlesNameTheKeyOrSayWhatTheItemDoes)
{
    LauncherState state;
    // No hotkey text is set here, so the first item can only name the PrtScn key.
    state.options.printScreen = true;
    state.options.screenAction = QStringLiteral("none");
    state.options.delaySeconds = 3;
    // Without features the positions are start 0, captureCopy 1, captureWindow 2, captureScreen 3,
    // delay 4 and settings 5. The indices below rely on that order.
    const QJsonArray items = launcherItems({}, {}, state);
    EXPECT_EQ(items[0][QLatin1String("subtitle")], QStringLiteral("快捷键 PrtScn"));
    EXPECT_EQ(items[1][QLatin1String("subtitle")], QStringLiteral("框选后松开鼠标直接复制，不出工具条"));
    // The subtitle of captureScreen follows screenAction, here "none".
    EXPECT_EQ(items[3][QLatin1String("subtitle")], QStringLiteral("选好它，接着标注或调整"));
    // The seconds in the title come from delaySeconds, so the option must be set before the items
    // are built.
    EXPECT_EQ(items[4][QLatin1String("title")], QStringLiteral("3 秒后截图"));
    EXPECT_EQ(compact(QJsonArray{items[5]}),
        R"([{"actions":[{"id":"default","title":"打开"}],"favorite":true,"icon":"glyph:U+E713","id":"settings",)"
        R"("subtitle":"快捷键、鼠标、贴图、打码和工具条","title":"截图设置"}])");
    // With PrtScn off and no hotkey text there is no key to name, and the subtitle falls back to
    // describing the item.
    state.options.printScreen = false;
    EXPECT_EQ(launcherItems({}, {}, state)[0][QLatin1String("subtitle")], QStringLiteral("框选窗口或区域"));
}

TEST(LauncherItems, FiltersByTitleAndSearchWordsButNotSubtitles)
{
    LauncherState state;
    // This key puts "Ctrl" into the subtitle of the start item. The first row searches for it and
    // expects nothing, which proves that subtitles are not searched.
    state.options.hotkey = QStringLiteral("Ctrl+Alt+A");
    struct Case {
        const char* text;
        QStringList expected;
    };
    // Case and surrounding blanks do not matter, and one word may belong to several items: "SNIP"
    // finds both start and captureCopy. English words find items although their titles are
    // Chinese.
    const Case cases[] = {
        {"ctrl", {}},
        {"SNIP", {"start", "captureCopy"}},
        {"  fullscreen ", {"captureScreen"}},
        {"延时", {"delay"}},
        {"settings", {"settings"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(launcherItems(QString::fromUtf8(c.text), {}, state)), c.expected) << c.text;
}

TEST(LauncherItems, ARegexTriggerAnswersOnlyTheMatchedItemWithItsScore)
{
    LauncherState state;
    const QJsonArray items = launcherItems(QStringLiteral("SCREENSHOT"), QStringLiteral("regex"), state);
    // The next lines index into the array, so a wrong size has to end the test here.
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0][QLatin1String("id")], QStringLiteral("start"));
    EXPECT_EQ(items[0][QLatin1String("score")], 100);
    EXPECT_TRUE(launcherItems(QStringLiteral("nothing like it"), QStringLiteral("regex"), state).isEmpty());
    // An item of a feature that is not there is never answered.
    EXPECT_TRUE(launcherItems(QStringLiteral("录屏"), QStringLiteral("regex"), state).isEmpty());
    // No state is passed, so the id is found whether or not its feature is there. Blanks and case
    // are ignored here as well.
    EXPECT_EQ(regexTriggerId(QStringLiteral(" Whiteboard ")), QStringLiteral("present"));
    EXPECT_EQ(regexTriggerId(QStringLiteral("截窗口")), QStringLiteral("captureWindow"));
}

TEST(LauncherItems, PinGroupItemsAndTheCreationItem)
{
    LauncherState state;
    state.features = everything();
    // The text after "group " goes into the id with its case kept, so the id alone carries the
    // name of the group to create.
    EXPECT_EQ(ids(launcherItems(QStringLiteral("group Work"), {}, state)), QStringList({"pinGroupCreate:Work"}));
    const QJsonArray created = launcherItems(QStringLiteral("group Work"), {}, state);
    EXPECT_EQ(compact(created),
        R"([{"actions":[{"id":"default","title":"开始"}],"icon":"glyph:U+E710","id":"pinGroupCreate:Work",)"
        R"("subtitle":"创建新分组并设为当前贴图分组","title":"新建并切换到贴图分组「Work」"}])");

    state.groups.add(QStringLiteral("Work"));
    // Counts are keyed by group id, and the empty id is that of the default group. The first group
    // added gets "g1", as the expected ids below show.
    state.pinsInGroup.insert(state.groups.groups().front().id, 3);
    state.pinsInGroup.insert(QString(), 1);
    // A name that is taken makes no creation item.
    EXPECT_TRUE(launcherItems(QStringLiteral("group Work"), {}, state).isEmpty());
    EXPECT_EQ(ids(launcherItems(QStringLiteral("group"), {}, state)),
        QStringList({"pinGroup:", "pinGroup:g1", "pinGroup:*"}));
    const QJsonArray all = launcherItems({}, {}, state);
    QStringList expected{"start", "capturePin", "captureCopy", "captureWindow", "captureScreen", "long", "record",
        "ocr", "ocrTable", "translate", "delay", "last", "present", "pinGroup:", "pinGroup:g1", "pinGroup:*",
        "settings"};
    // Group items come between present and settings, which puts the default group at 13, Work at
    // 14 and the show-all item at 15.
    EXPECT_EQ(ids(all), expected);
    const QJsonObject defaultGroup = all[13].toObject();
    // Adding a group does not switch to it: the default group is still the current one.
    EXPECT_EQ(defaultGroup[QLatin1String("subtitle")], QStringLiteral("当前分组 · 1 张贴图"));
    // Either a missing favorite key or a false one passes.
    EXPECT_FALSE(defaultGroup.contains(QLatin1String("favorite")) && defaultGroup[QLatin1String("favorite")].toBool());
    EXPECT_EQ(all[14][QLatin1String("subtitle")], QStringLiteral("切换到该分组 · 3 张贴图"));
    EXPECT_EQ(all[14][QLatin1String("actions")][0][QLatin1String("title")], QStringLiteral("切换"));
    // The total is the sum over the groups: 3 in Work and 1 in the default group make 4.
    EXPECT_EQ(all[15][QLatin1String("subtitle")], QStringLiteral("同时显示所有分组的贴图 · 共 4 张"));
    EXPECT_TRUE(all[15][QLatin1String("favorite")].toBool());
}

TEST(TrayMenu, BeforeTheFirstSettingsApplicationOnlySettingsRemain)
{
    TrayState state;
    EXPECT_EQ(compact(trayMenuItems(state)), R"([{"separator":true},{"id":"settings","title":"截图设置…"}])");
    // captureExists is still false, so only the pin submenu joins, and without its pinLast and
    // line entries. No pin is open, hence the disabled commands, yet a new group can be made.
    state.features = everything();
    EXPECT_EQ(compact(trayMenuItems(state)),
        R"([{"children":[{"enabled":false,"id":"hidePins","title":"隐藏全部贴图"},)"
        R"({"enabled":false,"id":"pinsTopmost","title":"全部置顶"},)"
        R"({"enabled":false,"id":"clickThrough","title":"取消所有贴图的穿透（单个：按住 Ctrl 点它）"},)"
        R"({"enabled":false,"id":"closePins","title":"关闭全部贴图"},{"separator":true},)"
        R"({"id":"pinGroupNew","title":"新建分组…"}],"title":"贴图"},)"
        R"({"separator":true},{"id":"settings","title":"截图设置…"}])");
}

TEST(TrayMenu, CaptureEntriesShowKeysAndTheDelayInUse)
{
    TrayState state;
    state.captureExists = true;
    state.options.printScreen = true;
    state.options.copyCaptureHotkey = QStringLiteral("Ctrl+Alt+C");
    // Only the entry equal to delaySeconds gets a checked key. The others have no such key at all,
    // rather than a false one.
    state.options.delaySeconds = 5;
    EXPECT_EQ(compact(trayMenuItems(state)),
        R"([{"id":"capture","title":"开始截图\tPrtScn"},{"children":[)"
        R"({"id":"captureCopy","title":"截图并复制\tCtrl+Alt+C"},{"id":"captureWindow","title":"截当前窗口"},)"
        R"({"id":"captureScreen","title":"截当前屏幕"},{"separator":true},{"id":"delay3","title":"3 秒后截图"},)"
        R"({"checked":true,"id":"delay5","title":"5 秒后截图"},{"id":"delay10","title":"10 秒后截图"}],)"
        R"("title":"其他截图方式"},{"separator":true},{"id":"settings","title":"截图设置…"}])");
    // Neither PrtScn nor a hotkey text is left, so the tab that separates title and key must go
    // too.
    state.options.printScreen = false;
    EXPECT_EQ(trayMenuItems(state)[0][QLatin1String("title")], QStringLiteral("开始截图"));
}

TEST(TrayMenu, WithEveryFeatureGroupsPinsAndThePresenterShow)
{
    TrayState state;
    state.features = everything();
    state.captureExists = true;
    state.options.hotkey = QStringLiteral("Ctrl+Alt+A");
    state.options.pinGroupHotkey = QStringLiteral("Ctrl+G");
    state.groups.add(QStringLiteral("Work"));
    // Showing all groups moves the check mark to the "pinGroup:*" entry, and the commands to
    // rename or delete the current group are disabled.
    state.groups.setShowAll(true);
    state.pinsInGroup.insert(QStringLiteral("g1"), 3);
    // Open pins enable the hide, topmost and close commands.
    state.state.openPins = 3;
    // An open presenter turns its entry into the one that ends it, and a draft adds the entry that
    // brings back the markup.
    state.state.presenterOpen = true;
    state.state.draft = true;
    const QJsonArray tree = trayMenuItems(state);
    // Separators give an empty title, so they keep their place in this list and the indices used
    // below can be read off it.
    QStringList titles;
    for (const QJsonValue& entry : tree)
        titles.append(entry[QLatin1String("title")].toString());
    EXPECT_EQ(titles,
        QStringList({"开始截图\tCtrl+Alt+A", "其他截图方式", "录屏", "识别和翻译", "贴图",
            "贴图分组（全部分组）\tCtrl+G", "结束演示", "找回刚放弃的标注", "", "截图设置…"}));
    const QJsonArray pins = tree[4][QLatin1String("children")].toArray();
    EXPECT_EQ(ids(pins), QStringList({"pinLast", "line", "", "hidePins", "pinsTopmost", "clickThrough", "closePins"}));
    // An enabled entry is recognised by having no enabled key, so the check is for its absence.
    EXPECT_FALSE(pins[3].toObject().contains(QLatin1String("enabled")));
    // Open pins are not enough for this command: it stays disabled as long as the state reports no
    // click-through pin.
    EXPECT_EQ(pins[5][QLatin1String("enabled")], false);
    EXPECT_EQ(compact(tree[5][QLatin1String("children")].toArray()),
        R"([{"id":"pinGroup:","title":"默认"},{"id":"pinGroup:g1","title":"Work（3）"},{"separator":true},)"
        R"({"checked":true,"id":"pinGroup:*","title":"显示全部分组（3）"},{"separator":true},)"
        R"({"id":"pinGroupNew","title":"新建分组…"},{"enabled":false,"id":"pinGroupRename","title":"重命名当前分组…"},)"
        R"({"enabled":false,"id":"pinGroupDelete","title":"删除当前分组"}])");
}

TEST(GuardedKeys, TheForegroundAsksToLetKeysGoWhenItOwnsTheScreenOrThePointer)
{
    struct Case {
        qx::winfo::ForegroundInfo info;
        bool asks;
    };
    // The arguments follow the order of the fields set below. An unnamed program leaves the
    // program text empty.
    const auto info = [](bool named, bool full, bool exclusive, bool hidden, bool captured) {
        qx::winfo::ForegroundInfo i;
        if (named)
            i.program = QStringLiteral("game");
        i.fullScreen = full;
        i.exclusiveFullScreen = exclusive;
        i.cursorHidden = hidden;
        i.mouseCaptured = captured;
        return i;
    };
    // Either kind of full screen is enough by itself. A hidden cursor or a captured mouse counts
    // only together with the other, and without a program name nothing counts.
    const Case cases[] = {
        {info(false, true, true, true, true), false}, // no program: the desktop or this process
        {info(true, false, false, false, false), false},
        {info(true, true, false, false, false), true},
        {info(true, false, true, false, false), true},
        {info(true, false, false, true, false), false},
        {info(true, false, false, true, true), true},
        {info(true, false, false, false, true), false},
    };
    // A failure prints the four flags as digits in this order, so 0011 is the row with the cursor
    // hidden and the mouse captured.
    for (const Case& c : cases)
        EXPECT_EQ(CaptureApp::foregroundAsksLetGo(c.info), c.asks)
            << c.info.fullScreen << c.info.exclusiveFullScreen << c.info.cursorHidden << c.info.mouseCaptured;
}

TEST(RecorderPreferences, MapOneToOneOntoTheRecordingOptionsWithTheKeyTexts)
{
    using Recorder = qx::capture::Recorder;
    CaptureOptions o;
    o.recordingFolder = QStringLiteral("/videos/here");
    o.recordingSystemAudio = o.recordingMicrophone = o.recordingClicks = true;
    o.recordingMouseButtons = o.recordingCursorTrail = true;
    // These two switches are off while the others are on, so a mix-up such as cursor with
    // cursorTrail shows.
    o.recordingCursor = o.recordingCountdown = false;
    o.recordingQuality = 3;
    o.recordingFormat = 1;
    o.recordingFrameRate = 60;
    o.recordingKeys = QStringLiteral("shortcuts");
    o.recordingKeysPlace = QStringLiteral("top-center");
    const Recorder::Preferences p = recorderPreferences(o);
    EXPECT_EQ(p.folder, QStringLiteral("/videos/here"));
    EXPECT_TRUE(p.systemAudio && p.microphone && p.clickHighlights && p.mouseButtons && p.cursorTrail);
    EXPECT_FALSE(p.cursor || p.countdown);
    EXPECT_EQ(std::make_tuple(p.quality, p.format, p.frameRate), std::make_tuple(3, int(Recorder::Gif), 60));
    EXPECT_EQ(p.keys, int(Recorder::KeysShortcuts));
    EXPECT_EQ(p.keysPlace, int(Recorder::KeysTopCenter));

    // The way back starts from fresh options, so whatever storeRecorderPreferences fails to write
    // shows up as a default that differs from p.
    CaptureOptions back;
    storeRecorderPreferences(back, p);
    EXPECT_EQ(recorderPreferences(back), p);
    // The preferences hold the key settings as numbers while the options hold texts, so the stored
    // words are checked on their own.
    EXPECT_EQ(back.recordingKeys, QStringLiteral("shortcuts"));
    EXPECT_EQ(back.recordingKeysPlace, QStringLiteral("top-center"));
}
