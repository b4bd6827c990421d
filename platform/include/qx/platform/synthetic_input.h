#pragma once

#include "qx/platform/errors.h"

#include <cstdint>
#include <optional>
#include <vector>

// Input made up by the program itself: pointer moves, clicks, drags, key
// presses and wheel turns injected into the X server's input stream (XTest),
// and wheel events sent straight to one window (XSendEvent). Coordinates are
// root-window pixels of the display's default screen. Every call waits until
// the server has taken the events, so what the caller observes next already
// follows them. Calls are safe from any thread. Each click and key is noted
// as the program's own (input::noteOwnInjection), so input capture leaves it out.
namespace qx::platform {

struct ScreenPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// X pointer buttons; the wheel is buttons 4 to 7.
enum class PointerButton : std::uint8_t {
    Left = 1,
    Middle = 2,
    Right = 3,
    WheelUp = 4,
    WheelDown = 5,
    WheelLeft = 6,
    WheelRight = 7,
};

enum class WheelDirection { Up, Down, Left, Right };

// The wheel button that turns the wheel one notch in `direction`.
PointerButton wheelButton(WheelDirection direction);

// The pointer as the server sees it now.
struct PointerState {
    ScreenPoint position;
    bool leftDown = false;
    bool middleDown = false;
    bool rightDown = false;
    bool shift = false;
    bool control = false;
    bool alt = false; // Mod1
    bool super = false; // Mod4
};

// The pointer's position and the buttons and modifiers held; empty when no
// display answers.
std::optional<PointerState> queryPointer();

// Moves the pointer to `at` as a real motion would (windows see the motion).
ErrorCode movePointer(ScreenPoint at);

// Presses or releases one pointer button where the pointer is.
ErrorCode pressButton(PointerButton button, bool down);

// Moves the pointer to `at`, then presses and releases `button` `count` times.
ErrorCode click(ScreenPoint at, PointerButton button = PointerButton::Left, int count = 1);

// Presses `button` at `from`, moves in `steps` even steps (at least 1) to `to`
// and releases it there.
ErrorCode drag(ScreenPoint from, ScreenPoint to, PointerButton button = PointerButton::Left, int steps = 8);

// Presses or releases the key with X keycode `keycode` (8..255).
ErrorCode pressKeycode(std::uint8_t keycode, bool down);

// Presses and releases the key that types `keysym` in the current keyboard
// mapping, holding Shift around it when the keysym sits on the shifted
// level. notFound when no key types it.
ErrorCode tapKeysym(std::uint32_t keysym);

// Turns the wheel `notches` notches (at least 1) in `direction` where the
// pointer is, after parking the pointer at `at` when one is given.
ErrorCode turnWheel(WheelDirection direction, int notches, std::optional<ScreenPoint> at = std::nullopt);

// Sends `notches` wheel press and release pairs for `direction` to `window`
// alone (or to its nearest ancestor that listens for buttons), as if the
// pointer were at `at` (root coordinates), without moving the pointer.
// invalidWindowHandle when the window does not exist. The events carry the
// "sent" flag; some programs ignore those.
ErrorCode sendWheel(std::uint32_t window, ScreenPoint at, WheelDirection direction, int notches);

} // namespace qx::platform
