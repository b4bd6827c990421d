// Pins as the host and the user reach them: "picture" requests, the pin key,
// the tray's pin items, the launcher's groups and pins kept across restarts,
// with the real launcher and library under the stand-in host.
#include "controller_run.h"
#include "test_pictures.h"
#include "x_keys.h"
#include "x_pointer.h"

#include <QtGui/QColor>
#include <QtGui/QImage>

#include <algorithm>
#include <filesystem>

using namespace qx::testhost;

namespace {

// The second string of WM_CLASS on a pin window. pinsOf keeps the windows that carry it, and the
// edit test uses it the other way round, to tell the editor from a pin.
constexpr const char* pinClass = "Quillet.Pin";

// Writes a one-colour PNG. A failed save is recorded as a test failure but does not stop the test,
// and the path comes back either way.
std::string writePicture(const std::string& path, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG"));
    return path;
}

class PinsRun : public ControllerRun {
protected:
    // pluginWindows lists viewable windows, so a pin that is hidden but still exists is not
    // counted. The hide and edit checks rely on that.
    std::vector<PluginWindow> pinsOf(StandInHost& host) { return pluginWindows(host.process().pid(), pinClass); }

    bool pinCountIs(StandInHost& host, std::size_t count)
    {
        // Lists the windows anew at each look, since pins open and close in another process some
        // time after the message that asked for it. The match is exact: one pin too many fails
        // like one too few.
        return eventually([&] { return pinsOf(host).size() == count; });
    }

    // The next "quillet/notify" as {title, text}.
    static std::pair<std::string, std::string> notice(StandInHost& host)
    {
        const auto message = host.waitNotification("quillet/notify");
        // Without a message the result is a pair of empty strings, so the caller's comparison
        // fails and prints instead of reading a missing value.
        if (!message)
            return {};
        return {message->get("params").get("title").asString(), message->get("params").get("text").asString()};
    }

    // Asks for a fresh menu at each call, because titles and enabled states follow the pins open
    // at that moment. A value fetched before a pin was closed tells nothing about the menu after
    // it.
    static json::Value pinSubmenu(StandInHost& host)
    {
        const auto menu = host.request("trayMenu");
        if (menu)
            for (const json::Value& entry : menu->get("result").get("items").asArray())
                if (entry.get("title").asString() == "贴图")
                    return entry.get("children");
        // A failed request and a menu without the pin entry both end here. The callers then find
        // no children in the value.
        return json::Value();
    }

    // An item without an "enabled" member counts as enabled, while an id that is not in the list
    // counts as disabled.
    static bool enabled(const json::Value& children, const std::string& id)
    {
        for (const json::Value& item : children.asArray())
            if (item.get("id").asString() == id)
                return item.get("enabled").asBool(true);
        return false;
    }

    // Source pictures live apart from the plug-in's data folder, so the counts of files under data
    // are not disturbed by them.
    TempFolder files;
};

} // namespace

