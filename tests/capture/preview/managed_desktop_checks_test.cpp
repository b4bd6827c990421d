// The presenter check at scale 2 (also composited) and the edit window check,
// started through the launcher on a desktop whose window manager frames,
// places and focuses their windows, each also with the step it once got wrong
// broken on purpose.
#include "tests/capture/preview/overlay_check_run.h"
#include "tests/support/compositor.h"
#include "tests/support/window_manager.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace qx::testhost;
using overlay_check::CheckRun;

namespace {

class ManagedDesktop : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(manager.manages()) << manager.failure(); }

    qx::testsupport::WindowManager manager;
    HostFolder host;
    TempFolder out;
};

} // namespace

TEST_F(ManagedDesktop, ThePresenterAtScaleTwoCentresItsToolbarOnTheBoard)
{
    // Placed in device pixels, the toolbar would stand left of the middle
    // (132 to 1602 of 2000 pixels): the check's line for its place fails.
    struct Case {
        std::string fault;
        bool composited;
        bool centred;
    } cases[] = {{"", false, true}, {"", true, true}, {"presenter-toolbar-device-pixels", false, false}};
    for (const Case& c : cases) {
        std::optional<qx::testsupport::Compositor> compositor;
        if (c.composited) {
            compositor.emplace();
            ASSERT_TRUE(compositor->up());
        }
        const std::string folder = out / ("presenter" + c.fault + (c.composited ? "-composited" : ""));
        const CheckRun run
            = overlay_check::runPreview(host, folder, {"--preview-presenter", folder, "--scale", "2"}, c.fault);
        EXPECT_EQ(run.code, c.centred ? 0 : 4) << run.log;
        EXPECT_TRUE(
            run.has(std::string(c.centred ? "PASS" : "FAIL") + ": the toolbar stands at the top middle of the board: "))
            << run.log;
        EXPECT_TRUE(run.hasLine(c.centred ? "presenter checks: passed" : "presenter checks: failed")) << run.log;
        const QImage board = run.picture("presenter-board.png");
        ASSERT_EQ(board.size(), QSize(2000, 1250)) << c.fault;
        // The toolbar's row, 34 logical pixels down: as much white board on its left as on its right.
        const int row = 34 * 2;
        int left = 0, right = board.width() - 1;
        for (; left < right && board.pixel(left, row) == qRgb(255, 255, 255); ++left) { }
        for (; right > left && board.pixel(right, row) == qRgb(255, 255, 255); --right) { }
        EXPECT_GT(right - left, 600) << "no toolbar on the row " << c.fault;
        EXPECT_EQ(std::abs(left - (board.width() - 1 - right)) <= 4, c.centred)
            << left << " to " << right << " " << c.fault;
    }
}

// Without Quillet.png in the host's folder, as Linux installs a program; with
// the icon's fallbacks dropped, the title bar has no icon and Qt warns.
TEST_F(ManagedDesktop, TheEditWindowPassesWithoutAnIconInTheHostFolder)
{
    ASSERT_FALSE(std::filesystem::exists(host.path() + "/Quillet.png"));
    struct Case {
        std::string fault;
        int code;
        std::string line;
    } cases[] = {
        {"", 0, "\n0 warning(s)\n"},
        {"edit-window-no-icon-fallback", 1, "\n1 warning(s)\n"},
    };
    for (const Case& c : cases) {
        const std::string folder = out / ("edit" + c.fault);
        const CheckRun run = overlay_check::runCheck(host, folder, {"--edit-window"}, c.fault);
        EXPECT_EQ(run.code, c.code) << run.log;
        EXPECT_TRUE(run.hasLine("edit window: passed")) << run.log;
        EXPECT_TRUE(run.has(c.line)) << run.log;
        EXPECT_EQ(run.has("image://quilleticon/app"), !c.fault.empty()) << run.log;
    }
}
