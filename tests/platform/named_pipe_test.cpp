/*
 * Runs the client end of a named pipe against a plain Unix socket that the test itself listens on,
 * so the test decides when a connection is accepted, answered or closed. The fixture binds that
 * socket at the path runtimePath() gives for the name, and closes it on teardown. A last test
 * checks the user's identity and elevation against the process's user ids.
 */
#include "qx/platform/identity.h"
#include "qx/platform/named_pipe.h"
#include "qx/platform/runtime.h"
#include "tests/platform/platform_root_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace qx::platform;

namespace {

class NamedPipeTest : public PlatformRootTest {
protected:
    NamedPipeTest()
        : PlatformRootTest("qx-pipe")
    {
    }
    void TearDown() override
    {
        // Still -1 in a test that never listened.
        if (listener_ >= 0)
            ::close(listener_);
        PlatformRootTest::TearDown();
    }
    // Tests that need a refused connection pass a smaller backlog, the number of connections that
    // may wait unaccepted.
    void listen(const std::string& name, int backlog = 4)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", runtimePath(name).c_str());
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener_, backlog), 0);
        // Kept so that a test can also connect raw sockets to the same place.
        address_ = address;
    }
    int listener_ = -1;
    sockaddr_un address_{};
};

} // namespace

TEST_F(NamedPipeTest, ConnectsReadsWritesAndCancels)
{
    NamedPipeClient client;
    EXPECT_EQ(client.connect("Quillet.Mcp.test", 0), error::fileNotFound);
    EXPECT_EQ(client.connect("bad/name", 0), error::invalidName);
    listen("Quillet.Mcp.test");
    // Succeeds before accept() is called, since the system queues the connection.
    ASSERT_EQ(client.connect("Quillet.Mcp.test", 0), error::success);
    EXPECT_EQ(client.serverProcessId(), static_cast<std::uint32_t>(::getpid()));
    int server = ::accept(listener_, nullptr, nullptr);
    ASSERT_GE(server, 0);

    ASSERT_EQ(client.write("ping\n", 5), error::success);
    char buffer[16];
    ASSERT_EQ(::recv(server, buffer, sizeof buffer, 0), 5);
    // Nothing was sent yet, so the read ends after its 20 ms; the connection stays usable, as the
    // next read shows.
    EXPECT_EQ(client.read(buffer, sizeof buffer, 20).error, error::waitTimeout);
    ASSERT_EQ(::send(server, "pong", 4, 0), 4);
    auto got = client.read(buffer, sizeof buffer, 1000);
    EXPECT_EQ(got.error, error::success);
    EXPECT_EQ(std::string(buffer, got.bytes), "pong");

    std::thread canceller([&] {
        // The pause gives the read below time to start, so that the cancel meets a read already
        // waiting.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        client.cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.read(buffer, sizeof buffer, -1).error, error::operationAborted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    canceller.join();

    ::close(server);
    // The same client connects again, which shows that the earlier cancel does not carry over to a
    // new connection.
    ASSERT_EQ(client.connect("Quillet.Mcp.test", 0), error::success);
    server = ::accept(listener_, nullptr, nullptr);
    ::close(server);
    got = client.read(buffer, sizeof buffer, 1000);
    EXPECT_EQ(got.error, error::success);
    EXPECT_EQ(got.bytes, 0u);
}

TEST_F(NamedPipeTest, AFullQueueIsBusy)
{
    // Nobody accepts here, so with a backlog of 0 the queue fills at once.
    listen("Quillet.Mcp.busy", 0);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because a connect to a full queue would otherwise wait; the results are
        // ignored, as the later ones are expected to fail.
        int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&address_), sizeof address_);
        fillers.push_back(fd);
    }
    NamedPipeClient client;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.connect("Quillet.Mcp.busy", 0), error::pipeBusy);
    EXPECT_EQ(client.connect("Quillet.Mcp.busy", 200), error::pipeBusy);
    // With a timeout the client keeps trying for all of the 200 ms before it reports busy.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    for (int fd : fillers)
        ::close(fd);
}

TEST(Identity, SidAndElevation)
{
    // User id 1000, for example, gives S-1-22-1-1000.
    EXPECT_EQ(currentUserSid(), "S-1-22-1-" + std::to_string(::getuid()));
    EXPECT_EQ(isElevated(), ::geteuid() == 0);
}
