/*
 * Checks on a short-lived thread that lowering priority raises that thread's nice value alone and
 * that asking for normal does not bring it back.
 */
#include "qx/platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

namespace qx::platform {
namespace {

int ownNice()
{
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
}

TEST(ThreadPriority, LowersOnlyTheCallingThreadAndNeverRaises)
{
    const int before = ownNice();
    int inside = 0;
    int afterNormal = 0;
    std::thread([&] {
        EXPECT_EQ(setCurrentThreadPriority(ThreadPriority::BelowNormal), error::success);
        inside = ownNice();
        EXPECT_EQ(setCurrentThreadPriority(ThreadPriority::Normal), error::success);
        afterNormal = ownNice();
    }).join();
    // From nice 0 the thread goes to 5; one already at 10 stays there.
    EXPECT_EQ(inside, std::max(before, 5));
    EXPECT_EQ(afterNormal, inside);
    EXPECT_EQ(ownNice(), before);
}

} // namespace
} // namespace qx::platform
