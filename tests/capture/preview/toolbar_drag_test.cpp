/*
 * Runs the toolbar drag check twice, once as it is and once with a fault in the drag's direction,
 * and reads the result from the exit code, the log and the saved pictures.
 */
#include "tests/capture/preview/overlay_check_run.h"

using namespace overlay_check;
using qx::testhost::HostFolder;
using qx::testhost::TempFolder;

TEST(ToolbarDragCheck, TheToolbarLaysOutDragsAndKeepsItsPlace)
{
    HostFolder host;
    TempFolder out;
    const std::string folder = out / "toolbar";
    const CheckRun run = runCheck(host, folder, {"--toolbar-drag"});
    EXPECT_EQ(run.code, 0) << run.log;
    // The summary has to come before the warning count.
    expectInOrder(run, {"toolbar drag checks: passed", "0 warning(s)"});
    EXPECT_FALSE(run.has("FAIL")) << run.log;
    expectPictureSizes(run,
        {"toolbar-before.png", "toolbar-keys.png", "toolbar-help-hidden.png", "toolbar-ordered.png",
            "toolbar-one-row.png", "toolbar-moved.png", "toolbar-select.png", "toolbar-with-style.png",
            "toolbar-edge.png", "toolbar-above.png", "toolbar-leftward.png"},
        QSize(1120, 620));
    // The editor's picture has a size of its own, so it stands apart from the list above.
    EXPECT_EQ(run.picture("toolbar-editor.png").size(), QSize(1000, 80));
    keepForReview(folder, "toolbar");
}

TEST(ToolbarDragCheck, FailsWhenTheGripIsDraggedTheWrongWay)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "toolbar", {"--toolbar-drag"}, "toolbar-drag-down");
    expectFailure(run, 4, {"FAIL: toolbar did not follow both drag axes", "toolbar drag checks: failed"});
}
