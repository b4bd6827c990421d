/*
 * Runs the size label check at each of the overlay scales and once more with a fault. For every
 * named drag the log has to report the label shown, on the screen and clear of the toolbar, and
 * the picture must have the size that belongs to the scale. The fault run shows that a label drawn
 * inside the selection is reported as a failure.
 */
#include "tests/capture/preview/overlay_check_run.h"

using namespace overlay_check;
using namespace qx::testhost;

namespace {

// Used both in the log lines and in the picture names, such as sizelabel-open.png.
const char* const cases[] = {"open", "title-bar", "top-left-small", "bottom", "top-to-bottom", "whole-screen"};

} // namespace

TEST(SizeLabelCheck, EveryCaseKeepsItsLabelOnTheScreenAndOffTheToolbar)
{
    // At 1.5 the document is painted in physical pixels and the label placed in logical ones.
    HostFolder host;
    TempFolder out;
    for (const Scale& s : overlayScales) {
        const std::string at = std::string(" at ") + s.scale;
        const CheckRun run
            = runCheck(host, out / ("label-" + std::string(s.scale)), {"--size-label", "--scale", s.scale});
        EXPECT_EQ(run.code, 0) << at << "\n" << run.log;
        for (const char* name : cases) {
            const std::string c = name;
            EXPECT_TRUE(run.has("PASS: " + c + ": selected, the label and the toolbar shown\n")) << c << at;
            EXPECT_TRUE(run.has("PASS: on the screen: " + c + ": label ")) << c << at;
            EXPECT_TRUE(run.has("PASS: " + c + ": clear of the toolbar at ")) << c << at;
            EXPECT_EQ(run.picture("sizelabel-" + c + ".png").size(), s.picture) << c << at;
        }
        // Five of the six cases have room outside; whole-screen is the sixth and has a line of its
        // own.
        EXPECT_EQ(run.count("PASS: outside the selection: "), 5) << at << "\n" << run.log;
        EXPECT_TRUE(run.has("PASS: inside, no room outside: whole-screen: label ")) << at << "\n" << run.log;
        EXPECT_TRUE(run.has("selection 0,0 1280x40\n")) << at << "\n" << run.log;
        EXPECT_TRUE(run.has("\nsize label checks: passed\n0 warning(s)\n")) << at << "\n" << run.log;
        EXPECT_EQ(run.count("FAIL"), 0) << at << "\n" << run.log;
        // The picture names are the same at each scale, so only the set at 1 is kept.
        if (std::string(s.scale) == "1")
            keepForReview(run.folder, "size-label");
    }
}

TEST(SizeLabelCheck, ALabelInsideAnOpenSelectionFailsTheRun)
{
    HostFolder host;
    TempFolder out;
    // The first case drags the whole screen: its label has no room outside.
    const CheckRun run = runCheck(host, out / "label", {"--size-label"}, "size-label-whole");
    // The second case still passes: the run goes on after a failure, and its summary reports it at
    // the end.
    expectFailure(run, 4,
        {"FAIL: outside the selection: open: label ", "PASS: outside the selection: title-bar: label ",
            "\nsize label checks: failed\n"});
}
