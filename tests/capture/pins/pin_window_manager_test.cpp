// Pins under a window manager: topmost goes through _NET_WM_STATE_ABOVE and
// switches at run time; the pin stays where it was put and takes the keys.

#include "capture/pins/pin_manager.h"
#include "qx/platform/synthetic_input.h"
#include "tests/capture/pins/x_window_facts.h"
#include "tests/capture/shell/plugin_windows.h"
#include "tests/support/window_manager.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace qx::capture;
namespace pf = qx::platform;

namespace {

// A busy desktop's window manager takes its time.
constexpr int waitMs = 30000;

QImage solid(QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

bool hasAbove(const PinWindow* pin)
{
    return netWmState(pin->nativeId()).contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
}

} // namespace

TEST(PinUnderWindowManager, TopmostSwitchesAndEscStillCloses)
{
    const qx::testsupport::WindowManager openbox;
    ASSERT_TRUE(openbox.manages()) << openbox.failure();

    PinManager manager({});
    PinWindow* pin = manager.pin(solid({150, 100}, QColor(70, 70, 200)), QPoint(400, 300), true, {});
    ASSERT_TRUE(pin);
    ASSERT_TRUE(QTest::qWaitFor([&] { return managedByWindowManager(pin->nativeId()); }, waitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasAbove(pin); }, waitMs));
    EXPECT_TRUE(manager.allTopmost());
    EXPECT_EQ(pin->pictureRect().topLeft(), QPoint(400, 300));

    manager.setTopmostAll(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !hasAbove(pin); }, waitMs));
    EXPECT_FALSE(manager.allTopmost());
    manager.setTopmostAll(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return hasAbove(pin); }, waitMs));

    // Escape once the click has given the pin the keyboard, as a person sees it.
    ASSERT_EQ(pf::click({470, 350}), pf::error::success);
    ASSERT_TRUE(QTest::qWaitFor([&] { return inputFocus() == pin->nativeId(); }, waitMs)) << inputFocus();
    ASSERT_TRUE(holdKey("Escape", true));
    ASSERT_TRUE(holdKey("Escape", false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.pins().empty(); }, waitMs));
}

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
