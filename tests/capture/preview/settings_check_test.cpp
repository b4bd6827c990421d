/*
 * Starts the capture through its launcher with --preview-capture-settings and checks what the run
 * leaves behind: an exit code, preview.log and pictures in an output folder. runSettingsCheck
 * starts the process and collects code and log, which the tests then search for lines. A temporary
 * folder stands for the user's data, so that the runs are pointed away from real settings. Exit
 * code 0 is a pass, 3 a window that cannot be loaded and 4 a failed check.
 */
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace qx::testhost;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The code is -1 when the process gave none in time, and the log is empty when the run wrote none.
struct CheckRun {
    int code;
    std::string log;
};

// The check as the launcher runs it, with the user's data folder at `data`
// and QX_PREVIEW_FAULT set to `fault` when it is not empty.
CheckRun runSettingsCheck(const HostFolder& host, const std::string& folder, const std::string& data,
    std::vector<std::string> extra = {}, const std::string& fault = {})
{
    std::vector<std::string> arguments = {"--preview-capture-settings", folder};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    PluginProcess::Options options = StandInHost::launcher("QuilletCapture", host.path(), arguments);
    // Both variables point into the test's own folder; the second names the directory where the
    // first test puts its capture.ini.
    options.environment["XDG_DATA_HOME"] = data;
    options.environment["QX_DATA_DIR"] = data + "/quillet/capture";
    // The child could otherwise take over a fault set in the environment of the test program, so
    // without one the variable is removed rather than left alone.
    if (!fault.empty())
        options.environment["QX_PREVIEW_FAULT"] = fault;
    else
        options.unset.push_back("QX_PREVIEW_FAULT");
    PluginProcess process(options);
    process.closeInput();
    // A run still going after 280 seconds gives -1, which no test expects, so a hang fails the
    // comparison of the code.
    const int code = process.waitExit(280s).value_or(-1);
    // A run that ends early may leave no log; the empty string then fails the searches for
    // expected lines, and no missing file is read.
    return {code, fs::exists(folder + "/preview.log") ? readFile(folder + "/preview.log") : std::string()};
}

// Keeps the check's pictures with the build's review pictures, their names after `prefix`.
void keepForReview(const std::string& folder, const std::string& prefix = {})
{
    const fs::path review = fs::path(binDir()) / "../tests/review/settings";
    fs::create_directories(review);
    // Only pictures directly in the folder are taken, not the log. Copying over older ones lets a
    // second run of the tests succeed, since copy_file otherwise throws on an existing target.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".png")
            fs::copy_file(entry.path(), review / (prefix + entry.path().filename().string()),
                fs::copy_options::overwrite_existing);
}

// The width of the picture `name` as the log's line of its saving gives it; 0 without one.
int savedWidth(const std::string& log, const std::string& name)
{
    // The slash and the space around the name keep a longer name from matching. For
    // capture-line.png, 16 characters, the skip of 18 lands on the digits of a size such as
    // 560x..., and atoi stops at the x.
    const std::size_t at = log.find("/" + name + " ");
    return at == std::string::npos ? 0 : std::atoi(log.c_str() + at + name.size() + 2);
}

} // namespace

TEST(SettingsCheck, EveryStepPassesWithItsLinesAndPicturesAndTheUsersSettingsStayUntouched)
{
    HostFolder host;
    TempFolder out;
    TempFolder data;
    const std::string userIni = data / "quillet/capture/capture.ini";
    // Values for the run to leave alone: its steps work the key hints switch and the delay tabs,
    // and the comparison at the end would show it if they wrote to this file.
    writeFile(userIni, "[Capture]\nDelaySeconds=10\nKeyHints=false\n");

    const CheckRun run = runSettingsCheck(host, out / "settings", data.path());
    EXPECT_EQ(run.code, 0) << run.log;
    for (const char* line : {"captureKeyHintsSwitch: ok", "captureWindowsOnlySwitch: ok",
             "captureOcrMergeLinesSwitch: ok", "captureOcrBubbleSwitch: ok", "captureOcrBubbleSecondsTabs: ok",
             "captureDelayTabs -> 0: ok", "captureDelayTabs -> 1: ok", "captureHistoryTabs -> 2: ok",
             "captureHistoryTabs -> 1: ok", "capturePinClickTabs -> 2: ok", "capturePinClickTabs -> 0: ok",
             "captureRecordingFolderRow: ok", "captureToolbarEditor click: redo off 1, on 1, rect off 1",
             "captureToolbarEditor drag: copy to the front 1, long up a row 1, drawn there 1 (4,4); order copy,",
             "captureToolbarEditor reset: offered 1, back 1", "captureToolbarEditor: ok",
             "key boxes: refused \"截图时这个键已经有用处\", \"贴图窗口里这个键已经有用处\"; taken: ok",
             "captureCopyCaptureHotkey row: ok", "captureToolbarNeverShown note: ok", "captureLineAuto row: ok",
             "0 warning(s)"})
        EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
    EXPECT_EQ(run.log.find("WARNING"), std::string::npos) << run.log;
    for (const char* picture : {"capture-toolbar-order.png", "capture-keys-states.png",
             "capture-toolbar-copy-on-select.png", "capture-line.png", "capture-line-auto.png", "capture-settings.png"})
        EXPECT_TRUE(fs::exists(out / (std::string("settings/") + picture))) << picture;
    EXPECT_EQ(readFile(userIni), "[Capture]\nDelaySeconds=10\nKeyHints=false\n");
    keepForReview(out / "settings");
}

