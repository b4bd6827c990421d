// The plug-in's own files made into what a desktop may hold in their place
// (FIFOs, links, devices, locks nobody holds) and its data folder on a full
// disk, with the real launcher and library under the stand-in host.
#include "controller_run.h"

#include "tests/support/small_disk.h"

#include <sys/stat.h>

#include <filesystem>

using namespace qx::testhost;

namespace {

// What a desktop may hold where a file of the plug-in should be.
struct Stand {
    const char* what;
    std::function<void(const std::string& path)> make;
};

// The peak memory of the process in bytes.
std::int64_t peakMemory(pid_t pid)
{
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : std::stoll(status.substr(at + 6)) * 1024;
}

bool isPlainFile(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const std::string& path)
{
    struct stat st { };
    return ::lstat(path.c_str(), &st) == 0;
}

std::size_t count(const std::string& text, const std::string& part)
{
    std::size_t found = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

class OwnFilesRun : public ControllerRun {
protected:
    OwnFilesRun() { writeFile(own, ownText); }

    std::unique_ptr<StandInHost> startIn(const std::string& dataFolder, const std::string& locale = "zh")
    {
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment["HOME"] = home.path();
        auto host = std::make_unique<StandInHost>(std::move(options));
        host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
        EXPECT_TRUE(host->initialize(
            {{"dataDir", dataFolder}, {"locale", locale}, {"capabilities", json::Object{{"hostHotkeys", true}}}}));
        return host;
    }

    // The tray menu as the host asks for it; empty when it is not answered.
    static std::string trayMenu(StandInHost& host)
    {
        const auto menu = host.request("trayMenu");
        return menu ? json::dump(menu->get("result")) : std::string();
    }

    static void shutDown(StandInHost& host, const std::string& what)
    {
        const auto bye = host.request("shutdown");
        EXPECT_TRUE(bye && bye->get("result").kind() == json::Kind::Object) << what;
        host.process().closeInput();
        EXPECT_EQ(host.process().waitExit(), 0) << what;
    }

    std::vector<Stand> stands() const
    {
        return {
            {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path; }},
            {"a link to a file of the user's",
                [this](const std::string& path) { std::filesystem::create_symlink(own, path); }},
            {"a link to /dev/zero",
                [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        };
    }

    TempFolder files;
    const std::string own = files / "notes.ini";
    const std::string ownText = "[Capture]\nDelaySeconds=10\nthe user's own words\n";
};

} // namespace

// A FIFO, a link or a device as capture.ini, or a lock beside it that nobody
// holds: "initialize" and every request after it are answered, the next
// change is written as a file of its own, and what a link points at stays.
TEST_F(OwnFilesRun, WhatStandsInPlaceOfTheSettingsFileOrItsLockHoldsUpNothing)
{
    struct Case {
        std::string what;
        std::string file;
        std::function<void(const std::string&)> make;
    };
    std::vector<Case> cases;
    for (const Stand& stand : stands()) {
        cases.push_back({std::string("capture.ini as ") + stand.what, "capture.ini", stand.make});
        cases.push_back({std::string("capture.ini.lock as ") + stand.what, "capture.ini.lock", stand.make});
    }
    cases.push_back(
        {"an empty capture.ini.lock", "capture.ini.lock", [](const std::string& path) { writeFile(path, ""); }});
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = data / ("case" + std::to_string(++n));
        std::filesystem::create_directories(folder);
        c.make(folder + "/" + c.file);
        const std::string ini = folder + "/capture.ini";
        auto host = startIn(folder);
        // The defaults: nothing was read through a link.
        EXPECT_NE(trayMenu(*host).find(R"({"checked":true,"id":"delay5")"), std::string::npos) << c.what;
        host->notify("menu", {{"id", "delay3"}});
        EXPECT_NE(trayMenu(*host).find(R"({"checked":true,"id":"delay3")"), std::string::npos) << c.what;
        EXPECT_TRUE(eventually([&] {
            return isPlainFile(ini) && readFile(ini).find("DelaySeconds=3") != std::string::npos;
        })) << c.what
            << "\n"
            << host->process().log();
        EXPECT_EQ(readFile(own), ownText) << c.what;
        // The plug-in makes no lock file, and one nobody held went before the write.
        EXPECT_FALSE(exists(ini + ".lock")) << c.what;
        if (c.file == "capture.ini.lock") {
            EXPECT_NE(
                host->process().log().find("Settings lock left behind, removed: capture.ini for"), std::string::npos)
                << c.what;
        }
        EXPECT_LT(peakMemory(host->process().pid()), 1ll << 30) << c.what;
        shutDown(*host, c.what);
    }
}

// The saved window sizes and the presenter's settings as FIFOs or links: the
// settings window and the presenter open, and the plug-in keeps answering.
TEST_F(OwnFilesRun, AStateOrPresenterFileThatIsNoRegularFileStopsNoAnswer)
{
    const struct {
        const char* file;
        const char* method;
        json::Object params;
    } uses[] = {
        {"state.ini", "showSettings", {}},
        {"presenter.ini", "action", {{"item", json::Object{{"id", "present"}}}}},
    };
    int n = 0;
    for (const auto& use : uses) {
        for (const Stand& stand : stands()) {
            const std::string what = std::string(use.file) + " as " + stand.what;
            const std::string folder = data / ("case" + std::to_string(++n));
            std::filesystem::create_directories(folder);
            stand.make(folder + "/" + use.file);
            auto host = startIn(folder);
            const auto answer = host->request(use.method, use.params);
            EXPECT_TRUE(answer && answer->get("result").kind() == json::Kind::Object) << what;
            EXPECT_FALSE(trayMenu(*host).empty()) << what;
            EXPECT_EQ(readFile(own), ownText) << what;
            EXPECT_LT(peakMemory(host->process().pid()), 1ll << 30) << what;
            shutDown(*host, what);
        }
    }
}

// The recognition components' markers as FIFOs or links: the plug-in starts,
// answers and ends.
TEST_F(OwnFilesRun, AComponentMarkerThatIsNoRegularFileHoldsUpNeitherStartNorShutdown)
{
    int n = 0;
    for (const Stand& stand : stands()) {
        const std::string folder = data / ("case" + std::to_string(++n));
        for (const char* id : {"ppocr-v6-ort1.30.0-x64", "ppocr-v6-rec-small", "ocr-own-rec", "formula-mfr-1.5"}) {
            std::filesystem::create_directories(folder + "/components/" + id);
            stand.make(folder + "/components/" + id + "/.ready");
        }
        auto host = startIn(folder);
        EXPECT_FALSE(trayMenu(*host).empty()) << stand.what;
        EXPECT_EQ(readFile(own), ownText) << stand.what;
        EXPECT_LT(peakMemory(host->process().pid()), 1ll << 30) << stand.what;
        shutDown(*host, stand.what);
    }
}

// On a full disk a settings change shows at once but is not kept: the person
// is told once for the run of failed writes, in their language with the
// system's reason, capture.ini keeps the choice it had, and so does the next start.
TEST_F(OwnFilesRun, ASettingsChangeOnAFullDiskIsToldOnceInThePersonsLanguage)
{
    const struct {
        const char* locale;
        const char* title;
        const char* text;
    } cases[] = {
        {"zh", "设置没有保存", "这项更改没能写入设置文件，重新启动后不会保留。磁盘空间不足。"},
        {"en", "Settings not saved",
            "The change could not be written to the settings file and will not be kept after a restart. There is "
            "not enough space on the disk."},
    };
    for (const auto& c : cases) {
        const std::string folder = files / (std::string("disk-") + c.locale);
        std::filesystem::create_directories(folder);
        qx::testsupport::SmallDisk disk(folder, "1m");
        if (!disk.mounted())
            GTEST_SKIP() << "no tmpfs can be mounted here";
        const std::string ini = folder + "/capture.ini";
        writeFile(ini, "[Capture]\nDelaySeconds=5\n");
        auto host = startIn(folder, c.locale);
        // The defaults the first start adds are written before the disk fills.
        ASSERT_TRUE(eventually([&] { return readFile(ini).find("Magnifier=") != std::string::npos; })) << c.locale;
        ASSERT_TRUE(disk.fill());

        host->notify("menu", {{"id", "delay3"}});
        const auto notice = host->waitNotification("quillet/notify");
        ASSERT_TRUE(notice) << c.locale << "\n" << host->process().log();
        EXPECT_EQ(notice->get("params").get("title").asString(), c.title);
        EXPECT_EQ(notice->get("params").get("text").asString(), c.text);
        // A second change fails as well, and is not told again.
        host->notify("menu", {{"id", "delay10"}});
        EXPECT_NE(trayMenu(*host).find(R"({"checked":true,"id":"delay10")"), std::string::npos) << c.locale;
        EXPECT_TRUE(eventually([&] {
            return count(host->process().log(), "Could not write capture.ini status 1") >= 10;
        })) << c.locale
            << "\n"
            << host->process().log();
        EXPECT_FALSE(trayMenu(*host).empty());
        EXPECT_FALSE(trayMenu(*host).empty());
        while (const auto message = host->nextMessage(0ms))
            EXPECT_NE(message->get("method").asString(), "quillet/notify") << json::dump(*message);
        EXPECT_NE(readFile(ini).find("DelaySeconds=5"), std::string::npos) << c.locale;
        shutDown(*host, c.locale);

        disk.empty();
        auto again = startIn(folder, c.locale);
        EXPECT_NE(trayMenu(*again).find(R"({"checked":true,"id":"delay5")"), std::string::npos) << c.locale;
        shutDown(*again, c.locale);
    }
}
