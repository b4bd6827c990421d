/*
 * Drives CaptureSettings the way a settings page would: setters repair the value, compare it with
 * the current one, and on a change emit a signal and queue a write of the ini file. Spies count
 * the signals, and the saved file is read back after waiting for the writer. Other tests cover
 * hotkey texts in normal form, clashes between hotkeys and in-capture keys, and pin groups. The
 * last one fills a small disk to see how failed writes are reported.
 */
#include "capture/settings/capture_settings.h"
#include "capture/settings/hotkey_rule.h"
#include "capture/settings/ini_writer.h"
#include "capture/settings/toolbar_buttons.h"

#include <gtest/gtest.h>

#include "tests/support/small_disk.h"

#include "qx/platform/errors.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace qx::captureplugin;
using qx::HotkeyRule;
using qx::capture::KeyAction;

namespace {

// Counts the emissions of a signal.
struct Spy {
    template <typename Signal> Spy(CaptureSettings* sender, Signal signal)
    {
        // The lambda keeps a pointer to this Spy and the connection has no context object to end
        // it. A Spy must therefore not be copied or moved, and the sender must not emit after the
        // Spy is gone.
        QObject::connect(sender, signal, [this] { ++emitted; });
    }
    int count() const { return emitted; }
    int emitted = 0;
};

class Settings : public ::testing::Test {
protected:
    Settings()
        : settings_(dir_.filePath(QStringLiteral("capture.ini")))
        , changed_(&settings_, &CaptureSettings::changed)
    {
    }
    void TearDown() override { EXPECT_TRUE(qx::ini::flush(5000)); }
    // The row for one action as a map; the tests read its text, changed and conflict entries.
    QVariantMap key(const char* id) const { return settings_.captureKeys().value(QLatin1String(id)).toMap(); }

    // The order of these members matters: the folder must exist before settings_ gets a path in
    // it, and settings_ before changed_ connects to it.
    QTemporaryDir dir_;
    CaptureSettings settings_;
    Spy changed_;
};

std::string str(const QString& s)
{
    return s.toStdString();
}

} // namespace

