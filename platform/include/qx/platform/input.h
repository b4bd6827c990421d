#pragma once

// Keyboard facts in the vocabulary of the Windows virtual keys.
namespace qx::platform {

// The virtual key of a key's place on the keyboard, from its scan code as the
// X server reports it (the evdev code + 8): what the key in that place means
// whatever layout is active (a Cyrillic layout's "з" key is VK_P). 0 for a
// place without a fixed virtual key.
unsigned virtualKeyOfScanCode(unsigned scanCode);

} // namespace qx::platform
