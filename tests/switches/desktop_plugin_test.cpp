// The switches plug-in on a desktop: keep-awake through logind (its mock on a
// private system bus), the theme and hidden files through GSettings (the
// keyfile store of a private profile, changed with the gsettings program).
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/platform/desktop/dbus_mock.h"
#include "tests/platform/desktop/mock_logind.h"
#include "tests/platform/desktop/mock_screen_saver.h"
#include "tests/switches/switch_calls.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

using namespace qx::testhost;

namespace {

// The lock must carry this text even though start() initializes the plug-in with the locale "en",
// so the reason handed to logind does not follow the host's language.
constexpr char reason[] = "Quillet：保持唤醒";

// Each test gets a mock logind and empty folders of its own. start() launches the plug-in on them,
// and gsettings() plays another program on the same store, because both take profileEnvironment().
// The host is a local of the test body, so it is gone before the bus and the folders are.
class DesktopSwitchesPlugin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so the tests can use logind
        // without asking again.
        if (!logind.running())
            GTEST_SKIP() << "no dbus-daemon or python3-dbusmock";
    }

    // The plug-in and the gsettings program must get the same values here: the keyfile store lies
    // under XDG_CONFIG_HOME, so with two different folders neither would see the other's changes.
    // Pointing HOME and the XDG folders into the profile also keeps the settings of the user who
    // runs the tests out of reach.
    std::map<std::string, std::string> profileEnvironment() const
    {
        return {{"HOME", profile.path()}, {"XDG_CONFIG_HOME", profile / "config"}, {"XDG_DATA_HOME", profile / "data"},
            {"XDG_STATE_HOME", profile / "state"}, {"GSETTINGS_BACKEND", "keyfile"}};
    }
    std::unique_ptr<StandInHost> start(const std::map<std::string, std::string>& environment = {})
    {
        auto options = StandInHost::launcher("QuilletSwitches", hostFolder.path());
        // The tests for the screen saver and for dconf pass a session bus address back through
        // `environment`, so a name that is both unset here and given there has to reach the
        // plug-in with the given value.
        options.unset = {"QX_PLATFORM_ROOT", "DBUS_SESSION_BUS_ADDRESS"};
        // merge() adds just the names that the launcher's options do not hold yet, while the
        // assignments below replace what is there. The loop over `environment` comes last so that
        // a test can override the defaults, as the one without a system bus does with the bus
        // address.
        options.environment.merge(profileEnvironment());
        options.environment["DBUS_SYSTEM_BUS_ADDRESS"] = logind.address();
        // Nothing listens on this path, so the plug-in does not reach the sound server of the
        // machine that runs the tests.
        options.environment["PULSE_SERVER"] = "unix:" + (profile / "no-sound-server");
        for (const auto& [name, value] : environment)
            options.environment[name] = value;
        auto host = std::make_unique<StandInHost>(std::move(options));
        // An ASSERT would not compile in a function that returns a value. After a failed handshake
        // the test is marked as failed but still goes on with the host it gets.
        EXPECT_TRUE(host->initialize({{"locale", "en"}, {"dataDir", data.path()}, {"settings", json::Object{}}}));
        return host;
    }
    // Runs gsettings on the profile's store (or the one `environment` names); its first output line.
    std::string gsettings(
        std::vector<std::string> arguments, const std::map<std::string, std::string>& environment = {}) const
    {
        PluginProcess::Options options;
        options.program = "/usr/bin/gsettings";
        options.arguments = std::move(arguments);
        options.environment = profileEnvironment();
        for (const auto& [name, value] : environment)
            options.environment[name] = value;
        // This mirrors start(): the session bus of the machine stays out unless `environment`
        // names one.
        options.unset = {"DBUS_SESSION_BUS_ADDRESS"};
        PluginProcess process(options);
        // A `get` prints its value on one line, strings in single quotes as in 'default'. A `set`
        // prints nothing, so the result is then empty and the exit code checked below is what
        // tells whether it worked.
        const std::optional<std::string> line = process.nextLine();
        EXPECT_EQ(process.waitExit(), 0) << process.fullLog();
        return line.value_or("");
    }
    // Turns the theme and hidden files on while the store cannot keep them:
    // each is a failed write, reads as before and is heard by nobody. Then,
    // once `makeWritable` ran, the same writes are kept and heard.
    void expectRefusedUntilWritable(StandInHost& host, const std::function<void()>& makeWritable,
        const std::map<std::string, std::string>& store = {})
    {
        // Both switches must read off when this begins, since a refused "on" is recognised by the
        // state still being 0 afterwards.
        const struct {
            const char* id;
            const char* error;
        } cases[] = {
            {"theme", "Couldn't switch to dark: The system doesn't allow changing this setting"},
            {"hidden-files", "Couldn't turn on “Show hidden files”: The system doesn't allow changing this setting"},
        };
        // Both refusals are checked before the store is made writable, so this loop and the one
        // after makeWritable() cannot be joined: the second switch would then be written to a
        // store that already works.
        for (const auto& c : cases) {
            const json::Value refused = writeSwitch(host, c.id, "on").get("result");
            EXPECT_FALSE(refused.get("ok").asBool()) << c.id;
            EXPECT_FALSE(refused.get("wrote").asBool()) << c.id;
            EXPECT_EQ(refused.get("error").asString(), c.error);
            EXPECT_EQ(refused.get("after").get("on").asNumber(), 0) << c.id;
            EXPECT_EQ(readSwitch(host, c.id).get("on").asNumber(), 0) << c.id;
        }
        EXPECT_TRUE(host.process().waitForLog("SwitchTheme: cannot write color-scheme 29"));
        EXPECT_TRUE(host.process().waitForLog("SwitchExplorer: hidden-files not written: 29"));
        makeWritable();
        // The same host goes on without a restart, so a refusal must leave nothing behind that
        // blocks the next write.
        for (const auto& c : cases) {
            const json::Value kept = writeSwitch(host, c.id, "on").get("result");
            EXPECT_TRUE(kept.get("ok").asBool()) << c.id;
            EXPECT_TRUE(kept.get("wrote").asBool()) << c.id;
            EXPECT_EQ(kept.get("error").asString(), "") << c.id;
            EXPECT_EQ(kept.get("after").get("on").asNumber(), 1) << c.id;
        }
        // Changes by another program, in the other order, end the notices: the
        // refused writes, put back, sent none before them.
        gsettings({"set", "org.gtk.Settings.FileChooser", "show-hidden", "false"}, store);
        gsettings({"set", "org.gnome.desktop.a11y.interface", "high-contrast", "true"}, store);
        // The first two notices come from the kept writes, in the order of `cases`; the last two
        // come from gsettings, in the opposite order. Had the refused writes sent notices too, the
        // sequence would begin theme, hidden, theme, and the third comparison, which expects
        // hidden, would fail. With the same order in both halves such extra notices would go
        // unnoticed.
        const std::vector<std::string> theme{"theme"}, hidden{"file-extensions", "hidden-files"};
        for (const auto& expected : {theme, hidden, hidden, theme})
            EXPECT_EQ(nextChange(host), expected);
    }

    MockLogind logind;
    HostFolder hostFolder;
    TempFolder profile, data;
};

