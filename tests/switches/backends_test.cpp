#include "switches/backends/backend_set.h"
#include "switches/backends/lid_override.h"
#include "switches/backends/switch_explorer.h"
#include "switches/backends/switch_keep_awake.h"
#include "switches/backends/switch_theme.h"

#include "qx/platform/registry.h"

#include "tests/host/temp_folder.h"

#include <QtCore/QFile>
#include <QtCore/QJsonDocument>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace qx;

namespace {

const QUuid schemeA = QUuid::fromString(QStringLiteral("381b4222-f694-41f0-9685-ff5bb260df2e"));
const QUuid schemeB = QUuid::fromString(QStringLiteral("8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"));

// Power schemes in memory; the test keeps a view of them after handing them over.
struct FakePlans : PowerPlans {
    // Kept apart from the fake because LidOverride takes ownership of the fake. Through the shared
    // pointer the test can still change and inspect the schemes, even after the override is gone.
    struct Shared {
        bool lid = true;
        bool locked = false;
        QUuid active = schemeA;
        // The pairs are ac, then dc. The two schemes differ so that a value put back into the
        // wrong one shows up.
        std::map<QUuid, LidAction> schemes{{schemeA, {1, 1}}, {schemeB, {2, 0}}};
        int writes = 0;
        bool failWrites = false;
    };
    explicit FakePlans(std::shared_ptr<Shared> shared)
        : shared(std::move(shared))
    {
    }
    bool lidPresent() override { return shared->lid; }
    bool lidActionLocked() override { return shared->locked; }
    QUuid activeScheme() override { return shared->active; }
    std::optional<LidAction> readLidAction(const QUuid& scheme) override
    {
        const auto found = shared->schemes.find(scheme);
        return found == shared->schemes.end() ? std::nullopt : std::optional(found->second);
    }
    bool writeLidAction(const QUuid& scheme, const LidAction& action) override
    {
        // A refused write changes neither the scheme nor the count, so `writes` counts successful
        // ones only.
        if (shared->failWrites || !shared->schemes.count(scheme))
            return false;
        ++shared->writes;
        shared->schemes[scheme] = action;
        return true;
    }
    std::shared_ptr<Shared> shared;
};

struct LidFixture : ::testing::Test {
    // Each call puts a new fake over the same state and the same record path.
    std::unique_ptr<LidOverride> make()
    {
        return std::make_unique<LidOverride>(std::make_unique<FakePlans>(plans), record);
    }
    QByteArray recordFile() const
    {
        QFile file(record);
        // A missing record reads as empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeRecord(const QByteArray& bytes) const
    {
        qx::testhost::writeFile(record.toStdString(), bytes.toStdString());
    }

    std::shared_ptr<FakePlans::Shared> plans = std::make_shared<FakePlans::Shared>();
    // Has to be declared before `record`, whose initial value is built from it.
    qx::testhost::TempFolder folder;
    QString record = QString::fromStdString(folder / "data/lid-close.json");
};

} // namespace

TEST_F(LidFixture, SavesTheUsersActionsFirstAndPutsThemBack)
{
    plans->schemes[schemeA] = {1, 0};
    auto lid = make();
    EXPECT_EQ(lid->apply(), LidOverride::Result::Applied);
    // The record names ac alone: dc was already 0, so there is nothing to put back for it.
    EXPECT_EQ(recordFile(), R"({"ac":1,"scheme":"381b4222-f694-41f0-9685-ff5bb260df2e"})");
    EXPECT_EQ(plans->schemes[schemeA].ac, 0);
    lid->release();
    EXPECT_EQ(plans->schemes[schemeA].ac, 1);
    EXPECT_EQ(plans->schemes[schemeA].dc, 0);
    EXPECT_FALSE(QFile::exists(record));
}

TEST_F(LidFixture, RefusesWithoutALidOrUnderAPolicyAndWritesNothingWhenAlreadyOff)
{
    plans->lid = false;
    EXPECT_EQ(make()->apply(), LidOverride::Result::NoLid);
    plans->lid = true;
    plans->locked = true;
    EXPECT_EQ(make()->apply(), LidOverride::Result::PolicyLocked);
    plans->locked = false;
    // Both actions are already 0. apply() still reports success, but without a write or a record,
    // so release() has nothing to undo.
    plans->schemes[schemeA] = {0, 0};
    auto lid = make();
    EXPECT_EQ(lid->apply(), LidOverride::Result::Applied);
    lid->release();
    EXPECT_EQ(plans->writes, 0);
    EXPECT_FALSE(QFile::exists(record));
}

TEST_F(LidFixture, LeavesWhatTheUserChangedMeanwhileAndFollowsSchemeChanges)
{
    auto lid = make();
    ASSERT_EQ(lid->apply(), LidOverride::Result::Applied);
    // Stands for the user choosing 2 while the override holds this value at 0.
    plans->schemes[schemeA].ac = 2;
    plans->active = schemeB;
    // Leaving scheme A puts back dc, which still had the override's 0, but keeps the user's ac of
    // 2. Scheme B goes from 2, 0 to 0, 0.
    EXPECT_EQ(lid->follow(), LidOverride::Result::Applied);
    EXPECT_EQ(plans->schemes[schemeA].ac, 2);
    EXPECT_EQ(plans->schemes[schemeA].dc, 1);
    EXPECT_EQ(plans->schemes[schemeB].ac, 0);
    // Destroying the override restores as release() does: scheme B gets its ac of 2 back.
    lid.reset();
    EXPECT_EQ(plans->schemes[schemeB].ac, 2);
}

TEST_F(LidFixture, ARunThatDiedIsPutRightAtTheNextStart)
{
    {
        auto lid = make();
        ASSERT_EQ(lid->apply(), LidOverride::Result::Applied);
        // Killed: the destructor never runs.
        static_cast<void>(lid.release());
    }
    ASSERT_TRUE(QFile::exists(record));
    EXPECT_EQ(plans->schemes[schemeA].ac, 0);
    // Constructing the override is enough to restore from the record; apply() is not called.
    auto next = make();
    EXPECT_EQ(plans->schemes[schemeA].ac, 1);
    EXPECT_EQ(plans->schemes[schemeA].dc, 1);
    EXPECT_FALSE(QFile::exists(record));

    // When the power scheme cannot be written, the record must survive, because it is the only
    // copy of the user's actions and a later start may succeed.
    plans->failWrites = true;
    writeRecord(R"({"ac":1,"dc":1,"scheme":"381b4222-f694-41f0-9685-ff5bb260df2e"})");
    plans->schemes[schemeA] = {0, 0};
    make();
    EXPECT_TRUE(QFile::exists(record));
}

TEST_F(LidFixture, DropsUnreadableRecordsWithoutTouchingThePower)
{
    // With both actions at 0, a record wrongly accepted with ac 1 would have something to restore
    // and would show up in the count of writes.
    plans->schemes[schemeA] = {0, 0};
    // In turn: an action out of range, one that is not a whole number, a scheme that is no UUID,
    // text that is no JSON, and a well-formed record followed by 5000 spaces, which is refused for
    // its size.
    const QByteArray bad[] = {R"({"ac":7,"scheme":"381b4222-f694-41f0-9685-ff5bb260df2e"})",
        R"({"ac":1.5,"scheme":"381b4222-f694-41f0-9685-ff5bb260df2e"})", R"({"ac":1,"scheme":"nope"})", "not json",
        QByteArray(R"({"ac":1,"scheme":"381b4222-f694-41f0-9685-ff5bb260df2e"})") + QByteArray(5000, ' ')};
    for (const QByteArray& bytes : bad) {
        writeRecord(bytes);
        make();
        EXPECT_FALSE(QFile::exists(record)) << bytes.left(60).constData();
        EXPECT_EQ(plans->writes, 0);
    }
}

TEST(KeepAwakeDeadline, FollowsTheIntent)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(14, 30, 15, 250));
    auto at = [&](SwitchIntent::Kind kind, int value) { return SwitchKeepAwake::deadline({kind, value}, now); };
    // A length of 0 is raised to one minute, and the 250 milliseconds are dropped: 14:30:15.250
    // gives 14:31:15.
    EXPECT_EQ(at(SwitchIntent::Kind::AwakeFor, 0), QDateTime(now.date(), QTime(14, 31, 15)));
    // 6000 minutes are cut to 5940, which is 99 hours.
    EXPECT_EQ(at(SwitchIntent::Kind::AwakeFor, 6000), QDateTime(now.date(), QTime(14, 30, 15)).addSecs(5940 * 60));
    // A time of day is held within 0 to 1439 minutes, so 1440 becomes 23:59.
    EXPECT_EQ(at(SwitchIntent::Kind::AwakeUntil, 1440), QDateTime(now.date(), QTime(23, 59)));
    // -5 is raised to 0, midnight, which has already passed today and so means tomorrow's.
    EXPECT_EQ(at(SwitchIntent::Kind::AwakeUntil, -5), QDateTime(now.date().addDays(1), QTime(0, 0)));
    // 14:30 lies 15 seconds in the past, so it moves to the next day.
    EXPECT_EQ(at(SwitchIntent::Kind::AwakeUntil, 14 * 60 + 30), QDateTime(now.date().addDays(1), QTime(14, 30)));
    // Without a time in the intent there is no deadline, and the value 5 is ignored.
    EXPECT_FALSE(at(SwitchIntent::Kind::On, 5).isValid());
}

