// Clicks and keys of the whole display and the region's edge windows, under
// the test's own X server, driven by XTest.
#include "capture/recording/edge_windows.h"
#include "capture/recording/key_hooks.h"
#include "capture/recording/raw_click_window.h"
#include "capture/recording/recording_clock.h"

#include "qx/platform/input_events.h"

#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

using namespace qx::capture::recording;
using qx::platform::input::RawEvent;

namespace {

// Key codes of the test server's evdev keymap.
constexpr std::uint8_t keyA = 38, keyB = 56, keyC = 54, keyCtrl = 37, keyShift = 50, keyF5 = 71, keyEnter = 36;

// Polls with Qt's events handled until `done` or 10 s.
bool waitFor(const std::function<bool()>& done)
{
    // The deadline is looked at only after `done` has said no, so the condition is tried at least
    // once and a late success still counts.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        // Work queued for this thread, such as the showing of Qt windows, moves on only while
        // events are handled here.
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Gives each test its own connection to the X server, apart from those of the code under test, so
// the faked input arrives as if it came from a device. The helpers only send requests; a test has
// to wait for their effect with `waitFor`.
class Display : public ::testing::Test {
protected:
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;

    void SetUp() override
    {
        // A null name takes the server from DISPLAY. `xcb_connect` does not return null on
        // failure, so the error state has to be asked for.
        c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    }
    void TearDown() override { xcb_disconnect(c); }

    void fake(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0)
    {
        // The server uses the coordinates for motion only, so key and button calls leave them at
        // 0. With motion, a detail of 0 means an absolute position.
        xcb_test_fake_input(
            c, type, detail, XCB_CURRENT_TIME, root, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0);
        // xcb buffers requests; without the flush the input could sit in this process while the
        // test waits for it.
        xcb_flush(c);
    }
    void click(int x, int y, std::uint8_t button = 1)
    {
        // A faked press happens wherever the pointer is, so the pointer is moved first.
        fake(XCB_MOTION_NOTIFY, 0, x, y);
        fake(XCB_BUTTON_PRESS, button);
        fake(XCB_BUTTON_RELEASE, button);
    }
    void tap(std::uint8_t key)
    {
        fake(XCB_KEY_PRESS, key);
        fake(XCB_KEY_RELEASE, key);
    }
    // Swaps the first and third buttons of the pointer's mapping.
    void swapButtons()
    {
        // The mapping belongs to the whole server and outlives the test. Swapping is its own
        // inverse, so a second call puts the usual order back.
        xcb_get_pointer_mapping_reply_t* reply = xcb_get_pointer_mapping_reply(c, xcb_get_pointer_mapping(c), nullptr);
        ASSERT_TRUE(reply);
        std::vector<std::uint8_t> map(xcb_get_pointer_mapping_map(reply),
            xcb_get_pointer_mapping_map(reply) + xcb_get_pointer_mapping_map_length(reply));
        std::free(reply);
        ASSERT_GE(map.size(), 3u);
        std::swap(map[0], map[2]);
        // Fetching the reply makes the call wait until the server has handled the request, so
        // clicks sent afterwards meet the new mapping.
        std::free(xcb_set_pointer_mapping_reply(
            c, xcb_set_pointer_mapping(c, static_cast<std::uint8_t>(map.size()), map.data()), nullptr));
    }
};

// A snapshot empties the stream, so clicks seen by one poll are gone for the next. They are
// gathered in `all`, which the caller keeps for the whole test, and only the first `count` items
// of a batch are taken.
std::vector<Click> drain(ClickStream& stream, std::vector<Click>& all)
{
    const ClickBatch batch = stream.snapshot();
    all.insert(all.end(), batch.items.begin(), batch.items.begin() + batch.count);
    return all;
}

// The same for keys: `all` grows over the polls, and the returned copy lets a wait condition look
// at it directly.
std::vector<KeyEvent> drain(KeyStream& stream, std::vector<KeyEvent>& all)
{
    const KeyBatch batch = stream.snapshot();
    all.insert(all.end(), batch.items.begin(), batch.items.begin() + batch.count);
    return all;
}

} // namespace

TEST(ClickStream, KeepsClicksInsideTheRegion)
{
    ClickStream stream(QRect(100, 100, 200, 150));
    // The region covers x from 100 to 299 and y from 100 to 249, so (300, 250) is the first point
    // outside on both axes.
    stream.add({300, 250}, false, 5); // just past the right and bottom edges
    stream.add({50, 120}, false, 5);
    stream.add({100, 100}, false, 5); // the top-left pixel
    stream.add({299, 249}, true, 5);
    stream.addAtServerTime({150, 150}, false, qx::platform::input::serverMilliseconds() - 1500); // too old
    const ClickBatch batch = stream.snapshot();
    ASSERT_EQ(batch.count, 2);
    // Positions are stored relative to the region's corner: (299, 249) less (100, 100) is (199,
    // 149).
    EXPECT_EQ(QPoint(batch.items[0].x, batch.items[0].y), QPoint(0, 0));
    EXPECT_EQ(QPoint(batch.items[1].x, batch.items[1].y), QPoint(199, 149));
    EXPECT_TRUE(batch.items[1].secondary);
    EXPECT_EQ(stream.snapshot().count, 0);
    stream.start(10);
    stream.add({150, 150}, false, 9); // stamped before the start
    EXPECT_EQ(stream.snapshot().count, 0);
}

// Each click is awaited before the pointer moves on: the listener reads the
// pointer's position when it handles the press.
TEST_F(Display, RawClicksReachTheStreamOnTheRecordingClock)
{
    auto stream = std::make_shared<ClickStream>(QRect(100, 100, 200, 150));
    RawClickWindow window(stream);
    ASSERT_TRUE(window.registered());
    const std::int64_t before = clockNow();
    std::vector<Click> clicks;
    const auto awaitClicks = [&](std::size_t n) { return waitFor([&] { return drain(*stream, clicks).size() >= n; }); };
    click(150, 150);
    ASSERT_TRUE(awaitClicks(1));
    click(299, 249, 3);
    ASSERT_TRUE(awaitClicks(2));
    // Only the press is announced, since clicks are recorded on the press. Were the next click not
    // skipped, it would add an entry at (20, 20), and the checks on the count and on (1, 1) would
    // fail.
    qx::platform::input::noteOwnInjection(RawEvent::Kind::ButtonPress, 1);
    click(120, 120); // our own injection
    click(101, 101, 3);
    ASSERT_TRUE(awaitClicks(3));
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_EQ(QPoint(clicks[0].x, clicks[0].y), QPoint(50, 50));
    EXPECT_FALSE(clicks[0].secondary);
    EXPECT_EQ(QPoint(clicks[1].x, clicks[1].y), QPoint(199, 149));
    EXPECT_TRUE(clicks[1].secondary);
    EXPECT_EQ(QPoint(clicks[2].x, clicks[2].y), QPoint(1, 1));
    for (const Click& c : clicks) {
        // The lower bound leaves 10,000,000 clock units of slack below the reading taken before
        // the first click.
        EXPECT_GE(c.time, before - 10'000'000);
        EXPECT_LE(c.time, clockNow());
    }
}

TEST_F(Display, SwappedButtonsMakeTheLeftOneSecondary)
{
    auto stream = std::make_shared<ClickStream>(QRect(0, 0, 400, 400));
    RawClickWindow window(stream);
    ASSERT_TRUE(window.registered());
    // The swap comes after the window has registered, so a mapping read once at the start would
    // give the wrong answer here.
    swapButtons();
    std::vector<Click> clicks;
    // XTest takes the physical button, which the server then maps: after the swap button 1 arrives
    // as 3 and button 3 as 1.
    click(10, 10, 1);
    const bool left = waitFor([&] { return drain(*stream, clicks).size() == 1; });
    click(10, 10, 3);
    const bool right = waitFor([&] { return drain(*stream, clicks).size() == 2; });
    // The mapping is restored before anything is asserted, because a failed assertion leaves the
    // test at once and would hand swapped buttons to the tests after it.
    swapButtons();
    ASSERT_TRUE(left && right);
    EXPECT_TRUE(clicks[0].secondary);
    EXPECT_FALSE(clicks[1].secondary);
}

TEST_F(Display, KeysReachTheStreamFilteredByTheMode)
{
    auto stream = std::make_shared<KeyStream>();
    qx::capture::keycaps::KeyHooks hooks(1, QRect(100, 100, 200, 150), 0, stream);
    ASSERT_FALSE(hooks.failed());
    std::vector<KeyEvent> events;
    // Looks only at the newest event, so a key awaited this way also marks the end of everything
    // sent before it.
    const auto awaitKey = [&](std::uint16_t key) {
        return waitFor([&] {
            drain(*stream, events);
            return !events.empty() && events.back().key == key;
        });
    };
    tap(keyA); // a letter alone: "some key", no name
    fake(XCB_KEY_PRESS, keyCtrl);
    tap(keyC);
    fake(XCB_KEY_RELEASE, keyCtrl);
    // Both halves of the tap are announced before it is sent. The Ctrl around it is not, so its
    // press and release still have to appear, with nothing between them.
    qx::platform::input::noteOwnInjection(RawEvent::Kind::KeyPress, keyB);
    qx::platform::input::noteOwnInjection(RawEvent::Kind::KeyRelease, keyB);
    fake(XCB_KEY_PRESS, keyCtrl);
    tap(keyB); // injected by ourselves
    fake(XCB_KEY_RELEASE, keyCtrl);
    click(150, 150);
    // Mouse buttons travel in the key stream as low key numbers, 1 for the left and 2 for the
    // right. The wait keeps the pointer in place until the click has been handled.
    ASSERT_TRUE(awaitKey(1));
    click(20, 20, 3);
    ASSERT_TRUE(awaitKey(2));
    tap(keyF5);
    ASSERT_TRUE(awaitKey(116));
    struct Expected {
        std::uint16_t key;
        std::uint8_t modifiers;
        bool down;
        bool shown;
    };
    // The modifiers are those held before the event itself: Ctrl's press says 0, its release says
    // 1. Releases are listed for Ctrl alone; A, C and F5 give one event each. A click outside the
    // region is still delivered, but with `shown` off.
    const std::vector<Expected> expected{
        {0, 0, true, true}, // A
        {162, 0, true, true}, // Ctrl down
        {'C', 1, true, true},
        {162, 1, false, true}, // Ctrl up
        {162, 0, true, true},
        {162, 1, false, true},
        {1, 0, true, true}, // left click inside the region
        {2, 0, true, false}, // right click outside it
        {116, 0, true, true},
    };
    // The loop indexes `events` by the length of `expected`, so a wrong count has to stop the test
    // first.
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].key, expected[i].key) << i;
        EXPECT_EQ(events[i].modifiers, expected[i].modifiers) << i;
        EXPECT_EQ(events[i].down, expected[i].down) << i;
        EXPECT_EQ(events[i].shown, expected[i].shown) << i;
    }
}

