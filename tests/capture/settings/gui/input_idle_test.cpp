#include "qx/platform/input_idle.h"
#include "qx/platform/synthetic_input.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>

using qx::platform::inputIdleMilliseconds;

namespace {

// Waits on the server's own count: true once the user has been idle for `ms`.
bool idleReaches(std::int64_t ms)
{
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
    ASSERT_EQ(qx::platform::movePointer({60, 70}), 0u);
    const std::optional<std::int64_t> after = inputIdleMilliseconds();
    ASSERT_TRUE(after.has_value());
    EXPECT_LT(*after, before);
}

// The server's saver, forced on and off as its timer or a locker turns it.
TEST(InputIdle, TheScreenSaverIsOnFromItsActivationToTheNextReset)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const auto force = [c](std::uint8_t mode) {
        xcb_force_screen_saver(c, mode);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    };
    EXPECT_EQ(qx::platform::screenSaverOn(), false);
    force(XCB_SCREEN_SAVER_ACTIVE);
    EXPECT_EQ(qx::platform::screenSaverOn(), true);
    force(XCB_SCREEN_SAVER_RESET);
    EXPECT_EQ(qx::platform::screenSaverOn(), false);
    xcb_disconnect(c);
}