TEST(KeepAwakeDeadline, TextCountsStartedMinutes)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 0));
    EXPECT_EQ(SwitchKeepAwake::deadlineText({}, now), QString::fromUtf8("直到手动结束或退出 Quillet"));
    // 61 seconds are one full minute and a started one, so the text says 2 minutes left, while the
    // clock time 10:01:01 is shown as 10:01.
    EXPECT_EQ(SwitchKeepAwake::deadlineText(now.addSecs(61), now), QString::fromUtf8("到 10:01 · 还剩 2 分钟"));
    // Exactly 60 minutes are shown as one hour, with no minutes part.
    EXPECT_EQ(SwitchKeepAwake::deadlineText(now.addSecs(3600), now), QString::fromUtf8("到 11:00 · 还剩 1 小时"));
    EXPECT_EQ(
        SwitchKeepAwake::deadlineText(now.addSecs(3660), now), QString::fromUtf8("到 11:01 · 还剩 1 小时 1 分钟"));
    // Once the deadline has passed, only its clock time is given, with nothing about time left.
    EXPECT_EQ(SwitchKeepAwake::deadlineText(now.addSecs(-5), now), QString::fromUtf8("到 09:59"));
}

TEST(KeepAwake, HoldsTheRequestUntilItsDeadlineAndAppliesTheLidSetting)
{
    qx::testhost::TempFolder root;
    qputenv("QX_PLATFORM_ROOT", root.path().c_str());
    QDateTime now(QDate(2026, 3, 10), QTime(10, 0));
    auto plans = std::make_shared<FakePlans::Shared>();
    // The clock captures `now` by reference, so assigning to it below moves time for the switch
    // without waiting.
    SwitchKeepAwake awake(
        [&] { return now; }, std::make_unique<LidOverride>(std::make_unique<FakePlans>(plans), QString()));
    const QString id = QStringLiteral("keep-awake");

    auto on = awake.write(id, {SwitchIntent::Kind::On, 0});
    EXPECT_TRUE(on.ok && on.wrote);
    EXPECT_EQ(on.after.on, 1);
    EXPECT_FALSE(on.after.until.isValid());
    auto timed = awake.write(id, {SwitchIntent::Kind::AwakeFor, 30});
    EXPECT_TRUE(timed.ok && timed.wrote);
    EXPECT_EQ(timed.after.until, now.addSecs(1800));
    // Plain On while a timed request runs counts as already on: nothing is written and the 30
    // minute deadline stays.
    auto again = awake.write(id, {SwitchIntent::Kind::On, 0});
    EXPECT_TRUE(again.ok);
    EXPECT_FALSE(again.wrote);
    EXPECT_EQ(again.after.until, now.addSecs(1800));

    // The setting takes effect at once on the running request: the lid action of the active scheme
    // goes from 1 to 0.
    awake.configure({{"keepAwakeLidClosed", true}});
    EXPECT_EQ(plans->schemes[schemeA].ac, 0);
    // Reaches the deadline exactly. No event loop runs here, so the read that follows must find
    // the request over by comparing times, and by then the lid action is back at 1.
    now = now.addSecs(1800);
    EXPECT_EQ(awake.read(id).on, 0);
    EXPECT_EQ(plans->schemes[schemeA].ac, 1);

    // The request has already ended, so switching off succeeds with nothing to write.
    auto off = awake.write(id, {SwitchIntent::Kind::Off, 0});
    EXPECT_TRUE(off.ok);
    EXPECT_FALSE(off.wrote);
    EXPECT_FALSE(awake.write(id, {SwitchIntent::Kind::SetLevel, 5}).ok);
    EXPECT_EQ(awake.read(id).note, QString::fromUtf8("电脑不睡眠、屏幕不关，合盖也不睡眠"));

    // Makes the platform under the temporary root refuse the request, so the failure and its
    // message can be tested.
    qx::testhost::writeFile(root / "power/capabilities", "refuse-requests=1\n");
    auto refused = awake.write(id, {SwitchIntent::Kind::On, 0});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, QString::fromUtf8("没能保持唤醒：系统没有接受请求"));
    qunsetenv("QX_PLATFORM_ROOT");
}

