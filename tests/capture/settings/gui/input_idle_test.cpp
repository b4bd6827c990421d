/*
 * Lets the X server's idle count grow, moves the pointer synthetically and checks that the count
 * has dropped.
 */
#include "qx/platform/input_idle.h"
#include "qx/platform/synthetic_input.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

using qx::platform::inputIdleMilliseconds;

namespace {

// Waits on the server's own count: true once the user has been idle for `ms`.
bool idleReaches(std::int64_t ms)
{
    // Gives up after five seconds. A query without an answer counts as not idle yet and is tried
    // again.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        const std::optional<std::int64_t> idle = inputIdleMilliseconds();
        if (idle && *idle >= ms)
            return true;
        QThread::msleep(10);
    }
    return false;
}

} // namespace

TEST(InputIdle, ThePointerMovedByTheUserStartsTheCountAgain)
{
    ASSERT_TRUE(inputIdleMilliseconds().has_value()) << "the test's X server answers the screen-saver query";
    ASSERT_TRUE(idleReaches(300));
    const std::int64_t before = *inputIdleMilliseconds();
    ASSERT_EQ(qx::platform::movePointer({40, 40}), 0u);
    // Two different positions guarantee real motion even if the pointer already stood at the first
    // one.
    ASSERT_EQ(qx::platform::movePointer({60, 70}), 0u);
    const std::optional<std::int64_t> after = inputIdleMilliseconds();
    ASSERT_TRUE(after.has_value());
    EXPECT_LT(*after, before);
}
