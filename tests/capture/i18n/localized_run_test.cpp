// The plug-in in English and Russian, started as the host starts it: the
// texts the host shows (tray menu, launcher items, notices), the recording
// worker's messages and a preview run with "--english".
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <QtCore/QString>
#include <QtGui/QImage>

#include <cstdlib>
#include <fstream>

using namespace qx::testhost;

namespace {

// The first Chinese character of a UTF-8 text, empty when there is none.
std::string firstChinese(const std::string& text)
{
    for (const char32_t c : QString::fromStdString(text).toUcs4())
        if (QChar::script(c) == QChar::Script_Han)
            return QString::fromUcs4(&c, 1).toStdString();
    return {};
}

class LocalizedRun : public ::testing::Test {
protected:
    std::unique_ptr<StandInHost> start(const std::string& locale)
    {
        std::ofstream(data / "capture.ini") << "[Capture]\nHotkey=Ctrl+Alt+A\nCopyCaptureHotkey=Ctrl+Alt+C\n"
                                               "ScreenAction=copy\nLine=false\n";
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment["HOME"] = home.path();
        auto host = std::make_unique<StandInHost>(std::move(options));
        // One key the host cannot register: the plug-in tells the user.
        host->answerTool(
            "register_hotkeys", ToolAnswer::ok(json::Object{{"errors", json::Object{{"Ctrl+Alt+C", 1409}}}}));
        EXPECT_TRUE(host->initialize(
            {{"dataDir", data.path()}, {"locale", locale}, {"capabilities", json::Object{{"hostHotkeys", true}}}}));
        return host;
    }

    HostFolder hostFolder;
    TempFolder home, data;
};

} // namespace

TEST_F(LocalizedRun, TrayMenuLauncherItemsAndNoticesOfACaptureAreInTheChosenLanguage)
{
    struct Case {
        const char* locale;
        bool chinese;
    };
    // "zh" shows that the check sees the texts it looks for.
    for (const Case& c : {Case{"en", false}, Case{"ru", false}, Case{"zh", true}}) {
        SCOPED_TRACE(c.locale);
        auto host = start(c.locale);
        std::vector<std::string> shown;
        if (const auto notice = host->waitNotification("quillet/notify"))
            shown.push_back(json::dump(*notice));
        for (const auto& [method, params] : std::vector<std::pair<std::string, json::Object>>{
                 {"trayMenu", {}}, {"query", {{"text", ""}}}, {"query", {{"text", "group"}}}}) {
            const auto answer = host->request(method, params);
            ASSERT_TRUE(answer) << method;
            shown.push_back(json::dump(answer->get("result")));
        }
        // A capture of the screen copied at once, then hung on the clothesline that is off.
        ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "captureScreen"}}}}));
        const auto copied = host->waitToolCall("clipboard_add_image", 20s);
        ASSERT_TRUE(copied) << host->process().log();
        ASSERT_TRUE(host->request("picture", {{"action", "hang"}, {"file", copied->get("file").asString()}}));
        if (const auto notice = host->waitNotification("quillet/notify"))
            shown.push_back(json::dump(*notice));
        ASSERT_EQ(shown.size(), 5u) << host->process().log();
        for (const std::string& text : shown) {
            if (c.chinese)
                EXPECT_FALSE(firstChinese(text).empty()) << text;
            else
                EXPECT_EQ(firstChinese(text), "") << text;
        }
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
        EXPECT_EQ(host->process().fullLog().find("Missing translation"), std::string::npos)
            << host->process().fullLog();
    }
}

TEST_F(LocalizedRun, TheRecordingWorkerReportsInItsLocale)
{
    struct Case {
        const char* locale; // nullptr: not set
        std::string error;
    };
    const Case cases[] = {
        {nullptr, "录屏请求无效（fps）。"},
        {"zh_CN", "录屏请求无效（fps）。"},
        {"en_US", "The recording request is not valid (fps)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale ? c.locale : "(unset)");
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path(), {"--recording-worker"});
        if (c.locale)
            options.environment["QUILLET_RECORDING_LOCALE"] = c.locale;
        else
            options.unset.push_back("QUILLET_RECORDING_LOCALE");
        PluginProcess worker(std::move(options));
        // A request the worker refuses before recording anything.
        worker.sendLine(R"({"operation":"record","path":")" + data / "never.mp4"
            + R"(","region":[0,0,96,64],"fps":4294967326,"syntheticMs":400})");
        const auto line = worker.nextLine(20s);
        ASSERT_TRUE(line) << worker.log();
        const std::optional<json::Value> answer = json::parse(*line);
        ASSERT_TRUE(answer) << *line;
        EXPECT_EQ(answer->get("error").asString(), c.error) << *line;
        worker.closeInput();
        EXPECT_EQ(worker.waitExit(20s), 0);
        EXPECT_EQ(worker.fullLog().find("Missing translation"), std::string::npos) << worker.fullLog();
    }
}

// The system's reason inside a message comes in the worker's locale too: a
// recording into a folder that is not there.
TEST_F(LocalizedRun, TheRecordingWorkersSystemErrorsAreInItsLocale)
{
    const struct {
        const char* locale;
        std::string error;
    } cases[] = {
        {"zh_CN", "无法写入录屏文件夹：系统找不到指定的文件。"},
        {"en_US", "Cannot write to the recording folder: The system cannot find the file specified."},
        {"ru_RU", "Не удалось записать в папку записей: Не удаётся найти указанный файл."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path(), {"--recording-worker"});
        options.environment["QUILLET_RECORDING_LOCALE"] = c.locale;
        PluginProcess worker(std::move(options));
        worker.sendLine(R"({"operation":"record","path":")" + data / "missing/clip.mp4"
            + R"(","region":[0,0,96,64],"fps":30,"syntheticMs":400})");
        std::optional<json::Value> answer;
        while (const auto line = worker.nextLine(20s)) {
            answer = json::parse(*line);
            if (answer && answer->get("done").asBool())
                break;
        }
        ASSERT_TRUE(answer) << worker.log();
        EXPECT_EQ(answer->get("error").asString(), c.error) << worker.log();
        worker.closeInput();
        EXPECT_EQ(worker.waitExit(20s), 0);
    }
}

TEST_F(LocalizedRun, ThePreviewWithEnglishShowsTheEditWindowInEnglish)
{
    // The title bar shows the host's icon.
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    ASSERT_TRUE(icon.save(QString::fromStdString(hostFolder / "Quillet.png")));
    const char* review = std::getenv("QUILLET_REVIEW_DIR");
    const std::string reviewDir = review && *review ? review : data.path();
    QImage pictures[2];
    for (const bool english : {false, true}) {
        const std::string folder = reviewDir + (english ? "/english" : "/chinese");
        std::vector<std::string> arguments{"--preview-capture-tools", folder, "--edit-window", "--hollow-arrow"};
        if (english)
            arguments.push_back("--english");
        PluginProcess preview(StandInHost::launcher("QuilletCapture", hostFolder.path(), arguments));
        preview.closeInput();
        EXPECT_EQ(preview.waitExit(120s), 0) << readFile(folder + "/preview.log");
        // The check compares the hollow-arrow toggle's words with "Outline" under --english, "空心" without.
        const std::string log = readFile(folder + "/preview.log");
        EXPECT_NE(log.find("\nedit window hollow arrow: passed\n"), std::string::npos) << log;
        pictures[english] = QImage(QString::fromStdString(folder + "/edit-window.png"));
        ASSERT_FALSE(pictures[english].isNull()) << folder;
    }
    // The window's words differ between the two languages.
    EXPECT_NE(pictures[0], pictures[1]);
}
