/*
 * Runs the key hints check through the launcher and judges it from its exit code, log and saved
 * pictures. One helper holds what a passing run must show; the tests call it for each overlay
 * scale, first with no language option, then in English and Russian. A last test plants a wrong
 * click and expects the run to fail, so the passes above it carry weight.
 */
#include "tests/capture/preview/overlay_check_run.h"

using namespace overlay_check;
using namespace qx::testhost;

namespace {

void expectTheScriptPassed(const CheckRun& run, QSize picture)
{
    // The log goes with each expectation, since the script runs in another process and its log
    // tells which step went wrong.
    EXPECT_EQ(run.code, 0) << run.log;
    expectAll(run,
        {"PASS: none as the capture begins\n", "PASS: shown by themselves after 400 ms with no button pressed\n",
            "PASS: choosing rows: wheel,tab,wasd,size,recall,history,ocr,quit\n",
            "PASS: the pointer near: see-through (0.15)\n",
            "PASS: a right click on the button is not Esc, nor a press that hides them\n",
            "PASS: 不再显示 turned the setting off without selecting or ending the capture\n",
            "PASS: 一直显示 turned the setting on and they stay\n", "PASS: gone once the fade after the press ends\n",
            "PASS: selected rows: copy,save,pin,arrows,size,ocr,long\n",
            "PASS: tool rows: shift,width,undo,delete,toolOff,hide\n",
            "PASS: text tool rows: width,undo,delete,toolOff,hide\n", "PASS: / while typing is not the hints' key\n",
            "PASS: recalled region told in the panel, no bar below\n",
            "PASS: selection over the left corner: moved right\n",
            "PASS: off: only the recalled region's index, at the bottom\n",
            "PASS: thirds: four lines over the selection (4)\n", "PASS: thirds: hidden with a tool in hand\n",
            "\nkey hint checks: passed\n0 warning(s)\n"});
    EXPECT_TRUE(run.has("PASS: it says how to have them back: ")) << run.log;
    EXPECT_TRUE(run.has("\ncard ")) << run.log;
    EXPECT_EQ(run.count("FAIL"), 0) << run.log;
    // Eighteen of the 40 passes are named above; the rest are held by this total alone. A step
    // added to the script or dropped from it must change the number here.
    EXPECT_EQ(run.count("PASS: "), 40) << run.log;
    // A picture that is missing or cannot be read has no size, so it fails here too.
    for (const char* name : {"choosing", "pointer-near", "button-hover", "temporary", "selected", "tool", "recalled",
             "moved", "blocked", "off-recalled", "thirds"})
        EXPECT_EQ(run.picture(std::string("keyhints-") + name + ".png").size(), picture) << name;
}

} // namespace

TEST(KeyHintsCheck, TheScriptPassesWithItsRowsAndPictures)
{
    // At 1.5 the desktop, its window and the remembered regions are physical pixels, the script logical ones.
    HostFolder host;
    // The runs share this folder, so each takes a subfolder named by its scale, and no run can
    // pass on the pictures of another.
    TempFolder out;
    for (const Scale& s : overlayScales) {
        SCOPED_TRACE(std::string("scale ") + s.scale);
        const CheckRun run
            = runCheck(host, out / ("hints-" + std::string(s.scale)), {"--key-hints", "--scale", s.scale});
        expectTheScriptPassed(run, s.picture);
        if (std::string(s.scale) == "1")
            keepForReview(run.folder, "key-hints");
    }
}

// The English and Russian cards are wider: where the toolbar takes both
// bottom corners, F1 still shows them, risen clear of it beside the selection.
TEST(KeyHintsCheck, TheScriptPassesInEnglishAndRussian)
{
    HostFolder host;
    TempFolder out;
    for (const char* language : {"--english", "--russian"}) {
        for (const Scale& s : overlayScales) {
            SCOPED_TRACE(std::string(language) + " at " + s.scale);
            // Adding 2 skips the dashes: "--english" at scale 1 writes into "english-1".
            const CheckRun run = runCheck(host, out / (std::string(language + 2) + "-" + s.scale),
                {"--key-hints", language, "--scale", s.scale});
            expectTheScriptPassed(run, s.picture);
        }
    }
}

TEST(KeyHintsCheck, ALeftClickWhereTheScriptRightClicksFailsTheRun)
{
    HostFolder host;
    TempFolder out;
    // The last argument names the fault: a left click in place of the right one.
    const CheckRun run = runCheck(host, out / "hints", {"--key-hints"}, "key-hints-left-click");
    expectFailure(run, 4,
        {"FAIL: a right click on the button is not Esc, nor a press that hides them\n", "\nkey hint checks: failed\n"});
}
