// The code marks check (--preview-capture-tools --code-marks), started the
// way the host starts the capture launcher.
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

using namespace qx::testhost;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct CheckRun {
    int code;
    std::string log;
};

CheckRun runCodeMarks(const HostFolder& host, const std::string& folder)
{
    PluginProcess process(
        StandInHost::launcher("QuilletCapture", host.path(), {"--preview-capture-tools", folder, "--code-marks"}));
    process.closeInput();
    const int code = process.waitExit(120s).value_or(-1);
    return {code, fs::exists(folder + "/preview.log") ? readFile(folder + "/preview.log") : process.fullLog()};
}

// The lines in this order in the log.
void expectInOrder(const std::string& log, const std::vector<std::string>& lines)
{
    std::size_t at = 0;
    for (const std::string& line : lines) {
        at = log.find(line, at);
        ASSERT_NE(at, std::string::npos) << line << "\n" << log;
    }
}

} // namespace

TEST(CodeMarksCheck, PassesWithItsLinesAndPictures)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCodeMarks(host, out / "marks");
    EXPECT_EQ(run.code, 0) << run.log;
    expectInOrder(run.log,
        {"PASS: one code marked once the selection held still (1 buttons, 1 codes)\n", "PASS: it holds the link\n",
            "PASS: the button is by the code's top right corner, clear of it: ", " by 700,250 150x150\n",
            "PASS: on whole screen pixels\n", "PASS: a tool chosen: the button is out of the way\n",
            "PASS: the tool put down: it is back\n",
            "PASS: a click ends the capture as 二维码 with that code (action 9)\n",
            "PASS: a selection with no code has no button\n", "code marks checks: passed\n", "\n0 warning(s)"});
    const fs::path review = fs::path(binDir()) / "../tests/review/codemarks";
    fs::create_directories(review);
    for (const char* picture : {"codemarks-found.png", "codemarks-hover.png", "codemarks-none.png"}) {
        const fs::path made = fs::path(out / "marks") / picture;
        ASSERT_TRUE(fs::exists(made)) << picture;
        fs::copy_file(made, review / picture, fs::copy_options::overwrite_existing);
    }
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

    const CheckRun run = runCodeMarks(host, out / "broken");
    EXPECT_EQ(run.code, 4) << run.log;
    expectInOrder(run.log,
        {"PASS: one code marked once the selection held still (1 buttons, 1 codes)\n",
            "FAIL: the button is by the code's top right corner, clear of it: ", " 28x28 by 700,250 150x150\n",
            "code marks checks: failed\n"});
}
