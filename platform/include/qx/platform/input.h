#pragma once

// Keyboard facts in the vocabulary of the Windows virtual keys.
namespace qx::platform {

// The virtual key of a key's place on the keyboard, from its scan code as the
// X server reports it (the evdev code + 8): what the key in that place means
// whatever layout is active (a Cyrillic layout's "з" key is VK_P). 0 for a
// place without a fixed virtual key.
unsigned virtualKeyOfScanCode(unsigned scanCode);

// The virtual key the active keyboard layout gives the key at an X keycode:
// the layout's Latin letter or digit there (an AZERTY layout's key in the
// place of Q is VK_A), else the key's place as virtualKeyOfScanCode names it.
// Reads the layout from the X server (xkbcommon); without a display, the place.
unsigned virtualKeyOfKeycode(unsigned keycode);

} // namespace qx::platform
