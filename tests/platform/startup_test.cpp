#include "qx/platform/startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

TEST(Startup, WritingToAClosedPipeIsAnErrorNotADeath)
{
    qx::platform::prepareProcess();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    EXPECT_EQ(::write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
}

TEST(Startup, OpenFileLimitIsRaisedWithinTheHardLimitAndNeverLowered)
{
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    const unsigned long now = qx::platform::raiseOpenFileLimit(8192);
    rlimit after{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(now, after.rlim_cur);
    EXPECT_GE(after.rlim_cur, before.rlim_cur);
    EXPECT_TRUE(after.rlim_cur >= 8192 || after.rlim_cur == after.rlim_max);
    EXPECT_EQ(qx::platform::raiseOpenFileLimit(16), now);
}
