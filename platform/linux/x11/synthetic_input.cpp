/*
 * Injects pointer and keyboard input through the XTest extension, reads the pointer state, and can
 * send wheel events straight to one window. The injecting functions build an Injector, which takes
 * the process-wide display lock, fetches the shared connection and keeps the lock until the
 * function returns. They call ready() before anything else, because the other Injector methods use
 * the connection unchecked. queryPointer() and sendWheel() skip the Injector and take the same
 * lock themselves. A lost server is noticed the next time the connection is fetched, and a new one
 * is then opened.
 */
#include "qx/platform/synthetic_input.h"

#include "qx/platform/input_events.h"

#include "display_connection.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace qx::platform {

namespace {

// xcb hands out replies and errors as malloc'ed blocks that the caller must release with free, so
// the deleter is std::free and not delete.
template <typename T> using Owned = std::unique_ptr<T, decltype(&std::free)>;
template <typename T> Owned<T> own(T* p)
{
    return Owned<T>(p, &std::free);
}

constexpr std::uint32_t keysymShiftL = 0xFFE1;

// One connection for the process, opened on first use and again after the
// server went away.
class Display {
public:
    static Display& instance()
    {
        static Display display;
        return display;
    }

    // The connection and root window under the lock; nullptr without a display.
    xcb_connection_t* connection(xcb_window_t* root)
    {
        // A broken xcb connection stays broken, so it is closed here and replaced below. root_ and
        // hasXTest_ keep their old values until a new connection succeeds.
        if (connection_ && xcb_connection_has_error(connection_)) {
            xcb_disconnect(connection_);
            connection_ = nullptr;
        }
        if (!connection_) {
            int screenNumber = 0;
            xcb_connection_t* c = x11::connect(&screenNumber);
            if (!c)
                return nullptr;
            auto screens = xcb_setup_roots_iterator(xcb_get_setup(c));
            // Screens can only be reached by stepping the iterator. For screen 1 of 2 the loop
            // steps once and rem is 1; a number past the end leaves rem at 0, which is treated as
            // having no display.
            for (int i = 0; i < screenNumber && screens.rem; ++i)
                xcb_screen_next(&screens);
            if (!screens.rem) {
                xcb_disconnect(c);
                return nullptr;
            }
            // Stored only once a screen was found, so a non-null connection_ comes with a matching
            // root_.
            connection_ = c;
            root_ = screens.data->root;
            // A null reply is recorded as missing XTest, which ready() reports as notSupported.
            // The version in the reply is not compared.
            auto version = own(xcb_test_get_version_reply(c, xcb_test_get_version(c, 2, 2), nullptr));
            hasXTest_ = version != nullptr;
        }
        *root = root_;
        return connection_;
    }

    // Describes the connection opened last, so it means something only after connection() has
    // returned non-null.
    bool hasXTest() const { return hasXTest_; }
    std::mutex& mutex() { return mutex_; }

private:
    ~Display()
    {
        if (connection_)
            xcb_disconnect(connection_);
    }
    // Guards the fields below. connection() does not lock by itself; the caller holds this mutex
    // for as long as it uses the returned pointer.
    std::mutex mutex_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
    bool hasXTest_ = false;
};

// The injecting side: the connection held under the display's lock.
class Injector {
public:
    // The mutex is not recursive: while an Injector lives, its thread must not create a second one
    // or call another function here that locks the display.
    Injector()
        : lock_(Display::instance().mutex())
    {
        c_ = Display::instance().connection(&root_);
    }

    ErrorCode ready() const
    {
        // Tested before hasXTest(), whose value may stem from an earlier connection when this one
        // could not be opened.
        if (!c_)
            return error::invalidHandle;
        return Display::instance().hasXTest() ? error::success : error::notSupported;
    }

    // One XTest event; waits for the server's answer so errors are seen.
    ErrorCode fake(std::uint8_t type, std::uint8_t detail, std::int16_t x = 0, std::int16_t y = 0)
    {
        // The checked form returns a server error to xcb_request_check instead of leaving it in
        // the event queue. The root window matters only for motion, where it says which screen the
        // coordinates belong to. XCB_VALUE means the server refused a number, such as a button it
        // does not have.
        xcb_void_cookie_t cookie = xcb_test_fake_input_checked(
            c_, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root_ : XCB_NONE, x, y, 0);
        if (auto failure = own(xcb_request_check(c_, cookie)))
            return failure->error_code == XCB_VALUE ? error::invalidParameter : error::genFailure;
        return error::success;
    }

    // Detail 0 makes the motion absolute; 1 would make x and y an offset from the current
    // position.
    ErrorCode move(ScreenPoint at) { return fake(XCB_MOTION_NOTIFY, 0, clampCoordinate(at.x), clampCoordinate(at.y)); }

    ErrorCode button(std::uint8_t number, bool down)
    {
        // Noted before it is sent: input capture may see the event before the answer comes back.
        input::noteOwnInjection(
            down ? input::RawEvent::Kind::ButtonPress : input::RawEvent::Kind::ButtonRelease, number);
        return fake(down ? XCB_BUTTON_PRESS : XCB_BUTTON_RELEASE, number);
    }

