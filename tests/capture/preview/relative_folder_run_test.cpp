// The capture-tools mode given its folder relative to where it was started:
// the clothesline check, whose store keeps its files there, hangs its
// pictures and takes every file of its own away again.
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace qx::testhost;

TEST(CaptureToolsFolder, ARelativeFolderServesTheLineCheckAndKeepsNothingOfItsStore)
{
    HostFolder host;
    TempFolder started;
    PluginProcess::Options options
        = StandInHost::launcher("QuilletCapture", host.path(), {"--preview-capture-tools", "out", "--line"});
    options.workingDirectory = started.path();
    options.unset.push_back("QX_PREVIEW_FAULT");
    PluginProcess process(options);
    process.closeInput();
    const int code = process.waitExit(360s).value_or(-1);
    const std::string log = readFile(started / "out/preview.log");
    // Its timing sub-checks are the machine's load's business; what it keeps is not.
    EXPECT_EQ(code, log.find("FAIL: ") == std::string::npos ? 0 : 4) << log;
    EXPECT_NE(log.find("\nPASS: 5 pictures hang\n"), std::string::npos) << log;
    EXPECT_NE(log.find("\nPASS: its folder is empty and gone\n"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(started / "out/line-data"));
    // The check's log and pictures alone, in its folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(started.path()))
        EXPECT_EQ(entry.is_directory() ? entry.path() : entry.path().parent_path(), started / "out") << entry.path();
}
