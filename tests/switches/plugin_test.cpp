// The switches plug-in started the way the host starts it: QuilletSwitches
// with QX_APP_DIR and piped standard handles, over stand-in power files.
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>

using namespace qx::testhost;

namespace {

class SwitchesPlugin : public ::testing::Test {
protected:
    std::unique_ptr<StandInHost> start()
    {
        auto options = StandInHost::launcher("QuilletSwitches", hostFolder.path());
        options.environment["QX_PLATFORM_ROOT"] = platformRoot.path();
        options.environment["HOME"] = platformRoot.path();
        return std::make_unique<StandInHost>(std::move(options));
    }
    json::Object init(const std::string& locale, json::Object settings = {})
    {
        return {{"locale", locale}, {"dataDir", data.path()}, {"settings", std::move(settings)}};
    }
    static json::Value read(StandInHost& host, const std::string& id)
    {
        auto answer = host.request("systemSwitches/read", {{"id", id}});
        return answer ? answer->get("result") : json::Value();
    }
    static json::Value write(StandInHost& host, const std::string& id, const std::string& kind, int value)
    {
        auto answer = host.request(
            "systemSwitches/write", {{"id", id}, {"intent", json::Object{{"kind", kind}, {"value", value}}}});
        return answer ? *answer : json::Value();
    }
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
    EXPECT_EQ(
        json::dump(*hello), R"({"id":1,"jsonrpc":"2.0","result":{"name":"quillet.switches","protocolVersion":"1"}})");

    EXPECT_EQ(json::dump(read(*host, "keep-awake")),
        R"({"availability":1,"carriesInternet":false,"error":"","level":-1,"mixedToggleOn":false,"note":"ПК не уходит в сон, экран не гаснет","on":0,"openInstead":""})");
    const json::Value written = write(*host, "keep-awake", "awake-for", 5);
    EXPECT_TRUE(written.get("result").get("ok").asBool());
    EXPECT_TRUE(written.get("result").get("wrote").asBool());
    EXPECT_NE(written.get("result").get("after").get("note").asString().find("осталось 5 минут"), std::string::npos);
    EXPECT_GT(written.get("result").get("after").get("until").asNumber(), 0);

    // "appearance" gets no answer, even with an id; later texts follow it.
    host->send({{"id", 50}, {"method", "appearance"}, {"params", json::Object{{"locale", "en"}}}});
    const std::string note = read(*host, "keep-awake").get("note").asString();
    EXPECT_NE(note.find("5 minutes left"), std::string::npos) << note;
    EXPECT_TRUE(host->malformed().empty());
    EXPECT_FALSE(host->nextMessage(100ms));

    EXPECT_EQ(json::dump(host->request("query")->get("result")), R"({"items":[]})");
    EXPECT_EQ(json::dump(host->request("query/none")->get("error")), R"({"code":-32601,"message":"Unknown method"})");
    EXPECT_EQ(json::dump(host->request("systemSwitches/read", {{"id", "Keep-Awake"}})->get("error")),
        R"({"code":-32602,"message":"Unknown switch or provider stopped"})");
    EXPECT_EQ(json::dump(write(*host, "keep-awake", "toggle", 0).get("error")),
        R"({"code":-32602,"message":"An explicit switch intent is required"})");
    EXPECT_TRUE(write(*host, "keep-awake", "off", 0).get("result").get("wrote").asBool());

    EXPECT_EQ(json::dump(host->request("shutdown")->get("result")), "{}");
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(SwitchesPlugin, ReportsASettingChangeAsOneNotification)
{
    auto host = start();
    ASSERT_TRUE(host->initialize(init("zh")));
    host->notify("settingsChanged", {{"settings", json::Object{{"keepAwakeLidClosed", true}}}});
    const auto changed = host->waitNotification("systemSwitches/changed");
    ASSERT_TRUE(changed);
    EXPECT_EQ(json::dump(changed->get("params")), R"({"ids":["keep-awake"]})");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(SwitchesPlugin, PutsTheLidActionBackAfterARunThatDied)
{
    writeFile(platformRoot / "power/capabilities", "lid=1\n");
    {
        auto host = start();
        ASSERT_TRUE(host->initialize(init("en", {{"keepAwakeLidClosed", true}})));
        ASSERT_TRUE(write(*host, "keep-awake", "on", 0).get("result").get("ok").asBool());
        EXPECT_EQ(lidAc(), "0");
        host->process().kill(SIGKILL);
        EXPECT_EQ(host->process().waitExit(), 128 + SIGKILL);
    }
    EXPECT_TRUE(std::filesystem::exists(data / "lid-close.json"));
    auto host = start();
    ASSERT_TRUE(host->initialize(init("en")));
    EXPECT_EQ(lidAc(), "1");
    EXPECT_FALSE(std::filesystem::exists(data / "lid-close.json"));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(SwitchesPlugin, RefusesAnyOtherFirstMessageSilently)
{
    for (const std::string line : {R"({"id":1,"method":"query"})", "not json", ""}) {
        auto host = start();
        host->process().write(line + "\n");
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 2) << line;
        EXPECT_FALSE(host->process().nextLine(1s)) << line;
        EXPECT_EQ(host->process().fullLog(), "") << line;
    }
}

TEST(SwitchesLauncher, FailsWithItsOwnCodesAndTexts)
{
    TempFolder alone;
    std::filesystem::copy_file(binPath("QuilletSwitches"), alone / "QuilletSwitches");
    HostFolder host;
    struct Case {
        std::string program;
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
        options.unset = {"QX_APP_DIR"};
        if (c.appDir)
            options.environment["QX_APP_DIR"] = *c.appDir;
        PluginProcess process(options);
        process.closeInput();
        EXPECT_EQ(process.waitExit(), c.code);
        EXPECT_FALSE(process.nextLine(1s));
        EXPECT_TRUE(process.fullLog().ends_with(c.error)) << process.fullLog();
    }
}
