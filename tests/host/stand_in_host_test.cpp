#include "tests/host/stand_in_host.h"

#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

using namespace qx::testhost;

namespace {

PluginProcess::Options fixture()
{
    PluginProcess::Options options;
    options.program = QUILLET_FIXTURE_PLUGIN;
    options.environment["QUILLET_FIXTURE"] = "1";
    return options;
}

// Has the fixture call the tool `name` with {"k":1} and returns the response the fixture got,
// which it passes back under "reply". Null when no answer comes within `timeout`.
json::Value callTool(StandInHost& host, const std::string& name, std::chrono::milliseconds timeout = 10s)
{
    const auto response = host.request("callTool", {{"name", name}, {"arguments", json::Object{{"k", 1}}}}, timeout);
    return response ? response->get("result").get("reply") : json::Value();
}

} // namespace

TEST(StandInHost, SpeaksTheProtocolAndRecordsEveryLine)
{
    StandInHost host(fixture());
    const auto answer = host.initialize({{"dataDir", "/x"}});
    ASSERT_TRUE(answer);
    EXPECT_EQ(json::dump(answer->get("result")), R"({"name":"fixture","protocolVersion":"1"})");
    ASSERT_TRUE(host.request("shutdown"));
    EXPECT_EQ(host.process().waitExit(), 0);

    const auto lines = host.process().transcript();
    // Two requests and their two answers make four lines; log lines may add more.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front().channel, Line::Channel::ToPlugin);
    EXPECT_EQ(lines.front().text, R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"dataDir":"/x"}})");
    // Ids count from 1, so initialize had 1 and shutdown has 2.
    EXPECT_TRUE(host.process().waitForLog("got: {\"id\":2"));
}

TEST(StandInHost, AnswersToolCallsFromItsTable)
{
    StandInHost host(fixture());
    ASSERT_TRUE(host.initialize());
    host.answerTool("open_item", ToolAnswer::ok(json::Object{{"opened", false}}));
    host.answerTool("broken", ToolAnswer::error(5, "no such thing"));

    // The whole response comes back, with the fixture's own id: c1, c2 and c3 number its calls.
    EXPECT_EQ(json::dump(callTool(host, "open_item")), R"({"id":"c1","jsonrpc":"2.0","result":{"opened":false}})");
    EXPECT_EQ(json::dump(callTool(host, "broken")),
        R"({"error":{"code":5,"message":"no such thing"},"id":"c2","jsonrpc":"2.0"})");
    EXPECT_EQ(json::dump(callTool(host, "nobody")),
        R"({"error":{"code":-32601,"message":"Unknown tool"},"id":"c3","jsonrpc":"2.0"})");

    const auto calls = host.toolCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(json::dump(calls[0]), R"({"arguments":{"k":1},"name":"open_item"})");
    EXPECT_TRUE(host.waitToolCall("broken", 0ms));
    EXPECT_FALSE(host.waitToolCall("never", 50ms));

    // A handler works the answer out from the call's arguments, before the table.
    host.handleTool("open_item", [](const json::Value& arguments) {
        return ToolAnswer::ok(json::Object{{"seen", arguments.get("k")}});
    });
    EXPECT_EQ(json::dump(callTool(host, "open_item")), R"({"id":"c4","jsonrpc":"2.0","result":{"seen":1}})");
    // Counts c1 and c4: a call is recorded the same way whether the table or a handler answers it.
    EXPECT_EQ(host.waitToolCalls("open_item", 2, 0ms).size(), 2u);
}

TEST(StandInHost, MisbehavesOnPurpose)
{
    StandInHost host(fixture());
    ASSERT_TRUE(host.initialize());

    ToolAnswer slow = ToolAnswer::ok(json::Object{});
    slow.delay = 300ms;
    host.answerTool("slow", slow);
    const auto before = Clock::now();
    EXPECT_FALSE(callTool(host, "slow").isNull());
    EXPECT_GE(Clock::now() - before, 300ms);

    // Malformed lines reach the plug-in as they are.
    EXPECT_TRUE(host.process().sendLine("{not json"));
    EXPECT_TRUE(host.process().waitForLog("got: {not json"));

    // Once the host stops reading, the plug-in's writes fail.
    host.process().closeOutput();
    // Sent without waiting, because the answer could no longer be read; the failing write shows as
    // exit code 5.
    EXPECT_TRUE(host.send({{"id", 9}, {"method", "write"}, {"params", json::Object{{"text", "x\n"}}}}));
    EXPECT_EQ(host.process().waitExit(), 5);

    StandInHost silent(fixture());
    ASSERT_TRUE(silent.initialize());
    silent.setSilent(true);
    // The short timeout is meant to run out; the call is recorded all the same, as the wait after
    // it shows.
    EXPECT_TRUE(callTool(silent, "slow", 300ms).isNull());
    EXPECT_TRUE(silent.waitToolCall("slow"));
}

TEST(StandInHost, KeepsMalformedAndUnterminatedOutput)
{
    StandInHost host(fixture());
    ASSERT_TRUE(host.initialize());
    // One write, three pieces: a line that is not JSON, a notification, and bytes without an LF,
    // which end up recorded as unterminated.
    host.send({{"id", 2}, {"method", "write"}, {"params", json::Object{{"text", "oops\n{\"method\":\"n\"}\ntail"}}}});
    const auto notification = host.waitNotification("n");
    ASSERT_TRUE(notification);
    EXPECT_EQ(host.malformed(), std::vector<std::string>{"oops"});
    host.process().closeInput();
    EXPECT_EQ(host.process().waitExit(), 0);
    // Reads off what is still queued, as outputEnded() stays false until every line was taken.
    EXPECT_FALSE(host.nextMessage(100ms));
    EXPECT_TRUE(host.process().outputEnded());
    const auto lines = host.process().transcript();
    const auto last = std::find_if(
        lines.rbegin(), lines.rend(), [](const Line& line) { return line.channel == Line::Channel::FromPlugin; });
    ASSERT_NE(last, lines.rend());
    EXPECT_EQ(last->text, "tail");
    EXPECT_FALSE(last->terminated);
}

TEST(StandInHost, ReportsExitCodesAndSignals)
{
    {
        StandInHost host(fixture());
        host.send({{"id", 1}, {"method", "exit"}, {"params", json::Object{{"code", 42}}}});
        EXPECT_EQ(host.process().waitExit(), 42);
    }
    {
        StandInHost host(fixture());
        EXPECT_FALSE(host.process().waitExit(50ms));
        host.process().kill(SIGTERM);
        // SIGTERM is 15 on Linux, so this is 143.
        EXPECT_EQ(host.process().waitExit(), 128 + SIGTERM);
    }
    PluginProcess::Options missing;
    missing.program = "/nonexistent/plugin";
    EXPECT_THROW(PluginProcess{missing}, std::runtime_error);
}

TEST(StandInHost, MakesAHostFolderWithTheQtCore)
{
    std::string path;
    {
        HostFolder folder;
        path = folder.path();
        struct stat st { };
        // stat follows the link, so this shows that its target exists, and the next line that it
        // is a regular file.
        EXPECT_EQ(::stat((folder / "libQt6Core.so.6").c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        const auto options = StandInHost::launcher("QuilletCapture", folder.path(), {"--x"});
        EXPECT_EQ(options.environment.at("QX_APP_DIR"), folder.path());
        EXPECT_EQ(options.arguments, std::vector<std::string>{"--x"});
    }
    // The inner scope has ended, and its folder with it.
    struct stat gone { };
    EXPECT_NE(::stat(path.c_str(), &gone), 0);
}