TEST_F(Display, AllModeCarriesTheTypedText)
{
    auto stream = std::make_shared<KeyStream>();
    qx::capture::keycaps::KeyHooks hooks(2, QRect(0, 0, 100, 100), 0, stream);
    ASSERT_FALSE(hooks.failed());
    tap(keyA);
    fake(XCB_KEY_PRESS, keyShift);
    tap(keyA);
    fake(XCB_KEY_RELEASE, keyShift);
    tap(keyEnter);
    std::vector<KeyEvent> events;
    // Enter is sent last and arrives as key 13, so both letters are in `events` by then.
    ASSERT_TRUE(waitFor([&] {
        drain(*stream, events);
        return !events.empty() && events.back().key == 13;
    }));
    std::vector<KeyEvent> letters;
    // Shift and Enter are left out. Two entries for two taps also show that letter releases are
    // not reported.
    for (const KeyEvent& e : events) {
        if (e.key == 'A')
            letters.push_back(e);
    }
    ASSERT_EQ(letters.size(), 2u);
    EXPECT_EQ(letters[0].text[0], u'a');
    EXPECT_EQ(letters[1].text[0], u'A');
    EXPECT_EQ(letters[1].modifiers, 2);
}

namespace {

// setxkbmap on the test's server; true once it has set the layout.
bool setLayout(const std::string& arguments)
{
    // `std::system` returns after the command has ended, so the layout is set before the next key
    // is sent. The command inherits DISPLAY and so reaches the same server.
    return std::system(("setxkbmap " + arguments).c_str()) == 0;
}

} // namespace

