/*
 * Runs the launcher's brush check in a temporary folder and judges it by its exit code, its log
 * and the pictures it leaves. Two tests expect a pass, at the default scale and at 1.25; the third
 * breaks one step on purpose, to prove that the check can fail.
 */
#include "tests/capture/preview/overlay_check_run.h"

#include <QtGui/QImage>

using namespace overlay_check;
using qx::testhost::HostFolder;
using qx::testhost::TempFolder;

TEST(BrushCheck, LiveStrokesAreWhatTheExportShows)
{
    HostFolder host;
    TempFolder out;
    const std::string folder = out / "brush";
    const CheckRun run = runCheck(host, folder, {"--brush"});
    EXPECT_EQ(run.code, 0) << run.log;
    expectInOrder(run,
        {"QML move event handling p95: ", " ms (1860 events; not a display frame-rate measurement)",
            "brush QML input, release stability and visible/export pixel checks: passed", "0 warning(s)"});
    // Looked for apart from the exit code, so a failure that was logged but not counted is still
    // caught.
    EXPECT_FALSE(run.has("FAIL")) << run.log;
    expectPictureSizes(run, {"toolbar-before.png", "brush-overlay.png", "brush-dot.png"}, QSize(1120, 620));
    const QImage exported(QString::fromStdString(folder + "/brush-export.png"));
    // Stops here because a missing export has size 0x0, which would make the size expected below
    // meaningless.
    ASSERT_FALSE(exported.isNull());
    const QImage comparison(QString::fromStdString(folder + "/brush-comparison.png"));
    // Room for two pictures of the export's size side by side and 50 rows more: an export of
    // 400x300 needs 800x350.
    EXPECT_EQ(comparison.size(), QSize(2 * exported.width(), exported.height() + 50));
    keepForReview(folder, "brush");
}

// Off scale 1 the stroke is wider in picture pixels than in view units, and
// the pointer's tip must follow it.
TEST(BrushCheck, ThePensTipAndStrokesHoldOffScaleOne)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "brush", {"--brush", "--scale", "1.25"});
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_FALSE(run.has("FAIL")) << run.log;
    EXPECT_TRUE(run.has("brush QML input, release stability and visible/export pixel checks: passed")) << run.log;
}

TEST(BrushCheck, FailsWhenTheReleaseLandsAwayFromTheStrokesEnd)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "brush", {"--brush"}, "brush-release-elsewhere");
    expectFailure(run, 4,
        {"FAIL: releasing changed the live stroke",
            "brush QML input, release stability and visible/export pixel checks: failed"});
}
