#pragma once

// The bench's own client of the X server: presses keys through XTest, as a
// person does, and reads thin strips of the screen to see when anything on
// it changes.

#include "tests/capture/shell/x_keys.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qx::bench {

using Clock = std::chrono::steady_clock;

inline constexpr xcb_keysym_t controlL = XKeys::controlL, altL = XKeys::altL, escape = 0xff1b;

// How a person's fingers press Ctrl+Alt+letter: the letter held `hold`,
// then let go before the modifiers, or the modifiers let go at once and the
// letter held on.
struct Fingers {
    const char* name;
    bool modifiersFirst;
    std::chrono::milliseconds hold;
};

class ScreenWatch : public XKeys {
public:
    ScreenWatch();

    // A desktop of one colour, the pointer in its middle.
    void paint(std::uint32_t pixel);
    // The screen's edges and its middle row and column.
    std::vector<std::uint8_t> sample();
    // Ctrl+Alt+letter pressed with those fingers; the time from the letter's
    // press to the first changed pixel, empty when nothing changed within
    // 10 s. `onPress` runs right after the letter goes down.
    std::optional<double> timePress(
        xcb_keysym_t letter, const Fingers& fingers, const std::function<void()>& onPress = {});
    // Escape until the screen shows `desktop` again.
    bool closeWithEscape(const std::vector<std::uint8_t>& desktop);

    void key(xcb_keysym_t keysym, bool down) { send(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keysym); }
    // Holds Ctrl+Alt+letter for this client, as a hotkey daemon does.
    bool grabCtrlAlt(xcb_keysym_t letter) { return grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, letter); }
    // Waits for a press of a key this client grabbed.
    bool pressed(std::chrono::milliseconds within);

    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return root_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_ = 0, height_ = 0;
};

double msBetween(Clock::time_point from, Clock::time_point to);

} // namespace qx::bench
