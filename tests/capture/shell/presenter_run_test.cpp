// The presenter and the recorder reached through the controller: the
// launcher's "present", the tray's "record", with the real launcher and
// library under the stand-in host.
#include "controller_run.h"
#include "x_pointer.h"

using namespace qx::testhost;

namespace {

// Window titles carry the application's display name after their own.
std::size_t windowsTitled(pid_t pid, const std::string& title)
{
    std::size_t count = 0;
    for (const PluginWindow& window : pluginWindows(pid))
        count += window.title == title || window.title.rfind(title + " — ", 0) == 0;
    return count;
}

std::string titles(pid_t pid)
{
    std::string all;
    for (const PluginWindow& window : pluginWindows(pid))
        all += "[" + window.title + " " + std::to_string(window.width) + "x" + std::to_string(window.height) + "]";
    return all;
}

std::string itemTitle(StandInHost& host, const char* method, json::Object params, const std::string& id)
{
    const auto answer = host.request(method, std::move(params));
    if (answer)
        for (const json::Value& item : answer->get("result").get("items").asArray())
            if (item.get("id").asString() == id)
                return item.get("title").asString();
    return {};
}

} // namespace

TEST_F(ControllerRun, ThePresentActionStartsAndEndsDrawingTwiceInARow)
{
    writeSettings("PresentHotkey=Ctrl+Alt+D\n");
    auto host = start(true);
    const pid_t pid = host->process().pid();
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "present"}}}}));
        // One ink window for the one monitor, and the toolbar.
        ASSERT_TRUE(eventually([&] {
            return windowsTitled(pid, "演示") == 1 && windowsTitled(pid, "演示工具条") == 1;
        })) << round
            << titles(pid) << host->process().log();
        EXPECT_EQ(itemTitle(*host, "query", {{"text", "present"}}, "present"), "结束演示");
        EXPECT_EQ(itemTitle(*host, "trayMenu", {}, "present"), "结束演示\tCtrl+Alt+D");
        ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "present"}}}}));
        ASSERT_TRUE(eventually([&] { return windowsTitled(pid, "演示") + windowsTitled(pid, "演示工具条") == 0; }))
            << round;
        EXPECT_EQ(itemTitle(*host, "trayMenu", {}, "present"), "演示 / 白板\tCtrl+Alt+D");
    }
    // The present hotkey opens it too; shutting down closes it.
    ASSERT_TRUE(host->waitToolCall("register_hotkeys"));
    host->notify("hotkey", {{"key", "Ctrl+Alt+D"}});
    ASSERT_TRUE(eventually([&] { return windowsTitled(pid, "演示") == 1; }));
    ASSERT_TRUE(host->request("shutdown"));
    EXPECT_EQ(host->process().waitExit(), 0);
    // Closing kept the tool and its styles in the presenter's own settings file.
    const std::string ini = readFile(data / "presenter.ini");
    for (const char* line : {"[Presenter]", "\nStyles=", "\nTool="})
        EXPECT_NE(ini.find(line), std::string::npos) << line << "\n" << ini;
}

TEST_F(ControllerRun, RecordFromTheTrayOpensTheRecordingPanelForThePickedRegion)
{
    writeSettings("RecordingFormat=1\nRecordingCountdown=false\n");
    auto host = start(true);
    const pid_t pid = host->process().pid();
    EXPECT_EQ(itemTitle(*host, "query", {{"text", "录屏"}, {"trigger", "regex"}}, "record"), "录屏");
    EXPECT_EQ(itemTitle(*host, "trayMenu", {}, "record"), "录屏");
    movePointer(50, 50);
    host->notify("menu", {{"id", "record"}});
    // The overlay covers the screen and takes the pointer; the user drags the region to record.
    ASSERT_TRUE(eventually([&] { return overlayTakesThePointer(pid); }));
    dragLeft({{200, 150}, {350, 260}, {520, 380}});
    ASSERT_TRUE(eventually([&] { return windowsTitled(pid, "录屏") == 1; })) << titles(pid) << host->process().log();
    // The overlay is gone and the panel stands beside the region, not over it.
    const std::vector<PluginWindow> shown = pluginWindows(pid);
    EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](const PluginWindow& w) { return w.width >= 1920; }));
    const PluginWindow panel = *std::find_if(
        shown.begin(), shown.end(), [](const PluginWindow& w) { return w.title.rfind("录屏", 0) == 0; });
    const bool apart
        = panel.x >= 520 || panel.x + panel.width <= 200 || panel.y >= 380 || panel.y + panel.height <= 150;
    EXPECT_TRUE(apart) << panel.x << "," << panel.y << " " << panel.width << "x" << panel.height;
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}
