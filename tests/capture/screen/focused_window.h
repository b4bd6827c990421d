#pragma once

// A window of another program, at the place it asks for, that has the
// keyboard focus (or holds the keyboard) and counts the Escape presses that
// reach it.

#include "tests/capture/shell/x_keys.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

class FocusedWindow {
public:
    FocusedWindow(int x, int y, int width, int height)
        : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {0xF0F0F0u, XCB_EVENT_MASK_KEY_PRESS};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, std::int16_t(x), std::int16_t(y),
            std::uint16_t(width), std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        // Where the program asks to be: a window manager keeps it there.
        const std::uint32_t hints[18] = {1 | 2, std::uint32_t(x), std::uint32_t(y), std::uint32_t(width),
            std::uint32_t(height)}; // USPosition | USSize
        xcb_change_property(
            c_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        xcb_map_window(c_, window_);
        escapeCode_ = XKeys().codeOf(0xff1b);
        sync();
    }
    ~FocusedWindow() { xcb_disconnect(c_); }
    FocusedWindow(const FocusedWindow&) = delete;
    FocusedWindow& operator=(const FocusedWindow&) = delete;

    // Asks for the focus until the window has it (a window manager may map it without).
    bool focus()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
            sync();
            xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
            const bool focused = reply && reply->focus == window_;
            std::free(reply);
            if (focused)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // polls the focus
        }
        return false;
    }

    // Holds the keyboard for the window, as a virtual machine's viewer does
    // while it has the keys; false when another client holds it.
    bool grabKeyboard()
    {
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
            c_, xcb_grab_keyboard(c_, 0, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        const bool grabbed = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        return grabbed;
    }
    void ungrabKeyboard()
    {
        xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
        sync();
    }

    // The Escape presses that came so far.
    int escapes()
    {
        sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS
                && reinterpret_cast<xcb_key_press_event_t*>(event)->detail == escapeCode_)
                ++escapes_;
            std::free(event);
        }
        return escapes_;
    }

private:
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
    xcb_keycode_t escapeCode_ = 0;
    int escapes_ = 0;
};
