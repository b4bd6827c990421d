#pragma once

#include <xkbcommon/xkbcommon.h>

namespace qx::platform::x11 {

// The virtual key the layout `group` of `keymap` gives the key at an X
// keycode: the Latin letter or digit it types without modifiers, else the
// key's place (virtualKeyOfScanCode).
unsigned virtualKeyInLayout(xkb_keymap* keymap, xkb_layout_index_t group, unsigned keycode);

} // namespace qx::platform::x11
