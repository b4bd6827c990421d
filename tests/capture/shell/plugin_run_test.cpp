// The capture plug-in started the way the host starts it: the launcher with
// QX_APP_DIR and piped standard handles, under the stand-in host.
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qx::testhost;

namespace {

// Gives each test its own home, data and working folders, so that one test's files cannot decide
// the outcome of another.
class PluginRun : public ::testing::Test {
protected:
    std::unique_ptr<StandInHost> start()
    {
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        // With HOME redirected and both variables removed, the default data folder resolves below
        // the temporary home, whatever the environment of the test run holds.
        options.environment["HOME"] = home.path();
        options.unset = {"XDG_DATA_HOME", "QX_DATA_DIR"};
        // An own working folder makes a stray relative path visible, which the test of a relative
        // data folder looks for.
        options.workingDirectory = workFolder.path();
        return std::make_unique<StandInHost>(std::move(options));
    }

    HostFolder hostFolder;
    TempFolder home, data, workFolder;
};

// The whole log of a refused start, newline included: the refusal test compares it for equality.
const std::string notInitialize = "quillet.capture: the first message was not initialize\n";

} // namespace

TEST_F(PluginRun, AnswersInitializeAndEndsOnShutdown)
{
    auto host = start();
    // Sent by hand instead of through initialize(), so that the raw answer can be compared as
    // text, with its order of members.
    ASSERT_TRUE(host->process().sendLine(
        R"({"id":1,"jsonrpc":"2.0","method":"initialize","params":{"dataDir":")" + data.path() + R"("}})"));
    EXPECT_EQ(host->process().nextLine(),
        R"({"id":1,"jsonrpc":"2.0","result":{"name":"quillet.capture","protocolVersion":"1"}})");

    // A well-formed request for an unknown method gets the JSON-RPC code for "method not found",
    // and the plug-in goes on serving.
    const auto unknown = host->request("scan", {{"text", "x"}});
    ASSERT_TRUE(unknown);
    EXPECT_EQ(json::dump(unknown->get("error")), R"({"code":-32601,"message":"Unknown method: scan"})");

    // Notifications, blank lines and broken lines get no answer. The parser's
    // reasons are logged in English, though Qt's Chinese texts are installed.
    host->process().write("\r\n   \n{\"method\":\"hotkey\",\"params\":{\"key\":1}}\nnot json\n");
    // 2000 open brackets are nested deeper than the parser accepts, which gives a reason of its
    // own and not the one for plain garbage.
    host->process().write(std::string(2000, '[') + "\n");
    EXPECT_TRUE(host->process().waitForLog("Protocol: not a JSON object: illegal value\n"));
    EXPECT_TRUE(host->process().waitForLog("Protocol: not a JSON object: too deeply nested document\n"));

    // An answer here also shows that the bad lines above neither ended the plug-in nor left its
    // reader out of step.
    const auto bye = host->request("shutdown");
    ASSERT_TRUE(bye);
    EXPECT_EQ(json::dump(bye->get("result")), "{}");
    EXPECT_EQ(host->process().waitExit(), 0);
    EXPECT_TRUE(host->malformed().empty());
    for (const Line& line : host->process().transcript()) {
        if (line.channel == Line::Channel::FromPlugin) {
            EXPECT_TRUE(line.terminated && line.text.find("\"jsonrpc\":\"2.0\"") != std::string::npos) << line.text;
        }
    }
}

TEST_F(PluginRun, HandlesLinesThatCameWithTheFirstOneAfterStartInOrder)
{
    auto host = start();
    // The first message is cut in the middle of a word, and its second half brings two more
    // requests along. The reader must join partial lines and must keep what follows the first one
    // through the start.
    host->process().write(R"({"method":"initia)");
    host->process().write("lize\",\"id\":\"a\",\"params\":{\"dataDir\":\"" + data.path()
        + R"("}})"
          "\n"
          R"({"id":2,"method":"one"})"
          "\n"
          R"({"id":3,"method":"two"})"
          "\n");
    // The id was the string "a" and comes back as a string, not turned into a number.
    EXPECT_EQ(host->process().nextLine(),
        R"({"id":"a","jsonrpc":"2.0","result":{"name":"quillet.capture","protocolVersion":"1"}})");
    EXPECT_EQ(host->process().nextLine(),
        R"({"error":{"code":-32601,"message":"Unknown method: one"},"id":2,"jsonrpc":"2.0"})");
    EXPECT_EQ(host->process().nextLine(),
        R"({"error":{"code":-32601,"message":"Unknown method: two"},"id":3,"jsonrpc":"2.0"})");
    // A last line with neither its closing brace nor a newline is dropped at the end of input: no
    // answer, and still exit code 0.
    host->process().write(R"({"id":4,"method":"unfinished")");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
    EXPECT_FALSE(host->process().nextLine(200ms));
}

