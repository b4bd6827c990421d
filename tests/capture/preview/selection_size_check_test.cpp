/*
 * Runs the capture with its selection size check switched on and judges it from outside, by the
 * exit code, the log lines and the saved pictures. One test expects a full pass. The other starts
 * the same check with a fault and expects the run to fail, which shows that the check notices a
 * wrong width.
 */
#include "tests/capture/preview/overlay_check_run.h"

using namespace overlay_check;
using namespace qx::testhost;

TEST(SelectionSizeCheck, TheSizeBoxSetsTheSizeAskedForAndEnterCopiesIt)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "size", {"--selection-size"});
    EXPECT_EQ(run.code, 0) << run.log;
    // The heights follow from the shape: 390 wide at 4 : 3 is 292.5, expected as 293, and at 16 :
    // 9 it is 219.4, expected as 219.
    expectAll(run,
        {"PASS: at rest it is the label\n",
            "PASS: a size preset makes a 640 × 480 selection about the pointer: 640x480\n",
            "PASS: Enter gives 800 × 600 with the top left where it was, and closes the panel\n",
            "PASS: with the lock the height follows the width typed: 300\n",
            "PASS: Up steps a pixel, the shape kept, the panel stays\n", "PASS: Shift+Down steps ten: 390x293\n",
            "PASS: letters typed into the panel do nothing\n", "PASS: the size now is kept as a preset: \n",
            "PASS: not twice\n", "PASS: a preset is taken out without being applied: 640x480,16:9,390x293\n",
            "PASS: the arrows and Enter pick 16 : 9 from the list: 390x219\n",
            "PASS: Esc closes the panel, not the selection\n", "PASS: a press on the picture closes the panel\n",
            "PASS: Enter copies the picture at the size asked for\n",
            "\nselection size checks: passed; 0 warning(s)\n"});
    EXPECT_EQ(run.count("FAIL"), 0) << run.log;
    // The log line tells only that the run says it saved the picture; loading it shows that a
    // readable one is there.
    for (const char* name : {"size-before-selection.png", "size-panel.png", "size-locked-label.png"}) {
        EXPECT_TRUE(run.has(std::string("PASS: saved ") + name + "\n")) << name;
        EXPECT_FALSE(run.picture(name).isNull()) << name;
    }
    keepForReview(run.folder, "selection-size");
}

TEST(SelectionSizeCheck, AWidthTypedWrongFailsTheRun)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "size", {"--selection-size"}, "selection-size-wrong-width");
    expectFailure(run, 4,
        {"FAIL: Tab gives the width typed to the selection\n", "\nselection size checks: failed; 0 warning(s)\n"});
}
