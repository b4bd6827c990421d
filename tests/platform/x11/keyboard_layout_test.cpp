#include "qx/platform/input.h"

#include "test_windows.h"

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace {

constexpr xcb_keycode_t keycodeQ = 24, keycodeP = 33, keycode1 = 10, keycodeEsc = 9;

// Gives one key other symbols, as a layout switch does, and restores them.
class KeySymbols {
public:
    KeySymbols(TestWindows& x, xcb_keycode_t keycode, xcb_keysym_t lower, xcb_keysym_t upper)
        : x_(x)
        , keycode_(keycode)
    {
        auto* reply = xcb_get_keyboard_mapping_reply(
            x.connection(), xcb_get_keyboard_mapping(x.connection(), keycode, 1), nullptr);
        perCode_ = reply->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        saved_.assign(syms, syms + perCode_);
        std::free(reply);
        std::vector<xcb_keysym_t> changed = saved_;
        changed[0] = lower;
        changed[1] = upper;
        set(changed);
    }
    ~KeySymbols() { set(saved_); }

private:
    void set(const std::vector<xcb_keysym_t>& syms)
    {
        xcb_change_keyboard_mapping(x_.connection(), 1, keycode_, perCode_, syms.data());
        x_.sync();
    }

    TestWindows& x_;
    xcb_keycode_t keycode_;
    uint8_t perCode_ = 0;
    std::vector<xcb_keysym_t> saved_;
};

} // namespace

TEST(KeyboardLayout, VirtualKeysFollowTheActiveLayoutsLatinKeys)
{
    using qx::platform::virtualKeyOfKeycode;
    TestWindows x;
    EXPECT_EQ(virtualKeyOfKeycode(keycodeQ), unsigned('Q'));
    EXPECT_EQ(virtualKeyOfKeycode(keycode1), unsigned('1'));
    EXPECT_EQ(virtualKeyOfKeycode(keycodeEsc), 0x1Bu);
    {
        // AZERTY: the key in the place of Q is A; a digit key giving a symbol keeps its place's key.
        KeySymbols a(x, keycodeQ, XKB_KEY_a, XKB_KEY_A);
        KeySymbols ampersand(x, keycode1, XKB_KEY_ampersand, XKB_KEY_1);
        EXPECT_EQ(virtualKeyOfKeycode(keycodeQ), unsigned('A'));
        EXPECT_EQ(virtualKeyOfKeycode(keycode1), unsigned('1'));
    }
    {
        // A Cyrillic letter falls back to the key's place.
        KeySymbols ze(x, keycodeP, XKB_KEY_Cyrillic_ze, XKB_KEY_Cyrillic_ZE);
        EXPECT_EQ(virtualKeyOfKeycode(keycodeP), unsigned('P'));
    }
    EXPECT_EQ(virtualKeyOfKeycode(keycodeQ), unsigned('Q'));
}