TEST_F(PluginRun, InitializeAsANotificationIsAnsweredWithoutAnId)
{
    auto host = start();
    // A notification has no id to send back, so the answer lacks that member altogether instead of
    // holding a null.
    host->notify("initialize", {{"dataDir", data.path()}});
    EXPECT_EQ(
        host->process().nextLine(), R"({"jsonrpc":"2.0","result":{"name":"quillet.capture","protocolVersion":"1"}})");
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(PluginRun, RefusesAnyOtherFirstMessage)
{
    // In turn: no input at all, a blank line, no JSON, JSON that is no object, another method, a
    // reply without a method, and the right name in the wrong case.
    const std::string lines[] = {"", "\n", "not json\n", "[1]\n", "{\"id\":1,\"method\":\"query\"}\n",
        "{\"id\":1,\"result\":{}}\n", "{\"id\":1,\"method\":\"Initialize\"}\n"};
    for (const auto& line : lines) {
        // The process ends at its first bad message, so every line needs a fresh one.
        auto host = start();
        host->process().write(line);
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 2) << line;
        EXPECT_FALSE(host->process().nextLine()) << line;
        EXPECT_TRUE(host->process().waitForLog(notInitialize)) << line;
        // Compared after the wait, when the line has arrived; equality then shows that nothing
        // else was logged.
        EXPECT_EQ(host->process().fullLog(), notInitialize) << line;
    }
}

TEST_F(PluginRun, WithoutADataFolderKeepsItsFilesInThePrivateDataFolder)
{
    auto host = start();
    ASSERT_TRUE(host->initialize());
    const std::string expected = home / ".local/share/quillet/capture";
    EXPECT_TRUE(host->process().waitForLog("data folder " + expected));
    struct stat st { };
    ASSERT_EQ(::stat(expected.c_str(), &st), 0);
    // The mask drops the file type bits, leaving the permissions: 0700 lets the owner in and
    // nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(PluginRun, SurvivesAHostThatStopsReading)
{
    auto host = start();
    ASSERT_TRUE(host->initialize({{"dataDir", data.path()}}));
    // From here the plug-in writes to a pipe nobody reads, which by default kills a process with
    // SIGPIPE. Exit code 0 shows that it got as far as the shutdown.
    host->process().closeOutput();
    host->send({{"id", 2}, {"method", "query"}});
    host->send({{"id", 3}, {"method", "shutdown"}});
    EXPECT_EQ(host->process().waitExit(), 0);
}

TEST_F(PluginRun, WithoutADisplayEndsWithOneLineAndItsExitCode)
{
    // Arguments for the launcher and the whole log they must lead to.
    struct Case {
        std::vector<std::string> arguments;
        const char* line;
    };
    const Case cases[] = {
        {{}, "Capture: no X display to show captures on (DISPLAY is unset or does not answer); not started\n"},
        {{"--recording-worker"},
            "Recording: no X display to record (DISPLAY is unset or does not answer); not started\n"},
    };
    // The empty string stands for an unset variable, the other for a display that does not answer.
    // With two cases each that makes four runs.
    for (const std::string display : {"", ":4242"}) {
        for (const Case& c : cases) {
            auto options = StandInHost::launcher("QuilletCapture", hostFolder.path(), c.arguments);
            options.environment["HOME"] = home.path();
            if (display.empty())
                options.unset = {"DISPLAY"};
            else
                options.environment["DISPLAY"] = display;
            StandInHost host(std::move(options));
            // The result is not checked, as the process may have ended before the line reaches it.
            host.process().sendLine(R"({"id":1,"method":"initialize","params":{"dataDir":")" + data.path() + R"("}})");
            // Code 3 tells a missing display from the 2 of a wrong first message.
            EXPECT_EQ(host.process().waitExit(), 3) << c.line;
            EXPECT_FALSE(host.process().nextLine(0ms)) << c.line;
            EXPECT_EQ(host.process().fullLog(), c.line);
        }
    }
}

TEST_F(PluginRun, ARelativeDataFolderIsNotUsed)
{
    auto host = start();
    ASSERT_TRUE(host->initialize({{"dataDir", "relative/data"}}));
    EXPECT_TRUE(host->process().waitForLog(
        "Capture: the data folder relative/data is relative and is not used; the default folder is used instead"));
    EXPECT_TRUE(host->process().waitForLog("data folder " + (home / ".local/share/quillet/capture")));
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
    struct stat st { };
    // A failing stat is the wanted result: no folder was made below the working folder.
    EXPECT_NE(::stat((workFolder / "relative").c_str(), &st), 0);
}
