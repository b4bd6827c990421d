/*
 * Injects clicks, drags, wheel turns and keys, and reads them back as X events on a window that
 * belongs to a separate connection. The fixture maps that window, gives it the focus and parks the
 * pointer outside it, so each test starts from the same state. Tests then wait for one event type
 * at a time; events of other types met on the way are dropped, so expectations must follow the
 * order in which the server sends them. Screen points are written as the window's origin plus an
 * offset, and the offset is what the event should report.
 */
#include "qx/platform/synthetic_input.h"

#include "qx/platform/input_events.h"
#include "tests/platform/x_events.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

namespace qx::platform {
namespace {

using qx::testsupport::Event;

// A window of the test's own on its own connection, placed at (100, 80).
class TestWindow : public ::testing::Test {
protected:
    static constexpr int left = 100, top = 80, width = 400, height = 300;

    // Runs before each test. The ASSERT lines end the set-up early on failure, in which case the
    // test body is not run.
    void SetUp() override
    {
        c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        window = xcb_generate_id(c);
        const std::uint32_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE
            | XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE
            | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // The values must stand in the order of the mask bits: background pixel,
        // override-redirect, event mask. Override-redirect keeps a window manager from moving the
        // window, so the offsets stay exact.
        const std::uint32_t values[] = {screen->white_pixel, 1, mask};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, left, top, width, height, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, window);
        xcb_flush(c);
        // Focus can be given to a viewable window only; the server answers an earlier request with
        // an error, so the map has to be confirmed first.
        ASSERT_TRUE(next(XCB_MAP_NOTIFY));
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        // The reply is unused; waiting for it ensures the server has handled the focus change
        // before any key is injected.
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        ASSERT_EQ(movePointer({5, 5}), error::success); // outside the window
    }

    void TearDown() override { xcb_disconnect(c); }

    Event next(std::uint8_t type) { return qx::testsupport::nextEvent(c, type); }

    xcb_button_press_event_t nextButton(std::uint8_t type)
    {
        Event e = next(type);
        EXPECT_TRUE(e);
        // A missing event yields a zeroed one, so the test goes on and reports its failures
        // instead of dereferencing null.
        return e ? *reinterpret_cast<xcb_button_press_event_t*>(e.get()) : xcb_button_press_event_t{};
    }

    xcb_connection_t* c = nullptr;
    xcb_window_t window = 0;
};

TEST_F(TestWindow, ClickArrivesAtThePoint)
{
    // The screen point is (130, 120); less the window's origin (100, 80) that is (30, 40) in the
    // event.
    ASSERT_EQ(click({left + 30, top + 40}), error::success);
    const auto press = nextButton(XCB_BUTTON_PRESS);
    const auto release = nextButton(XCB_BUTTON_RELEASE);
    EXPECT_EQ(press.detail, 1);
    EXPECT_EQ(press.event_x, 30);
    EXPECT_EQ(press.event_y, 40);
    EXPECT_EQ(release.detail, 1);
    EXPECT_FALSE(press.response_type & 0x80); // from the input stream, not sent
}

TEST_F(TestWindow, RawInputListenersKnowTheClickAsOurs)
{
    std::mutex mutex;
    std::condition_variable seen;
    std::vector<bool> own;
    // Shared with the callback under the mutex. It stays null until open has returned, so events
    // that arrive earlier are not looked up through a listener the test does not have yet.
    input::RawInputListener* listener = nullptr;
    ErrorCode failure = error::success;
    auto opened = input::RawInputListener::open(
        false,
        [&](const input::RawEvent& event) {
            std::lock_guard lock(mutex);
            if (listener && event.detail == 1)
                own.push_back(listener->isOwnInjection(event));
            seen.notify_all();
        },
        &failure);
    ASSERT_TRUE(opened) << failure;
    {
        std::lock_guard lock(mutex);
        listener = opened.get();
    }
    ASSERT_EQ(click({left + 30, top + 40}), error::success);
    std::unique_lock lock(mutex);
    // The wait releases the mutex so the callback can record; two entries are needed, the press
    // and the release of button 1.
    ASSERT_TRUE(seen.wait_for(lock, std::chrono::seconds(10), [&] { return own.size() >= 2; }));
    EXPECT_EQ(own, (std::vector<bool>{true, true}));
    // Cleared under the lock so that a callback arriving later skips the listener. The lock,
    // declared after the listener's owner, is released before the owner is destroyed, so a
    // callback waiting for the mutex can still finish.
    listener = nullptr;
}

TEST_F(TestWindow, DragHoldsTheButtonAcrossTheMoves)
{
    ASSERT_EQ(drag({left + 10, top + 10}, {left + 110, top + 60}, PointerButton::Left, 4), error::success);
    const auto press = nextButton(XCB_BUTTON_PRESS);
    EXPECT_EQ(press.event_x, 10);
    // Waiting for the press has dropped any motion that came before it, so this one belongs to the
    // drag, and its state must show button 1 held.
    Event motion = next(XCB_MOTION_NOTIFY);
    ASSERT_TRUE(motion);
    EXPECT_TRUE(reinterpret_cast<xcb_motion_notify_event_t*>(motion.get())->state & XCB_BUTTON_MASK_1);
    const auto release = nextButton(XCB_BUTTON_RELEASE);
    EXPECT_EQ(release.event_x, 110);
    EXPECT_EQ(release.event_y, 60);
}

TEST_F(TestWindow, WheelTurnsParkThePointerAndUseButtonsFourToSeven)
{
    // X has no wheel events of its own: a notch is a press and release of button 4, 5, 6 or 7.
    const struct {
        WheelDirection direction;
        int button;
    } cases[]
        = {{WheelDirection::Up, 4}, {WheelDirection::Down, 5}, {WheelDirection::Left, 6}, {WheelDirection::Right, 7}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.button);
        ASSERT_EQ(turnWheel(k.direction, 2, ScreenPoint{left + 200, top + 150}), error::success);
        for (int notch = 0; notch < 2; ++notch) {
            // Looking for the next press skips the release of the notch before.
            const auto press = nextButton(XCB_BUTTON_PRESS);
            EXPECT_EQ(press.detail, k.button);
            EXPECT_EQ(press.event_x, 200);
        }
        const auto pointer = queryPointer();
        ASSERT_TRUE(pointer);
        EXPECT_EQ(pointer->position, (ScreenPoint{left + 200, top + 150}));
        EXPECT_FALSE(pointer->leftDown);
    }
}