TEST(HotkeyRule, NormalizesToOneCanonicalText)
{
    // Modifiers come out in a fixed order and aliases become one name, so two texts for the same
    // hotkey compare equal. An empty result means the text names no usable hotkey: modifiers
    // alone, two keys, or a function key past the range.
    const struct {
        const char* text;
        const char* canonical;
    } cases[] = {
        {"Shift + ctrl+ A", "ctrl+shift+a"},
        {"Win+Alt+PrtSc", "win+alt+printscreen"},
        {"F1", "f1"},
        {"control+Return", "ctrl+enter"},
        {"meta+PageDown", "win+pgdown"},
        {"ctrl+alt", ""},
        {"ctrl+a+b", ""},
        {"f25", ""},
        {"ctrl+backquote", "ctrl+`"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(str(HotkeyRule::normalize(QString::fromLatin1(c.text))), c.canonical) << c.text;
    // Being readable isn't enough to be allowed. A function key may stand alone, but a bare letter
    // may not, and Shift suffices for Space but not for Tab.
    EXPECT_TRUE(HotkeyRule::allowed(QStringLiteral("F5")));
    EXPECT_TRUE(HotkeyRule::allowed(QStringLiteral("shift+space")));
    EXPECT_FALSE(HotkeyRule::allowed(QStringLiteral("shift+tab")));
    EXPECT_FALSE(HotkeyRule::allowed(QStringLiteral("a")));
}

TEST_F(Settings, SettersCheckCompareAndCommitOnce)
{
    // 4 is not an allowed delay and becomes the default 5, which is already set. Neither call
    // changes anything, so no signal is due.
    settings_.setCaptureDelay(4);
    settings_.setCaptureDelay(5);
    EXPECT_EQ(changed_.count(), 0);
    settings_.setCaptureDelay(10);
    EXPECT_EQ(changed_.count(), 1);
    EXPECT_EQ(settings_.captureDelay(), 10);

    settings_.setCaptureWindowAction(QStringLiteral("Save"));
    EXPECT_EQ(str(settings_.captureWindowAction()), "save");
    // An unknown word resets the action to its default "copy"; the "save" set before is not kept.
    settings_.setCaptureWindowAction(QStringLiteral("whatever"));
    EXPECT_EQ(str(settings_.captureWindowAction()), "copy");
    settings_.setCaptureLineKey(QStringLiteral("Ctrl"));
    EXPECT_EQ(str(settings_.captureLineKey()), "none");
    settings_.setCaptureMouseRight(QStringLiteral("back"));
    settings_.setCaptureMouseMiddle(QStringLiteral("back"));
    EXPECT_EQ(str(settings_.captureMouseMiddle()), "none");
    settings_.setCaptureHistoryCount(150);
    EXPECT_EQ(settings_.captureHistoryCount(), 100);
    settings_.setCaptureHistoryCount(-5);
    EXPECT_EQ(settings_.captureHistoryCount(), 0);
    settings_.setCaptureHotkey(QStringLiteral("  Ctrl+1 "));
    EXPECT_EQ(str(settings_.captureHotkey()), "Ctrl+1");

    const int before = changed_.count();
    settings_.setCaptureToolbarOrder(toolbarOrderText(defaultToolbarRows()));
    EXPECT_EQ(changed_.count(), before); // already the default: stored as empty
    // The getter spells out the full order although the stored text is empty.
    EXPECT_EQ(str(settings_.captureToolbarOrder()), str(toolbarOrderText(defaultToolbarRows())));
    EXPECT_FALSE(settings_.captureToolbarChanged());
    settings_.resetCaptureToolbar();
    EXPECT_EQ(changed_.count(), before);
    settings_.setCaptureToolbarHidden(QStringLiteral("COPY"));
    EXPECT_TRUE(settings_.captureToolbarChanged());
    settings_.resetCaptureToolbar();
    EXPECT_FALSE(settings_.captureToolbarChanged());

    settings_.edit([](CaptureOptions&) {});
    // One signal each for hiding copy, for the reset that undoes it, and for the edit, which
    // commits even though its function changes nothing.
    EXPECT_EQ(changed_.count(), before + 3);

    ASSERT_TRUE(qx::ini::waitForFile(settings_.iniPath, 5000));
    const CaptureOptions saved = CaptureOptions::load(settings_.iniPath);
    EXPECT_EQ(saved.delaySeconds, 10);
    EXPECT_EQ(str(saved.mouseRight), "back");
    EXPECT_EQ(str(saved.hotkey), "Ctrl+1");
}

TEST_F(Settings, ProblemsAndRecordingHotkey)
{
    Spy problems(&settings_, &CaptureSettings::problemsChanged);
    Spy recording(&settings_, &CaptureSettings::recordingHotkeyChanged);
    // Starts out equal to what the settings hold, so passing it on unchanged emits nothing.
    CaptureSettings::Problems texts;
    settings_.setProblems(texts);
    EXPECT_EQ(problems.count(), 0);
    // Slot 11 is the one captureNote returns.
    texts[11] = QStringLiteral("note");
    settings_.setProblems(texts);
    settings_.setProblems(texts);
    EXPECT_EQ(problems.count(), 1);
    EXPECT_EQ(str(settings_.captureNote()), "note");
    settings_.setRecordingHotkey(true);
    settings_.setRecordingHotkey(true);
    EXPECT_EQ(recording.count(), 1);
    // Problems and the recording state have signals of their own and don't count as a change of
    // the options.
    EXPECT_EQ(changed_.count(), 0);
}

TEST_F(Settings, HotkeyConflictsAreFoundInNormalForm)
{
    // The texts differ in order, case and blanks but share the normal form ctrl+shift+o. The clash
    // is told on the translate side alone, so the user sees one message for the pair.
    settings_.setCaptureOcrHotkey(QStringLiteral("Ctrl+Shift+O"));
    settings_.setCaptureTranslateHotkey(QStringLiteral("shift + ctrl + o"));
    EXPECT_EQ(str(settings_.translateHotkeyConflict()), "和“识别屏幕文字”的快捷键相同，请换一个。");
    EXPECT_EQ(str(settings_.ocrHotkeyConflict()), "");
    settings_.setCaptureHotkey(QStringLiteral("ctrl+alt+p"));
    settings_.setCapturePinCaptureHotkey(QStringLiteral("Alt+Ctrl+P"));
    EXPECT_EQ(str(settings_.pinCaptureHotkeyConflict()), "和“开始截图”的快捷键相同，请换一个。");
}

TEST_F(Settings, PinGroupOperations)
{
    // An empty return means success; otherwise the text says why it was refused. The name is
    // trimmed, and the refused built-in name leaves no trace in the stored list.
    EXPECT_EQ(str(settings_.addPinGroup(QStringLiteral("  工作  "))), "");
    EXPECT_EQ(str(settings_.addPinGroup(QStringLiteral("默认"))), "不能使用内置分组名称");
    EXPECT_EQ(str(settings_.options.pinGroups), R"([{"id":"g1","name":"工作"}])");
    settings_.selectPinGroup(QStringLiteral("g1"));
    QVariantList groups = settings_.capturePinGroups();
    // The built-in group is listed first though it isn't stored in pinGroups.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_TRUE(groups[0].toMap().value(QStringLiteral("builtin")).toBool());
    EXPECT_TRUE(groups[1].toMap().value(QStringLiteral("active")).toBool());
    // The empty id stands for the built-in group.
    EXPECT_EQ(str(settings_.renamePinGroup(QString(), QStringLiteral("x"))), "默认分组不能重命名");
    EXPECT_EQ(str(settings_.renamePinGroup(QStringLiteral("g1"), QStringLiteral("参考"))), "");
    settings_.selectPinGroup(QStringLiteral("*"));
    EXPECT_TRUE(settings_.capturePinGroupsShowAll());
    // An unknown id selects the built-in group instead of keeping the "*" chosen before.
    settings_.selectPinGroup(QStringLiteral("nope"));
    EXPECT_EQ(str(settings_.options.activePinGroup), "");
    settings_.selectPinGroup(QStringLiteral("g1"));
    // Removing the active group has to move the selection as well, or it would point at a group
    // that is gone. With the last group removed the stored text is empty, not "[]".
    settings_.removePinGroup(QStringLiteral("g1"));
    EXPECT_EQ(str(settings_.options.activePinGroup), "");
    EXPECT_EQ(str(settings_.options.pinGroups), "");
    EXPECT_EQ(str(settings_.suggestedPinGroupName()), "分组 1");
}

TEST_F(Settings, InCaptureKeysAreSetClearedAndReset)
{
    EXPECT_EQ(str(settings_.setCaptureKey(QStringLiteral("PinClose"), Qt::Key_Semicolon, 0)), "贴图窗口不支持这个键");
    // The place of the Latin P under another layout: the scan code names P.
    EXPECT_EQ(str(settings_.setCaptureKey(QStringLiteral("PinEdit"), 0x417, 0, 33)), "");
    // The key is kept as the Latin letter, not as the character the layout produced.
    EXPECT_EQ(key("PinEdit").value(QStringLiteral("text")).toString(), "P");

    settings_.setCaptureHotkey(QStringLiteral("Ctrl+Alt+A"));
    settings_.setCaptureLastPinHotkey(QStringLiteral("F6"));
    EXPECT_EQ(
        str(settings_.setCaptureKey(QStringLiteral("Save"), Qt::Key_A, int(Qt::ControlModifier | Qt::AltModifier))),
        "和“开始截图”的快捷键相同，按下时会先被它用掉");
    // The hotkey for the last pin is F6 as well, yet Pin may have it: not every global hotkey
    // counts as a clash here.
    EXPECT_EQ(str(settings_.setCaptureKey(QStringLiteral("Pin"), Qt::Key_F6, 0)), "");
    // Answers in place of the system. Modifier mask 2 is Ctrl, so Ctrl+K alone is reported as
    // taken.
    settings_.hotkeyFree = [](unsigned modifiers, unsigned vk) { return !(modifiers == 2 && vk == 'K'); };
    EXPECT_EQ(str(settings_.setCaptureKey(QStringLiteral("Long"), Qt::Key_K, int(Qt::ControlModifier))),
        "其他程序或 Quillet 已把它设为全局快捷键，按下时这里收不到");
    // The message belongs to the attempt; the row of Long shows no conflict afterwards.
    EXPECT_EQ(key("Long").value(QStringLiteral("conflict")).toString(), "");

    // Three calls that must not commit: the key Pin already has, a modifier pressed alone, and an
    // unknown id. They return empty text too, so an empty return doesn't prove that something was
    // stored.
    const int before = changed_.count();
    EXPECT_EQ(str(settings_.setCaptureKey(QStringLiteral("Pin"), Qt::Key_F6, 0)), "");
    EXPECT_EQ(str(settings_.setCaptureKey(QStringLiteral("Pin"), Qt::Key_Shift, int(Qt::ShiftModifier))), "");
    EXPECT_EQ(str(settings_.setCaptureKey(QStringLiteral("Unknown"), Qt::Key_F7, 0)), "");
    EXPECT_EQ(changed_.count(), before);

    settings_.clearCaptureKey(QStringLiteral("Save"));
    EXPECT_EQ(key("Save").value(QStringLiteral("text")).toString(), "");
    // No key differs from the default Ctrl+S, so a cleared row counts as changed.
    EXPECT_TRUE(key("Save").value(QStringLiteral("changed")).toBool());
    EXPECT_EQ(str(settings_.setCaptureKey(QStringLiteral("Pin"), Qt::Key_S, int(Qt::ControlModifier))), "");
    settings_.resetCaptureKey(QStringLiteral("Save")); // Pin holds Ctrl+S: Save gets no key
    EXPECT_EQ(key("Save").value(QStringLiteral("text")).toString(), "");

    // A stored key that meets a global hotkey shows the clash.
    settings_.setCaptureLastPinHotkey(QString());
    // Pin got Ctrl+S while this hotkey was not yet set, so the clash can't be caught by
    // setCaptureKey and has to show in the row itself.
    settings_.setCapturePinsHotkey(QStringLiteral("ctrl+s"));
    EXPECT_EQ(str(key("Pin").value(QStringLiteral("conflict")).toString()),
        "和“隐藏 / 显示全部贴图”的快捷键相同，按下时会先被它用掉");
}

// A change that cannot be written is told once while writes keep failing, and
// again once one went through in between; the file keeps what was written last.
TEST(SettingsOnAFullDisk, AFailedWriteIsToldOncePerRunOfFailures)
{
    // QCoreApplication keeps a reference to argc and uses argv, so both must outlive it. The
    // application is needed to deliver the queued outcomes of the writes.
    int argc = 1;
    char name[] = "settings_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Declared after the folder and before the settings, so on leaving the test the settings go
    // first, then the disk, then the folder.
    qx::testsupport::SmallDisk disk(QFile::encodeName(dir.path()).toStdString(), "256k");
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    CaptureSettings settings(dir.filePath(QStringLiteral("capture.ini")));
    QStringList told;
    QObject::connect(&settings, &CaptureSettings::saveFailed, [&](const QString& reason) { told << reason; });
    // The order counts: the flush waits until the writer is done, and just then are the outcomes
    // in the event queue to be delivered.
    const auto settle = [&] {
        EXPECT_TRUE(qx::ini::flush(10000));
        QCoreApplication::processEvents(); // the outcomes come back as queued calls
    };
    // Reads the file itself, since the settings object would answer from memory.
    const auto delayInFile = [&] {
        return QSettings(settings.iniPath, QSettings::IniFormat).value(QStringLiteral("Capture/DelaySeconds")).toInt();
    };

    settings.setCaptureDelay(3);
    settle();
    ASSERT_EQ(delayInFile(), 3);
    ASSERT_TRUE(disk.fill());
    // Two changes that can't reach the file, yet told holds a single entry below.
    settings.setCaptureDelay(10);
    settings.setCaptureDelay(5);
    settle();
    // The change stays in effect in memory while the file still has the 3 from before the disk was
    // full.
    EXPECT_EQ(settings.captureDelay(), 5);
    EXPECT_EQ(delayInFile(), 3);
    const QString full = QString::fromStdString(qx::platform::userErrorText(qx::platform::error::diskFull));
    EXPECT_EQ(told, QStringList{full});

    // With room again the write of 10 goes through and ends the run of failures, so the next
    // failure adds a second entry to told.
    disk.empty();
    settings.setCaptureDelay(10);
    settle();
    EXPECT_EQ(delayInFile(), 10);
    ASSERT_TRUE(disk.fill());
    settings.setCaptureDelay(3);
    settle();
    EXPECT_EQ(told, QStringList({full, full}));
    // The failed write of 3 must leave the earlier file whole, neither cut short nor emptied.
    EXPECT_EQ(delayInFile(), 10);
}
