// The capture controller as the host meets it: the real launcher and library
// under the stand-in host, on the test's own X server.
#include "x_keys.h"

#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace qx::testhost;

namespace {

constexpr uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

class ControllerRun : public ::testing::Test {
protected:
    void writeSettings(const std::string& lines) { std::ofstream(data / "capture.ini") << "[Capture]\n" << lines; }

    std::unique_ptr<StandInHost> start(bool hostHotkeys, ToolAnswer registerAnswer = ToolAnswer::ok(json::Object{}))
    {
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment["HOME"] = home.path();
        auto host = std::make_unique<StandInHost>(std::move(options));
        host->answerTool("register_hotkeys", std::move(registerAnswer));
        host->answerTool("clipboard_add_image", ToolAnswer::ok(json::Object{}));
        EXPECT_TRUE(host->initialize({{"dataDir", data.path()}, {"locale", "zh"},
            {"capabilities", json::Object{{"hostHotkeys", hostHotkeys}}}}));
        return host;
    }

    static std::string dump(const std::optional<json::Value>& value)
    {
        return value ? json::dump(*value) : "(nothing)";
    }

    HostFolder hostFolder;
    TempFolder home, data;
};

} // namespace

TEST_F(ControllerRun, WithTheHostsHotkeysAnnouncesRegistersAndClearsThemOnceAtTheEnd)
{
    for (const bool byRequest : {true, false}) {
        writeSettings("Hotkey=Ctrl+Alt+A\nCopyCaptureHotkey=Ctrl+Alt+C\nPinsHotkey=Ctrl+Alt+P\n");
        auto host = start(true, ToolAnswer::ok(json::Object{{"errors", json::Object{{"Ctrl+Alt+C", 1409}}}}));
        EXPECT_EQ(dump(host->waitNotification("quillet/hotkeys")),
            R"({"jsonrpc":"2.0","method":"quillet/hotkeys","params":{"keys":["Ctrl+Alt+A","Ctrl+Alt+C"]}})");
        EXPECT_EQ(dump(host->waitToolCall("register_hotkeys")), R"({"keys":["Ctrl+Alt+A","Ctrl+Alt+C"]})");
        EXPECT_EQ(dump(host->waitNotification("quillet/notify")),
            R"({"jsonrpc":"2.0","method":"quillet/notify","params":{"text":"“Ctrl+Alt+C” 已被其他程序或系统占用，请换一个。",)"
            R"("title":"快捷键不可用","toast":true}})");
        if (byRequest) {
            const auto bye = host->request("shutdown");
            EXPECT_EQ(dump(bye ? std::optional(bye->get("result")) : std::nullopt), "{}");
        }
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0) << byRequest;
        const std::vector<json::Value> calls = host->waitToolCalls("register_hotkeys", 2);
        ASSERT_EQ(calls.size(), 2u) << byRequest;
        EXPECT_EQ(json::dump(calls[1]), R"({"keys":[]})");
    }
}

