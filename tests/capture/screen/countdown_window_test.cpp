/*
 * Checks the countdown badge on a private X server: where its window sits, its flags, the number
 * it holds, the cancel callback and the pixels it draws. Each test calls app() first, since a
 * window needs the application object. until() then runs the event loop, without which neither the
 * exposure nor the click would reach the badge.
 */
#include "capture/screen/countdown_window.h"

#include "qx/platform/synthetic_input.h"
#include "tests/capture/screen/x_display.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>

using namespace qx::capture;

namespace {

[[maybe_unused]] const auto* server = ::testing::AddGlobalTestEnvironment(new screen_test::PrivateServer);

// Built on the first call, inside a test, so the global environment is already set up. argc and
// argv are static because QGuiApplication refers to them for as long as it lives.
QGuiApplication& app()
{
    static int argc = 1;
    static char name[] = "countdown_window_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication instance(argc, argv);
    return instance;
}

// Runs the event loop until `done`, for at most 30 s.
bool until(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Asked once more, so a condition met in the last round before the time ran out still counts.
    return done();
}

} // namespace

TEST(CountdownWindow, ShowsCountsAndIsCancelledByAClick)
{
    app();
    int cancels = 0;
    const QRect workArea(0, 0, 1920, 1040);
    CountdownWindow badge(workArea, QColor(), 8, [&] { ++cancels; });
    EXPECT_FALSE(badge.isVisible());
    badge.setSeconds(3);
    ASSERT_TRUE(until([&] { return badge.isExposed(); }));
    EXPECT_EQ(badge.geometry(), QRect(1920 - 16 - 172, 16, 172, 64));
    EXPECT_EQ(badge.seconds(), 3);
    EXPECT_TRUE(badge.flags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(badge.flags() & Qt::WindowStaysOnTopHint);
    badge.setSeconds(2);
    EXPECT_EQ(badge.seconds(), 2);

    // A real click on it through the X server.
    const QPoint centre = badge.geometry().center();
    ASSERT_EQ(qx::platform::click({centre.x(), centre.y()}), qx::platform::error::success);
    // Waits for more than zero, not for exactly one: two calls in one round end the wait and fail
    // the next check.
    EXPECT_TRUE(until([&] { return cancels > 0; }));
    EXPECT_EQ(cancels, 1);
}

TEST(CountdownWindow, BadgeColourCornersAndNumber)
{
    app();
    CountdownWindow square(QRect(0, 0, 800, 600), QColor(200, 10, 10), 0, {});
    // A negative number is kept as it is, not clamped to zero.
    square.setSeconds(-4);
    EXPECT_EQ(square.seconds(), -4);
    const QImage flat = square.badge();
    ASSERT_EQ(flat.size(), QSize(172, 64));
    EXPECT_EQ(flat.pixel(0, 0), qRgb(200, 10, 10)); // square corners
    CountdownWindow round(QRect(0, 0, 800, 600), QColor(), 8, {});
    round.setSeconds(1);
    const QImage badge = round.badge();
    EXPECT_EQ(qAlpha(badge.pixel(0, 0)), 0); // a cut corner
    // Column 120 is clear of the 8 pixel corners at both ends of the 172 pixel width.
    EXPECT_EQ(badge.pixel(120, 2), qRgb(15, 108, 189)); // the default fill
    EXPECT_EQ(round.geometry(), QRect(800 - 16 - 172, 16, 172, 64));
}