TEST(BackendSet, KeepsTheLidRecordInTheDataFolderOnly)
{
    EXPECT_EQ(lidRecordPath("/data"), "/data/lid-close.json");
    // Set to show that an empty data folder gives an empty path and does not fall back to the
    // state folder.
    qputenv("XDG_STATE_HOME", "/state");
    EXPECT_EQ(lidRecordPath({}), QString());
    qunsetenv("XDG_STATE_HOME");
}

namespace {

// The registry switches over a scratch registry of their own.
struct RegistrySwitches : ::testing::Test {
    // Every test gets a fixture of its own, hence an empty registry. The folder is a member, so it
    // exists before SetUp and is removed only after TearDown.
    void SetUp() override { ::setenv("QX_PLATFORM_ROOT", root.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("QX_PLATFORM_ROOT"); }
    static void set(const QString& key, const char* name, std::optional<std::uint32_t> value)
    {
        // No value means the entry is deleted, so a row is not affected by what the row before it
        // left.
        if (value)
            platform::writeRegistryValue(
                platform::RegistryHive::CurrentUser, key.toStdString(), name, platform::RegistryValue::dword(*value));
        else
            platform::deleteRegistryValue(platform::RegistryHive::CurrentUser, key.toStdString(), name);
    }
    testhost::TempFolder root;
};

} // namespace

TEST_F(RegistrySwitches, TheThemeReadsDarkLightMixedAndBlocked)
{
    // For apps and system, 0 is dark, while a missing value or any other number, such as 7, is
    // light. `on` is 0 for light, 1 for dark and 2 when they differ; `mixedToggleOn` is then true
    // in the row with light apps and false in the one with dark apps. A contrast of 2 leaves the
    // switch available and 3 blocks it.
    struct Case {
        std::optional<std::uint32_t> apps, system, contrast;
        SwitchAvailability availability;
        int on;
        bool mixedToggleOn;
        QString note;
    } cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, SwitchAvailability::Available, 0, false, ""},
        {0, 0, 0, SwitchAvailability::Available, 1, false, ""},
        {0, 1, std::nullopt, SwitchAvailability::Available, 2, false, "自定义：应用深色，系统浅色"},
        {7, 0, 2, SwitchAvailability::Available, 2, true, "自定义：应用浅色，系统深色"},
        {0, 1, 3, SwitchAvailability::Blocked, 2, false, "对比度主题开着时，深浅色不起作用"},
    };
    SwitchTheme theme;
    for (const Case& c : cases) {
        set(SwitchTheme::personalizeKey, "AppsUseLightTheme", c.apps);
        set(SwitchTheme::personalizeKey, "SystemUsesLightTheme", c.system);
        set(SwitchTheme::highContrastKey, "Flags", c.contrast);
        const SwitchState state = theme.read(QStringLiteral("theme"));
        // The note doubles as the label of the failing row.
        EXPECT_EQ(state.availability, c.availability) << c.note.toStdString();
        EXPECT_EQ(state.on, c.on) << c.note.toStdString();
        EXPECT_EQ(state.mixedToggleOn, c.mixedToggleOn) << c.note.toStdString();
        EXPECT_EQ(state.note, c.note);
        EXPECT_TRUE(state.openInstead.isEmpty());
    }
    // Writing from mixed sets both values.
    set(SwitchTheme::highContrastKey, "Flags", 0);
    // The last row left apps at 0 and system at 1. Reading 1 afterwards, not 2, shows that the
    // system value was changed as well.
    const SwitchWriteResult dark = theme.write(QStringLiteral("theme"), {SwitchIntent::Kind::On, 0});
    EXPECT_TRUE(dark.ok && dark.wrote);
    EXPECT_EQ(dark.after.on, 1);
    EXPECT_FALSE(theme.write(QStringLiteral("theme"), {SwitchIntent::Kind::SetLevel, 3}).ok);
}

