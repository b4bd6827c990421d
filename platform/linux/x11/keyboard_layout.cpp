/*
 * Finds the virtual key of an X keycode, first from the layout in use and then from the key's
 * place. virtualKeyOfKeycode opens a connection for the call, reads the core keyboard's keymap and
 * state through xkbcommon and hands keymap and group to x11::virtualKeyInLayout, which also serves
 * callers that hold a keymap already. When a step fails, the scan code decides.
 */
#include "qx/platform/input.h"

#include "platform/linux/x11/keyboard_layout.h"

#include "display_connection.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>
#include <memory>

namespace qx::platform {

namespace {

// The virtual key of a layout's Latin letter or digit keysym; 0 for others.
unsigned virtualKeyOfKeysym(xkb_keysym_t keysym)
{
    if (keysym >= XKB_KEY_a && keysym <= XKB_KEY_z)
        return 'A' + (keysym - XKB_KEY_a);
    if (keysym >= XKB_KEY_A && keysym <= XKB_KEY_Z)
        return 'A' + (keysym - XKB_KEY_A);
    if (keysym >= XKB_KEY_0 && keysym <= XKB_KEY_9)
        return '0' + (keysym - XKB_KEY_0);
    return 0;
}

// The virtual key of the key in the active layout group; 0 without a display.
unsigned activeVirtualKey(unsigned keycode)
{
    if (!std::getenv("DISPLAY"))
        return 0;
    // The owners are declared in order of need, so they are released in reverse: state, keymap,
    // context, then the connection.
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> c(x11::connect(nullptr), &xcb_disconnect);
    if (!c
        || !xkb_x11_setup_xkb_extension(c.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr))
        return 0;
    const int32_t device = xkb_x11_get_core_keyboard_device_id(c.get());
    if (device < 0)
        return 0;
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context(
        xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES), &xkb_context_unref);
    if (!context)
        return 0;
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap(
        xkb_x11_keymap_new_from_device(context.get(), c.get(), device, XKB_KEYMAP_COMPILE_NO_FLAGS), &xkb_keymap_unref);
    if (!keymap)
        return 0;
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(
        xkb_x11_state_new_from_device(keymap.get(), c.get(), device), &xkb_state_unref);
    if (!state)
        return 0;
    // Asks for this key's own effective group, since a key may have fewer groups than the
    // keyboard.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state.get(), keycode);
    if (layout == XKB_LAYOUT_INVALID)
        return 0;
    return x11::virtualKeyInLayout(keymap.get(), layout, keycode);
}

} // namespace

unsigned virtualKeyOfKeycode(unsigned keycode)
{
    if (const unsigned inLayout = activeVirtualKey(keycode))
        return inLayout;
    return virtualKeyOfScanCode(keycode);
}

unsigned x11::virtualKeyInLayout(xkb_keymap* keymap, xkb_layout_index_t group, unsigned keycode)
{
    const xkb_keysym_t* syms = nullptr;
    // Level 0 is the key without modifiers. On a French layout keycode 24 gives XKB_KEY_a, hence
    // 'A', while a key that types an ampersand gives 0 and falls back to its place. The symbols
    // belong to the keymap and are not freed.
    const int count = keymap ? xkb_keymap_key_get_syms_by_level(keymap, keycode, group, 0, &syms) : 0;
    if (const unsigned fromLayout = count > 0 ? virtualKeyOfKeysym(syms[0]) : 0)
        return fromLayout;
    return virtualKeyOfScanCode(keycode);
}

} // namespace qx::platform