TEST_F(PinsRun, PictureRequestsPinAFileAndATextAndTellWhatCouldNotBePinned)
{
    // Settings are written before start, so the plug-in finds them when it comes up. The test of
    // kept pins is the one that writes none and expects its pin back.
    writeSettings("PinKeep=false\n");
    const std::string png = writePicture(files / "shot.png", 200, 120);
    writeFile(files / "broken.png", "not a picture");
    // The pin is centred on the pointer, so the pointer has to be in place before the request. A
    // bare 200x120 picture around 700,500 would cover x 600 to 800 and y 440 to 560.
    movePointer(700, 500);
    auto host = start(true);

    const auto pinned = host->request("picture", {{"action", "pin"}, {"file", png}});
    ASSERT_TRUE(pinned);
    // The reply for a file says "pinned":false although the pin does appear, so success is read
    // from the window count. The reply for a text further down says true.
    EXPECT_EQ(json::dump(pinned->get("result")), R"({"editing":false,"hung":false,"pinned":false})");
    ASSERT_TRUE(pinCountIs(*host, 1));
    const PluginWindow pin = pinsOf(*host).front();
    // rfind with position 0 can match at the very start alone, which makes it a prefix test. The
    // rest of the title is left open.
    EXPECT_EQ(pin.title.rfind("Quillet 贴图", 0), 0u) << pin.title;
    // The framed picture, centred on the pointer.
    EXPECT_GE(pin.width, 200);
    EXPECT_GE(pin.height, 120);
    // The frame's width is not fixed here, so the centre is compared and not the corner. Two
    // pixels of slack cover halving an odd size: a pin at 598 that is 205 wide gives 598 + 102 =
    // 700.
    EXPECT_LE(std::abs(pin.x + pin.width / 2 - 700), 2) << pin.x << " " << pin.width;
    EXPECT_LE(std::abs(pin.y + pin.height / 2 - 500), 2) << pin.y << " " << pin.height;

    const auto text = host->request("picture", {{"action", "pinText"}, {"text", "明天十点开会\nRoom 4"}});
    ASSERT_TRUE(text);
    EXPECT_EQ(json::dump(text->get("result")), R"({"editing":false,"hung":false,"pinned":true})");
    ASSERT_TRUE(pinCountIs(*host, 2));

    // A request that must pin nothing, with the title and text of the notice that tells the user
    // why.
    struct Refused {
        json::Object params;
        std::pair<std::string, std::string> notice;
    } refused[] = {
        {{{"action", "pin"}, {"file", files / "broken.png"}}, {"没能贴到屏幕", "读不出这张图片。"}},
        {{{"action", "pinText"}, {"text", "  \n\t \n"}}, {"贴图", "这段文字只有空白，没有可贴的内容。"}},
    };
    // The notice is read before the next request goes out, which ties each reason to its own
    // request.
    for (const Refused& r : refused) {
        ASSERT_TRUE(host->request("picture", r.params));
        EXPECT_EQ(notice(*host), r.notice);
    }
    // Neither refusal may leave a window behind: the file's pin and the text's pin are still the
    // two on screen.
    EXPECT_EQ(pinsOf(*host).size(), 2u);

    // The tray's pin items act on the open pins.
    json::Value items = pinSubmenu(*host);
    for (const char* id : {"hidePins", "pinsTopmost", "closePins"})
        EXPECT_TRUE(enabled(items, id)) << id;
    EXPECT_FALSE(enabled(items, "clickThrough"));
    // The same id hides and shows: the first use takes both pins off the screen, the menu then
    // offers to show them all, and the second use brings both back. Hiding therefore must not
    // close them, or the count could not return to 2.
    host->notify("menu", {{"id", "hidePins"}});
    EXPECT_TRUE(pinCountIs(*host, 0));
    EXPECT_NE(json::dump(pinSubmenu(*host)).find("显示全部贴图"), std::string::npos);
    host->notify("menu", {{"id", "hidePins"}});
    EXPECT_TRUE(pinCountIs(*host, 2));
    host->notify("menu", {{"id", "closePins"}});
    EXPECT_TRUE(pinCountIs(*host, 0));
    // The menu is fetched again, because the items read earlier still describe the time when two
    // pins were open.
    EXPECT_FALSE(enabled(pinSubmenu(*host), "closePins"));
    // The end of its input is an orderly end for the plug-in, with the same exit code 0 as after a
    // "shutdown" request.
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(PinsRun, ThePinKeyBringsBackAClosedPinAndSaysWhenNothingIsLeft)
{
    writeSettings("PinKeep=false\nLastPinHotkey=Ctrl+Alt+V\n");
    const std::string png = writePicture(files / "shot.png", 160, 90);
    movePointer(600, 400);
    auto host = start(true);
    // The key is sent once the plug-in has asked the host to register its hotkeys, in the order a
    // real host would keep.
    ASSERT_TRUE(host->waitToolCall("register_hotkeys"));

    // Nothing on the clipboard, nothing pinned before.
    host->notify("hotkey", {{"key", "Ctrl+Alt+V"}});
    // This has to come before the picture is pinned: once there is a recent shot, the same key
    // pins it instead of giving this notice.
    EXPECT_EQ(notice(*host),
        std::make_pair(
            std::string("贴图"), std::string("剪贴板里没有可用图片或文字，也没有最近截图。请先复制，或截一张。")));

    ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", png}}));
    ASSERT_TRUE(pinCountIs(*host, 1));
    // Place and size are noted while the pin is open, as its window is gone after the close and
    // the new pin has another one.
    const PluginWindow first = pinsOf(*host).front();
    host->notify("menu", {{"id", "closePins"}});
    ASSERT_TRUE(pinCountIs(*host, 0));

    // The closed pin went into the recent shots: the key pins it again where it was.
    host->notify("hotkey", {{"key", "Ctrl+Alt+V"}});
    ASSERT_TRUE(pinCountIs(*host, 1));
    const PluginWindow again = pinsOf(*host).front();
    EXPECT_EQ(std::make_pair(again.x, again.y), std::make_pair(first.x, first.y));
    EXPECT_EQ(std::make_pair(again.width, again.height), std::make_pair(first.width, first.height));

    // Every recent shot is open now.
    host->notify("hotkey", {{"key", "Ctrl+Alt+V"}});
    EXPECT_EQ(notice(*host), std::make_pair(std::string("贴图"), std::string("历史截图已全部贴在屏幕上。")));
    // The notice came instead of a second copy of the same shot, so the count stays at 1.
    EXPECT_EQ(pinsOf(*host).size(), 1u);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(PinsRun, KeptPinsComeBackAfterARestartAtTheirPlaceAndClosingDeletesTheirFiles)
{
    const std::string png = writePicture(files / "kept.png", 180, 100);
    movePointer(500, 300);
    // Declared outside the block so that it outlives the first host. The block ends that host
    // before a second one starts on the same data folder.
    PluginWindow before;
    {
        auto host = start(true);
        ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", png}}));
        ASSERT_TRUE(pinCountIs(*host, 1));
        before = pinsOf(*host).front();
        // The pin's window can be on screen before its entry is on disk. Waiting for the index to
        // hold items keeps the shutdown from being the thing under test.
        ASSERT_TRUE(
            eventually([&] { return readFile(data / "pins/index.json").find("\"items\"") != std::string::npos; }));
        const auto bye = host->request("shutdown");
        ASSERT_TRUE(bye);
        EXPECT_EQ(host->process().waitExit(), 0);
    }
    // Counts the pictures and leaves out index.json, which lies in the same folder. The folder has
    // to exist, since directory_iterator throws on a missing one.
    const auto keptFiles = [&] {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(data / "pins"))
            count += entry.path().extension() == ".png";
        return count;
    };
    ASSERT_GE(keptFiles(), 1u);
    // The pointer moves away so that a pin placed by the pointer would be noticed. Without its
    // frame the 180x100 picture lay at 410,250 around 500,300, while around 100,100 it would lie
    // at 10,50.
    movePointer(100, 100);
    auto host = start(true);
    ASSERT_TRUE(pinCountIs(*host, 1)) << host->process().log();
    const PluginWindow after = pinsOf(*host).front();
    EXPECT_EQ(std::make_pair(after.x, after.y), std::make_pair(before.x, before.y));
    EXPECT_EQ(std::make_pair(after.width, after.height), std::make_pair(before.width, before.height));
    host->notify("menu", {{"id", "closePins"}});
    ASSERT_TRUE(pinCountIs(*host, 0));
    // The files may go a little after the window, so their number is polled down to 0.
    EXPECT_TRUE(eventually([&] { return keptFiles() == 0; }));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(PinsRun, AGroupMadeFromTheLauncherIsStoredAndShownInTheTray)
{
    writeSettings("PinKeep=false\nPinGroupHotkey=Ctrl+Alt+G\n");
    auto host = start(true);
    ASSERT_TRUE(host->waitToolCall("register_hotkeys"));
    host->notify("hotkey", {{"key", "Ctrl+Alt+G"}});
    // With the default group alone there is nothing to switch to, and the key says so instead of
    // staying silent.
    EXPECT_EQ(notice(*host),
        std::make_pair(std::string("贴图分组"), std::string("还没有其他贴图分组，可在贴图右键菜单或截图设置里新建。")));
    const auto query = host->request("query", {{"text", "group Work"}});
    ASSERT_TRUE(query);
    // The typed name travels inside the item's id, after the colon. That is why the action below
    // can be run with the id alone.
    const std::string items = json::dump(query->get("result"));
    EXPECT_NE(items.find(R"("id":"pinGroupCreate:Work")"), std::string::npos) << items;

    ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "pinGroupCreate:Work"}}}}));
    EXPECT_EQ(notice(*host), std::make_pair(std::string("贴图分组"), std::string("已新建并切换到分组「Work」")));
    const auto menu = host->request("trayMenu");
    ASSERT_TRUE(menu);
    // In the raw literal \t is a backslash and a t, which is how the dumped JSON writes the tab
    // between the title and its key. A real tab here would never match.
    EXPECT_NE(json::dump(menu->get("result")).find(R"("title":"贴图分组（Work）\tCtrl+Alt+G")"), std::string::npos);
    // The group key goes on to the next group, the default one.
    host->notify("hotkey", {{"key", "Ctrl+Alt+G"}});
    EXPECT_EQ(notice(*host), std::make_pair(std::string("贴图分组"), std::string("已切换到「默认」（暂无贴图）")));
    // With two groups the key wraps round: Work, default, Work. The active group is Work again at
    // this point, which the stored setting below depends on.
    host->notify("hotkey", {{"key", "Ctrl+Alt+G"}});
    EXPECT_EQ(notice(*host), std::make_pair(std::string("贴图分组"), std::string("已切换到「Work」（暂无贴图）")));
    // The same name again is refused with the groups' own reason.
    ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "pinGroupCreate:Work"}}}}));
    EXPECT_EQ(notice(*host), std::make_pair(std::string("贴图分组"), std::string("已有同名分组")));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
    // Read after the process has ended, so that whatever it still writes on its way out is in the
    // file.
    const std::string ini = readFile(data / "capture.ini");
    EXPECT_NE(ini.find("Work"), std::string::npos) << ini;
    // The active group is stored by an id and not by its name. It is the id of Work, to which the
    // last switch went; the refused duplicate after it did not change that.
    EXPECT_NE(ini.find("ActivePinGroup=g1"), std::string::npos) << ini;
}

