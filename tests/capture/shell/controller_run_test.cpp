// The capture controller as the host meets it: the real launcher and library
// under the stand-in host, on the test's own X server.
#include "controller_run.h"
#include "x_keys.h"

#include "qx/platform/registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace qx::testhost;

namespace {

// Mod1 is the modifier that Alt is bound to on the usual X keymap.
constexpr uint16_t ctrlAlt = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

// Another program's window in front, covering the whole screen (the active
// window as the root's _NET_ACTIVE_WINDOW names it), until destroyed.
class FullScreenProgram {
public:
    // The window gets a connection of its own, so to the X server it belongs to a client separate
    // from the plug-in.
    FullScreenProgram()
        : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        window_ = xcb_generate_id(c_);
        // Override-redirect keeps a window manager, if there is one, from moving or framing the
        // window, so it really covers the screen from 0,0.
        const uint32_t overrideRedirect = 1;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, screen->width_in_pixels,
            screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT,
            &overrideRedirect);
        // The id is that of the test process, which differs from the plug-in's, so the window
        // counts as another program's.
        const uint32_t pid = uint32_t(::getpid());
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
        xcb_map_window(c_, window_);
        // Naming the active window is normally a window manager's part; here the test sets the
        // root property itself.
        xcb_change_property(
            c_, XCB_PROP_MODE_REPLACE, root_, atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window_);
        // Requests are only queued until something sends them. Waiting for the reply to this
        // harmless one makes sure that the server has handled all earlier ones, so the window is
        // up when the constructor returns. The reply is allocated by xcb and belongs to the
        // caller.
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~FullScreenProgram()
    {
        xcb_delete_property(c_, root_, atom("_NET_ACTIVE_WINDOW"));
        xcb_destroy_window(c_, window_);
        xcb_disconnect(c_);
    }

private:
    // Waits for the server's reply. The 0 asks the server to create the atom if it does not exist
    // yet, and a missing reply gives XCB_ATOM_NONE. The reply must be freed on either path, which
    // free allows for null.
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply
            = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    // Owned by the object from constructor to destructor. The root and window members are only ids
    // on the server and need no freeing here.
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
};

} // namespace

TEST_F(ControllerRun, WithTheHostsHotkeysAnnouncesRegistersAndClearsThemOnceAtTheEnd)
{
    // The plug-in can be ended by a shutdown request followed by the end of its input, or by the
    // end of input alone. Both ways must clear the hotkeys and exit with 0.
    for (const bool byRequest : {true, false}) {
        writeSettings("Hotkey=Ctrl+Alt+A\nCopyCaptureHotkey=Ctrl+Alt+C\nPinsHotkey=Ctrl+Alt+P\n");
        // The tool call succeeds as a whole but carries an error for one key, so a single notice
        // is expected, for Ctrl+Alt+C.
        auto host = start(true, ToolAnswer::ok(json::Object{{"errors", json::Object{{"Ctrl+Alt+C", 1409}}}}));
        // The order is not that of the settings file: the pins key comes before the copy key
        // although it is written last.
        EXPECT_EQ(dump(host->waitNotification("quillet/hotkeys")),
            R"({"jsonrpc":"2.0","method":"quillet/hotkeys","params":{"keys":["Ctrl+Alt+A","Ctrl+Alt+P","Ctrl+Alt+C"]}})");
        EXPECT_EQ(dump(host->waitToolCall("register_hotkeys")), R"({"keys":["Ctrl+Alt+A","Ctrl+Alt+P","Ctrl+Alt+C"]})");
        EXPECT_EQ(dump(host->waitNotification("quillet/notify")),
            R"({"jsonrpc":"2.0","method":"quillet/notify","params":{"text":"“Ctrl+Alt+C” 已被其他程序或系统占用，请换一个。",)"
            R"("title":"快捷键不可用","toast":true}})");
        if (byRequest) {
            const auto bye = host->request("shutdown");
            // The answer's result is an empty object. Without an answer dump prints "(nothing)",
            // which makes the failure readable.
            EXPECT_EQ(dump(bye ? std::optional(bye->get("result")) : std::nullopt), "{}");
        }
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0) << byRequest;
        // The first call registered the three keys; the second was sent on the way out and empties
        // the list. It is looked at after the exit, when the plug-in can send nothing more.
        const std::vector<json::Value> calls = host->waitToolCalls("register_hotkeys", 2);
        ASSERT_EQ(calls.size(), 2u) << byRequest;
        EXPECT_EQ(json::dump(calls[1]), R"({"keys":[]})");
    }
}

