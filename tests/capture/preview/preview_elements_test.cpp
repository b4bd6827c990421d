// The elements check as the launcher starts it: a real capture over the
// test's own desktop lists the rectangles offered at each point; a point on
// the bare desktop offers only the screen, and a point off every monitor
// stops the run.

#include "tests/capture/screen/x_display.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <QtGui/QImage>

#include <gtest/gtest.h>

using namespace qx::testhost;
using namespace std::chrono_literals;

namespace {

struct ElementsRun {
    int code = -1;
    std::string log;
};

// Returns the exit code, or -1 when the process has not ended within 120 seconds. The log is read
// after the wait, so it holds what the run wrote up to its end.
ElementsRun runElements(const std::string& folder, const std::string& points)
{
    HostFolder host;
    PluginProcess process(StandInHost::launcher(
        "QuilletCapture", host.path(), {"--preview-capture-tools", folder, "--elements", points}));
    process.closeInput();
    ElementsRun run;
    run.code = process.waitExit(120s).value_or(-1);
    run.log = readFile(folder + "/preview.log");
    return run;
}

class PreviewElements : public ::testing::Test {
protected:
    // The fixture builds the display before a test body starts, so windows can be placed on it
    // before the launcher captures it.
    screen_test::XDisplay display_;
    TempFolder out_;
};

TEST_F(PreviewElements, EveryPointOverAWindowOffersTheWindowAndTheScreen)
{
    // The window covers x 300 to 699 and y 200 to 499, so both points fall inside it. It must be
    // there before the run, which captures the desktop as it stands.
    display_.window(QRect(300, 200, 400, 300));
    // The empty part between the two semicolons must not fail the run or keep the second point
    // from being listed.
    const ElementsRun run = runElements(out_ / "elements", "400,300;;350,250");
    EXPECT_EQ(run.code, 0) << run.log;
    for (const char* point : {"at 400,300: ", "at 350,250: "}) {
        const std::size_t at = run.log.find(point);
        ASSERT_NE(at, std::string::npos) << run.log;
        // Cutting out the point's own line keeps a rectangle listed for the other point from
        // satisfying the checks.
        const std::string line = run.log.substr(at, run.log.find('\n', at) - at);
        EXPECT_NE(line.find("[300,200 400x300]"), std::string::npos) << line;
        EXPECT_NE(line.find("[0,0 1920x1080]"), std::string::npos) << line;
    }
    EXPECT_EQ(QImage(QString::fromStdString(out_ / "elements/elements-1.png")).size(), QSize(1920, 1080));
    EXPECT_FALSE(QImage(QString::fromStdString(out_ / "elements/elements-2.png")).isNull());
}

TEST_F(PreviewElements, ABareDesktopOrAPointOffEveryMonitorFails)
{
    const ElementsRun bare = runElements(out_ / "bare", "1500,900");
    EXPECT_EQ(bare.code, 1) << bare.log;
    // The line break right after the screen's rectangle proves that nothing else was offered at
    // this point.
    EXPECT_NE(bare.log.find("at 1500,900: [0,0 1920x1080]\n"), std::string::npos) << bare.log;

    // A part with one number is the point (5, 0).
    const ElementsRun corner = runElements(out_ / "corner", "5");
    EXPECT_EQ(corner.code, 1) << corner.log;
    EXPECT_NE(corner.log.find("at 5: [0,0 1920x1080]\n"), std::string::npos) << corner.log;

    // Points are handled in order: the first is still listed, then 5000,5000, outside the 1920 x
    // 1080 screen, ends the run with 3 instead of 1.
    const ElementsRun off = runElements(out_ / "off", "100,100;5000,5000");
    EXPECT_EQ(off.code, 3) << off.log;
    EXPECT_NE(off.log.find("at 100,100: "), std::string::npos) << off.log;
    EXPECT_NE(off.log.find("no capture overlay at 5000,5000\n"), std::string::npos) << off.log;

    const ElementsRun none = runElements(out_ / "none", "");
    EXPECT_EQ(none.code, 1) << none.log;
    // The leading line break limits the search to lines that begin with "at ", as a point's line
    // does.
    EXPECT_EQ(none.log.find("\nat "), std::string::npos) << none.log;
}

} // namespace