// A tmpfs of `size` at `folder`, in a mount namespace of this process's own
// (the plug-in it starts shares it); unmounted when destroyed.
class SmallFileSystem {
public:
    // Construct this before the plug-in starts, because a child process gets the mount namespace
    // its parent has at that moment. The constructor does not fail loudly: without the right to
    // mount, mounted() is false and the caller has to skip.
    SmallFileSystem(const std::string& folder, const char* size)
        : folder_(folder)
    {
        std::filesystem::create_directories(folder);
        // The order matters. The new namespace comes first, then its mounts are made private,
        // because otherwise the tmpfs could propagate back to the namespace it was copied from.
        // The chain stops at the first call that fails. The process stays in the new namespace
        // even after this object is destroyed.
        mounted_ = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
            && ::mount("tmpfs", folder.c_str(), "tmpfs", 0, (std::string("mode=0700,size=") + size).c_str()) == 0;
    }
    // The unmount has to come before the profile folder is removed, since a mount point that is in
    // use cannot be deleted. As a local of the test, the object goes before the fixture's folders;
    // declared ahead of the host, it also goes after the plug-in.
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount(folder_.c_str());
    }
    bool mounted() const { return mounted_; }
    // Fills it with the file `name` until no byte more fits.
    void fill(const std::string& name) const
    {
        std::ofstream out(folder_ + "/" + name, std::ios::binary);
        const std::string block(4096, 'x');
        // The flush sends each block to the file system at once, so the stream turns bad at the
        // first block that finds no room and the loop ends. With a size of 64k that is after 16
        // blocks of 4096 bytes at the latest.
        while (out.write(block.data(), block.size()) && out.flush()) { }
    }

