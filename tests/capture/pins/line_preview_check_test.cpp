// The clothesline check of the preview run, started through the launcher the
// way the preview export starts it: every sub-check passes, and it leaves its
// pictures and its performance lines behind and its scratch folder gone.
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qx::testhost;

TEST(LinePreviewCheck, PassesWithItsPicturesAndPerformanceLines)
{
    HostFolder host;
    TempFolder out;
    PluginProcess process(
        StandInHost::launcher("QuilletCapture", host.path(), {"--preview-capture-tools", out / "line", "--line"}));
    process.closeInput();
    EXPECT_EQ(process.waitExit(240s).value_or(-1), 0) << process.fullLog();
    const std::string log = readFile(out / "line/preview.log");
    EXPECT_EQ(log.find("FAIL"), std::string::npos) << log;
    EXPECT_NE(log.find("PASS: card 5 (40x30 shown 40x30): its picture pixel for pixel on the screen"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("line checks: passed"), std::string::npos) << log;
    for (const char* picture : {"line-down.png", "line-arrive.png"})
        EXPECT_TRUE(std::filesystem::is_regular_file(out / ("line/" + std::string(picture)))) << picture;
    const std::string performance = readFile(out / "line/performance.txt");
    EXPECT_EQ(std::count(performance.begin(), performance.end(), '\n'), 9) << performance;
    EXPECT_EQ(performance.rfind("before the line: commit ", 0), 0u) << performance;
    EXPECT_FALSE(std::filesystem::exists(out / "line/line-data"));
}
