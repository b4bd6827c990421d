// The switches plug-in started the way the host starts it: QuilletSwitches
// with QX_APP_DIR and piped standard handles, over the stand-ins' files.
#include "qx/platform/audio.h"
#include "qx/platform/power.h"
#include "qx/platform/registry.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/switches/sound_server.h"
#include "tests/switches/switch_calls.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

using namespace qx::testhost;

namespace {

namespace platform = qx::platform;

// The current user's keys behind the switches. Hidden files and file extensions are two values of
// this one key, which is why a change to either is announced for both.
constexpr char explorerKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr char themeKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr char contrastKey[] = "Control Panel\\Accessibility\\HighContrast";

class SwitchesPlugin : public ::testing::Test {
protected:
    // This process edits the same stand-ins as the plug-in.
    void SetUp() override { ::setenv("QX_PLATFORM_ROOT", platformRoot.path().c_str(), 1); }
    // PULSE_SERVER is set by the volume test alone, but it is cleared here because an ASSERT may
    // leave that test early and a later one would inherit the address.
    void TearDown() override
    {
        ::unsetenv("QX_PLATFORM_ROOT");
        ::unsetenv("PULSE_SERVER");
    }

    std::unique_ptr<StandInHost> start(std::map<std::string, std::string> environment = {})
    {
        auto options = StandInHost::launcher("QuilletSwitches", hostFolder.path());
        options.environment["QX_PLATFORM_ROOT"] = platformRoot.path();
        options.environment["HOME"] = platformRoot.path();
        // No server listens here, so the volume reads as absent unless a test passes an address of
        // its own; the loop below applies those last.
        options.environment["PULSE_SERVER"] = "unix:" + (platformRoot / "no-sound-server");
        for (auto& [name, value] : environment)
            options.environment[name] = value;
        return std::make_unique<StandInHost>(std::move(options));
    }
    // An ASSERT needs a function that returns void, and it leaves just this helper: after a failed
    // write the test is marked as failed but carries on.
    static void setDword(const char* key, const char* name, std::uint32_t value)
    {
        ASSERT_EQ(platform::writeRegistryValue(
                      platform::RegistryHive::CurrentUser, key, name, platform::RegistryValue::dword(value)),
            0u);
    }
    static std::uint64_t dword(const char* key, const char* name)
    {
        const auto value = platform::readRegistryValue(platform::RegistryHive::CurrentUser, key, name);
        // 99 stands for a missing value. The tests compare with 0 and 1, so a value that was never
        // written cannot pass for one of them.
        return value ? value->number : 99;
    }
    // A radio appears whole, as the system's do.
    void radio(const std::string& name, const std::string& type, int soft, int hard)
    {
        // The three files are written out of the watched folder's sight and the finished folder is
        // then moved in with one rename. Written in place, the plug-in could read a radio that has
        // a type but no `hard` file yet. The staging folder lies under the same root because a
        // rename does not work across file systems.
        const std::filesystem::path staged = platformRoot / ("staged/" + name);
        writeFile(staged / "type", type + "\n");
        writeFile(staged / "soft", std::to_string(soft) + "\n");
        writeFile(staged / "hard", std::to_string(hard) + "\n");
        std::filesystem::create_directories(platformRoot / "rfkill");
        std::filesystem::rename(staged, platformRoot / ("rfkill/" + name));
    }
    // Builds the parameters of "initialize" with the test's data folder. The test about a missing
    // data folder writes its parameters out by hand for that reason.
    json::Object init(const std::string& locale, json::Object settings = {})
    {
        return {{"locale", locale}, {"dataDir", data.path()}, {"settings", std::move(settings)}};
    }
    // Returns the single character after "lid-ac=", whose length is the 7 below: "lid-ac=0" gives
    // "0". Without such an entry the result is empty, which matches neither "0" nor "1".
    std::string lidAc() const
    {
        const std::string text = readFile(platformRoot / "power/schemes/381b4222-f694-41f0-9685-ff5bb260df2e");
        const std::size_t at = text.find("lid-ac=");
        return at == std::string::npos ? "" : text.substr(at + 7, 1);
    }

