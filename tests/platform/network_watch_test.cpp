/*
 * Forks a child that moves into a fresh network namespace, opens a NetworkWatch there, raises the
 * loopback adapter and expects a single report of it. The child can answer only through its exit
 * code, which the parent turns into a pass, a skip or a failure naming the step.
 */
#include "qx/platform/radio.h"

#include <gtest/gtest.h>

#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

using namespace qx::platform;

namespace {

// In a network namespace of its own: 0 when bringing the loopback adapter up
// reaches the watch once; 77 when no namespace can be made here.
int watchInOwnNetwork()
{
    ::unsetenv("QX_PLATFORM_ROOT");
    if (::unshare(CLONE_NEWNET) != 0)
        return 77;
    // Opened after unshare and before the adapter is touched, so the change falls in the namespace
    // and the time it watches.
    const auto watch = NetworkWatch::open();
    if (!watch)
        return 1;
    if (watch->takeChange())
        return 2;
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    if (s < 0 || ::ioctl(s, SIOCGIFFLAGS, &request) != 0)
        return 3;
    // The flags were read first, so setting this one keeps the others.
    request.ifr_flags |= IFF_UP;
    if (::ioctl(s, SIOCSIFFLAGS, &request) != 0)
        return 4;
    pollfd ready{watch->descriptor(), POLLIN, 0};
    if (::poll(&ready, 1, 5000) != 1)
        return 5;
    if (!watch->takeChange())
        return 6;
    // The take above used the change up; a second one must find nothing.
    return watch->takeChange() ? 7 : 0;
}

} // namespace

TEST(NetworkWatch, AnAdapterComingUpIsAChange)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // _exit keeps the forked copy from returning into the test runner or running exit handlers.
    if (child == 0)
        ::_exit(watchInOwnNetwork());
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no network namespace of its own here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the step that failed";
}
