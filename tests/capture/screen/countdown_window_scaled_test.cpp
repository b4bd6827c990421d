#include "capture/screen/countdown_window.h"

#include "qx/platform/screen.h"

#include "tests/capture/screen/x_display.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGuiApplication>

using namespace qx::capture;

namespace {

[[maybe_unused]] const auto* server = ::testing::AddGlobalTestEnvironment(new screen_test::PrivateServer);

} // namespace

// A desktop at 150 %: Xft.dpi 144, set before the application starts, as a
// desktop session does.
TEST(CountdownWindow, BadgeOnAScaledDesktop)
{
    screen_test::XDisplay display;
    display.setText(display.root(), XCB_ATOM_RESOURCE_MANAGER, "Xft.dpi:\t144\n");
    const std::vector<qx::platform::screen::Monitor> monitors = qx::platform::screen::monitors();
    ASSERT_FALSE(monitors.empty());
    EXPECT_EQ(monitors[0].scale(), 1.5);

    int argc = 1;
    char name[] = "countdown_window_scaled_test";
    char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    const QRect workArea(0, 0, 1920, 1040); // desktop pixels
    CountdownWindow badge(workArea, QColor(), 8, {});
    badge.setSeconds(5);
    QElapsedTimer timer;
    timer.start();
    while (!badge.isExposed() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(badge.isExposed());
    // Qt draws at the scale the desktop asks for.
    EXPECT_EQ(badge.devicePixelRatio(), monitors[0].scale());
    EXPECT_EQ(badge.badge().size(), QSize(258, 96));
    // 24 device pixels from the work area's top and right edges.
    const QRect device(badge.geometry().topLeft() * 1.5, badge.geometry().size() * 1.5);
    EXPECT_EQ(device, QRect(1920 - 24 - 258, 24, 258, 96));
}