private:
    std::string folder_;
    bool mounted_ = false;
};

} // namespace

TEST_F(DesktopSwitchesPlugin, KeepAwakeHoldsOneLogindLockWhileItIsOn)
{
    auto host = start();
    const json::Value on = writeSwitch(*host, "keep-awake", "on").get("result");
    EXPECT_TRUE(on.get("ok").asBool() && on.get("wrote").asBool());
    EXPECT_EQ(on.get("after").get("on").asNumber(), 1);
    // The lock is looked up without waiting, so it must be held by the time the write is answered.
    // The release is awaited instead, because logind learns of it from the closed descriptor and
    // not from a call.
    auto locks = logind.inhibitors();
    // This has to stop the test, as the lines below read locks[0].
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].what, "sleep:idle");
    EXPECT_EQ(locks[0].who, "Quillet");
    EXPECT_EQ(locks[0].why, reason);
    EXPECT_EQ(locks[0].mode, "block");

    const json::Value off = writeSwitch(*host, "keep-awake", "off").get("result");
    EXPECT_TRUE(off.get("ok").asBool() && off.get("wrote").asBool());
    EXPECT_TRUE(logind.waitInhibitors(0));

    // A plug-in that dies gives its lock back with its descriptors.
    EXPECT_TRUE(writeSwitch(*host, "keep-awake", "awake-for", 5).get("result").get("ok").asBool());
    EXPECT_EQ(logind.inhibitors().size(), 1u);
    host->process().kill(SIGKILL);
    // Death by a signal is reported as 128 plus its number, here 128 + 9 = 137, so an ordinary
    // exit would not pass.
    EXPECT_EQ(host->process().waitExit(), 128 + SIGKILL);
    EXPECT_TRUE(logind.waitInhibitors(0));
}