TEST_F(ControllerRun, ALateRegisterAnswerOfAnOlderGenerationIsIgnored)
{
    writeSettings("Hotkey=Ctrl+Alt+A\n");
    ToolAnswer slow = ToolAnswer::error(5, "refused");
    slow.delay = 1500ms;
    auto host = start(true, slow);
    ASSERT_TRUE(host->waitToolCall("register_hotkeys"));
    host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
    // A settings change re-registers at once, before the first answer came.
    host->notify("menu", {{"id", "delay3"}});
    ASSERT_EQ(host->waitToolCalls("register_hotkeys", 2).size(), 2u);
    ASSERT_TRUE(host->process().waitForLog("Quillet's tool register_hotkeys failed: refused"));
    // The tray menu answer comes after the stale answer was handled: no notice in between.
    const auto menu = host->request("trayMenu");
    ASSERT_TRUE(menu);
    EXPECT_NE(json::dump(menu->get("result")).find(R"({"checked":true,"id":"delay3","title":"3 秒后截图"})"),
        std::string::npos);
    while (const auto message = host->nextMessage(0ms))
        EXPECT_NE(message->get("method").asString(), "quillet/notify") << json::dump(*message);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(ControllerRun, OwnHotkeysAreGrabbedOnTheServerAndAKeyHeldElsewhereIsReported)
{
    XKeys otherProgram;
    ASSERT_TRUE(otherProgram.grab(ctrlAlt, 'c'));
    writeSettings("Hotkey=Ctrl+Alt+A\nCopyCaptureHotkey=Ctrl+Alt+C\n");
    auto host = start(false);
    EXPECT_EQ(dump(host->waitNotification("quillet/hotkeys")),
        R"({"jsonrpc":"2.0","method":"quillet/hotkeys","params":{"keys":["Ctrl+Alt+A","Ctrl+Alt+C"]}})");
    EXPECT_EQ(dump(host->waitNotification("quillet/notify")),
        R"({"jsonrpc":"2.0","method":"quillet/notify","params":{"text":"“Ctrl+Alt+C” 已被其他程序或系统占用，请换一个。",)"
        R"("title":"快捷键不可用","toast":true}})");
    EXPECT_FALSE(otherProgram.grab(ctrlAlt, 'a')) << "the capture key is not held by the plug-in";
    EXPECT_TRUE(host->toolCalls().empty());
    const auto bye = host->request("shutdown");
    ASSERT_TRUE(bye);
    EXPECT_EQ(host->process().waitExit(), 0);
    EXPECT_TRUE(otherProgram.grab(ctrlAlt, 'a')) << "the capture key was not given back";
    otherProgram.ungrab(ctrlAlt, 'a');
    otherProgram.ungrab(ctrlAlt, 'c');
}

TEST_F(ControllerRun, AnswersTheLauncherTheTrayAndUnknownMethodsAsTheHostExpects)
{
    writeSettings("Hotkey=Ctrl+Alt+A\nScreenAction=none\nDelaySeconds=10\n");
    auto host = start(true);
    struct Case {
        const char* method;
        json::Object params;
        std::string answer;
    };
    const Case cases[] = {
        {"query", {{"text", "截当前屏幕"}},
            R"({"result":{"items":[{"actions":[{"id":"default","title":"开始"}],"favorite":true,"icon":"glyph:U+E722",)"
            R"("id":"captureScreen","subtitle":"选好它，接着标注或调整","title":"截当前屏幕"}]}})"},
        {"query", {{"text", "screenshot"}, {"trigger", "regex"}},
            R"({"result":{"items":[{"actions":[{"id":"default","title":"开始"}],"favorite":true,"icon":"glyph:U+E722",)"
            R"("id":"start","score":100,"subtitle":"快捷键 Ctrl+Alt+A","title":"开始截图"}]}})"},
        {"action", {{"item", json::Object{{"id", "nothing"}}}}, R"({"result":{"effects":[{"type":"hide"}]}})"},
        {"trayMenu", {},
            R"({"result":{"items":[{"id":"capture","title":"开始截图\tCtrl+Alt+A"},{"children":[)"
            R"({"id":"captureCopy","title":"截图并复制"},{"id":"captureWindow","title":"截当前窗口"},)"
            R"({"id":"captureScreen","title":"截当前屏幕"},{"separator":true},{"id":"delay3","title":"3 秒后截图"},)"
            R"({"id":"delay5","title":"5 秒后截图"},{"checked":true,"id":"delay10","title":"10 秒后截图"}],)"
            R"("title":"其他截图方式"},{"separator":true},{"id":"settings","title":"截图设置…"}]}})"},
        {"picture", {{"action", "pin"}}, R"({"result":{"editing":false,"hung":false,"pinned":false}})"},
        {"showSettings", {}, R"({"result":{}})"},
        {"Query", {}, R"({"error":{"code":-32601,"message":"Unknown method: Query"}})"},
    };
    for (const Case& c : cases) {
        auto answer = host->request(c.method, c.params);
        ASSERT_TRUE(answer) << c.method;
        json::Object object = answer->asObject();
        object.erase("id");
        object.erase("jsonrpc");
        EXPECT_EQ(json::dump(json::Value(object)), c.answer) << c.method;
    }
    // There is no settings window in this build: the request says so in the log and shows nothing.
    EXPECT_TRUE(host->process().waitForLog("Screen capture: no settings window:"));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}
