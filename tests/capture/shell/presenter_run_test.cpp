// The presenter and the recorder reached through the controller: the
// launcher's "present", the tray's "record", with the real launcher and
// library under the stand-in host.
#include "controller_run.h"
#include "x_keys.h"
#include "x_pointer.h"

#include "tests/support/small_disk.h"

#include <algorithm>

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

// The data folder on a small disk the test fills once the plug-in runs.
class PresenterOnAFullDisk : public ControllerRun {
protected:
    void SetUp() override
    {
        disk = std::make_unique<qx::testsupport::SmallDisk>(data.path(), "1m");
        ASSERT_TRUE(disk->mounted()) << "no tmpfs over " << data.path();
    }

    // Opens or closes the presenter from the launcher's action and waits for its
    // windows; an opened one is waited on until its drawing window has the keys.
    void present(StandInHost& host, bool open)
    {
        const pid_t pid = host.process().pid();
        ASSERT_TRUE(host.request("action", {{"item", json::Object{{"id", "present"}}}}));
        ASSERT_TRUE(eventually([&] { return (windowsTitled(pid, "Presenter toolbar") == 1) == open; }))
            << titles(pid) << host.process().log();
        if (open) {
            ASSERT_TRUE(eventually([&] {
                const std::uint32_t focus = inputFocus();
                const std::vector<PluginWindow> windows = pluginWindows(pid);
                return std::any_of(windows.begin(), windows.end(), [&](const PluginWindow& w) {
                    return w.id == focus && (w.title == "Presenter" || w.title.rfind("Presenter — ", 0) == 0);
                });
            })) << "the focus is on "
                << inputFocus() << " " << titles(pid);
        }
    }

    std::unique_ptr<qx::testsupport::SmallDisk> disk;
};

const std::string notSaved = "Presenter settings not saved";

} // namespace

// A presenter.ini the full disk refuses keeps what it held; the person is told
// once, in their language, until a write succeeds again.
TEST_F(PresenterOnAFullDisk, ASettingsFileThatCannotBeWrittenKeepsWhatItHeldAndIsToldOnce)
{
    const std::string held = "[Presenter]\nTool=2\n";
    writeFile(data / "presenter.ini", held);
    locale = "en";
    auto host = start(true);
    ASSERT_TRUE(disk->fill());
    // Opening marks the record hint seen, closing keeps the tool and the styles.
    present(*host, true);
    present(*host, false);
    int notices = 0;
    ASSERT_TRUE(eventually([&] { return (notices += noticesTitled(*host, notSaved)) > 0; })) << host->process().log();
    present(*host, true);
    present(*host, false);
    notices += noticesTitled(*host, notSaved);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(readFile(data / "presenter.ini"), held);

    // With room again the next close keeps the styles; a later failure is told again.
    disk->empty();
    present(*host, true);
    present(*host, false);
    ASSERT_TRUE(eventually([&] { return readFile(data / "presenter.ini").find("\nStyles=") != std::string::npos; }));
    EXPECT_EQ(noticesTitled(*host, notSaved), 0);
    // Nothing changed is nothing to write: the person takes the laser before closing.
    ASSERT_TRUE(disk->fill());
    present(*host, true);
    XKeys().type({'x'});
    present(*host, false);
    EXPECT_TRUE(eventually([&] { return noticesTitled(*host, notSaved) == 1; }));
    ASSERT_TRUE(host->request("shutdown"));
    EXPECT_EQ(host->process().waitExit(), 0);
}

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
