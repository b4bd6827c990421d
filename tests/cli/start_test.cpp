// qx started in conditions a shell can hand it: a settings path that is no
// regular file, standard output and error closed.

#include "tests/cli/standin.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qx::test;

TEST(QxStart, ASettingsPathThatIsNoRegularFileReadsAsNoSettings)
{
    HostWorld world;
    const std::string fifo = world.folder().file("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = world.folder().file("folder.ini");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    for (const std::string& path : {fifo, folder, std::string("/dev/zero")}) {
        QxOptions options = world.options({{"QX_SETTINGS", path}});
        options.timeoutMs = 10000;
        auto r = runQx({"status"}, options);
        // Read as no settings: the command line may not connect.
        EXPECT_EQ(r.exitCode, 4) << path;
        EXPECT_NE(r.err.find("Quillet does not let the command line connect"), std::string::npos) << path << r.err;
    }
}

TEST(QxStart, ClosedOutputAndErrorNeverReachTheHost)
{
    HostWorld world;
    StandinHost host(world,
        R"({"version": "9.1.0", "cli": 1, "tools": {"index_status": [{"result": {"version": "9.1.0", "index": {"state": "ready", "items": 3}}}],)"
        R"( "search_files": [{"result": {"items": [{"path": "/data/report.pdf", "type": "file"}]}}]}})");
    QxOptions options = world.options();
    auto r = runProgram("/bin/sh", {"-c", "exec \"$0\" \"$@\" >&- 2>&-", qxPath(), "find", "report"}, options);
    EXPECT_EQ(r.exitCode, 0);
    const auto lines = host.received();
    ASSERT_EQ(lines.size(), 4u);
    for (const std::string& line : lines)
        EXPECT_EQ(line.rfind("{", 0), 0u) << line;
}
