/*
 * Runs a plug-in's message loop on real file descriptors and compares the bytes it writes and
 * logs. In most tests the whole input lies ready in a memory file, so the loop runs to the end of
 * the input or to a shutdown message in one call, and the output is read afterwards. Probe records
 * the last query and can throw on demand. Only the test of requests to the host needs pipes and a
 * second thread, because there an answer must arrive while the loop is running.
 */
#include "plugin-sdk/quillet.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <sys/mman.h>
#include <thread>

using quillet::Json;

namespace {

// Writing leaves the file position at the end, so it is set back to the start; otherwise the loop
// would see the end of input at once. The caller closes the descriptor.
int memoryFile(const std::string& content)
{
    int fd = ::memfd_create("plugin-test", MFD_CLOEXEC);
    EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// Rewinds first because the plug-in wrote through the same descriptor and left the position behind
// its output.
std::string contentOf(int fd)
{
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

// A plug-in that records what the loop hands it.
class Probe : public quillet::Plugin {
public:
    using Plugin::Plugin;

    std::vector<quillet::Item> rows(const quillet::Query& query) override
    {
        lastQuery = query;
        quillet::Item item("r", tr("行", "row"), "");
        return {item};
    }
    std::vector<Json> action(const quillet::ActionRequest& request) override
    {
        // "throw" raises a standard exception whose text should reach the log, "copy" tests the
        // answer of the base class, and any other action gets a plain keep effect.
        if (request.action == "throw")
            throw std::runtime_error("boom");
        if (request.action == "copy")
            return Plugin::action(request);
        return {quillet::keepEffect()};
    }
    void shutdown() override
    {
        // Throws an int on purpose: it is no std::exception, so a handler for that type alone
        // would miss it.
        if (throwOnShutdown)
            throw 7;
    }
    std::string id() override { return "probe"; }

    quillet::Query lastQuery;
    bool throwOnShutdown = false;
};

struct LoopRun {
    std::string output;
    std::string errors;
    int exitCode = -1;
};

// Runs one Probe over the input and collects its output, log and exit code. The inner block
// destroys the Probe before the descriptors it was given are closed.
LoopRun runLoop(const std::string& input, bool throwOnShutdown = false)
{
    int in = memoryFile(input);
    int out = memoryFile("");
    LoopRun run;
    {
        Probe probe(in, out);
        probe.throwOnShutdown = throwOnShutdown;
        // Capturing ends right after run, so the log holds only what the loop wrote.
        testing::internal::CaptureStderr();
        run.exitCode = probe.run();
        run.errors = testing::internal::GetCapturedStderr();
        run.output = contentOf(out);
    }
    ::close(in);
    ::close(out);
    return run;
}

} // namespace

// A message without an id, or with a null one, gets no answer, not even an error. One with an id
// but no method is answered as an unknown method with an empty name. An empty "copy" still wins
// over the title, so the copied text is "". Lines after shutdown are not answered, and a last line
// without a newline is dropped as incomplete.
TEST(PluginLoop, AnswersEachMessageAsTheProtocolSays)
{
    struct Case {
        const char* input;
        const char* output;
    } cases[] = {
        {R"({"id":"a","method":"initialize","params":{}})"
         "\n",
            R"({"id":"a","jsonrpc":"2.0","result":{"name":"probe","protocolVersion":"1"}})"
            "\n"},
        {R"({"id":1,"method":"frobnicate"})"
         "\n",
            R"({"error":{"code":-32601,"message":"Method not found: frobnicate"},"id":1,"jsonrpc":"2.0"})"
            "\n"},
        {R"({"method":"frobnicate"})"
         "\n"
         R"({"id":null,"method":"query"})"
         "\n",
            ""},
        {R"({"id":2,"method":"details","params":{}})"
         "\n",
            R"({"error":{"code":-32601,"message":"Method not found: details"},"id":2,"jsonrpc":"2.0"})"
            "\n"},
        {R"({"id":3,"result":5})"
         "\n",
            R"({"error":{"code":-32601,"message":"Method not found: "},"id":3,"jsonrpc":"2.0"})"
            "\n"},
        {R"({"id":4,"method":"showSettings"})"
         "\r\n",
            R"({"id":4,"jsonrpc":"2.0","result":{}})"
            "\n"},
        {R"({"id":5,"method":"query","params":{"text":"x"}})"
         "\n",
            R"({"id":5,"jsonrpc":"2.0","result":{"items":[{"id":"r","title":"行"}]}})"
            "\n"},
        {R"({"id":6,"method":"action","params":{"action":"copy","item":{"title":"T","copy":""}}})"
         "\n",
            R"({"id":6,"jsonrpc":"2.0","result":{"effects":[{"text":"","type":"copy"},{"text":"已复制","type":"notify"},{"type":"hide"}]}})"
            "\n"},
        {" \t\r\n", ""},
        {R"({"id":7,"method":"shutdown"})"
         "\n"
         R"({"id":8,"method":"showSettings"})"
         "\n",
            R"({"id":7,"jsonrpc":"2.0","result":{}})"
            "\n"},
        {R"({"id":9,"method":"showSettings"})", ""},
    };
    for (const auto& c : cases) {
        LoopRun run = runLoop(c.input);
        EXPECT_EQ(run.output, c.output) << c.input;
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors, "") << c.input;
    }
}

TEST(PluginLoop, InputThatIsNoObjectIsLoggedAndDropped)
{
    // The array and the number are valid JSON, but a message has to be an object, so they are
    // logged just like the broken line. The loop goes on and answers the next request.
    LoopRun run = runLoop("[1]\n42\n{bad\n"
                          R"({"id":1,"method":"showSettings"})"
                          "\n");
    EXPECT_EQ(run.errors, "quillet.h: not JSON: [1]\nquillet.h: not JSON: 42\nquillet.h: not JSON: {bad\n");
    EXPECT_EQ(run.output,
        R"({"id":1,"jsonrpc":"2.0","result":{}})"
        "\n");
    // Only the first 200 bytes of a rejected line are logged, so a huge line can't flood the log.
    std::string longLine(300, 'x');
    run = runLoop(longLine + "\n");
    EXPECT_EQ(run.errors, "quillet.h: not JSON: " + longLine.substr(0, 200) + "\n");
}

TEST(PluginLoop, ThrowingHandlersAnswerInternalErrorButShutdownStillEnds)
{
    // The exception text goes to the log only; the host gets a general error under the same id, so
    // its request doesn't stay open.
    LoopRun run = runLoop(R"({"id":1,"method":"action","params":{"action":"throw"}})"
                          "\n");
    EXPECT_EQ(run.output,
        R"({"error":{"code":-32603,"message":"Internal error"},"id":1,"jsonrpc":"2.0"})"
        "\n");
    EXPECT_EQ(run.errors, "quillet.h: action threw: boom\n");

    // Even when the shutdown handler throws, the request is answered and the loop ends: message 3
    // gets no answer.
    run = runLoop(R"({"id":2,"method":"shutdown"})"
                  "\n"
                  R"({"id":3,"method":"showSettings"})"
                  "\n",
        true);
    EXPECT_EQ(run.output,
        R"({"id":2,"jsonrpc":"2.0","result":{}})"
        "\n");
    EXPECT_EQ(run.errors, "quillet.h: shutdown threw\n");
}

TEST(PluginLoop, RequestFieldsAndStoredState)
{
    // Fields of the wrong type don't make a message fail. Fractions are cut, so 7.8 becomes 7; the
    // number in "match" becomes an empty string and keeps its place; "filters" given as an array
    // becomes an object. A locale of 5 leaves the earlier "en" in force.
    int in = memoryFile(
        R"({"method":"query","params":{"queryId":7.8,"limit":12.9,"match":["a",3,"b"],"filters":[1],"keyword":"k"}})"
        "\n"
        R"({"id":1,"method":"initialize","params":{"locale":"en","theme":"dark","settings":{"x":1},"dataDir":"/d"}})"
        "\n"
        R"({"method":"appearance","params":{"locale":5,"theme":"light","accent":"#f00"}})"
        "\n");
    int out = memoryFile("");
    Probe probe(in, out);
    // Before a locale has been received, tr returns its first text; after the run, with "en"
    // stored, it returns the second.
    EXPECT_EQ(probe.tr("中", "en"), "中");
    probe.run();
    EXPECT_EQ(probe.lastQuery.queryId, 7);
    EXPECT_EQ(probe.lastQuery.limit, 12);
    EXPECT_EQ(probe.lastQuery.match, (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(probe.lastQuery.filters.kind(), qx::plugin::json::Kind::Object);
    EXPECT_EQ(probe.lastQuery.keyword, "k");
    EXPECT_EQ(probe.locale, "en");
    EXPECT_EQ(probe.theme, "light");
    EXPECT_EQ(probe.dataDir, "/d");
    EXPECT_EQ(probe.settings.get("x").asInt(), 1);
    EXPECT_EQ(probe.appearanceValue.get("accent").asString(), "#f00");
    EXPECT_EQ(probe.tr("中", "en"), "en");
    ::close(in);
    ::close(out);

    in = memoryFile(R"({"method":"query","params":{"limit":"5"}})"
                    "\n");
    out = memoryFile("");
    Probe second(in, out);
    second.run();
    // A limit given as a string isn't converted; the default of 200 applies.
    EXPECT_EQ(second.lastQuery.limit, 200);
    ::close(in);
    ::close(out);
}

TEST(PluginLoop, RequestsToTheHostGetTheirAnswersAndOtherLinesWait)
{
    int toPlugin[2], fromPlugin[2];
    ASSERT_EQ(::pipe(toPlugin), 0);
    ASSERT_EQ(::pipe(fromPlugin), 0);
    class Asker : public Probe {
    public:
        using Probe::Probe;
        // Called while the loop handles initialize, so request has to read further lines itself
        // until its answer comes.
        void initialized() override { answer = request("host/echo", quillet::JsonObject{{"v", 1}}, 5000); }
        std::optional<Json> answer;
    } asker(toPlugin[0], fromPlugin[1]);
    std::thread host([&] {
        auto say = [&](const std::string& line) { ASSERT_GT(::write(toPlugin[1], line.data(), line.size()), 0); };
        say(R"({"id":1,"method":"initialize"})"
            "\n");
        std::string seen;
        char c;
        int lines = 0;
        // Waits for two lines, the answer to initialize and the plug-in's own request. Reading
        // byte by byte takes nothing beyond them, so later output stays in the pipe for the check
        // at the end.
        while (lines < 2 && ::read(fromPlugin[0], &c, 1) == 1) {
            seen += c;
            lines += c == '\n';
        }
        EXPECT_NE(seen.find(R"("method":"host/echo","params":{"v":1})"), std::string::npos) << seen;
        // The showSettings line is sent before the awaited answer and must be kept, not lost or
        // handled at once. The answer's id 1 is that of the plug-in's first request; it equals the
        // host's initialize id, but the two directions count separately.
        say(R"({"id":9,"method":"showSettings"})"
            "\n"
            R"({"id":1,"result":{"ok":true}})"
            "\n"
            R"({"id":10,"method":"shutdown"})"
            "\n");
    });
    asker.run();
    host.join();
    ASSERT_TRUE(asker.answer.has_value());
    EXPECT_TRUE(asker.answer->get("ok").asBool());
    // The showSettings line that came before the answer was handled after it.
    ::close(fromPlugin[1]);
    // The write end was closed just above; while it stayed open, the read loop below would wait
    // forever instead of reaching the end.
    std::string rest;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fromPlugin[0], buffer, sizeof buffer)) > 0)
        rest.append(buffer, static_cast<size_t>(n));
    EXPECT_EQ(rest,
        R"({"id":9,"jsonrpc":"2.0","result":{}})"
        "\n"
        R"({"id":10,"jsonrpc":"2.0","result":{}})"
        "\n");
    for (int fd : {toPlugin[0], toPlugin[1], fromPlugin[0]})
        ::close(fd);
}