TEST_F(DesktopSwitchesPlugin, KeepAwakeHoldsTheSessionsScreenSaverOffWhileItIsOn)
{
    // The mock is declared before the host and therefore outlives it, so the plug-in has its
    // session bus until it ends.
    MockScreenSaver screenSaver;
    ASSERT_TRUE(screenSaver.running()) << "no session screen saver mock";
    auto host = start({{"DBUS_SESSION_BUS_ADDRESS", screenSaver.address()}});
    // Starting alone must not hold the screen saver off; the counts below start from zero.
    EXPECT_TRUE(screenSaver.calls("Inhibit").empty());
    ASSERT_TRUE(writeSwitch(*host, "keep-awake", "on").get("result").get("ok").asBool());
    EXPECT_EQ(screenSaver.calls("Inhibit").size(), 1u);
    EXPECT_TRUE(screenSaver.calls("UnInhibit").empty());
    // A new deadline keeps the one inhibition.
    ASSERT_TRUE(writeSwitch(*host, "keep-awake", "awake-for", 5).get("result").get("ok").asBool());
    EXPECT_EQ(screenSaver.calls("Inhibit").size(), 1u);

    ASSERT_TRUE(writeSwitch(*host, "keep-awake", "off").get("result").get("wrote").asBool());
    // This compares the arguments as well as the number of calls: exactly one UnInhibit, and it
    // carried 7.
    EXPECT_EQ(screenSaver.calls("UnInhibit"), std::vector<long long>{7});
    EXPECT_EQ(screenSaver.calls("Inhibit").size(), 1u);
    // The logind lock is held next to the screen saver's inhibition, and one "off" has to give
    // back both.
    EXPECT_TRUE(logind.waitInhibitors(0));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(DesktopSwitchesPlugin, KeepAwakeSaysItCouldNotWithoutASystemBus)
{
    // No socket exists at this path, and the value replaces the mock's address that start() puts
    // in. The mock itself still runs, so SetUp does not skip the test.
    auto host = start({{"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (profile / "no-bus")}});
    const json::Value on = writeSwitch(*host, "keep-awake", "on").get("result");
    EXPECT_FALSE(on.get("ok").asBool());
    EXPECT_FALSE(on.get("wrote").asBool());
    // A request that was tried and failed comes with a text for the user. Writes to a switch that
    // is absent or blocked are refused with an empty error instead, as the tests below show.
    EXPECT_EQ(on.get("error").asString(), "Couldn't keep awake: the system refused the request");
    EXPECT_EQ(on.get("after").get("on").asNumber(), 0);
    EXPECT_TRUE(host->process().waitForLog("SwitchKeepAwake: PowerCreateRequest failed"));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(DesktopSwitchesPlugin, TheThemeFollowsTheDesktopsSettings)
{
    auto host = start();
    EXPECT_EQ(json::dump(readSwitch(*host, "theme")),
        R"({"availability":1,"carriesInternet":false,"error":"","level":-1,"mixedToggleOn":false,"note":"","on":0,"openInstead":""})");
    // On a desktop this switch is absent: availability is 2 and the state is -1 rather than 0, so
    // it cannot be taken for one that is off.
    EXPECT_EQ(json::dump(readSwitch(*host, "file-extensions")),
        R"({"availability":2,"carriesInternet":false,"error":"","level":-1,"mixedToggleOn":false,"note":"","on":-1,"openInstead":""})");

    // Changes made by others while the plug-in runs.
    gsettings({"set", "org.gnome.desktop.interface", "color-scheme", "prefer-light"});
    // The state was 0 before and is 0 after this change, yet it is announced: a notice says that
    // the setting changed, not that the switch flipped. Each notice is read before the next
    // change, or a later nextChange() would return an old one.
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"theme"}));
    EXPECT_EQ(readSwitch(*host, "theme").get("on").asNumber(), 0);
    gsettings({"set", "org.gnome.desktop.interface", "color-scheme", "prefer-dark"});
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"theme"}));
    EXPECT_EQ(readSwitch(*host, "theme").get("on").asNumber(), 1);
    gsettings({"set", "org.gnome.desktop.a11y.interface", "high-contrast", "true"});
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"theme"}));
    const json::Value blocked = readSwitch(*host, "theme");
    EXPECT_EQ(blocked.get("availability").asNumber(), 4);
    EXPECT_EQ(blocked.get("note").asString(), "Dark and light don't apply while a contrast theme is on");
    const json::Value refused = writeSwitch(*host, "theme", "off").get("result");
    EXPECT_FALSE(refused.get("ok").asBool());
    EXPECT_EQ(refused.get("error").asString(), "");
    // The refused "off" must leave the stored value alone, so that dark is back once high contrast
    // ends.
    EXPECT_EQ(gsettings({"get", "org.gnome.desktop.interface", "color-scheme"}), "'prefer-dark'");

    // The plug-in's own writes reach the store.
    gsettings({"set", "org.gnome.desktop.a11y.interface", "high-contrast", "false"});
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"theme"}));
    const json::Value light = writeSwitch(*host, "theme", "off").get("result");
    EXPECT_TRUE(light.get("ok").asBool() && light.get("wrote").asBool());
    EXPECT_EQ(light.get("after").get("on").asNumber(), 0);
    // Turning the theme off stores 'default', not 'prefer-light', though both of them read as off.
    EXPECT_EQ(gsettings({"get", "org.gnome.desktop.interface", "color-scheme"}), "'default'");
    const json::Value extensions = writeSwitch(*host, "file-extensions", "off").get("result");
    EXPECT_FALSE(extensions.get("ok").asBool());
    EXPECT_EQ(extensions.get("error").asString(), "");

    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// GNOME Files and GTK 4's dialogs read GTK 4's key, GTK 3's dialogs their own,
