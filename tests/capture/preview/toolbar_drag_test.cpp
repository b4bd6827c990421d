#include "tests/capture/preview/overlay_check_run.h"

#include <QtGui/QImage>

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
    expectInOrder(run, {"toolbar drag checks: passed", "0 warning(s)"});
    EXPECT_FALSE(run.has("FAIL")) << run.log;
    for (const char* name :
        {"toolbar-before", "toolbar-keys", "toolbar-help-hidden", "toolbar-ordered", "toolbar-one-row", "toolbar-moved",
            "toolbar-select", "toolbar-with-style", "toolbar-edge", "toolbar-above", "toolbar-leftward"})
        EXPECT_EQ(QImage(QString::fromStdString(folder + "/" + name + ".png")).size(), QSize(1120, 620)) << name;
    EXPECT_EQ(QImage(QString::fromStdString(folder + "/toolbar-editor.png")).size(), QSize(1000, 80));
    keepForReview(folder, "toolbar");
}

TEST(ToolbarDragCheck, FailsWhenTheGripIsDraggedTheWrongWay)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "toolbar", {"--toolbar-drag"}, "toolbar-drag-down");
    EXPECT_EQ(run.code, 4) << run.log;
    EXPECT_TRUE(run.has("FAIL: toolbar did not follow both drag axes")) << run.log;
    EXPECT_TRUE(run.has("toolbar drag checks: failed")) << run.log;
}