// The window is shown at its own minimum width at the least, which is wider
// than the base width in English and Russian: no tab's caption is cut in any
// picture. Shown narrower, the check fails and names the tab.
TEST(SettingsCheck, InEveryLanguageThePicturesShowTheWholeTabsAtTheWindowsOwnWidth)
{
    const struct {
        const char* language;
        const char* flag;
    } cases[] = {{"en", "--english"}, {"ru", "--russian"}};
    HostFolder host;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        TempFolder out;
        TempFolder data;
        const CheckRun run = runSettingsCheck(host, out / "settings", data.path(), {c.flag});
        EXPECT_EQ(run.code, 0) << run.log;
        EXPECT_EQ(run.log.find("WARNING"), std::string::npos) << run.log;
        // A picture without its line in the log gives a width of 0 and so fails here too.
        for (const char* picture :
            {"capture-toolbar-order.png", "capture-keys-states.png", "capture-line.png", "capture-settings.png"})
            EXPECT_GT(savedWidth(run.log, picture), 560) << picture << "\n" << run.log;
        keepForReview(out / "settings", std::string(c.language) + "-");
    }
    TempFolder out;
    TempFolder data;
    const CheckRun narrow
        = runSettingsCheck(host, out / "narrow", data.path(), {"--english"}, "settings-below-minimum-width");
    EXPECT_EQ(narrow.code, 4) << narrow.log;
    EXPECT_NE(narrow.log.find("WARNING: capture settings: the tab \"Toolbar\" is cut in capture-settings.png ("),
        std::string::npos)
        << narrow.log;
    EXPECT_EQ(savedWidth(narrow.log, "capture-settings.png"), 560) << narrow.log;
}

TEST(SettingsCheck, GroupPicturesAreOneAGroupAtTheLeastWidthAndThePinImageRowIsShown)
{
    HostFolder host;
    TempFolder out;
    TempFolder data;
    const CheckRun run
        = runSettingsCheck(host, out / "groups", data.path(), {"--groups", "--width", "wide", "--pin-image"});
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_NE(run.log.find("pin image shortcut: 贴图的快捷键; "), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("; visible=1"), std::string::npos) << run.log;
    // Groups are numbered from 0, so seven of them give pictures 0 to 6; number 7 and the picture
    // without a number must then be missing.
    for (int group = 0; group < 7; ++group)
        EXPECT_NE(run.log.find("saved " + (out / "groups/capture-settings-") + std::to_string(group) + ".png 560x"),
            std::string::npos)
            << group << "\n"
            << run.log;
    EXPECT_FALSE(fs::exists(out / "groups/capture-settings-7.png"));
    EXPECT_FALSE(fs::exists(out / "groups/capture-settings.png"));
}

TEST(SettingsCheck, AModuleWithoutTheWindowGivesThreeAndNoPicture)
{
    HostFolder host;
    TempFolder out;
    TempFolder data;
    // The qmldir names a QML file that the test does not write, so the window's type is declared
    // but cannot be loaded.
    writeFile(host / "qml/Quillet/qmldir", "module Quillet\nCaptureSettingsWindow 1.0 Missing.qml\n");
    const CheckRun run = runSettingsCheck(host, out / "broken", data.path(), {"--app-dir", host.path()});
    EXPECT_EQ(run.code, 3) << run.log;
    EXPECT_FALSE(fs::exists(out / "broken/capture-settings.png"));
}
