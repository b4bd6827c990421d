// The overlay pixel check of the preview run: its pixel tools, and the real
// overlays over noise, started through the launcher.
#include "capture/preview/preview_overlay_pixels.h"
#include "tests/capture/preview/overlay_check_run.h"
#include "tests/support/window_manager.h"

#include <gtest/gtest.h>

using namespace qx::captureplugin::preview;
using namespace qx::testhost;
using namespace overlay_check;

// Two calls with the same size and monitor number must give equal pictures, since a comparison
// needs a reference that can be made again.
TEST(OverlayPixelTools, NoiseIsOpaqueRepeatableAndDiffersByMonitor)
{
    const QImage a = noisePicture({64, 32}, 0);
    EXPECT_EQ(a, noisePicture({64, 32}, 0));
    const QImage b = noisePicture({64, 32}, 1);
    EXPECT_NE(a.pixel(0, 0), b.pixel(0, 0));
    int distinct = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            EXPECT_EQ(qAlpha(a.pixel(x, y)), 255);
            // The first pixel of a row has no left neighbour, so a row of 64 gives 63 comparisons
            // and the picture 63 * 32 = 2016. The limit of 60 * 32 = 1920 leaves room for up to 95
            // neighbours that happen to be equal.
            distinct += x > 0 && a.pixel(x, y) != a.pixel(x - 1, y);
        }
    EXPECT_GT(distinct, 60 * 32);
}

// The dimmed cases fix the rounding: 200 * 140 / 255 is about 109.8, and the accepted values 108
// and 112 lie two steps either side of 110. Against the unrounded value 112 would be about 2.2 off
// and fail the tolerance of 2. 107 and 113 are three steps from 110 and must count.
TEST(OverlayPixelTools, CountsPixelsOffTheScaledReferenceOutsideTheExcludedAreas)
{
    struct Case {
        int screen; // every channel of the compared picture
        int reference; // every channel of the reference
        double factor;
        int tolerance;
        std::int64_t differing; // of the 4 x 3 pixels, one of which is excluded
    } cases[] = {
        {200, 200, 1, 0, 0},
        {201, 200, 1, 0, 11},
        {108, 200, 140.0 / 255, 2, 0},
        {112, 200, 140.0 / 255, 2, 0},
        {107, 200, 140.0 / 255, 2, 11},
        {113, 200, 140.0 / 255, 2, 11},
    };
    for (const auto& c : cases) {
        QImage screen(4, 3, QImage::Format_RGB32);
        screen.fill(QColor(c.screen, c.screen, c.screen));
        QImage reference(4, 3, QImage::Format_RGB32);
        reference.fill(QColor(c.reference, c.reference, c.reference));
        // The excluded pixel lies at 1,1, inside the border of the 4 x 3 picture. When everything
        // differs, 11 pixels count, yet the bounds still span the whole area, because differing
        // pixels remain on all four sides.
        const Difference d
            = countDifferences(screen, reference, QRect(0, 0, 4, 3), c.factor, c.tolerance, {QRect(1, 1, 1, 1)});
        EXPECT_EQ(d.count, c.differing) << c.screen << " against " << c.reference;
        EXPECT_EQ(d.bounds, c.differing ? QRect(0, 0, 4, 3) : QRect()) << c.screen;
    }
    // One blue step on one pixel is found, with its place.
    QImage screen = noisePicture({8, 8}, 3);
    // The reference is copied before the pixel changes, so the flipped lowest blue bit is the one
    // difference between the two pictures.
    const QImage reference = screen.copy();
    screen.setPixel(5, 2, screen.pixel(5, 2) ^ 1u);
    const Difference one = countDifferences(screen, reference, QRect(0, 0, 8, 8), 1, 0, {});
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(one.bounds, QRect(5, 2, 1, 1));
    // A picture that does not cover the area never matches it.
    EXPECT_EQ(countDifferences(QImage(), reference, QRect(0, 0, 8, 8), 1, 0, {}).count, 64);
}

// On a single monitor the run has two rounds, both on monitor 0. The 518400 pixels of the middle
// are a quarter of 1920 x 1080, as 960 x 540 would be. The edge strips are one pixel thick, 405
// long on the columns and 960 on the rows, and are compared with the dimmed picture.
TEST(OverlayPixelCheck, TheOverlaysShowWhatTheyCapturedWithRedactionsAndTwoRounds)
{
    HostFolder host;
    TempFolder out;
    const auto run = runCheck(host, out / "pixels", {"--overlay-pixels", "--redact", "--prewarmed"});
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_EQ(run.log.find("FAIL: "), std::string::npos) << run.log;
    expectAllLines(run,
        {
            "monitor 0: 1920x1080 at 0,0, DPR 1",
            "PASS: the overlays prewarmed, their graphics let go of",
            "PASS: round 1: the selection made on monitor 0",
            "PASS: round 1, monitor 0: the frozen picture is the noise as shown",
            "round 1, monitor 0: overlay 1920x1080 logical, DPR 1, buffer 1920x1080, window 1920x1080",
            "PASS: round 1, monitor 0: the window is its buffer's size (nothing stretched)",
            "PASS: round 1, monitor 0: the window's region is the monitor (none)",
            "PASS: round 1, monitor 0: the middle of the selection is the frozen picture exactly: 0 of 518400 px "
            "differ",
            "PASS: round 1, monitor 0: the monitor's last column, dimmed: 0 of 405 px differ",
            "PASS: round 1, monitor 0: its last row, dimmed: 0 of 960 px differ",
            "PASS: round 1, monitor 0: its first column, dimmed: 0 of 405 px differ",
            "PASS: round 1, monitor 0: its first row, dimmed: 0 of 960 px differ",
            "PASS: round 1: a mosaic redaction as a box: pressed, the selection unchanged: 0 px differ",
            "PASS: round 1: a smooth redaction as a brush: drawn as asked",
            "PASS: round 1: a blur redaction as a brush: the selection shows what is copied: 0 px differ",
            "PASS: round 1: a solid redaction as a box: around it the frozen picture, dimmed: 0 px differ",
            "PASS: round 1, monitor 0: the service's mirror of the overlay is the overlay: 0 px differ",
            "PASS: round 2: the selection made on monitor 0",
            "PASS: round 2, monitor 0: the middle of the selection is the frozen picture exactly: 0 of 518400 px "
            "differ",
            "overlay pixel checks: passed",
        });
    // Redactions and mirrors belong to round 1 only.
    EXPECT_EQ(run.log.find("round 2: a "), std::string::npos);
    // The redaction lines begin with "round 1: a ", so the search above looks for that same form
    // in round 2. The mirror line names its monitor and needs a search of its own.
    EXPECT_EQ(run.log.find("round 2, monitor 0: the service's mirror"), std::string::npos);
    EXPECT_EQ(run.log.find("round 3"), std::string::npos);
}