// Nemo its own: the switch reports GTK 4's, writes them all and hears each.
TEST_F(DesktopSwitchesPlugin, HiddenFilesReportGtk4sKeyAndWriteEveryFileManagersKey)
{
    // The position counts: `changes` and the loop near the end address the keys by index, with GTK
    // 4's key at 0.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"org.gtk.gtk4.Settings.FileChooser", "show-hidden"},
        {"org.gtk.Settings.FileChooser", "show-hidden"},
        {"org.nemo.preferences", "show-hidden-files"},
    };
    // Reads the keys through separate gsettings processes, so it sees what reached the store and
    // not what the plug-in holds in memory.
    const auto values = [&] {
        std::vector<std::string> all;
        for (const auto& [schema, key] : keys)
            all.push_back(gsettings({"get", schema, key}));
        return all;
    };
    auto host = start();
    EXPECT_EQ(readSwitch(*host, "hidden-files").get("on").asNumber(), 0);

    // Others change one key at a time; where the keys differ GTK 4's is read.
    const struct {
        std::size_t key;
        const char* value;
        int reads;
    } changes[] = {{1, "true", 0}, {0, "true", 1}, {2, "true", 1}, {1, "false", 1}, {0, "false", 0}};
    // Starting with the three keys off, the steps give: GTK 3 on reads 0, GTK 4 on reads 1, Nemo
    // on reads 1, GTK 3 off still reads 1, GTK 4 off reads 0. Nemo's key is left on, so the
    // plug-in's first write below starts from keys that differ.
    for (const auto& c : changes) {
        SCOPED_TRACE(keys[c.key].first + " " + c.value);
        gsettings({"set", keys[c.key].first, keys[c.key].second, c.value});
        // The notice names both file manager switches, even though file-extensions is absent on a
        // desktop.
        EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"file-extensions", "hidden-files"}));
        EXPECT_EQ(readSwitch(*host, "hidden-files").get("on").asNumber(), c.reads);
    }

    // The plug-in's own writes set every key, and are heard as one change.
    for (const bool on : {true, false}) {
        const json::Value written = writeSwitch(*host, "hidden-files", on ? "on" : "off").get("result");
        EXPECT_TRUE(written.get("ok").asBool() && written.get("wrote").asBool()) << json::dump(written);
        EXPECT_EQ(written.get("after").get("on").asNumber(), on ? 1 : 0);
        EXPECT_EQ(values(), std::vector<std::string>(keys.size(), on ? "true" : "false"));
        EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"file-extensions", "hidden-files"}));
    }
    // GTK 4's key off while the others are on: the switch reads off, and on sets GTK 4's.
    for (const std::size_t key : {1, 2})
        gsettings({"set", keys[key].first, keys[key].second, "true"});
    EXPECT_EQ(readSwitch(*host, "hidden-files").get("on").asNumber(), 0);
    // The other two keys are on already, so `wrote` must be true for GTK 4's key alone.
    EXPECT_TRUE(writeSwitch(*host, "hidden-files", "on").get("result").get("wrote").asBool());
    EXPECT_EQ(values(), std::vector<std::string>(keys.size(), "true"));

    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(DesktopSwitchesPlugin, TheThemeAndHiddenFilesAreAbsentWithoutTheirSettings)
{
    std::filesystem::create_directories(profile / "no-schemas");
    // GSettings looks for its compiled schemas under XDG_DATA_DIRS, so an empty folder makes the
    // machine look like one without them. Creating a GSettings object for a missing schema ends
    // the program, so the plug-in has to look the schema up first to reach the normal exit below.
    auto host = start({{"XDG_DATA_DIRS", profile / "no-schemas"}});
    for (const char* id : {"theme", "hidden-files", "file-extensions"}) {
        EXPECT_EQ(readSwitch(*host, id).get("availability").asNumber(), 2) << id;
        const json::Value written = writeSwitch(*host, id, "on").get("result");
        EXPECT_FALSE(written.get("ok").asBool()) << id;
        EXPECT_EQ(written.get("error").asString(), "") << id;
    }
    EXPECT_TRUE(host->process().waitForLog("Desktop watch: not watching"));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(DesktopSwitchesPlugin, ASettingDconfCannotCommitIsAFailedWriteThatReadsAsBefore)
{
    // The desktops' own store: dconf, whose service a session bus of the test's own starts.
    const std::string runtime = profile / "runtime";
    ASSERT_EQ(::mkdir(runtime.c_str(), 0700), 0);
    // The bus gets these values too, so that the dconf service it starts uses the same folders as
    // the plug-in and gsettings.
    std::map<std::string, std::string> store{{"XDG_CONFIG_HOME", profile / "config"}, {"XDG_RUNTIME_DIR", runtime}};
    PrivateBus session("quillet-session-bus", store);
    ASSERT_TRUE(session.listening());
    // These two are added once the bus runs, because its address is not known earlier. From here
    // on `store` has to go to every gsettings call; without it the call would read the keyfile
    // store instead.
    store["GSETTINGS_BACKEND"] = "dconf";
    store["DBUS_SESSION_BUS_ADDRESS"] = session.address();
    // The user database's folder cannot be made: a file has its name.
    writeFile(profile / "config/dconf", "");
    auto host = start(store);
    // Removing the file is enough for dconf to make its folder at the next write; neither the
    // service nor the plug-in is restarted.
    expectRefusedUntilWritable(
        *host, [&] { std::filesystem::remove(profile / "config/dconf"); }, store);
    // Another program reads what the plug-in wrote.
    EXPECT_EQ(gsettings({"get", "org.gnome.desktop.interface", "color-scheme"}, store), "'prefer-dark'");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(DesktopSwitchesPlugin, ASettingTheKeyfileStoreCannotWriteOnAFullDiskIsAFailedWriteThatReadsAsBefore)
{
    // The tmpfs covers just the folder of the keyfile store, so a full disk there does not disturb
    // the plug-in's other files. It must be mounted before start(), or the plug-in would keep the
    // old view of the folder.
    const SmallFileSystem disk(profile / "config/glib-2.0/settings", "64k");
    if (!disk.mounted())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // Nothing has been stored yet, so the filler takes the room that the first write of a setting
    // would need. Deleting it is what makes the store writable again.
    disk.fill("filler");
    auto host = start();
    expectRefusedUntilWritable(*host, [&] { std::filesystem::remove(profile / "config/glib-2.0/settings/filler"); });
    EXPECT_EQ(gsettings({"get", "org.gnome.desktop.interface", "color-scheme"}), "'prefer-dark'");
    EXPECT_EQ(gsettings({"get", "org.gtk.gtk4.Settings.FileChooser", "show-hidden"}), "true");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}
