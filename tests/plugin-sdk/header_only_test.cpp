// The SDK as a plug-in's author gets it: its folder alone, copied away from
// this repository, built into a plug-in with the system's compiler and no
// library, then run the way the host runs plug-ins.

#include "tests/cli/qx_process.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The SDK's headers, and only them, in a folder of their own.
std::string copySdk(const std::string& into)
{
    const fs::path source = fs::path(std::getenv("QUILLET_SOURCE_DIR")) / "plugin-sdk";
    for (const auto& entry : fs::recursive_directory_iterator(source)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".h")
            continue;
        const fs::path target = fs::path(into) / fs::relative(entry.path(), source);
        fs::create_directories(target.parent_path());
        fs::copy_file(entry.path(), target);
    }
    return into;
}

} // namespace

TEST(SdkHeaderOnly, APluginBuiltFromTheHeaderAloneAnswersTheHost)
{
    qx::testhost::TempFolder scratch;
    const std::string sdk = copySdk(scratch / "sdk");
    const std::string plugin = scratch / "greeter";
    const std::string fixture
        = std::string(std::getenv("QUILLET_SOURCE_DIR")) + "/tests/plugin-sdk/fixtures/greeter_plugin.cpp";
    qx::test::QxOptions build;
    build.timeoutMs = 240000;
    const qx::test::QxResult built
        = qx::test::runProgram("/usr/bin/g++", {"-std=c++20", "-I" + sdk, fixture, "-o", plugin}, build);
    ASSERT_EQ(built.exitCode, 0) << built.err;

    qx::testhost::PluginProcess::Options options;
    options.program = plugin;
    qx::testhost::StandInHost host(options);
    const auto initialized = host.initialize({{"locale", "en"}});
    ASSERT_TRUE(initialized);
    EXPECT_EQ(
        qx::plugin::json::dump(initialized->get("result")), R"({"name":"example.greeter","protocolVersion":"1"})");
    const auto queried = host.request("query", {{"text", "Ada"}, {"queryId", 4}});
    ASSERT_TRUE(queried);
    EXPECT_EQ(qx::plugin::json::dump(queried->get("result")),
        R"({"items":[{"id":"hello","score":50,"title":"Hello, Ada"}]})");
    const auto shut = host.request("shutdown");
    ASSERT_TRUE(shut);
    EXPECT_EQ(qx::plugin::json::dump(shut->get("result")), "{}");
    EXPECT_TRUE(host.process().waitForLog("example.greeter: shutting down"));
    EXPECT_EQ(host.process().waitExit(), 0);
}