TEST_F(ControllerRun, ALateRegisterAnswerOfAnOlderGenerationIsIgnored)
{
    writeSettings("Hotkey=Ctrl+Alt+A\n");
    // The refusal is held back for 1.5 seconds, long enough for a second registration to overtake
    // it.
    ToolAnswer slow = ToolAnswer::error(5, "refused");
    slow.delay = 1500ms;
    auto host = start(true, slow);
    ASSERT_TRUE(host->waitToolCall("register_hotkeys"));
    // Set only after the first call has arrived, so that call keeps the slow refusal and the next
    // one gets the quick success. Swapping these two steps could give the first call the wrong
    // answer.
    host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
    // A settings change re-registers at once, before the first answer came.
    host->notify("menu", {{"id", "delay3"}});
    ASSERT_EQ(host->waitToolCalls("register_hotkeys", 2).size(), 2u);
    // The log line proves that the old refusal did reach the plug-in. Without this wait the test
    // could pass merely because it had not come yet.
    ASSERT_TRUE(host->process().waitForLog("Quillet's tool register_hotkeys failed: refused"));
    // The tray menu answer comes after the stale answer was handled: no notice in between.
    const auto menu = host->request("trayMenu");
    ASSERT_TRUE(menu);
    EXPECT_NE(json::dump(menu->get("result")).find(R"({"checked":true,"id":"delay3","title":"3 秒后截图"})"),
        std::string::npos);
    // Everything sent before the tray answer is already queued, so a zero wait is enough to drain
    // it. A notice here would mean that the stale refusal was taken for the current keys.
    while (const auto message = host->nextMessage(0ms))
        EXPECT_NE(message->get("method").asString(), "quillet/notify") << json::dump(*message);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(ControllerRun, OwnHotkeysAreGrabbedOnTheServerAndAKeyHeldElsewhereIsReported)
{
    // X lets only one client grab a given key combination. This second client uses that twice: to
    // occupy Ctrl+Alt+C before the plug-in starts, and later to probe whether the plug-in holds
    // Ctrl+Alt+A.
    XKeys otherProgram;
    ASSERT_TRUE(otherProgram.grab(ctrlAlt, 'c'));
    writeSettings("Hotkey=Ctrl+Alt+A\nCopyCaptureHotkey=Ctrl+Alt+C\n");
    // Without the host's hotkeys the plug-in must grab the keys itself, which is why no tool call
    // may have been made further down.
    auto host = start(false);
    EXPECT_EQ(dump(host->waitNotification("quillet/hotkeys")),
        R"({"jsonrpc":"2.0","method":"quillet/hotkeys","params":{"keys":["Ctrl+Alt+A","Ctrl+Alt+C"]}})");
    EXPECT_EQ(dump(host->waitNotification("quillet/notify")),
        R"({"jsonrpc":"2.0","method":"quillet/notify","params":{"text":"“Ctrl+Alt+C” 已被其他程序或系统占用，请换一个。",)"
        R"("title":"快捷键不可用","toast":true}})");
    // The grab is meant to fail: a success would mean that the key was free.
    EXPECT_FALSE(otherProgram.grab(ctrlAlt, 'a')) << "the capture key is not held by the plug-in";
    EXPECT_TRUE(host->toolCalls().empty());
    // The capture key opens the overlay and, while the overlay holds the keyboard, closes it again.
    otherProgram.chord({XKeys::controlL, XKeys::altL}, 'a');
    EXPECT_TRUE(eventually([&] { return showsWindow(host->process().pid()); }));
    otherProgram.chord({XKeys::controlL, XKeys::altL}, 'a');
    EXPECT_TRUE(eventually([&] { return !showsWindow(host->process().pid()); }));
    const auto bye = host->request("shutdown");
    ASSERT_TRUE(bye);
    // The input is still open here, so the shutdown request alone has to end the process.
    EXPECT_EQ(host->process().waitExit(), 0);
    // The same probe as before, now expected to succeed because the plug-in is gone.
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
    // Answers are compared as whole texts, so a change of wording, order or key in the launcher or
    // tray shows here. An action with an unknown id still hides the launcher, and method names are
    // case-sensitive: "Query" gets the JSON-RPC error for an unknown method.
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
            R"({"id":"capturePin","title":"截图并贴图"},)"
            R"({"id":"captureCopy","title":"截图并复制"},{"id":"captureWindow","title":"截当前窗口"},)"
            R"({"id":"captureScreen","title":"截当前屏幕"},{"id":"long","title":"长截图"},{"separator":true},)"
            R"({"id":"delay3","title":"3 秒后截图"},)"
            R"({"id":"delay5","title":"5 秒后截图"},{"checked":true,"id":"delay10","title":"10 秒后截图"}],)"
            R"("title":"其他截图方式"},{"id":"record","title":"录屏"},{"children":[{"id":"ocr","title":"识别屏幕文字"},)"
            R"({"id":"ocrTable","title":"识别屏幕表格"},{"id":"translate","title":"截图翻译"}],"title":"识别和翻译"},)"
            R"({"children":[{"id":"pinLast","title":"贴到屏幕"},{"id":"line","title":"截图晾衣绳"},{"separator":true},)"
            R"({"enabled":false,"id":"hidePins","title":"隐藏全部贴图"},)"
            R"({"enabled":false,"id":"pinsTopmost","title":"全部置顶"},)"
            R"({"enabled":false,"id":"clickThrough","title":"取消所有贴图的穿透（单个：按住 Ctrl 点它）"},)"
            R"({"enabled":false,"id":"closePins","title":"关闭全部贴图"},{"separator":true},)"
            R"({"id":"pinGroupNew","title":"新建分组…"}],"title":"贴图"},)"
            R"({"id":"present","title":"演示 / 白板"},{"separator":true},{"id":"settings","title":"截图设置…"}]}})"},
        {"picture", {{"action", "pin"}}, R"({"result":{"editing":false,"hung":false,"pinned":false}})"},
        {"showSettings", {}, R"({"result":{}})"},
        {"Query", {}, R"({"error":{"code":-32601,"message":"Unknown method: Query"}})"},
    };
    for (const Case& c : cases) {
        auto answer = host->request(c.method, c.params);
        ASSERT_TRUE(answer) << c.method;
        json::Object object = answer->asObject();
        // The id differs from one request to the next and the version field is the same in each,
        // so both are removed before comparing.
        object.erase("id");
        object.erase("jsonrpc");
        EXPECT_EQ(json::dump(json::Value(object)), c.answer) << c.method;
    }
    // The self-test loads each window's component without showing it.
    const auto selfTest = host->request("query", {{"text", " __selftest "}});
    ASSERT_TRUE(selfTest);
    const json::Array& items = selfTest->get("result").get("items").asArray();
    // The items are indexed below, so a different number must stop the test.
    ASSERT_EQ(items.size(), 11u);
    // Finding the text at position 0 is a test for a prefix. It ends after "Qt 6." so that the
    // minor version stays open.
    EXPECT_EQ(json::dump(items[0]).rfind(R"({"id":"CaptureOverlay","subtitle":"Qt 6.)", 0), 0u) << json::dump(items[0]);
    EXPECT_EQ(items[0].get("title").asString(), "ok  CaptureOverlay");
    EXPECT_EQ(items[5].get("title").asString(), "ok  CaptureSettingsWindow");
    // A missing field would read as true through the fallback, so each item has to say false
    // itself.
    for (const json::Value& item : items)
        EXPECT_FALSE(item.get("valid").asBool(true));
    // "showSettings" put the settings window on the screen.
    EXPECT_TRUE(eventually([&] { return showsWindow(host->process().pid()); }));
    // Looked at only after the window has appeared, when a failure to build it would already have
    // been logged.
    EXPECT_EQ(host->process().log().find("Screen capture: no settings window:"), std::string::npos);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(ControllerRun, CapturingTheScreenWithCopyHandsTheHostARawPictureInTheOutFolder)
{
    writeSettings("ScreenAction=copy\n");
    auto host = start(true);
    // The answer only tells the launcher to hide. The picture follows later as a tool call of its
    // own, so the test waits for that separately.
    const auto hide = host->request("action", {{"item", json::Object{{"id", "captureScreen"}}}});
    ASSERT_TRUE(hide);
    EXPECT_EQ(json::dump(hide->get("result")), R"({"effects":[{"type":"hide"}]})");
    const auto copy = host->waitToolCall("clipboard_add_image");
    ASSERT_TRUE(copy);
    const std::string file = copy->get("file").asString();
    // The file must lie in the out folder below the data folder the host handed over at
    // initialization.
    EXPECT_EQ(file.rfind(data / "out/", 0), 0u) << file;
    EXPECT_EQ(file.substr(file.size() - 5), ".qimg");
    EXPECT_TRUE(copy->get("copy").asBool());
    EXPECT_TRUE(copy->get("screenshot").asBool());
    EXPECT_FALSE(copy->get("origin").asString().empty());
    struct stat st { };
    // Checked while the plug-in still runs and again after its exit, so that a clean-up on the way
    // out would be noticed.
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
    // The host keeps the file; the shot is in the capture history too.
    EXPECT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(::stat((data / "capture-history").c_str(), &st), 0);
}

TEST_F(ControllerRun, AFailingCopyToolDeletesThePictureAndCopiesItHere)
{
    writeSettings("ScreenAction=copy\n");
    // The host is put together by hand because start() always answers clipboard_add_image with
    // success.
    auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
    options.environment["HOME"] = home.path();
    StandInHost host(std::move(options));
    host.answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
    host.answerTool("clipboard_add_image", ToolAnswer::error(5, "no clipboard"));
    ASSERT_TRUE(host.initialize({{"dataDir", data.path()}, {"capabilities", json::Object{{"hostHotkeys", true}}}}));
    // The capture is started through the tray's menu notification here, without the launcher's
    // action request.
    host.notify("menu", {{"id", "captureScreen"}});
    const auto copy = host.waitToolCall("clipboard_add_image");
    ASSERT_TRUE(copy);
    // The refusal must have arrived before the file is looked for, otherwise the file could still
    // be there rightly.
    ASSERT_TRUE(host.process().waitForLog("Quillet's tool clipboard_add_image failed: no clipboard"));
    // The next answer comes after the fallback ran.
    ASSERT_TRUE(host.request("trayMenu"));
    struct stat st { };
    // A failing stat means that the file is gone. The path comes from the tool call, so it is
    // exactly the one offered to the host.
    EXPECT_NE(::stat(copy->get("file").asString().c_str(), &st), 0);
    host.process().closeInput();
    EXPECT_EQ(host.process().waitExit(), 0);
}

TEST_F(ControllerRun, TheHostsHotkeyNotificationRunsTheSlotOfItsKey)
{
    writeSettings("Hotkey=Ctrl+Alt+A\n");
    auto host = start(true);
    // The key must be registered before the host reports it, so the test waits for that call
    // first.
    ASSERT_TRUE(host->waitToolCall("register_hotkeys"));
    // Order, case and blanks differ from the setting on purpose: the key has to be matched by what
    // it means, not by its text.
    host->notify("hotkey", {{"key", "alt + CTRL + a"}});
    EXPECT_TRUE(eventually([&] { return showsWindow(host->process().pid()); }));
    host->notify("hotkey", {{"key", "Ctrl+Alt+A"}}); // the capture key again cancels
    EXPECT_TRUE(eventually([&] { return !showsWindow(host->process().pid()); }));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(ControllerRun, GuardedKeysAskForASecondPressOrLetTheKeyGoWhileAProgramFillsTheScreen)
{
    // Plays both the user who presses keys and the other client that probes the grabs. It outlives
    // the two plug-in runs below.
    XKeys user;
    {
        // Both runs share one data folder, and with it the event log, so each waits for an event
        // name of its own.
        writeSettings("Hotkey=Ctrl+Alt+A\nGuardedKeys=1\n");
        auto host = start(false);
        ASSERT_TRUE(host->waitNotification("quillet/hotkeys"));
        // Appears after the keys are announced and, being declared after the host, goes away
        // before it at the end of the block.
        FullScreenProgram game;
        user.chord({XKeys::controlL, XKeys::altL}, 'a');
        ASSERT_TRUE(eventually([&] { return logged("\"capture-hotkey-held\""); }));
        // The first press only asks for the key again.
        const auto hint = [&] {
            const std::vector<PluginWindow> shown = pluginWindows(host->process().pid());
            // all_of is true for an empty list, so the check for at least one window is needed.
            // Requiring the title of every window shown rules out an overlay opened beside the
            // hint.
            return !shown.empty() && std::all_of(shown.begin(), shown.end(), [](const PluginWindow& window) {
                return window.title.rfind("再按一次", 0) == 0;
            });
        };
        EXPECT_TRUE(eventually(hint)) << "the first press went through";
        // The second press, with the hint already up, is the one that goes through.
        user.chord({XKeys::controlL, XKeys::altL}, 'a');
        EXPECT_TRUE(eventually([&] { return showsWindow(host->process().pid()); }));
        user.type({0xff1b});
        EXPECT_TRUE(eventually([&] { return !showsWindow(host->process().pid()); }));
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }
    {
        writeSettings("Hotkey=Ctrl+Alt+A\nGuardedKeys=2\n");
        auto host = start(false);
        ASSERT_TRUE(host->waitNotification("quillet/hotkeys"));
        // Shows that the plug-in holds the key before the program comes to the front; otherwise
        // the successful grab below would prove nothing.
        EXPECT_FALSE(user.grab(ctrlAlt, 'a'));
        // Held by pointer so that the program can leave in the middle of the block while the
        // plug-in keeps running.
        auto game = std::make_unique<FullScreenProgram>();
        // The key goes back to the program in front, and comes back when it leaves.
        ASSERT_TRUE(eventually([&] { return user.grab(ctrlAlt, 'a'); }));
        // The probe has to give the key up again. While this client holds it, the plug-in could
        // not take it back.
        user.ungrab(ctrlAlt, 'a');
        EXPECT_TRUE(eventually([&] { return logged("\"capture-hotkeys-let-go\""); }));
        game.reset();
        // The event log reports the return of the keys as well, so the test can wait for it
        // without touching the key.
        ASSERT_TRUE(eventually([&] { return logged("\"let_go\":false"); }));
        // Answered after the pass that took the key back.
        ASSERT_TRUE(host->request("trayMenu"));
        EXPECT_FALSE(user.grab(ctrlAlt, 'a'));
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }
}

TEST_F(ControllerRun, TheLooksLocaleIsLoadedOnlyWhenItChanges)
{
    auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
    options.environment["HOME"] = home.path();
    StandInHost host(std::move(options));
    ASSERT_TRUE(host.initialize({{"dataDir", data.path()}, {"locale", "en"}}));
    // The locale is the one already in use and only another field differs, so this must not
    // install the translation again.
    host.notify("appearance", {{"locale", "en"}, {"uiSize", "large"}});
    host.notify("appearance", {{"locale", "ru"}});
    // The notifications are handled in order, so once Russian is installed, any repeated loading
    // of English would already be in the log.
    ASSERT_TRUE(host.process().waitForLog("Translation: installed :/i18n/capture_ru.qm"));
    const std::string log = host.process().log();
    const std::string english = "Translation: installed :/i18n/capture_en.qm";
    // Exactly one occurrence is wanted: the first must exist, and a search from just behind it
    // must find nothing.
    const std::size_t first = log.find(english);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.find(english, first + 1), std::string::npos) << log;
    host.process().closeInput();
    EXPECT_EQ(host.process().waitExit(), 0);
}

namespace {

// The desktop's settings of a private profile (the keyfile store), through the gsettings program.
std::string gsettings(const std::string& home, std::vector<std::string> arguments, int* exitCode = nullptr)
{
    PluginProcess::Options options;
    options.program = "/usr/bin/gsettings";
    options.arguments = std::move(arguments);
    // The keyfile backend stores the settings in a file below the given home's config folder, so
    // the settings of whoever runs the tests stay untouched.
    options.environment = {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/config"}, {"GSETTINGS_BACKEND", "keyfile"}};
    options.unset = {"DBUS_SESSION_BUS_ADDRESS", "QX_PLATFORM_ROOT"};
    PluginProcess process(options);
    const std::optional<std::string> line = process.nextLine();
    const std::optional<int> code = process.waitExit();
    if (exitCode)
        *exitCode = code.value_or(-1);
    return line.value_or("");
}

} // namespace

TEST_F(ControllerRun, PrintIsTakenFromTheDesktopsScreenshotBindingAndGivenBackAtTheEnd)
{
    const std::string binding[] = {"org.gnome.shell.keybindings", "show-screenshot-ui"};
    int installed = -1;
    // Reading the binding once shows whether the program and its schema are there. If not, the
    // exit code is not 0 and the test is skipped, since there would be nothing to take Print from.
    gsettings(home.path(), {"get", binding[0], binding[1]}, &installed);
    if (installed != 0)
        GTEST_SKIP() << "GNOME's shell key bindings are not installed";
    // The second binding is there to show that only Print is removed and the rest stays.
    gsettings(home.path(), {"set", binding[0], binding[1], "['Print', '<Super>p']"});
    writeSettings("PrintScreen=true\n");
    auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
    // These must match what gsettings() sets up, or the plug-in and the test would look at
    // different stores.
    options.environment["HOME"] = home.path();
    options.environment["XDG_CONFIG_HOME"] = home / "config";
    options.environment["GSETTINGS_BACKEND"] = "keyfile";
    options.unset = {"DBUS_SESSION_BUS_ADDRESS", "QX_PLATFORM_ROOT"};
    StandInHost host(std::move(options));
    ASSERT_TRUE(host.initialize({{"dataDir", data.path()}}));
    // Each call starts a gsettings process, so the polling below reads the store afresh every
    // time.
    const auto current = [&] { return gsettings(home.path(), {"get", binding[0], binding[1]}); };
    EXPECT_TRUE(eventually([&] { return current() == "['<Super>p']"; })) << current();
    // While Print is taken, the settings file keeps a note of the earlier state. It has to be gone
    // after the exit.
    EXPECT_TRUE(
        eventually([&] { return readFile(data / "capture.ini").find("PrintScreenBefore=1") != std::string::npos; }));

    // The desktop's keyboard settings give Print back to its screenshot tool: the plug-in takes it again.
    gsettings(home.path(), {"set", binding[0], binding[1], "['<Super>p', 'Print']"});
    EXPECT_TRUE(host.process().waitForLog("PrtScn: taken back from the Snipping Tool (value was 1)"));
    EXPECT_TRUE(eventually([&] { return current() == "['<Super>p']"; })) << current();

    host.process().closeInput();
    EXPECT_EQ(host.process().waitExit(), 0);
    // The first take found Print in front and the second found it last. The expected order is that
    // of the second.
    EXPECT_EQ(current(), "['<Super>p', 'Print']") << "given back as the last take found it";
    EXPECT_EQ(readFile(data / "capture.ini").find("PrintScreenBefore=1"), std::string::npos);
}

TEST_F(ControllerRun, PrintScreenIsTakenFromTheSnippingToolWhileItsSlotIsOnAndGivenBackAtTheEnd)
{
    // An empty root of its own keeps the value read and written here apart from anything outside
    // the test.
    TempFolder platformRoot;
    ::setenv("QX_PLATFORM_ROOT", platformRoot.path().c_str(), 1);
    // Reads the value inside the test process, through the same root the plug-in is given below.
    // It is empty as long as the value does not exist, so callers check it before they read the
    // number.
    const auto value = [] {
        return qx::platform::readRegistryValue(
            qx::platform::RegistryHive::CurrentUser, "Control Panel\\Keyboard", "PrintScreenKeyForSnippingEnabled");
    };
    writeSettings("PrintScreen=true\n");
    auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
    options.environment["HOME"] = home.path();
    options.environment["QX_PLATFORM_ROOT"] = platformRoot.path();
    StandInHost host(std::move(options));
    ASSERT_TRUE(host.initialize({{"dataDir", data.path()}}));
    EXPECT_EQ(dump(host.waitNotification("quillet/hotkeys")),
        R"({"jsonrpc":"2.0","method":"quillet/hotkeys","params":{"keys":["PrintScreen"]}})");
    // Taking the key shows as a value of 0, where there was no value before.
    ASSERT_TRUE(eventually([&] { return value() && value()->number == 0; }));
    // The absence itself is noted, so that the end can remove the value instead of leaving some
    // number behind.
    EXPECT_TRUE(eventually(
        [&] { return readFile(data / "capture.ini").find("PrintScreenBefore=absent") != std::string::npos; }));

    // Something gives the key back to the Snipping Tool: the plug-in takes it again.
    qx::platform::writeRegistryValue(qx::platform::RegistryHive::CurrentUser, "Control Panel\\Keyboard",
        "PrintScreenKeyForSnippingEnabled", qx::platform::RegistryValue::dword(1));
    EXPECT_TRUE(host.process().waitForLog("PrtScn: taken back from the Snipping Tool (value was 1)"));
    // The log line alone is not enough; the value has to be 0 again as well.
    EXPECT_TRUE(eventually([&] { return value() && value()->number == 0; }));

    host.process().closeInput();
    EXPECT_EQ(host.process().waitExit(), 0);
    // The second take found 1, yet what comes back is the state before the first: no value at all.
    // This differs from the desktop binding above, where the last state found is restored.
    EXPECT_FALSE(value()) << "the value the plug-in found (none) is not back";
    EXPECT_EQ(readFile(data / "capture.ini").find("PrintScreenBefore=absent"), std::string::npos);
    ::unsetenv("QX_PLATFORM_ROOT");
}