// A German layout swaps Y and Z: the keys are named by what they type there,
// also when the layout changes, or its group is switched, during a recording.
TEST_F(Display, KeysAreNamedByTheActiveLayoutAsItChanges)
{
    // These are places on the keyboard, named after what a US layout types there. Code 29 gives Y
    // under "us" and Z under "de", and 52 the other way round.
    constexpr std::uint8_t placeOfY = 29, placeOfZ = 52, menu = 135;
    auto stream = std::make_shared<KeyStream>();
    qx::capture::keycaps::KeyHooks hooks(1, QRect(0, 0, 100, 100), 0, stream);
    ASSERT_FALSE(hooks.failed());
    std::vector<KeyEvent> events;
    // Ctrl with the key, then F5 as the end mark; the key's name as the hooks gave it.
    const auto shortcut = [&](std::uint8_t key) -> std::uint16_t {
        // Starts afresh, so that the key of an earlier call cannot be returned again.
        events.clear();
        fake(XCB_KEY_PRESS, keyCtrl);
        tap(key);
        fake(XCB_KEY_RELEASE, keyCtrl);
        tap(keyF5);
        // A timeout gives 0xFFFF and a missing shortcut gives 0. Neither equals a letter, so the
        // comparisons below fail in both cases.
        if (!waitFor([&] { return !drain(*stream, events).empty() && events.back().key == 116; }))
            return 0xFFFF;
        // For the Y place under "us" the events are Ctrl down with modifiers 0, Y with 1, Ctrl up
        // with 1 and F5 with 0. Only Y is a press with Ctrl held.
        for (const KeyEvent& e : events) {
            if (e.down && e.modifiers == 1 && e.key != 162)
                return e.key;
        }
        return 0;
    };
    ASSERT_TRUE(setLayout("-layout us"));
    EXPECT_EQ(shortcut(placeOfY), 'Y');
    ASSERT_TRUE(setLayout("-layout de"));
    EXPECT_EQ(shortcut(placeOfY), 'Z');
    EXPECT_EQ(shortcut(placeOfZ), 'Y');
    // Two groups, the menu key switching between them.
    ASSERT_TRUE(setLayout("-layout us,de -option grp:menu_toggle"));
    EXPECT_EQ(shortcut(placeOfZ), 'Z');
    // The event of the menu key may arrive after the next call has cleared the list, but it
    // carries no Ctrl and cannot be taken for the shortcut.
    tap(menu);
    EXPECT_EQ(shortcut(placeOfZ), 'Y');
    tap(menu);
    EXPECT_EQ(shortcut(placeOfZ), 'Z');
    // Options persist on the server, so a bare `-option` clears the group switch for the tests
    // that follow.
    EXPECT_TRUE(setLayout("-layout us -option"));
}