TEST_F(RegistrySwitches, TheFileManagerValuesReadOnOnlyForTheirOnValue)
{
    // The two values run opposite ways: Hidden is on at 1, HideFileExt at 0. A missing entry reads
    // as off for both, and so does an unexpected number such as 5.
    struct Case {
        const char* id;
        const char* value;
        std::optional<std::uint32_t> data;
        int on;
    } cases[] = {
        {"hidden-files", "Hidden", std::nullopt, 0},
        {"hidden-files", "Hidden", 0, 0},
        {"hidden-files", "Hidden", 1, 1},
        {"file-extensions", "HideFileExt", std::nullopt, 0},
        {"file-extensions", "HideFileExt", 5, 0},
        {"file-extensions", "HideFileExt", 0, 1},
    };
    SwitchExplorer explorer;
    for (const Case& c : cases) {
        set(SwitchExplorer::advancedKey, c.value, c.data);
        const SwitchState state = explorer.read(QString::fromLatin1(c.id));
        EXPECT_EQ(state.availability, SwitchAvailability::Available);
        EXPECT_EQ(state.on, c.on) << c.id << " " << (c.data ? int(*c.data) : -1);
    }
    // The last row left HideFileExt at 0, which is on, so Off has something to write and must
    // store 1.
    const SwitchWriteResult off = explorer.write(QStringLiteral("file-extensions"), {SwitchIntent::Kind::Off, 0});
    EXPECT_TRUE(off.ok && off.wrote);
    EXPECT_EQ(platform::readRegistryValue(
                  platform::RegistryHive::CurrentUser, SwitchExplorer::advancedKey.toStdString(), "HideFileExt")
                  ->number,
        1u);
}
