/*
 * Opens real pop-ups on the test X server and drives them with injected keys, then compares what
 * the pop-up reports with what the server shows about grabs and windows. Keys and grab changes
 * take effect asynchronously, so results that depend on them are polled with a time limit. The
 * first test follows a menu from opening to Escape; the second holds a full-screen view open while
 * another pop-up is refused.
 */
#include "qx/platform/input_grab.h"
#include "qx/platform/shell_popup.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"
#include "test_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace qx::platform;

namespace {

constexpr std::uint32_t keysymEscape = 0xFF1B;
constexpr std::uint32_t keysymControlL = 0xFFE3;

// Tests the condition before the clock, so one that already holds returns without sleeping.
// Otherwise it retries about every 5 ms and gives up after 5 seconds.
bool eventually(const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST(ShellPopup, AMenuHoldsTheInputKeepsTheTypedLettersAndClosesOnEscape)
{
    // Starts at 1 so that the success check below depends on open writing the code.
    ErrorCode error = 1;
    const auto menu = ShellPopup::open(ShellPopup::Kind::Menu, {10, 20, 200, 300}, &error);
    ASSERT_NE(menu, nullptr) << error;
    EXPECT_EQ(error, error::success);
    EXPECT_TRUE(menu->shown());
    EXPECT_TRUE(keyboardGrabbedElsewhere());
    EXPECT_TRUE(pointerGrabbedElsewhere());
    const auto facts = windowFacts(menu->window());
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->className, "QuilletShellPopup");
    EXPECT_EQ(facts->rect, (WindowRect{10, 20, 200, 300}));

    for (const std::uint32_t letter : {std::uint32_t('z'), std::uint32_t('q'), std::uint32_t('x')})
        ASSERT_EQ(tapKeysym(letter), error::success);
    EXPECT_TRUE(eventually([&] { return menu->typed() == "zqx"; })) << menu->typed();
    ASSERT_EQ(tapKeysym(keysymEscape), error::success);
    EXPECT_TRUE(eventually([&] { return !menu->shown(); }));
    EXPECT_TRUE(eventually([] { return !keyboardGrabbedElsewhere() && !pointerGrabbedElsewhere(); }));
    EXPECT_FALSE(menu->controlEscapeSeen());
    // Closing unmaps the window but must not destroy it while the menu object lives: the facts are
    // dereferenced here unchecked.
    EXPECT_FALSE(windowFacts(menu->window())->mapped);
}

TEST(ShellPopup, AViewSeesEscapeWithControlAsTheMenuKeyAndASecondOneWaitsForTheKeyboard)
{
    TestWindows windows;
    ErrorCode error = 0;
    const auto view
        = ShellPopup::open(ShellPopup::Kind::View, {0, 0, windows.rootWidth(), windows.rootHeight()}, &error);
    ASSERT_NE(view, nullptr) << error;
    // Another pop-up cannot take the keyboard while the view holds it.
    EXPECT_EQ(ShellPopup::open(ShellPopup::Kind::Menu, {0, 0, 50, 50}, &error), nullptr);
    EXPECT_EQ(error, error::busy);

    const std::optional<std::uint8_t> control = keycodeOfKeysym(keysymControlL);
    ASSERT_TRUE(control);
    // Control has to be down before Escape is tapped, and is released afterwards so that it does
    // not stay held on the server for later tests.
    ASSERT_EQ(pressKeycode(*control, true), error::success);
    ASSERT_EQ(tapKeysym(keysymEscape), error::success);
    ASSERT_EQ(pressKeycode(*control, false), error::success);
    EXPECT_TRUE(eventually([&] { return !view->shown(); }));
    EXPECT_TRUE(view->controlEscapeSeen());
    EXPECT_EQ(view->typed(), "");
}
