// The end-process plug-in, built on the SDK, as the host runs it.

#include "tests/host/stand_in_host.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// QUILLET_BIN_DIR must be set: getenv returns null otherwise, and a std::string can't be built
// from that.
qx::testhost::PluginProcess::Options killPlugin()
{
    qx::testhost::PluginProcess::Options options;
    options.program = std::string(std::getenv("QUILLET_BIN_DIR")) + "/QuilletKill";
    return options;
}

} // namespace

TEST(SdkPluginProcess, RequestIdsComeBackExactlyAsSent)
{
    qx::testhost::StandInHost host(killPlugin());
    // A JSON-RPC peer matches its answers by the id as it wrote it.
    const char* ids[] = {"12345678901234567890", "-12345678901234567890", "9007199254740993",
        "123456789012345678901234567890", "-0", "1.0", "7.5", "1e3", "-2.50E+1", "0", "\"a\""};
    // Each id is put into the request as raw text, so the test itself doesn't reformat it. The
    // plug-in must keep the spelling too: read as a double and written back, "1.0" would return as
    // "1" and no longer match.
    for (const char* id : ids) {
        ASSERT_TRUE(host.process().sendLine(std::string(R"({"id":)") + id + R"(,"method":"showSettings"})"));
        const std::string expected = std::string(R"({"id":)") + id + R"(,"jsonrpc":"2.0","result":{}})";
        EXPECT_EQ(host.process().nextLine().value_or(""), expected) << id;
    }
}

TEST(SdkPluginProcess, AnOverLongLineIsDroppedAndTheNextOneAnswered)
{
    qx::testhost::StandInHost host(killPlugin());
    // 16 << 20 is 16777216, so this line is one byte over the limit. The request after it shows
    // that the process goes on reading.
    ASSERT_TRUE(host.process().sendLine(std::string((std::size_t(16) << 20) + 1, '{')));
    ASSERT_TRUE(host.process().sendLine(R"({"id":2,"method":"showSettings"})"));
    EXPECT_EQ(host.process().nextLine().value_or(""), R"({"id":2,"jsonrpc":"2.0","result":{}})");
    EXPECT_TRUE(host.process().waitForLog("quillet.h: dropped a line longer than 16777216 bytes: {{{{"));
}