TEST_F(PinsRun, ACaptureFinishedWithThePinActionPinsItWhereItWas)
{
    writeSettings("PinKeep=false\nScreenAction=pin\n");
    movePointer(400, 300);
    auto host = start(true);
    ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "captureScreen"}}}}));
    // The whole screen pinned over itself, and kept among the recent shots with the host's copy.
    ASSERT_TRUE(pinCountIs(*host, 1)) << host->process().log();
    const PluginWindow pin = pinsOf(*host).front();
    // The frame may reach past the edges, so the pin has to cover the 1920x1080 screen and not
    // match it. At x -2 and 1924 wide, for example, its right edge is at 1922 and both checks
    // hold.
    EXPECT_LE(pin.x, 0);
    EXPECT_LE(pin.y, 0);
    EXPECT_GE(pin.x + pin.width, 1920);
    EXPECT_GE(pin.y + pin.height, 1080);
    host->notify("menu", {{"id", "closePins"}});
    ASSERT_TRUE(pinCountIs(*host, 0));
    // Closing must leave the shot among the recent ones, or this item would have nothing to bring
    // back.
    host->notify("menu", {{"id", "pinLast"}});
    EXPECT_TRUE(pinCountIs(*host, 1));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(PinsRun, AfterARestartThePinKeyPinsTheLastShotOfTheCaptureHistory)
{
    // Copying instead of pinning means the first run leaves no pin, so the one seen after the
    // restart can come from the capture history alone.
    writeSettings("PinKeep=false\nScreenAction=copy\nLastPinHotkey=Ctrl+Alt+V\n");
    {
        auto host = start(true);
        ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "captureScreen"}}}}));
        ASSERT_TRUE(host->waitToolCall("clipboard_add_image"));
        // The second process knows the shot from disk, and the file may be written after the
        // clipboard call. Shutting down before it is there would leave the key nothing to pin.
        ASSERT_TRUE(eventually([&] {
            // The order matters: is_empty throws on a path that does not exist, and the folder may
            // not have been made yet.
            return std::filesystem::exists(data / "capture-history")
                && !std::filesystem::is_empty(std::filesystem::path(data / "capture-history"));
        }));
        ASSERT_TRUE(host->request("shutdown"));
        EXPECT_EQ(host->process().waitExit(), 0);
    }
    auto host = start(true);
    ASSERT_TRUE(host->waitToolCall("register_hotkeys"));
    host->notify("hotkey", {{"key", "Ctrl+Alt+V"}});
    ASSERT_TRUE(pinCountIs(*host, 1)) << host->process().log();
    const PluginWindow pin = pinsOf(*host).front();
    // The restored picture has the full screen's size and not that of a thumbnail; the frame may
    // add to it.
    EXPECT_GE(pin.width, 1920);
    EXPECT_GE(pin.height, 1080);
    // That shot is now among the recent shots and open.
    host->notify("hotkey", {{"key", "Ctrl+Alt+V"}});
    EXPECT_EQ(notice(*host), std::make_pair(std::string("贴图"), std::string("历史截图已全部贴在屏幕上。")));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(PinsRun, TheTraysGroupPromptMakesAndRenamesAGroupTypedByTheUser)
{
    writeSettings("PinKeep=false\n");
    auto host = start(true);
    const pid_t pid = host->process().pid();
    // The prompt with that title is shown and has the keyboard.
    const auto prompt = [&](const std::string& title) {
        return eventually([&] {
            const auto windows = pluginWindows(pid);
            const std::uint32_t focus = inputFocus();
            return std::any_of(windows.begin(), windows.end(),
                [&](const PluginWindow& w) { return w.title.rfind(title, 0) == 0 && w.id == focus; });
        });
    };
    // The entry is found by the start of its title, because the name of the active group follows
    // in brackets and is what the callers want to read.
    const auto groupMenuTitle = [&] {
        const auto menu = host->request("trayMenu");
        // A failed request is walked as an empty array and gives an empty title, which matches
        // none of the expected ones.
        for (const json::Value& entry : menu ? menu->get("result").get("items").asArray() : json::Array{})
            if (entry.get("title").asString().rfind("贴图分组", 0) == 0)
                return entry.get("title").asString();
        return std::string();
    };
    XKeys user;
    host->notify("menu", {{"id", "pinGroupNew"}});
    ASSERT_TRUE(prompt("新建贴图分组"));
    user.type({0xff0d}); // Return takes the suggested name
    EXPECT_EQ(notice(*host), std::make_pair(std::string("贴图分组"), std::string("已新建并切换到分组「分组 1」")));
    // The first prompt has to be gone before the next one is asked for, so that its window cannot
    // be taken for the second.
    EXPECT_TRUE(eventually([&] { return !showsWindow(pid); }));
    // No group key is set in this test, so the title ends after the name, without the tab and key
    // seen in the launcher's group test.
    EXPECT_EQ(groupMenuTitle(), "贴图分组（分组 1）");

    host->notify("menu", {{"id", "pinGroupRename"}});
    ASSERT_TRUE(prompt("重命名贴图分组"));
    // Keysyms of plain Latin letters equal their character codes. The typed letters replace the
    // selected name; were it not selected, the old name would remain in the result.
    user.type({'w', 'o', 'r', 'k', 0xff0d}); // the name field comes selected
    EXPECT_TRUE(eventually([&] { return groupMenuTitle() == "贴图分组（work）"; })) << groupMenuTitle();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(PinsRun, PinRequestsAppearInTheirOrderThoughALaterFileLoadsFirst)
{
    writeSettings("PinKeep=false\n");
    // Noise hardly compresses, and 2400x1500 is 3,600,000 pixels against 1,200 in the quick
    // picture. The third file can thus be decoded well before the first.
    const std::string slow = writeNoise(files / "slow.png", 2400, 1500);
    const std::string quick = writePicture(files / "quick.png", 40, 30);
    writeFile(files / "broken.png", "not a picture");
    movePointer(900, 500);
    auto host = start(true);
    // The slots give the order in which the pins must appear. The unreadable file sits in the
    // middle on purpose: its failure must not hold back slot 2 behind it.
    for (const auto& [file, slot] : {std::pair{slow, 0}, std::pair{files / "broken.png", 1}, std::pair{quick, 2}})
        ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", file}, {"slot", slot}}));
    // Three requests give two pins, as the broken file ends in a notice.
    ASSERT_TRUE(pinCountIs(*host, 2));
    std::vector<PluginWindow> pins = pinsOf(*host);
    // X gives a client's windows rising ids: the slow file's pin was made first.
    std::sort(pins.begin(), pins.end(), [](const PluginWindow& a, const PluginWindow& b) { return a.id < b.id; });
    // The wide window having the lower id proves that the quick picture waited for the slow one.
    EXPECT_GT(pins[0].width, pins[1].width);
    EXPECT_EQ(notice(*host), std::make_pair(std::string("没能贴到屏幕"), std::string("读不出这张图片。")));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(PinsRun, ThePinKeyOverTheOpenEditorPinsItsPicture)
{
    writeSettings("PinKeep=false\nLastPinHotkey=Ctrl+Alt+V\n");
    const std::string png = writePicture(files / "edited.png", 220, 140);
    auto host = start(true);
    ASSERT_TRUE(host->waitToolCall("register_hotkeys"));
    ASSERT_TRUE(host->request("picture", {{"action", "edit"}, {"file", png}}));
    const pid_t pid = host->process().pid();
    // The key pins the editor's picture while the editor is the active window.
    ASSERT_TRUE(eventually([&] {
        // Any window of the plug-in that has the focus will do here, since no pin is open and the
        // editor is the one it was asked to show.
        const std::vector<PluginWindow> shown = pluginWindows(pid);
        return std::any_of(
            shown.begin(), shown.end(), [](const PluginWindow& window) { return window.id == inputFocus(); });
    }));
    // The plug-in learns of the activation a moment after the X server: a key
    // it took for no window of its own finds nothing to pin and says so, and
    // the person presses it again.
    bool pinned = false;
    for (int attempt = 0; attempt < 5 && !pinned; ++attempt) {
        host->notify("hotkey", {{"key", "Ctrl+Alt+V"}});
        // A try ends with either the pin or the notice of a missed key. Waiting for one of them
        // keeps a second key from being sent while the first is still at work, which could pin
        // twice.
        ASSERT_TRUE(eventually([&] {
            pinned = pinsOf(*host).size() == 1;
            // Looks without waiting, so the window count is checked again at once and the time
            // limit stays with eventually.
            const auto said = host->waitNotification("quillet/notify", 0ms);
            const bool missed = said && said->get("params").get("text").asString().starts_with("剪贴板里没有可用图片");
            return pinned || missed;
        })) << host->process().log();
    }
    ASSERT_TRUE(pinned) << host->process().log();
    const PluginWindow pin = pinsOf(*host).front();
    EXPECT_GE(pin.width, 220);
    EXPECT_GE(pin.height, 140);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(PinsRun, ThePinsEditKeyOpensItInTheEditorAndEscBringsThePinBack)
{
    writeSettings("PinKeep=false\n");
    const std::string png = writePicture(files / "edit.png", 220, 140);
    movePointer(700, 500);
    auto host = start(true);
    const pid_t pid = host->process().pid();
    ASSERT_TRUE(host->request("picture", {{"action", "pin"}, {"file", png}}));
    ASSERT_TRUE(pinCountIs(*host, 1));
    // Taken while the pin is open: the click below aims at it, and editorShown compares sizes with
    // it after the pin has left the screen.
    const PluginWindow pin = pinsOf(*host).front();
    // The editor lies over the pin, its band around the picture.
    const auto editorShown = [&] {
        // The editor is told by not being a pin and by exceeding the pin in both directions, so a
        // smaller helper window does not pass for it.
        const auto windows = pluginWindows(pid);
        return std::any_of(windows.begin(), windows.end(), [&](const PluginWindow& w) {
            return w.className != pinClass && w.width > pin.width && w.height > pin.height;
        });
    };

    movePointer(pin.x + pin.width / 2, pin.y + pin.height / 2);
    pressLeft(true);
    pressLeft(false);
    // The click gives the pin the keyboard. Typing before the focus has arrived would send the
    // letter to some other window.
    ASSERT_TRUE(eventually([&] { return inputFocus() == pin.id; }));
    XKeys user;
    user.type({'e'});
    ASSERT_TRUE(eventually(editorShown)) << host->process().log();
    // The pin stands aside while it is edited.
    EXPECT_TRUE(eventually([&] { return pinsOf(*host).empty(); }));

    // 0xff1b is the keysym of Escape. The editor has to go as well as the pin to return, so both
    // are checked.
    user.type({0xff1b});
    EXPECT_TRUE(eventually([&] { return !editorShown(); }));
    EXPECT_TRUE(pinCountIs(*host, 1));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}
