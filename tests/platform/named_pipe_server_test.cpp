/*
 * Runs the server end of a named pipe against a client in the same process, over a socket file
 * under the runtime path. The tests cover who owns the name, bytes in both directions, and the
 * ways a wait ends: a client, a timeout or a cancel. Where both ends are needed, waitForClient()
 * runs on a second thread while the test connects, and its result is collected before any reading
 * or writing.
 */
#include "qx/platform/named_pipe.h"
#include "qx/platform/named_pipe_server.h"
#include "qx/platform/runtime.h"
#include "tests/platform/platform_root_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace qx::platform;

namespace {

// The base class gets a name of its own for these tests.
class NamedPipeServerTest : public PlatformRootTest {
protected:
    NamedPipeServerTest()
        : PlatformRootTest("qx-pipesrv")
    {
    }
};

} // namespace

TEST_F(NamedPipeServerTest, OneInstanceOwnedByTheUserAndGoneWhenClosed)
{
    NamedPipeServer server;
    // A name with a slash is refused, and the same server can still be created afterwards.
    EXPECT_EQ(server.create("bad/name"), error::invalidName);
    ASSERT_EQ(server.create("Quillet.CaptureSurface.test"), error::success);
    const std::string path = runtimePath("Quillet.CaptureSurface.test");
    struct stat info { };
    // lstat looks at the entry itself, so a link to a socket would not pass.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    NamedPipeServer second;
    EXPECT_EQ(second.create("Quillet.CaptureSurface.test"), error::alreadyExists);
    server.close();
    EXPECT_FALSE(std::filesystem::exists(path));
    // Closing removed the socket file, which frees the name for the server that was refused
    // before.
    EXPECT_EQ(second.create("Quillet.CaptureSurface.test"), error::success);
}

TEST_F(NamedPipeServerTest, TheClientIsKnownByItsProcessAndBytesGoBothWays)
{
    NamedPipeServer server;
    ASSERT_EQ(server.create("Quillet.CaptureSurface.io"), error::success);
    auto waited = std::async(std::launch::async, [&] { return server.waitForClient(); });
    NamedPipeClient client;
    ASSERT_EQ(client.connect("Quillet.CaptureSurface.io", 1000), error::success);
    ASSERT_EQ(waited.get(), error::success);
    // Client and server share this process, so the client's id is our own.
    EXPECT_EQ(server.clientProcessId(), std::uint32_t(::getpid()));

    ASSERT_EQ(client.write("ping", 4), error::success);
    char buffer[16];
    const auto got = server.read(buffer, sizeof buffer);
    ASSERT_EQ(got.error, error::success);
    EXPECT_EQ(std::string(buffer, got.bytes), "ping");
    ASSERT_EQ(server.write("pong", 4, 300), error::success);
    const auto back = client.read(buffer, sizeof buffer, 1000);
    EXPECT_EQ(std::string(buffer, back.bytes), "pong");

    client.close();
    const auto end = server.read(buffer, sizeof buffer);
    // A client that has gone is no error: the read succeeds with 0 bytes, which marks the end of
    // the stream.
    EXPECT_EQ(end.error, error::success);
    EXPECT_EQ(end.bytes, 0u);
}

TEST_F(NamedPipeServerTest, AWriteToAClientThatReadsNothingGivesUpInTime)
{
    NamedPipeServer server;
    ASSERT_EQ(server.create("Quillet.CaptureSurface.stall"), error::success);
    auto waited = std::async(std::launch::async, [&] { return server.waitForClient(); });
    NamedPipeClient client;
    ASSERT_EQ(client.connect("Quillet.CaptureSurface.stall", 1000), error::success);
    ASSERT_EQ(waited.get(), error::success);
    // 8 MiB is far more than a socket usually buffers, so the write has to stall when nobody
    // reads.
    const std::vector<char> big(8 << 20, 'x');
    EXPECT_EQ(server.write(big.data(), big.size(), 50), error::waitTimeout);
}

TEST_F(NamedPipeServerTest, CancelEndsAWaitFromAnotherThread)
{
    NamedPipeServer server;
    ASSERT_EQ(server.create("Quillet.CaptureSurface.cancel"), error::success);
    auto waited = std::async(std::launch::async, [&] { return server.waitForClient(); });
    // Nothing makes the other thread enter its wait first, so the cancel may come before or during
    // it; both must end in operationAborted.
    server.cancel();
    EXPECT_EQ(waited.get(), error::operationAborted);
    EXPECT_EQ(server.clientProcessId(), 0u);
}