    HostFolder hostFolder;
    TempFolder platformRoot, data;
};

} // namespace

TEST_F(SwitchesPlugin, ServesKeepAwakeInTheHostsLanguage)
{
    auto host = start();
    const auto hello = host->initialize(init("ru"));
    ASSERT_TRUE(hello);
    // The whole answer is compared as text, so an added or renamed field fails here and not in the
    // host.
    EXPECT_EQ(
        json::dump(*hello), R"({"id":1,"jsonrpc":"2.0","result":{"name":"quillet.switches","protocolVersion":"1"}})");

    EXPECT_EQ(json::dump(readSwitch(*host, "keep-awake")),
        R"({"availability":1,"carriesInternet":false,"error":"","level":-1,"mixedToggleOn":false,"note":"ПК не уходит в сон, экран не гаснет","on":0,"openInstead":""})");
    const json::Value written = writeSwitch(*host, "keep-awake", "awake-for", 5);
    EXPECT_TRUE(written.get("result").get("ok").asBool());
    EXPECT_TRUE(written.get("result").get("wrote").asBool());
    EXPECT_NE(written.get("result").get("after").get("note").asString().find("осталось 5 минут"), std::string::npos);
    EXPECT_GT(written.get("result").get("after").get("until").asNumber(), 0);

    // "appearance" gets no answer, even with an id; later texts follow it.
    host->send({{"id", 50}, {"method", "appearance"}, {"params", json::Object{{"locale", "en"}}}});
    // Messages are handled in the order they arrive, so the answer to this read already uses the
    // new language. The countdown started above goes on: changing the language must not end it.
    const std::string note = readSwitch(*host, "keep-awake").get("note").asString();
    EXPECT_NE(note.find("5 minutes left"), std::string::npos) << note;
    EXPECT_TRUE(host->malformed().empty());
    // A late answer to id 50 would turn up here.
    EXPECT_FALSE(host->nextMessage(100ms));

    EXPECT_EQ(json::dump(host->request("query")->get("result")), R"({"items":[]})");
    EXPECT_EQ(json::dump(host->request("query/none")->get("error")), R"({"code":-32601,"message":"Unknown method"})");
    // Ids are matched exactly, so a different case makes the switch unknown. That is a protocol
    // error, not a result with `ok` false.
    EXPECT_EQ(json::dump(host->request("systemSwitches/read", {{"id", "Keep-Awake"}})->get("error")),
        R"({"code":-32602,"message":"Unknown switch or provider stopped"})");
    // "toggle" depends on a state that may have changed in the meantime, so a write has to name
    // the state it wants. It is turned down before it reaches the switch, hence an error and no
    // result.
    EXPECT_EQ(json::dump(writeSwitch(*host, "keep-awake", "toggle", 0).get("error")),
        R"({"code":-32602,"message":"An explicit switch intent is required"})");
    EXPECT_TRUE(writeSwitch(*host, "keep-awake", "off", 0).get("result").get("wrote").asBool());

    EXPECT_EQ(json::dump(host->request("shutdown")->get("result")), "{}");
    // The plug-in ends by itself after "shutdown". Most tests below close its input instead, and
    // both ways must give 0.
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(SwitchesPlugin, ReportsASettingChangeAsOneNotification)
{
    auto host = start();
    ASSERT_TRUE(host->initialize(init("zh")));
    // Keep-awake is off here, and the changed setting is announced all the same.
    host->notify("settingsChanged", {{"settings", json::Object{{"keepAwakeLidClosed", true}}}});
    const auto changed = host->waitNotification("systemSwitches/changed");
    ASSERT_TRUE(changed);
    EXPECT_EQ(json::dump(changed->get("params")), R"({"ids":["keep-awake"]})");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(SwitchesPlugin, PutsTheLidActionBackAfterARunThatDied)
{
    // The plug-in takes the machine for one with a lid because of this file, and the lid override
    // needs that.
    writeFile(platformRoot / "power/capabilities", "lid=1\n");
    {
        auto host = start();
        // The first run changes the lid action to 0 and notes that in lid-close.json. SIGKILL
        // leaves it no chance to undo the change, so both the 0 and the record stay for the next
        // run.
        ASSERT_TRUE(host->initialize(init("en", {{"keepAwakeLidClosed", true}})));
        ASSERT_TRUE(writeSwitch(*host, "keep-awake", "on", 0).get("result").get("ok").asBool());
        EXPECT_EQ(lidAc(), "0");
        host->process().kill(SIGKILL);
        EXPECT_EQ(host->process().waitExit(), 128 + SIGKILL);
    }
    EXPECT_TRUE(std::filesystem::exists(data / "lid-close.json"));
    auto host = start();
    // The setting is not passed this time: putting the action back depends on the record, not on
    // whether the user still wants the override.
    ASSERT_TRUE(host->initialize(init("en")));
    // There is no wait between the handshake and this check, so the action must be restored before
    // "initialize" is answered.
    EXPECT_EQ(lidAc(), "1");
    EXPECT_FALSE(std::filesystem::exists(data / "lid-close.json"));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(SwitchesPlugin, AFifoAsTheLidRecordIsDroppedWithoutBlockingTheStart)
{
    writeFile(platformRoot / "power/capabilities", "lid=1\n");
    const std::filesystem::path record = data / "lid-close.json";
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here.
    // A plain open of the record would hang the plug-in in its start.
    ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
    auto host = start();
    // The limit of two seconds turns such a hang into a failure.
    ASSERT_TRUE(host->initialize(init("en"), 2s));
    EXPECT_TRUE(host->process().waitForLog("LidOverride: an unreadable record dropped"));
    // symlink_status looks at the name itself, so the check holds for whatever kind of entry is
    // left there.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(record)));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(SwitchesPlugin, WithoutADataFolderTheLidOverrideKeepsNoRecord)
{
    writeFile(platformRoot / "power/capabilities", "lid=1\n");
    auto host = start();
    // These parameters leave out "dataDir". The override itself must still work; what is lost is
    // the way to restore the action after a crash.
    ASSERT_TRUE(host->initialize({{"locale", "en"}, {"settings", json::Object{{"keepAwakeLidClosed", true}}}}));
    ASSERT_TRUE(writeSwitch(*host, "keep-awake", "on", 0).get("result").get("ok").asBool());
    EXPECT_EQ(lidAc(), "0");
    // HOME points to this folder as well, so a record that went to the home folder for lack of a
    // better place would be found.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platformRoot.path()))
        EXPECT_NE(entry.path().filename(), "lid-close.json") << entry.path();
    EXPECT_TRUE(writeSwitch(*host, "keep-awake", "off", 0).get("result").get("ok").asBool());
    EXPECT_EQ(lidAc(), "1");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(SwitchesPlugin, RefusesAnyOtherFirstMessageSilently)
{
    // A valid request sent too early, a line that is not JSON and an empty line are treated alike.
    // Each needs a new process, because the first wrong line ends it.
    for (const std::string line : {R"({"id":1,"method":"query"})", "not json", ""}) {
        auto host = start();
        host->process().write(line + "\n");
        host->process().closeInput();
        // The launcher uses code 2 for a missing QX_APP_DIR too, but with a text; here the log
        // must stay empty, which tells the two apart.
        EXPECT_EQ(host->process().waitExit(), 2) << line;
        EXPECT_FALSE(host->process().nextLine(1s)) << line;
        EXPECT_EQ(host->process().fullLog(), "") << line;
    }
}

TEST(SwitchesLauncher, FailsWithItsOwnCodesAndTexts)
{
    TempFolder alone;
    // The copy has nothing beside it. Given a usable QX_APP_DIR it gets past the first check and
    // fails when it comes to load the provider.
    std::filesystem::copy_file(binPath("QuilletSwitches"), alone / "QuilletSwitches");
    HostFolder host;
    struct Case {
        std::string program;
        // No value leaves the variable unset and "" sets it to nothing; the launcher must treat
        // both as missing.
        std::optional<std::string> appDir;
        int code;
        std::string error;
    } cases[] = {
        {binPath("QuilletSwitches"), std::nullopt, 2, "QuilletSwitches: QX_APP_DIR is required\n"},
        {binPath("QuilletSwitches"), "", 2, "QuilletSwitches: QX_APP_DIR is required\n"},
        {alone / "QuilletSwitches", host.path(), 5, "QuilletSwitches: cannot load provider, error 126\n"},
    };
    for (const auto& c : cases) {
        PluginProcess::Options options;
        options.program = c.program;
        // Takes out a value inherited from the shell that runs the tests, which would otherwise
        // hide the first case.
        options.unset = {"QX_APP_DIR"};
        if (c.appDir)
            options.environment["QX_APP_DIR"] = *c.appDir;
        PluginProcess process(options);
        process.closeInput();
        EXPECT_EQ(process.waitExit(), c.code);
        EXPECT_FALSE(process.nextLine(1s));
        // Just the end of the log is compared, so lines written before the launcher's own text do
        // not matter.
        EXPECT_TRUE(process.fullLog().ends_with(c.error)) << process.fullLog();
    }
}

TEST_F(SwitchesPlugin, ReadsWritesAndWatchesTheThemeAndTheFileManagerSwitches)
{
    // Apps dark and system light is the mixed state, which reads as 2 and not as on or off.
    // HideFileExt is left out on purpose: the switch then has to fall back to its default.
    setDword(themeKey, "AppsUseLightTheme", 0);
    setDword(themeKey, "SystemUsesLightTheme", 1);
    setDword(contrastKey, "Flags", 0);
    setDword(explorerKey, "Hidden", 0);
    auto host = start();
    ASSERT_TRUE(host->initialize(init("en")));

    EXPECT_EQ(json::dump(readSwitch(*host, "theme")),
        R"({"availability":1,"carriesInternet":false,"error":"","level":-1,"mixedToggleOn":false,"note":"Custom: apps dark, system light","on":2,"openInstead":""})");
    EXPECT_EQ(readSwitch(*host, "hidden-files").get("on").asNumber(), 0); // only 1 is on
    EXPECT_EQ(readSwitch(*host, "file-extensions").get("on").asNumber(), 0); // missing: hidden

    // Someone else changes a value of the key: both of its switches change.
    setDword(explorerKey, "HideFileExt", 0);
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"file-extensions", "hidden-files"}));
    // The value is the reverse of the switch: 0 means that extensions are not hidden, so the
    // switch is on.
    EXPECT_EQ(readSwitch(*host, "file-extensions").get("on").asNumber(), 1);
    setDword(contrastKey, "Flags", 1);
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"theme"}));
    const json::Value blocked = readSwitch(*host, "theme");
    EXPECT_EQ(blocked.get("availability").asNumber(), 4);
    EXPECT_EQ(blocked.get("note").asString(), "Dark and light don't apply while a contrast theme is on");
    EXPECT_EQ(blocked.get("openInstead").asString(), "");
    const json::Value refused = writeSwitch(*host, "theme", "on", 0).get("result");
    EXPECT_FALSE(refused.get("ok").asBool());
    EXPECT_EQ(refused.get("error").asString(), "");
    // The mixed pair from the start must still be there. A refused write that set one of the two
    // values would show in these lines.
    EXPECT_EQ(dword(themeKey, "AppsUseLightTheme"), 0u);
    EXPECT_EQ(dword(themeKey, "SystemUsesLightTheme"), 1u);

    // The block ends with the contrast theme. The notice has to be read before the write below, so
    // that the switch is known to be available again.
    setDword(contrastKey, "Flags", 0);
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"theme"}));
    const json::Value dark = writeSwitch(*host, "theme", "on", 0).get("result");
    EXPECT_TRUE(dark.get("ok").asBool());
    EXPECT_TRUE(dark.get("wrote").asBool());
    EXPECT_EQ(dark.get("after").get("on").asNumber(), 1);
    // Turning dark on brings both values to 0. Apps were dark already, so it is the system value
    // that changes from 1 to 0.
    EXPECT_EQ(dword(themeKey, "SystemUsesLightTheme"), 0u);

    const json::Value shown = writeSwitch(*host, "hidden-files", "on", 0).get("result");
    EXPECT_TRUE(shown.get("ok").asBool() && shown.get("wrote").asBool());
    EXPECT_EQ(dword(explorerKey, "Hidden"), 1u);
    const json::Value again = writeSwitch(*host, "hidden-files", "on", 0).get("result");
    EXPECT_TRUE(again.get("ok").asBool());
    // A write that finds the wanted state succeeds without writing. `ok` tells that the state is
    // right, `wrote` that something changed.
    EXPECT_FALSE(again.get("wrote").asBool());
    // This switch has no level, so the intent does not fit it. Unlike "toggle", it is a known
    // intent and gets a normal result; availability stays 1, as the switch itself works.
    const json::Value level = writeSwitch(*host, "file-extensions", "set-level", 5).get("result");
    EXPECT_FALSE(level.get("ok").asBool());
    EXPECT_EQ(level.get("error").asString(), "");
    EXPECT_EQ(level.get("after").get("availability").asNumber(), 1);

    EXPECT_EQ(json::dump(host->request("shutdown")->get("result")), "{}");
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(SwitchesPlugin, ReportsKeysThatAppearOnlyAfterTheStartOfAFreshProfile)
{
    ASSERT_FALSE(std::filesystem::exists(platformRoot / "registry"));
    auto host = start();
    ASSERT_TRUE(host->initialize(init("en")));
    // The first write creates the store along with this key, and the next two add a key each to a
    // store that exists. The watch has to catch both kinds and go on after each.
    setDword(themeKey, "AppsUseLightTheme", 0);
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"theme"}));
    setDword(explorerKey, "Hidden", 1);
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"file-extensions", "hidden-files"}));
    setDword(contrastKey, "Flags", 1);
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"theme"}));
    EXPECT_EQ(readSwitch(*host, "theme").get("availability").asNumber(), 4);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(SwitchesPlugin, ReadsWritesAndWatchesTheRadios)
{
    // The third and fourth arguments are the software and the hardware block, so WLAN starts on
    // and Bluetooth off. The nfc radio belongs to neither switch and must not disturb them.
    radio("rfkill0", "wlan", 0, 0);
    radio("rfkill1", "bluetooth", 1, 0);
    radio("rfkill4", "nfc", 0, 0);
    std::filesystem::create_directories(platformRoot / "net/wlan0/wireless");
    writeFile(platformRoot / "net/wlan0/operstate", "up\n");
    // Both lines are default routes, with destination 00000000. The lower metric wins, 100 for
    // eth0 against 600 for wlan0, so the internet is not counted as going over WLAN although it is
    // connected.
    writeFile(platformRoot / "net-route",
        "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
        "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
    auto host = start();
    ASSERT_TRUE(host->initialize(init("en")));

    // Connected over WLAN, but the internet goes through the wired adapter.
    EXPECT_EQ(json::dump(readSwitch(*host, "wlan")),
        R"({"availability":1,"carriesInternet":false,"error":"","level":-1,"mixedToggleOn":false,"note":"Connected","on":1,"openInstead":""})");
    EXPECT_EQ(readSwitch(*host, "bluetooth").get("on").asNumber(), 0);

    // The network changes: the internet moves to WLAN, then the adapter goes down.
    writeFile(platformRoot / "net-route",
        "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n"
        "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n");
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"wlan"}));
    // With eth0's line gone, wlan0 has the one default route left, and its metric of 600 no longer
    // matters.
    EXPECT_TRUE(readSwitch(*host, "wlan").get("carriesInternet").asBool());
    writeFile(platformRoot / "net/wlan0/operstate", "down\n");
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"wlan"}));
    EXPECT_EQ(readSwitch(*host, "wlan").get("note").asString(), "Not connected");

    const json::Value on = writeSwitch(*host, "bluetooth", "on", 0).get("result");
    EXPECT_TRUE(on.get("ok").asBool() && on.get("wrote").asBool());
    EXPECT_EQ(on.get("after").get("on").asNumber(), 1);
    // Turning a radio on clears its software block in the file, so the 1 from the start becomes 0.
    EXPECT_EQ(readFile(platformRoot / "rfkill/rfkill1/soft"), "0\n");
    // The plug-in's own write is announced as well. This notice has to be read here, or the next
    // step would get it in place of its own.
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"bluetooth"}));

    writeFile(platformRoot / "rfkill/rfkill0/soft", "1\n");
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"wlan"}));
    // While the radio is off the note is empty: "Not connected" is said of a radio that is on.
    EXPECT_EQ(json::dump(readSwitch(*host, "wlan")),
        R"({"availability":1,"carriesInternet":false,"error":"","level":-1,"mixedToggleOn":false,"note":"","on":0,"openInstead":""})");

    // A second Bluetooth radio comes, behind a hardware switch like the first.
    radio("rfkill7", "bluetooth", 0, 1);
    // A radio that comes or goes is announced for both kinds, while a changed file inside a radio,
    // as in the next step, names its own kind alone.
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"bluetooth", "wlan"}));
    writeFile(platformRoot / "rfkill/rfkill1/hard", "1\n");
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"bluetooth"}));
    // Both Bluetooth radios are behind a hardware switch by now: rfkill7 came that way and rfkill1
    // has just followed. The switch reports 4 because no radio is left that software could turn
    // on.
    const json::Value blocked = readSwitch(*host, "bluetooth");
    EXPECT_EQ(blocked.get("availability").asNumber(), 4);
    EXPECT_EQ(blocked.get("note").asString(), "Turned off by a hardware switch");

    std::filesystem::remove_all(platformRoot / "rfkill/rfkill0");
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"bluetooth", "wlan"}));
    EXPECT_EQ(readSwitch(*host, "wlan").get("note").asString(), "This PC has no WLAN");
    // The adapter's folder under net still exists, so it is the missing radio that makes the
    // switch absent.
    EXPECT_EQ(readSwitch(*host, "wlan").get("availability").asNumber(), 2);

    writeFile(platformRoot / "rfkill/access", "denied-by-user\n");
    // Access is looked up at the time of the read; no notice is awaited first. Being denied gives
    // 3 here, although the hardware block from before is still in place.
    const json::Value denied = readSwitch(*host, "bluetooth");
    EXPECT_EQ(denied.get("availability").asNumber(), 3);
    EXPECT_EQ(denied.get("openInstead").asString(), "");
    const json::Value refused = writeSwitch(*host, "bluetooth", "off", 0).get("result");
    EXPECT_FALSE(refused.get("ok").asBool());
    EXPECT_EQ(refused.get("error").asString(), "");

    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(SwitchesPlugin, ReadsTheVolumeAsAbsentWithoutASoundServer)
{
    auto host = start();
    ASSERT_TRUE(host->initialize(init("ru")));
    // With no output device neither the level nor the state has a value, and both are -1, so that
    // an absent device is not shown as silent or muted.
    EXPECT_EQ(json::dump(readSwitch(*host, "volume")),
        R"({"availability":2,"carriesInternet":false,"error":"","level":-1,"mixedToggleOn":false,"note":"Нет устройства для вывода звука","on":-1,"openInstead":""})");
    const json::Value written = writeSwitch(*host, "volume", "set-level", 50).get("result");
    EXPECT_FALSE(written.get("ok").asBool());
    EXPECT_EQ(written.get("error").asString(), "");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(SwitchesPlugin, ReadsWritesAndWatchesTheVolumeOfTheDefaultOutput)
{
    SoundServer server;
    // The server is a real program that may not be installed, so its absence skips the test and
    // does not fail it.
    if (!server.running())
        GTEST_SKIP() << "no sound server program";
    auto host = start({{"PULSE_SERVER", server.address()}});
    ASSERT_TRUE(host->initialize(init("en")));

    EXPECT_EQ(json::dump(readSwitch(*host, "volume")),
        R"({"availability":1,"carriesInternet":false,"error":"","level":100,"mixedToggleOn":false,"note":"Quillet-Test","on":1,"openInstead":""})");
    // One step of a sequence: `wrote`, `level` and `on` are what the write must report. The steps
    // share one device and each starts from the result of the one before, so their order cannot
    // change.
    struct Step {
        const char* kind;
        int value;
        bool wrote;
        int level;
        int on;
    } steps[] = {
        {"set-level", 150, false, 100, 1},
        {"set-level", 40, true, 40, 1},
        {"off", 0, true, 40, 0},
        {"step-level", -5, true, 35, 0}, // lowering stays muted
        {"step-level", 0, false, 35, 0},
        {"step-level", 5, true, 40, 1}, // raising unmutes
        {"level-only", -3, true, 0, 1},
        {"on", 0, false, 0, 1},
        {"awake-for", 5, false, 0, 1},
    };
    // Levels are held within 0 and 100: 150 becomes 100, which is the level already set, so
    // nothing is written. "off" mutes but keeps the 40, and the muted level then steps to 35 and
    // back to 40. "level-only" sets a level outright, so -3 gives 0 and not 37, and it leaves the
    // device on.
    for (const Step& step : steps) {
        const json::Value result = writeSwitch(*host, "volume", step.kind, step.value).get("result");
        // Steps that write nothing still succeed. Just "awake-for" fails, because it is no intent
        // for a volume.
        EXPECT_EQ(result.get("ok").asBool(), std::string(step.kind) != "awake-for") << step.kind << step.value;
        EXPECT_EQ(result.get("wrote").asBool(), step.wrote) << step.kind << step.value;
        EXPECT_EQ(result.get("after").get("level").asNumber(), step.level) << step.kind << step.value;
        EXPECT_EQ(result.get("after").get("on").asNumber(), step.on) << step.kind << step.value;
    }

    // Another program turns it up: the plug-in tells the host.
    ::setenv("PULSE_SERVER", server.address().c_str(), 1);
    {
        platform::media::HResult error = 0;
        // This connection belongs to the test process and finds the server through PULSE_SERVER,
        // which has to be set before it. The block closes the connection before the plug-in is
        // asked.
        auto other = platform::audio::OutputVolumeControl::connect({}, &error);
        ASSERT_TRUE(other) << error;
        ASSERT_EQ(other->setLevel(0.56f, 0), 0u);
    }
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"volume"}));
    // The level was given as a fraction of one and is read as a percentage, so 0.56 has to come
    // back as 56 without a rounding error.
    EXPECT_EQ(readSwitch(*host, "volume").get("level").asNumber(), 56);

    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(SwitchesPlugin, ASwitchOfThePowerSchemeReportsKeepAwake)
{
    auto host = start();
    ASSERT_TRUE(host->initialize(init("zh")));
    ASSERT_EQ(platform::powerSetActiveScheme("8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c"), 0u);
    EXPECT_EQ(nextChange(*host), (std::vector<std::string>{"keep-awake"}));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}