TEST(PluginLoop, LinesOverTheLimitAreDroppedWithALogLine)
{
    const std::string request = R"({"id":1,"method":"showSettings","params":{"pad":")";
    const std::string close = "\"}}";
    // Pads the request to exactly the limit. The newline is added later and doesn't count toward
    // it.
    const std::string atLimit
        = request + std::string(quillet::Plugin::lineLimit - request.size() - close.size(), 'x') + close;
    ASSERT_EQ(atLimit.size(), quillet::Plugin::lineLimit);
    const std::string answer = R"({"id":1,"jsonrpc":"2.0","result":{}})"
                               "\n";

    LoopRun run = runLoop(atLimit + "\n");
    EXPECT_EQ(run.output, answer);
    EXPECT_EQ(run.errors, "");

    const std::string overLimit = std::string(quillet::Plugin::lineLimit + 1, 'y');
    // The over-long line is skipped up to its newline, so the valid line right after it is still
    // read from its first byte.
    run = runLoop(overLimit + "\r\n" + atLimit + "\n");
    EXPECT_EQ(run.output, answer);
    EXPECT_EQ(run.errors, "quillet.h: dropped a line longer than 16777216 bytes: " + std::string(200, 'y') + "\n");

    // An over-long fragment at the end of the input is dropped like any fragment.
    run = runLoop(atLimit + "\n" + overLimit);
    EXPECT_EQ(run.output, answer);
    EXPECT_EQ(run.errors, "");
}
