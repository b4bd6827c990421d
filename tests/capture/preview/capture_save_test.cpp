// The capture-save check of the preview run: a real capture saved through
// Ctrl+S, the save button and its menu, its picker driven as a person would,
// started through the launcher.
#include "tests/capture/preview/overlay_check_run.h"
#include "tests/support/compositor.h"
#include "tests/support/window_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using namespace qx::testhost;
using namespace overlay_check;
using qx::testsupport::WindowManager;

TEST(CaptureSaveCheck, SavesThroughThePickerTheMenuAndThePreviousFolder)
{
    HostFolder host;
    TempFolder out;
    const auto run = runCheck(host, out / "save", {"--save-options"});
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_EQ(run.log.find(": FAIL\n"), std::string::npos) << run.log;
    expectAllLines(run,
        {
            "save includes an actual annotation: PASS",
            "native picker belongs to the capture overlay: PASS",
            "repeated save/hotkey does not close the capture or open another picker: PASS",
            "Ctrl+S opens native Save As; Cancel keeps selection and annotations without recording or saving: PASS",
            "native filename field located and set",
            "save button opens Save As and completes: PASS",
            "chosen Unicode PNG contains exact annotated pixels: PASS",
            "Save As leaves the configured old folder unchanged: PASS",
            "native overwrite confirmation saves new pixels to the chosen file: PASS",
            "arrow opens the menu: PASS",
            "saved actual dropdown screenshot: PASS",
            "second arrow click closes the menu: PASS",
            "Escape closes only the menu: PASS",
            "arrow keys still work after closing the menu: PASS",
            "WASD still requests a pointer move after closing the menu: PASS",
            "outside click dismisses the menu without activating Copy: PASS",
            "Save to previous folder saves directly without a picker: PASS",
            "old-folder PNG contains the exact selected pixels: PASS",
            "only confirmed saves enter history; clipboard remains untouched: PASS",
            "Enter copies in the capture after the save menu was used: PASS",
            "a capture begins with the keys off the toolbar; Tab goes on to it: PASS",
            "save button's Save As cancelled, the capture stays: PASS",
            "Enter copies in the capture after Save was clicked: PASS",
            "capture save checks: passed",
        });
    std::size_t saves = 0;
    for (std::size_t at = 0; (at = run.log.find("asynchronous PNG save succeeded: PASS\n", at)) != std::string::npos;
         ++at)
        ++saves;
    EXPECT_EQ(saves, 3u) << run.log;
    for (const char* picture : {"native-save-dialog.png", "save-menu.png", "chosen-path/自选截图.png"})
        EXPECT_FALSE(run.picture(picture).isNull()) << picture;
    std::size_t inOldFolder = 0;
    for (const auto& entry : std::filesystem::directory_iterator(out / "save/old-path"))
        inOldFolder += entry.path().extension() == ".png";
    EXPECT_EQ(inOldFolder, 1u);
}

TEST(CaptureSaveCheck, AWrongNameTypedIntoThePickerFailsThePixelLine)
{
    HostFolder host;
    TempFolder out;
    const auto run = runCheck(host, out / "save", {"--save-options"}, "capture-save-name");
    // The question about the wrongly named file is not the driver's to answer: it times out and closes it.
    expectFailure(run, 4,
        {"chosen Unicode PNG contains exact annotated pixels: FAIL\n", "native dialog automation timed out: FAIL\n"});
}

TEST(CaptureSaveCheck, PassesUnderAWindowManagerWithAndWithoutACompositor)
{
    const WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    for (const bool composited : {false, true}) {
        std::optional<qx::testsupport::Compositor> compositor;
        if (composited) {
            compositor.emplace();
            ASSERT_TRUE(compositor->up());
        }
        HostFolder host;
        TempFolder out;
        const auto run = runCheck(host, out / "save", {"--save-options"});
        EXPECT_EQ(run.code, 0) << composited << "\n" << run.log;
        EXPECT_EQ(run.log.find(": FAIL\n"), std::string::npos) << run.log;
        EXPECT_TRUE(run.hasLine("capture save checks: passed")) << run.log;
    }
}

// A rectangle in the fixture's own colour is an annotation the saved picture
// never shows: the flattened picture is the plain one.
TEST(CaptureSaveCheck, AnAnnotationThePictureNeverShowsFailsBothAnnotationLines)
{
    HostFolder host;
    TempFolder out;
    const auto run = runCheck(host, out / "save", {"--save-options"}, "capture-save-unseen-annotation");
    expectFailure(run, 4,
        {"save includes an actual annotation: FAIL\n", "chosen Unicode PNG contains exact annotated pixels: FAIL\n",
            "save button opens Save As and completes: PASS\n"});
}

// A fixture that never fills the screen leaves the capture a screen of another
// colour: the pictures saved match what was selected, but not the fixture.
TEST(CaptureSaveCheck, AFixtureLeftSmallFailsEveryPixelLine)
{
    HostFolder host;
    TempFolder out;
    const auto run = runCheck(host, out / "save", {"--save-options"}, "capture-save-small-window");
    // Raised further by the warnings of what is drawn over that screen.
    EXPECT_GE(run.code, 4) << run.log;
    expectAll(run,
        {"save includes an actual annotation: FAIL\n",
            "native overwrite confirmation saves new pixels to the chosen file: FAIL\n",
            "old-folder PNG contains the exact selected pixels: FAIL\n"});
}