TEST_F(TestWindow, SentWheelReachesTheWindowWithoutMovingThePointer)
{
    ASSERT_EQ(sendWheel(window, {left + 50, top + 70}, WheelDirection::Down, 3), error::success);
    for (int notch = 0; notch < 3; ++notch) {
        const auto press = nextButton(XCB_BUTTON_PRESS);
        // The server sets the top bit of the type on events made with SendEvent, which tells these
        // from the injected click above, where the bit is clear.
        EXPECT_TRUE(press.response_type & 0x80);
        EXPECT_EQ(press.detail, 5);
        EXPECT_EQ(press.event_x, 50);
        EXPECT_EQ(press.event_y, 70);
        EXPECT_EQ(nextButton(XCB_BUTTON_RELEASE).detail, 5);
    }
    // Still where the fixture parked it, so the wheel went to the window without a pointer move.
    EXPECT_EQ(queryPointer()->position, (ScreenPoint{5, 5}));
    EXPECT_EQ(sendWheel(0x7FFFFFF, {0, 0}, WheelDirection::Up, 1), error::invalidWindowHandle);
}

TEST_F(TestWindow, KeysymsFindTheirKeyAndLevel)
{
    ASSERT_EQ(movePointer({left + 20, top + 20}), error::success);
    ASSERT_EQ(tapKeysym('A'), error::success); // shifted level: Shift is held around it
    Event shift = next(XCB_KEY_PRESS);
    // An event's state holds the modifiers as they were just before it, so Shift shows in the
    // letter's press and not in Shift's own, which has to be taken off the queue first.
    Event key = next(XCB_KEY_PRESS);
    ASSERT_TRUE(shift && key);
    EXPECT_TRUE(reinterpret_cast<xcb_key_press_event_t*>(key.get())->state & XCB_MOD_MASK_SHIFT);
    const std::uint8_t keycode = reinterpret_cast<xcb_key_press_event_t*>(key.get())->detail;

    // The same keycode without Shift shows that the tap released Shift again.
    ASSERT_EQ(pressKeycode(keycode, true), error::success);
    ASSERT_EQ(pressKeycode(keycode, false), error::success);
    Event plain = next(XCB_KEY_PRESS);
    ASSERT_TRUE(plain);
    EXPECT_EQ(reinterpret_cast<xcb_key_press_event_t*>(plain.get())->detail, keycode);
    EXPECT_FALSE(reinterpret_cast<xcb_key_press_event_t*>(plain.get())->state & XCB_MOD_MASK_SHIFT);

    EXPECT_EQ(tapKeysym(0x10FFFFF), error::notFound);
    // X keycodes begin at 8, so 3 can name no key.
    EXPECT_EQ(pressKeycode(3, true), error::invalidParameter);
}

} // namespace
} // namespace qx::platform
