#pragma once

#include <cstdint>

// Whether another client holds the keyboard: an open menu or a panel pop-up
// grabs it (and mostly the pointer too) until it closes.
namespace qx::platform {

// Another client holds an active keyboard grab. Found by trying a grab on the
// root window, which is released at once.
bool keyboardGrabbedElsewhere();

// A key whose press came to this process through one of its own key grabs is
// noted down, and up again at its release. While such a key is down the
// server keeps the keyboard with that grab, so no other client can hold it.
void noteOwnKey(std::uint8_t keycode, bool down);
// Notes every key that is down now, modifiers apart, as in noteOwnKey: for a
// request that a key press brought, such as a hotkey the host holds and
// passes on. The host's grab then holds the keyboard until that key goes up;
// a press while another client held the keyboard would have gone to it.
void noteHeldKeysAsOwn();
// Some noted key is still down on the server (a key released where this
// process did not see it is forgotten).
bool ownKeyHeld();

} // namespace qx::platform