TEST_F(Display, MouseButtonsOnlyWithTheKeyDisplayOff)
{
    auto stream = std::make_shared<KeyStream>();
    qx::capture::keycaps::KeyHooks hooks(0, QRect(0, 0, 100, 100), 0, stream);
    ASSERT_FALSE(hooks.failed());
    tap(keyF5);
    // The middle button is reported as key 4. The F5 tapped before it would have come first in the
    // stream had the mode let it through.
    click(10, 10, 2);
    tap(keyF5);
    std::vector<KeyEvent> events;
    ASSERT_TRUE(waitFor([&] { return !drain(*stream, events).empty(); }));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key, 4);
}

TEST(EdgeWindows, ThicknessFollowsTheRatio)
{
    const QRect region(100, 50, 300, 200);
    // The thickness is the ratio rounded to a whole pixel, so 1.25 still gives 1 while 1.5 gives
    // 2.
    for (const auto& [ratio, t] : {std::pair{1.0, 1}, {1.25, 1}, {1.5, 2}, {2.0, 2}, {3.0, 3}}) {
        const std::array<QRect, 4> strips = EdgeWindows::placement(region, ratio);
        // The top and bottom strips own the corners and are 2t wider than the region, while the
        // side strips have just its height, so no two overlap. At ratio 1.5 the top strip is 304x2
        // at (98, 48).
        EXPECT_EQ(strips[0], QRect(100 - t, 50 - t, 300 + 2 * t, t)) << ratio;
        EXPECT_EQ(strips[1], QRect(100 - t, 250, 300 + 2 * t, t)) << ratio;
        EXPECT_EQ(strips[2], QRect(100 - t, 50, t, 200)) << ratio;
        EXPECT_EQ(strips[3], QRect(400, 50, t, 200)) << ratio;
        for (const QRect& strip : strips)
            EXPECT_FALSE(strip.intersects(region));
    }
}

