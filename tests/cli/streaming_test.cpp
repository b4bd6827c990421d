// qx prints a listing while the host's answer is still arriving: a host of
// the test's own sends the first part of its answer, waits until qx has
// written the first item, then sends the rest.

#include "tests/cli/standin.h"

#include "qx/platform/runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace qx::test;

namespace {

// Used by both sides: the host derives its socket path from it and qx gets it with "--pipe".
constexpr const char* pipeName = "qx-streaming-test";

// Reads bytes unchanged, NULs included, which the "-0" case needs. A file that does not exist yet
// gives an empty text, so waitForText can poll before qx has written anything.
std::string fileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool waitForText(const std::string& path, const std::string& text, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fileText(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Serves one connection: answers "initialize" and "index_status", then the
// search in two parts with the wait for qx's output between them.
class SplitAnswerHost {
public:
    SplitAnswerHost(const std::string& runtimeRoot, std::string firstPart, std::string rest, std::string outFile,
        std::string shownFirst)
    {
        ::setenv("QX_PLATFORM_ROOT", runtimeRoot.c_str(), 1);
        // QX_PLATFORM_ROOT is set in the test's own environment first, to the same root folder
        // that HostWorld::options hands to qx, so both sides work from one folder.
        const std::string path = qx::platform::runtimePath(pipeName);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ::unlink(path.c_str());
        // A failure is kept for listening() instead of thrown; the test asserts it before starting
        // qx.
        listening_ = !path.empty() && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(listener_, 4) == 0;
        thread_ = std::thread([this, firstPart, rest, outFile, shownFirst] {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            // initialize, notifications/initialized and the two tool calls.
            std::string received;
            char chunk[4096];
            // Counts newlines without parsing. Nothing is answered before all four lines are in,
            // so qx has to send them without waiting for the initialize answer, and its requests
            // have to use the ids 1, 2 and 3 written below.
            while (std::count(received.begin(), received.end(), '\n') < 4) {
                ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                received.append(chunk, static_cast<std::size_t>(got));
            }
            send(fd,
                R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"experimental":{"quillet":{"cli":1}}},)"
                R"("serverInfo":{"version":"9.1.0"}}})"
                "\n"
                R"({"id":2,"jsonrpc":"2.0","result":{"structuredContent":{"index":{"state":"ready"}}}})"
                "\n");
            send(fd, firstPart);
            // The rest is sent even when this wait fails, so qx can finish and the test reports a
            // failed expectation instead of hanging.
            shownBeforeRest_ = waitForText(outFile, shownFirst, 10000);
            send(fd, rest);
            // Keeps the connection open until qx closes its end.
            while (::recv(fd, chunk, sizeof chunk, 0) > 0) { }
            ::close(fd);
        });
    }

    ~SplitAnswerHost()
    {
        ::shutdown(listener_, SHUT_RDWR);
        // The shutdown wakes a thread still waiting in accept4 when qx never connected. The
        // listener is closed after the join, so its number cannot be reused while the thread needs
        // it.
        thread_.join();
        ::close(listener_);
    }

    bool listening() const { return listening_; }
    // Stays false until the wait has succeeded, so it tells something once runQx has returned.
    bool shownBeforeRest() const { return shownBeforeRest_; }

private:
    static void send(int fd, const std::string& bytes)
    {
        for (std::size_t done = 0; done < bytes.size();) {
            ssize_t sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            done += static_cast<std::size_t>(sent);
        }
    }

    int listener_ = -1;
    bool listening_ = false;
    bool shownBeforeRest_ = false;
    std::thread thread_;
};

} // namespace

TEST(QxStreaming, ItemsArePrintedWhileTheAnswerIsStillArriving)
{
    // Stops after the comma behind the first item, in the middle of the line: qx has to print that
    // item from JSON that is not yet complete.
    const std::string firstPart
        = R"({"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"the items","type":"text"}],)"
          R"("structuredContent":{"items":[{"name":"one","path":"/docs/one.txt","size":5,"type":"file"},)";
    const std::string rest = R"({"path":"/docs/two","type":"folder"}]}}})"
                             "\n";
    struct Case {
        std::vector<std::string> options;
        std::string shownFirst;
        std::string output;
    };
    // `shownFirst` is what must be in the file before the second part is sent, `output` the whole
    // text at the end. For "--json" the early text has the open bracket and one item, without the
    // item's name and size. The "-0" strings need explicit lengths, as a literal would end at its
    // first NUL: 13 characters and a NUL make 14, and "/docs/two" with its NUL adds 10 for 24.
    const std::vector<Case> cases = {
        {{}, "/docs/one.txt\n", "/docs/one.txt\n/docs/two\n"},
        {{"--json"}, R"([{"path":"/docs/one.txt","type":"file"})",
            R"([{"path":"/docs/one.txt","type":"file"},{"path":"/docs/two","type":"folder"}])"
            "\n"},
        {{"-0"}, std::string("/docs/one.txt\0", 14), std::string("/docs/one.txt\0/docs/two\0", 24)},
    };
    for (const Case& c : cases) {
        HostWorld world;
        const std::string outFile = world.folder().file("out.txt");
        // Declared after the world, so it is destroyed first and its thread has ended before the
        // scratch folder goes.
        SplitAnswerHost host(world.folder().file("root"), firstPart, rest, outFile, c.shownFirst);
        ASSERT_TRUE(host.listening());
        QxOptions options = world.options();
        options.outFile = outFile;
        std::vector<std::string> args{"find", "one", "--no-start", "--pipe", pipeName};
        args.insert(args.end(), c.options.begin(), c.options.end());
        QxResult result = runQx(args, options);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(host.shownBeforeRest()) << c.shownFirst;
        EXPECT_EQ(fileText(outFile), c.output);
    }
}
