#include "qx/platform/startup.h"

#include <gtest/gtest.h>

#include <cerrno>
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