TEST_F(Display, EdgeWindowsFrameTheRegionAndLetClicksThrough)
{
    // A window below that records the clicks it gets.
    const xcb_window_t below = xcb_generate_id(c);
    const std::uint32_t values[] = {XCB_EVENT_MASK_BUTTON_PRESS};
    // Covers x from 50 to 549 and y from 50 to 449, well around the region and its strips. It is
    // created first, so windows created later stack above it.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, below, root, 50, 50, 500, 400, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
        XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
    xcb_map_window(c, below);
    xcb_flush(c);

    const QRect region(200, 150, 300, 200);
    const std::unique_ptr<EdgeWindows> edges = EdgeWindows::forRecording(region, 1.0);
    const std::array<QRect, 4> strips = EdgeWindows::placement(region, 1.0);
    const auto viewable = [&](std::uint32_t id) {
        xcb_get_window_attributes_reply_t* a
            = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
        // A window that does not exist gives a null reply and counts as not viewable. Freeing null
        // is harmless.
        const bool yes = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(a);
        return yes;
    };
    ASSERT_TRUE(waitFor([&] {
        for (const auto& w : edges->windows()) {
            // An id of 0 means the native window is not there yet, so the wait goes on.
            if (!w->nativeId() || !viewable(w->nativeId()))
                return false;
        }
        return true;
    }));
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t id = edges->windows()[i]->nativeId();
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
        // Geometry gives a position relative to the parent window. Translating the window's own
        // origin to the root gives the place on screen whatever the parent is.
        xcb_translate_coordinates_reply_t* p
            = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, root, 0, 0), nullptr);
        ASSERT_TRUE(g && p);
        EXPECT_EQ(QRect(p->dst_x, p->dst_y, g->width, g->height), strips[i]) << i;
        std::free(g);
        std::free(p);
        xcb_get_property_reply_t* cls
            = xcb_get_property_reply(c, xcb_get_property(c, 0, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64), nullptr);
        ASSERT_TRUE(cls);
        // WM_CLASS holds two strings, each ended by a zero byte. Comparing exactly 20 bytes checks
        // the first name without relying on what follows it.
        EXPECT_EQ(std::string(static_cast<const char*>(xcb_get_property_value(cls)), 20), "QuilletRecordingEdge");
        std::free(cls);
    }

    // The strip is the single pixel row y = 149, just above the region's top at 150. The press can
    // reach `below` only if the strip takes no input there.
    click(300, 149); // on the top strip
    bool pressed = false;
    ASSERT_TRUE(waitFor([&] {
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            // The top bit marks events sent by another client, so it is masked off before the type
            // is compared. The queue is emptied on every poll, and each event has to be freed by
            // its receiver.
            if ((e->response_type & 0x7F) == XCB_BUTTON_PRESS
                && reinterpret_cast<xcb_button_press_event_t*>(e)->event == below)
                pressed = true;
            std::free(e);
        }
        return pressed;
    }));
}
