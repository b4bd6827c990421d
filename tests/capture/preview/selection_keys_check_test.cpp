/*
 * Runs the selection keyboard check as a whole program and judges it by its exit code, by how
 * often each log line appears and by its pictures. The good runs at two scales share one set of
 * expectations, because the results are physical pixels and must not change with the scale. A last
 * run with a named fault shows that a drag one pixel off is caught.
 */
#include "tests/capture/preview/overlay_check_run.h"

using namespace overlay_check;
using namespace qx::testhost;

namespace {

void expectEveryKeyPassed(const CheckRun& run)
{
    EXPECT_EQ(run.code, 0) << run.log;
    // The counts are exact, so a step that was skipped or ran twice fails as well. Twelve regions
    // are selected and exported but ten are kept, so R steps through ten before it wraps.
    const struct {
        const char* line;
        int times;
    } expected[] = {
        {"PASS: R with no history gives feedback\n", 1},
        {"PASS: real QML mouse routing selected exact physical pixels\n", 12},
        {"PASS: Enter exported the frozen pixels through Capture\n", 12},
        {"PASS: only ten unique completed regions retained\n", 1},
        {"PASS: R cycles regions newest first\n", 10},
        {"PASS: R wraps to the newest region\n", 1},
        {"PASS: Shift+R cycles in reverse\n", 1},
        {"PASS: arrow keys moved the area by one physical pixel\n", 1},
        {"PASS: Shift+arrows resized by one pixel without selecting a tool or starting a countdown\n", 1},
        {"PASS: R uses the newly frozen picture\n", 1},
        {"PASS: recalled and adjusted region exports exact current pixels\n", 1},
        {"PASS: Shift+F handed the exact area and its place on the screen to formula recognition\n", 1},
        {"PASS: typing WASDR edits text without moving or restoring the area\n", 1},
        {"PASS: Ctrl+Enter commits text without copying the screenshot\n", 1},
        {"PASS: R protects existing annotations\n", 1},
        {"PASS: cancel closes only the isolated capture\n", 1},
    };
    for (const auto& e : expected)
        EXPECT_EQ(run.count(e.line), e.times) << e.line << "\n" << run.log;
    // Also catches a failed step that is not in the table.
    EXPECT_EQ(run.count("FAIL"), 0) << run.log;
    EXPECT_TRUE(run.has("\nselection keyboard checks: passed; 0 warning(s)\n")) << run.log;
    // The recalled region, one pixel up and left and one pixel larger.
    EXPECT_EQ(run.picture("selection-export.png").size(), QSize(321, 161));
    EXPECT_FALSE(run.picture("selection-keyboard.png").isNull());
}

} // namespace

TEST(SelectionKeysCheck, EveryKeyDoesWhatItShouldOnARealCapture)
{
    HostFolder host;
    TempFolder out;
    // Regions, drags and copies are physical pixels; at 1.5 the events come in logical ones.
    for (const char* scale : {"1", "1.5"}) {
        SCOPED_TRACE(std::string("scale ") + scale);
        // Each scale writes to a folder of its own, so one run's pictures cannot stand in for the
        // other's.
        const CheckRun run
            = runCheck(host, out / ("keys-" + std::string(scale)), {"--selection-keys", "--scale", scale});
        expectEveryKeyPassed(run);
        if (std::string(scale) == "1")
            keepForReview(run, "selection-keys");
    }
}

TEST(SelectionKeysCheck, ADragOnePixelTooFarFailsTheRun)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "keys", {"--selection-keys"}, "selection-keys-off-by-one");
    EXPECT_EQ(run.code, 4) << run.log;
    // One selection goes wrong, and the export made from it fails along with it; a count above 1
    // would mean that the fault had spread to other drags.
    EXPECT_EQ(run.count("FAIL: real QML mouse routing selected exact physical pixels\n"), 1) << run.log;
    EXPECT_EQ(run.count("FAIL: Enter exported the frozen pixels through Capture\n"), 1) << run.log;
    EXPECT_TRUE(run.has("\nselection keyboard checks: failed; 0 warning(s)\n")) << run.log;
}