    ErrorCode key(std::uint8_t keycode, bool down)
    {
        // X keycodes start at 8. Lower ones are refused before noteOwnInjection(), so no note is
        // left behind for an event that will not come.
        if (keycode < 8)
            return error::invalidParameter;
        input::noteOwnInjection(down ? input::RawEvent::Kind::KeyPress : input::RawEvent::Kind::KeyRelease, keycode);
        return fake(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode);
    }

    // The key and its level (0 plain, 1 shifted) that types `keysym`.
    bool keyFor(std::uint32_t keysym, std::uint8_t* keycode, int* level)
    {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        // Both ends are included: keycodes 8 to 255 give 248, which still fits the 8-bit count of
        // the request.
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto reply = own(xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
        if (!reply || reply->keysyms_per_keycode == 0)
            return false;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        const int perKey = reply->keysyms_per_keycode;
        // The reply is a flat table with perKey keysyms for each keycode. With min_keycode 8 and
        // perKey 7, a match at k = 30, lvl = 1 is entry 211 and yields keycode 38, level 1. Level
        // is the outer loop so that a key typing the symbol without Shift wins over a shifted one
        // with a lower keycode. Columns beyond the second are not searched, as tapKeysym() can
        // hold nothing but Shift.
        for (int lvl = 0; lvl < std::min(perKey, 2); ++lvl) {
            for (int k = 0; k < count; ++k) {
                if (syms[k * perKey + lvl] == keysym) {
                    *keycode = static_cast<std::uint8_t>(setup->min_keycode + k);
                    *level = lvl;
                    return true;
                }
            }
        }
        return false;
    }

    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }

private:
    // The protocol carries signed 16-bit coordinates. A bare cast would wrap 40000 to -25536;
    // clamping pins it to 32767.
    static std::int16_t clampCoordinate(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

    // Held until the Injector is destroyed, so the events of one click or drag are not mixed with
    // those of another caller in this file.
    std::lock_guard<std::mutex> lock_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
};

} // namespace

PointerButton wheelButton(WheelDirection direction)
{
    switch (direction) {
    case WheelDirection::Up:
        return PointerButton::WheelUp;
    case WheelDirection::Down:
        return PointerButton::WheelDown;
    case WheelDirection::Left:
        return PointerButton::WheelLeft;
    case WheelDirection::Right:
        // Right shares the return after the switch, which also gives a result for a value outside
        // the enumeration.
        break;
    }
    return PointerButton::WheelRight;
}

std::optional<PointerState> queryPointer()
{
    std::lock_guard lock(Display::instance().mutex());
    xcb_window_t root = 0;
    xcb_connection_t* c = Display::instance().connection(&root);
    if (!c)
        return std::nullopt;
    // Position, buttons and modifiers come from a single reply and so describe the same moment.
    auto reply = own(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr));
    if (!reply)
        return std::nullopt;
    const std::uint16_t mask = reply->mask;
    PointerState state;
    state.position = {reply->root_x, reply->root_y};
    state.leftDown = mask & XCB_KEY_BUT_MASK_BUTTON_1;
    state.middleDown = mask & XCB_KEY_BUT_MASK_BUTTON_2;
    state.rightDown = mask & XCB_KEY_BUT_MASK_BUTTON_3;
    state.shift = mask & XCB_KEY_BUT_MASK_SHIFT;
    state.control = mask & XCB_KEY_BUT_MASK_CONTROL;
    // X names modifiers by number; Mod1 as Alt and Mod4 as Super is the customary mapping, not one
    // looked up from the server.
    state.alt = mask & XCB_KEY_BUT_MASK_MOD_1;
    state.super = mask & XCB_KEY_BUT_MASK_MOD_4;
    return state;
}

ErrorCode movePointer(ScreenPoint at)
{
    Injector injector;
    if (ErrorCode e = injector.ready())
        return e;
    return injector.move(at);
}

ErrorCode pressButton(PointerButton button, bool down)
{
    Injector injector;
    if (ErrorCode e = injector.ready())
        return e;
    return injector.button(static_cast<std::uint8_t>(button), down);
}

ErrorCode click(ScreenPoint at, PointerButton button, int count)
{
    Injector injector;
    if (ErrorCode e = injector.ready())
        return e;
    if (ErrorCode e = injector.move(at))
        return e;
    // A count of zero or less sends no button events, so the call only moves the pointer and
    // reports success.
    for (int i = 0; i < count; ++i) {
        if (ErrorCode e = injector.button(static_cast<std::uint8_t>(button), true))
            return e;
        if (ErrorCode e = injector.button(static_cast<std::uint8_t>(button), false))
            return e;
    }
    return error::success;
}