// At fractional scales the selection's edges fall between logical pixels:
// with either renderer the shade meets them without a line shaded twice.
TEST(OverlayPixelCheck, AtFractionalScalesTheShadeAroundTheSelectionIsDimmedOnce)
{
    // One host folder serves all four runs, while each run gets an output folder of its own, so a
    // log or picture left by an earlier scale or renderer cannot satisfy a later one.
    HostFolder host;
    for (const char* scale : {"1.25", "1.5"}) {
        for (const bool hardware : {false, true}) {
            SCOPED_TRACE(std::string(scale) + (hardware ? " OpenGL" : " software"));
            TempFolder out;
            std::vector<std::string> flags{"--overlay-pixels", "--scale", scale};
            if (hardware)
                flags.insert(flags.end(), {"--renderer", "d3d11"});
            const auto run = runCheck(host, out / "pixels", flags);
            EXPECT_EQ(run.code, 0) << run.log;
            // The text stops after "0 of " because the number of shade pixels compared depends on
            // the scale. For the same reason this uses has and not hasLine, which would want the
            // line to end there.
            EXPECT_TRUE(run.has("PASS: round 1, monitor 0: the shade around the selection, dimmed once: 0 of "))
                << run.log;
        }
    }
}

TEST(OverlayPixelCheck, UnderAWindowManagerTheOverlaysAndTheirMirrorHold)
{
    // The window manager has to be running before the check opens its overlays, and it stays until
    // the test ends. If it does not manage the desktop the test stops here, since the run would
    // then prove nothing about managed windows.
    const qx::testsupport::WindowManager manager;
    ASSERT_TRUE(manager.manages()) << manager.failure();
    HostFolder host;
    TempFolder out;
    const auto run = runCheck(host, out / "pixels", {"--overlay-pixels"});
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_EQ(run.log.find("FAIL: "), std::string::npos) << run.log;
    EXPECT_TRUE(
        run.hasLine("PASS: round 1, monitor 0: the service's mirror of the overlay is the overlay: 0 px differ"))
        << run.log;
}

TEST(OverlayPixelCheck, ABrokenStepFailsItsLineAndLeavesThePicturesToLookAt)
{
    // Each fault must turn its own line to FAIL, which shows that the line can detect the mistake.
    // The shade fault spoils the whole strip: x 1919 is the last of 1920 columns, and 405 rows
    // from 143 reach 547. The mirror fault spoils all 1920 x 1080 = 2073600 pixels.
    struct Case {
        const char* fault;
        std::vector<std::string> flags;
        const char* line;
        const char* picture; // saved for a look, or null
    } cases[] = {
        {"overlay-pixels-selection", {"--overlay-pixels"}, "FAIL: round 1: the selection made on monitor 0", nullptr},
        {"overlay-pixels-shade", {"--overlay-pixels"},
            "FAIL: round 1, monitor 0: the monitor's last column, dimmed: 405 of 405 px differ, at 1919,143 1x405",
            "overlay-pixels-1-0-screen.png"},
        {"overlay-pixels-redaction", {"--overlay-pixels", "--redact"},
            "FAIL: round 1: a blur redaction as a box: drawn as asked", nullptr},
        // Read before the overlay drew itself again, the mirror is what was painted over it.
        {"overlay-pixels-mirror", {"--overlay-pixels"},
            "FAIL: round 1, monitor 0: the service's mirror of the overlay is the overlay: 2073600 px differ", nullptr},
    };
    HostFolder host;
    for (const auto& c : cases) {
        TempFolder out;
        const auto run = runCheck(host, out / "pixels", c.flags, c.fault);
        // Exit code 4 tells a check that ran and failed from a process that did not end in time,
        // which runPreview reports as -1.
        EXPECT_EQ(run.code, 4) << c.fault << "\n" << run.log;
        EXPECT_TRUE(run.hasLine(c.line)) << c.fault << "\n" << run.log;
        EXPECT_TRUE(run.hasLine("overlay pixel checks: failed")) << c.fault;
        if (c.picture) {
            // A missing or unreadable file loads as a null image, so this also proves that the
            // picture was written.
            EXPECT_FALSE(run.picture(c.picture).isNull()) << c.picture;
        }
    }
}
