#include "capture/preview/capture_tools.h"
#include "capture/preview/preview_entry.h"
#include "capture/preview/preview_harness.h"

#include "capture/uikit/system_theme.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qx::captureplugin::preview;
using namespace qx::testhost;

TEST(PreviewEntry, ChoosesTheModeByPriorityAndTheFolderAfterIt)
{
    struct Case {
        QStringList arguments;
        bool flag;
        QString mode, folder;
    } cases[] = {
        {{"--preview-ocr", "/a", "--preview-formula", "/b"}, true, "--preview-formula", "/b"},
        {{"--preview-capture-tools"}, true, "--preview-capture-tools", ""},
        {{"--Preview-ocr", "/a"}, false, "--preview-capture-tools", ""},
        {{"--preview-over", "/a"}, false, "--preview-capture-tools", ""},
        {{"--preview-recording", "/r", "--auto"}, true, "--preview-recording", "/r"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasPreviewFlag(c.arguments), c.flag) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(chosenMode(c.arguments), c.mode) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(outputFolder(c.arguments), c.folder) << c.arguments.join(' ').toStdString();
    }
}

TEST(PreviewEntry, AppliesTheLookEveryCheckShares)
{
    struct Case {
        QStringList arguments;
        bool dark;
        QString style, size;
    } cases[] = {
        {{"--dark", "--style", "brand", "--size", "dense"}, true, "brand", "dense"},
        {{}, false, "fluent", "standard"},
        {{"--style", "tactile", "--size", "roomy", "--dark"}, true, "tactile", "roomy"},
        {{"--style", "Brand", "--size", "huge"}, false, "fluent", "huge"},
        {{"--style"}, false, "fluent", "standard"},
    };
    qx::SystemTheme theme;
    for (const auto& c : cases) {
        qx::SystemTheme::setBackdropAvailable(true);
        applyLook(c.arguments);
        EXPECT_EQ(theme.dark(), c.dark) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(theme.uiStyle(), c.style) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(theme.uiSize(), c.size) << c.arguments.join(' ').toStdString();
        EXPECT_FALSE(theme.backdropAvailable());
    }
}

TEST(PreviewCaptureTools, TheFirstFlagOfTheTableChoosesTheCheck)
{
    struct Case {
        QStringList arguments;
        QString check;
    } cases[] = {
        {{"--selection-keys", "--span"}, "runSpan"},
        {{"--span", "--elements"}, "runElements"},
        {{"--pin", "--edit-window"}, "runEditPin"},
        {{"--edit-window", "--pin-keys"}, "runPinKeys"},
        {{"--edit-window"}, "runEditWindow"},
        {{"--pin"}, ""},
        {{"--line", "--save-options"}, "runCaptureSave"},
        {{"--start-search", "--task-view"}, "runTaskView"},
        {{"--rounded-corners", "--start-search"}, "runStartSearch"},
        {{"--arrow-performance"}, "runToolbarDrag"},
        {{"--brush", "--size-label"}, "runSizeLabel"},
        {{"--Span", "--preview-capture-tools", "/out"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(captureToolsCheck(c.arguments), c.check) << c.arguments.join(' ').toStdString();
}

TEST(PreviewHarness, ExitCodesNeverWrapAndCapTheWarnings)
{
    bool passed = true;
    report(passed, true, "fine");
    EXPECT_TRUE(passed);
    report(passed, false, "broken");
    report(passed, true, "fine again");
    EXPECT_FALSE(passed);
    EXPECT_EQ(finish(nullptr, false), 4);
    for (int i = 0; i < 250; ++i)
        messageHandler(QtWarningMsg, QMessageLogContext(), "w");
    messageHandler(QtInfoMsg, QMessageLogContext(), "not counted");
    EXPECT_EQ(warningCount(), 250);
    EXPECT_EQ(finish(nullptr, true), 100);
    EXPECT_EQ(finish(nullptr, false), 4);
    EXPECT_EQ(withWarnings(4), 104);
}

TEST(PreviewRun, ThroughTheLauncher)
{
    HostFolder host;
    TempFolder out;
    struct Case {
        std::vector<std::string> arguments;
        int code;
        bool usage;
    } cases[] = {
        {{"--preview-capture-tools"}, 2, true},
        {{"--preview-over", out.path()}, 2, false},
        {{"--preview-formula", out / "formula"}, 2, false},
        {{"--preview-capture-tools", out / "tools", "--span", "--selection-keys"}, 2, false},
        {{"--preview-capture-tools", out / "tools", "--save-options"}, 2, false},
    };
    for (const auto& c : cases) {
        PluginProcess process(StandInHost::launcher("QuilletCapture", host.path(), c.arguments));
        process.closeInput();
        EXPECT_EQ(process.waitExit(), c.code);
        EXPECT_FALSE(process.nextLine(1s));
        EXPECT_EQ(process.fullLog().find("usage: QuilletCapture --preview-capture-tools <folder>") != std::string::npos,
            c.usage)
            << process.fullLog();
    }
    EXPECT_EQ(readFile(out / "formula/preview.log"), "preparing\nloading the font\n");
}

TEST(PreviewRun, TheAnnotationPreviewWithoutItsViewsLogsWhyAndExits3)
{
    HostFolder host;
    TempFolder out;
    PluginProcess process(
        StandInHost::launcher("QuilletCapture", host.path(), {"--preview-capture-tools", out / "tools", "--pin"}));
    process.closeInput();
    EXPECT_EQ(process.waitExit(60s), 3);
    const std::string log = readFile(out / "tools/preview.log");
    EXPECT_EQ(log.rfind("preparing\nloading the font\nqrc:/capture-tools-preview.qml:", 0), 0u) << log;
    for (const auto& entry : std::filesystem::directory_iterator(out / "tools"))
        EXPECT_NE(entry.path().extension(), ".png") << entry.path();
}
