/*
 * Times what a person would see by comparing samples of the screen: one is taken before the keys
 * go down, and new ones are polled until they differ. Closing a capture works the other way round,
 * polling until the sample equals the desktop's again. Both rest on an otherwise still screen,
 * since any change in the strips counts, whoever made it.
 */
#include "bench/overlay/screen_watch.h"

#include <thread>

namespace qx::bench {

using namespace std::chrono_literals;

ScreenWatch::ScreenWatch()
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    width_ = screen->width_in_pixels;
    height_ = screen->height_in_pixels;
}

void ScreenWatch::paint(std::uint32_t pixel)
{
    xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXEL, &pixel);
    // A width and height of 0 reach to the window's far edges, so the whole root takes the new
    // colour.
    xcb_clear_area(c_, 0, root_, 0, 0, 0, 0);
    xcb_warp_pointer(c_, XCB_NONE, root_, 0, 0, 0, 0, std::int16_t(width_ / 2), std::int16_t(height_ / 2));
    sync();
}

std::vector<std::uint8_t> ScreenWatch::sample()
{
    const int w = width_, h = height_;
    // Each is x, y, width, height. At 1920 x 1080 the six strips hold 9000 pixels instead of some
    // two million, which keeps a poll short.
    const int strips[][4]
        = {{0, 0, w, 1}, {0, h / 2, w, 1}, {0, h - 1, w, 1}, {0, 0, 1, h}, {w / 2, 0, 1, h}, {w - 1, 0, 1, h}};
    // All requests go out before the first reply is read, so the strips cost about one round trip
    // and not six.
    std::vector<xcb_get_image_cookie_t> cookies;
    for (const auto& s : strips)
        cookies.push_back(xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(s[0]), std::int16_t(s[1]),
            std::uint16_t(s[2]), std::uint16_t(s[3]), ~0u));
    std::vector<std::uint8_t> pixels;
    for (xcb_get_image_cookie_t cookie : cookies) {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(c_, cookie, nullptr);
        if (!reply)
            continue;
        const std::uint8_t* data = xcb_get_image_data(reply);
        pixels.insert(pixels.end(), data, data + xcb_get_image_data_length(reply));
        std::free(reply);
    }
    return pixels;
}

std::optional<double> ScreenWatch::timePress(
    xcb_keysym_t letter, const Fingers& fingers, const std::function<void()>& onPress)
{
    const std::vector<std::uint8_t> before = sample();
    key(controlL, true);
    key(altL, true);
    // Taken after the modifiers are down and right before the letter, so their presses aren't in
    // the figure.
    const Clock::time_point pressedAt = Clock::now();
    key(letter, true);
    if (onPress)
        onPress();
    if (fingers.modifiersFirst) {
        key(altL, false);
        key(controlL, false);
    }
    bool released = false;
    // Lets go of what is still down: the letter first, then the modifiers unless they went up
    // earlier.
    const auto release = [&] {
        key(letter, false);
        if (!fingers.modifiersFirst) {
            key(altL, false);
            key(controlL, false);
        }
        released = true;
    };
    std::optional<double> ms;
    while (Clock::now() - pressedAt < 10s) {
        // The keys go up from inside the polling loop, so a change that comes during the hold is
        // timed when it happens.
        if (!released && Clock::now() - pressedAt >= fingers.hold)
            release();
        if (sample() != before) {
            ms = msBetween(pressedAt, Clock::now());
            break;
        }
        std::this_thread::sleep_for(1ms); // polls the screen
    }
    // A change at 90 ms with a hold of 120 ms leaves the keys down: the remaining 30 ms are waited
    // out and the keys let go, without altering the time returned.
    if (!released) {
        std::this_thread::sleep_until(pressedAt + fingers.hold);
        release();
    }
    return ms;
}

bool ScreenWatch::closeWithEscape(const std::vector<std::uint8_t>& desktop)
{
    // An Escape sent before the capture has the keyboard is lost, hence up to five tries of 300 ms
    // and 1 s each, about 6.5 s in all.
    for (int tries = 0; tries < 5; ++tries) {
        std::this_thread::sleep_for(300ms); // the capture takes the keyboard
        type({escape});
        const auto deadline = Clock::now() + 1s;
        while (Clock::now() < deadline) {
            if (sample() == desktop)
                return true;
            std::this_thread::sleep_for(5ms); // polls the screen
        }
    }
    return false;
}

bool ScreenWatch::pressed(std::chrono::milliseconds within)
{
    const auto deadline = Clock::now() + within;
    while (Clock::now() < deadline) {
        // Empties the queue, dropping events that aren't presses; presses behind the first stay
        // queued for the next call.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            // The top bit only marks events sent by another client, so it is masked off.
            const bool press = (event->response_type & 0x7f) == XCB_KEY_PRESS;
            std::free(event);
            if (press)
                return true;
        }
        std::this_thread::sleep_for(1ms); // polls the connection
    }
    return false;
}

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

} // namespace qx::bench
