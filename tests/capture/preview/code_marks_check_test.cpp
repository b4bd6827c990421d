// The code marks check (--preview-capture-tools --code-marks), started the
// way the host starts the capture launcher.
#include "tests/capture/preview/overlay_check_run.h"

#include <cstdlib>
#include <regex>

using namespace qx::testhost;
using overlay_check::CheckRun;
using overlay_check::expectInOrder;
using overlay_check::runCheck;
namespace fs = std::filesystem;

TEST(CodeMarksCheck, PassesWithItsLinesAndPictures)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "marks", {"--code-marks"});
    EXPECT_EQ(run.code, 0) << run.log;
    expectInOrder(run,
        {"PASS: one code marked once the selection held still (1 buttons, 1 codes)\n", "PASS: it holds the link\n",
            "PASS: the button is by the code's top right corner, clear of it: ", " by 700,250 150x150\n",
            "PASS: on whole screen pixels\n", "PASS: a tool chosen: the button is out of the way\n",
            "PASS: the tool put down: it is back\n",
            "PASS: a click ends the capture as 二维码 with that code (action 9)\n",
            "PASS: a selection with no code has no button\n", "code marks checks: passed\n", "0 warning(s)"});
    for (const char* picture : {"codemarks-found.png", "codemarks-hover.png", "codemarks-none.png"})
        EXPECT_FALSE(run.picture(picture).isNull()) << picture;
    overlay_check::keepForReview(run.folder, "codemarks");
}

// The module from the host's folder with the button drawn far from its code:
// the placing line fails and so does the run.
TEST(CodeMarksCheck, AButtonAwayFromItsCodeFailsThePlacing)
{
    HostFolder host;
    TempFolder out;
    const fs::path module = fs::path(host.path()) / "qml/Quillet";
    fs::create_directories(module.parent_path());
    fs::copy(std::getenv("QX_TEST_QML_SOURCE"), module, fs::copy_options::recursive);
    // The copy on disk, not the one built in, is the module.
    const fs::path qmldir = module / "qmldir";
    writeFile(qmldir, std::regex_replace(readFile(qmldir), std::regex("prefer [^\n]*\n"), ""));
    const fs::path marks = module / "CaptureCodeMarks.qml";
    const std::string placed = "boxRight + 6";
    std::string text = readFile(marks);
    ASSERT_NE(text.find(placed), std::string::npos);
    text.replace(text.find(placed), placed.size(), "boxRight + 40");
    writeFile(marks, text);

    const CheckRun run = runCheck(host, out / "broken", {"--code-marks"});
    EXPECT_EQ(run.code, 4) << run.log;
    expectInOrder(run,
        {"PASS: one code marked once the selection held still (1 buttons, 1 codes)\n",
            "FAIL: the button is by the code's top right corner, clear of it: ", " 28x28 by 700,250 150x150\n",
            "code marks checks: failed\n"});
}
