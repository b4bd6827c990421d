// The presenter check at scale 2 and the edit window check, started through
// the launcher on a desktop whose window manager frames, places and focuses
// their windows.
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/window_manager.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

#include <filesystem>

using namespace qx::testhost;

namespace {

struct PreviewRun {
    int code = -1;
    std::string log;
};

PreviewRun runPreview(const HostFolder& host, const std::vector<std::string>& arguments, const std::string& folder)
{
    PluginProcess process(StandInHost::launcher("QuilletCapture", host.path(), arguments));
    process.closeInput();
    PreviewRun run;
    run.code = process.waitExit(120s).value_or(-1);
    run.log = std::filesystem::exists(folder + "/preview.log") ? readFile(folder + "/preview.log") : process.fullLog();
    return run;
}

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
    const std::string folder = out / "presenter";
    const PreviewRun run = runPreview(host, {"--preview-presenter", folder, "--scale", "2"}, folder);
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_NE(run.log.find("\npresenter checks: passed\n"), std::string::npos) << run.log;
    const QImage board(QString::fromStdString(folder + "/presenter-board.png"));
    ASSERT_EQ(board.size(), QSize(2000, 1250));
    // The toolbar's row, 34 logical pixels down: as much white board on its left as on its right.
    const int row = 34 * 2;
    int left = 0, right = board.width() - 1;
    for (; left < right && board.pixel(left, row) == qRgb(255, 255, 255); ++left) { }
    for (; right > left && board.pixel(right, row) == qRgb(255, 255, 255); --right) { }
    EXPECT_GT(right - left, 600) << "no toolbar on the row";
    EXPECT_NEAR(left, board.width() - 1 - right, 4) << left << " to " << right;
}

// Without Quillet.png in the host's folder, as Linux installs a program.
TEST_F(ManagedDesktop, TheEditWindowPassesWithoutAnIconInTheHostFolder)
{
    ASSERT_FALSE(std::filesystem::exists(host.path() + "/Quillet.png"));
    const std::string folder = out / "edit";
    const PreviewRun run = runPreview(host, {"--preview-capture-tools", folder, "--edit-window"}, folder);
    EXPECT_EQ(run.code, 0) << run.log;
    EXPECT_NE(run.log.find("\nedit window: passed\n"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("\n0 warning(s)\n"), std::string::npos) << run.log;
}