ErrorCode drag(ScreenPoint from, ScreenPoint to, PointerButton button, int steps)
{
    Injector injector;
    if (ErrorCode e = injector.ready())
        return e;
    // At least one step keeps the division below from dividing by zero and makes sure the pointer
    // reaches the end point.
    steps = std::max(steps, 1);
    if (ErrorCode e = injector.move(from))
        return e;
    if (ErrorCode e = injector.button(static_cast<std::uint8_t>(button), true))
        return e;
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing keeps rounding errors from adding up. From x = 10 to 110 in
        // 4 steps the stops are 35, 60, 85 and 110, the last being exactly the target.
        const ScreenPoint p{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
        if (ErrorCode e = injector.move(p)) {
            // The button must not stay held after a failed motion. The result of this release is
            // dropped in favour of the motion's error.
            injector.button(static_cast<std::uint8_t>(button), false);
            return e;
        }
    }
    return injector.button(static_cast<std::uint8_t>(button), false);
}

ErrorCode pressKeycode(std::uint8_t keycode, bool down)
{
    Injector injector;
    if (ErrorCode e = injector.ready())
        return e;
    return injector.key(keycode, down);
}

ErrorCode tapKeysym(std::uint32_t keysym)
{
    Injector injector;
    if (ErrorCode e = injector.ready())
        return e;
    std::uint8_t keycode = 0;
    int level = 0;
    if (!injector.keyFor(keysym, &keycode, &level))
        return error::notFound;
    // 0 stands for no Shift needed, which cannot clash with a real key because keycodes start at
    // 8.
    std::uint8_t shift = 0;
    int shiftLevel = 0;
    // Looked up before anything is pressed, so a missing Shift key ends the call with no key held.
    // If 'A' sits at level 1, the sequence is Shift down, key down, key up, Shift up.
    if (level == 1 && !injector.keyFor(keysymShiftL, &shift, &shiftLevel))
        return error::notFound;
    if (shift) {
        if (ErrorCode e = injector.key(shift, true))
            return e;
    }
    ErrorCode result = injector.key(keycode, true);
    if (result == error::success)
        result = injector.key(keycode, false);
    // Shift is released even when the key itself failed. The first error is the one returned.
    if (shift) {
        ErrorCode released = injector.key(shift, false);
        if (result == error::success)
            result = released;
    }
    return result;
}

ErrorCode turnWheel(WheelDirection direction, int notches, std::optional<ScreenPoint> at)
{
    Injector injector;
    if (ErrorCode e = injector.ready())
        return e;
    // Without a position the notches go to whatever lies under the pointer now.
    if (at) {
        if (ErrorCode e = injector.move(*at))
            return e;
    }
    const auto number = static_cast<std::uint8_t>(wheelButton(direction));
    // One notch is a press and release of the wheel's button. Zero or negative notches count as
    // one, here and in sendWheel().
    for (int i = 0; i < std::max(notches, 1); ++i) {
        if (ErrorCode e = injector.button(number, true))
            return e;
        if (ErrorCode e = injector.button(number, false))
            return e;
    }
    return error::success;
}

ErrorCode sendWheel(std::uint32_t window, ScreenPoint at, WheelDirection direction, int notches)
{
    std::lock_guard lock(Display::instance().mutex());
    xcb_window_t root = 0;
    xcb_connection_t* c = Display::instance().connection(&root);
    if (!c)
        return error::invalidHandle;
    // Gives the window-relative position and also tests the window: a bad id produces no reply.
    auto translated = own(xcb_translate_coordinates_reply(c,
        xcb_translate_coordinates(c, root, window, static_cast<std::int16_t>(std::clamp(at.x, -32768, 32767)),
            static_cast<std::int16_t>(std::clamp(at.y, -32768, 32767))),
        nullptr));
    if (!translated)
        return error::invalidWindowHandle;

    // Press and release events have the same layout in xcb, so one structure serves both and only
    // response_type changes. Fields not set below, such as the modifier state, stay zero.
    xcb_button_press_event_t event{};
    event.detail = static_cast<std::uint8_t>(wheelButton(direction));
    event.time = XCB_CURRENT_TIME;
    event.root = root;
    event.event = window;
    event.child = XCB_NONE;
    event.root_x = static_cast<std::int16_t>(at.x);
    event.root_y = static_cast<std::int16_t>(at.y);
    event.event_x = translated->dst_x;
    event.event_y = translated->dst_y;
    event.same_screen = 1;
    for (int i = 0; i < std::max(notches, 1); ++i) {
        for (std::uint8_t type : {XCB_BUTTON_PRESS, XCB_BUTTON_RELEASE}) {
            event.response_type = type;
            const std::uint32_t mask
                = type == XCB_BUTTON_PRESS ? XCB_EVENT_MASK_BUTTON_PRESS : XCB_EVENT_MASK_BUTTON_RELEASE;
            // The 1 asks for propagation: if no client selected this event on the window, the
            // server tries its ancestors. The pointer itself does not move.
            auto failure = own(xcb_request_check(
                c, xcb_send_event_checked(c, 1, window, mask, reinterpret_cast<const char*>(&event))));
            // The window can vanish between the translation above and this send, hence the
            // separate answer for XCB_WINDOW.
            if (failure)
                return failure->error_code == XCB_WINDOW ? error::invalidWindowHandle : error::genFailure;
        }
    }
    return error::success;
}

} // namespace qx::platform
