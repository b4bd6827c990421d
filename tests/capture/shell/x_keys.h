#pragma once

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <initializer_list>
#include <vector>

// A client of the test's X server of its own: types keys through XTest, as a
// user does, and can hold a key grabbed the way another program would.
class XKeys {
public:
    XKeys()
        : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        first_ = setup->min_keycode;
        auto* map = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, first_, uint8_t(setup->max_keycode - first_ + 1)), nullptr);
        if (map) {
            perCode_ = map->keysyms_per_keycode;
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            symbols_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
            std::free(map);
        }
    }
    ~XKeys() { xcb_disconnect(c_); }
    XKeys(const XKeys&) = delete;
    XKeys& operator=(const XKeys&) = delete;

    static constexpr xcb_keysym_t controlL = 0xffe3, altL = 0xffe9, numLock = 0xff7f;

    // Presses and releases the key of each keysym in turn.
    void type(const std::vector<xcb_keysym_t>& keys)
    {
        for (xcb_keysym_t key : keys) {
            send(XCB_KEY_PRESS, key);
            send(XCB_KEY_RELEASE, key);
        }
    }

    // Holds the modifiers down while the key is pressed and released.
    void chord(std::initializer_list<xcb_keysym_t> modifiers, xcb_keysym_t key)
    {
        for (xcb_keysym_t modifier : modifiers)
            send(XCB_KEY_PRESS, modifier);
        type({key});
        for (xcb_keysym_t modifier : modifiers)
            send(XCB_KEY_RELEASE, modifier);
    }

    // Grabs the key with exactly these modifiers on the root window, as another program holding it; false when taken.
    bool grab(uint16_t modifiers, xcb_keysym_t key)
    {
        xcb_generic_error_t* error = xcb_request_check(
            c_, xcb_grab_key_checked(c_, 0, root_, modifiers, codeOf(key), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    void ungrab(uint16_t modifiers, xcb_keysym_t key)
    {
        xcb_ungrab_key(c_, codeOf(key), root_, modifiers);
        sync();
    }

    xcb_keycode_t codeOf(xcb_keysym_t key) const
    {
        for (size_t i = 0; perCode_ && i < symbols_.size(); ++i) {
            if (symbols_[i] == key)
                return xcb_keycode_t(first_ + i / perCode_);
        }
        return 0;
    }

protected:
    // Each event is waited for, so none is left behind when the presses come faster than the server takes them.
    void send(uint8_t type, xcb_keysym_t key)
    {
        xcb_test_fake_input(c_, type, codeOf(key), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        sync();
    }
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    xcb_keycode_t first_ = 8;
    unsigned perCode_ = 0;
    std::vector<xcb_keysym_t> symbols_;
};
