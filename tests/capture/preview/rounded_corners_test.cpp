/*
 * Runs the rounded corner check as a whole program and judges it from outside. The first test
 * expects success: the log lines must come in order, and then the saved pictures are read again,
 * so that the program's own word is not the only proof. The second names a fault for the run and
 * expects the check to notice it, which shows that a pass means something.
 */
#include "tests/capture/preview/overlay_check_run.h"

#include <QtGui/QImage>

using namespace overlay_check;
using qx::testhost::HostFolder;
using qx::testhost::TempFolder;

namespace {

// The weights 11, 16 and 5 add up to 32, so a grey keeps its own value: 245 in all three channels
// gives 245.
int luma(const QImage& picture, int x, int y)
{
    const QRgb c = picture.pixel(x, y);
    return (11 * qRed(c) + 16 * qGreen(c) + 5 * qBlue(c)) / 32;
}

} // namespace

TEST(RoundedCornersCheck, StepsTheRadiusAndCutsTheCornerOnScreen)
{
    HostFolder host;
    TempFolder out;
    const std::string folder = out / "corners";
    const CheckRun run = runCheck(host, folder, {"--rounded-corners"});
    EXPECT_EQ(run.code, 0) << run.log;
    // Some messages are given in two pieces, such as "is cut (" and ", as 135)", which leaves the
    // measured value between them free.
    expectInOrder(run,
        {"PASS: a selection was dragged", "PASS: the 圆角 button and overlay are present",
            "PASS: square at first: no ring", "PASS: square: the pixel in along the diagonal is the picture's",
            "PASS: click: 6 pixels, the ring shown", "PASS: 6 px: the corners' arc radius is 6 (logical 6)",
            "PASS: 6 px: the pixel in along the diagonal is still the picture's",
            "PASS: 6 px: the edge past the arc is the picture's (245, as 245)",
            "PASS: click: 12 pixels, the ring shown", "PASS: 20 px: the pixel in along the diagonal is cut (",
            ", as 135)", "PASS: a fourth click: square again, no ring", "PASS: and round again",
            "PASS: right click: square at once", "PASS: square again: the pixel in along the diagonal is the picture's",
            "PASS: table button and OCR right click both request table recognition", "PASS: the next capture is square",
            "rounded corner checks: passed", "0 warning(s)"});
    EXPECT_FALSE(run.has("FAIL")) << run.log;

    // The saved pictures show what the check read: the picture inside the
    // selection, the corner cut only at 20 px, the shade outside.
    struct Case {
        const char* picture;
        bool cornerShaded;
    } cases[] = {{"roundedcorners-6.png", false}, {"roundedcorners-12.png", false}, {"roundedcorners-20.png", true}};
    for (const Case& c : cases) {
        const QImage picture(QString::fromStdString(folder + "/" + c.picture));
        ASSERT_EQ(picture.size(), QSize(1280, 800)) << c.picture;
        EXPECT_EQ(luma(picture, 420, 280), 245) << c.picture;
        // A point 4 pixels in from both edges is cut at radius 20, since 16 times the root of 2 is
        // 22.6, but kept at 12, where 8 times it is 11.3. The shade gets a wider tolerance than
        // the picture.
        EXPECT_NEAR(luma(picture, 304, 204), c.cornerShaded ? 135 : 245, c.cornerShaded ? 6 : 2) << c.picture;
        EXPECT_NEAR(luma(picture, 100, 100), 135, 6) << c.picture;
    }
    keepForReview(folder, "corners");
}

TEST(RoundedCornersCheck, FailsWhenTheDriverLeftClicksWhereARightClickSquares)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "corners", {"--rounded-corners"}, "rounded-right-click");
    expectFailure(run, 4, {"FAIL: right click: square at once", "rounded corner checks: failed"});
}
