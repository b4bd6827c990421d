#pragma once

#include "qx/platform/errors.h"

#include <functional>
#include <map>
#include <memory>

// System-wide hotkeys in the vocabulary of RegisterHotKey: an id, modifier
// flags and a virtual key. Each key is grabbed on the X server's root window
// for every combination of the Num, Caps and Scroll lock modifiers, so it
// fires whatever locks are on; presses arrive through a native event filter
// on the GUI thread. While another client holds the keyboard (an open menu)
// no grab can fire: a key registered with `throughGrabs` is then taken from
// the server's raw key events, once, unless the session is locked or its
// screen saver is on (a screen locker holds the keyboard too). Needs a
// QGuiApplication on the xcb platform.
namespace qx::platform {

namespace hotkey {
inline constexpr unsigned alt = 0x0001;
inline constexpr unsigned control = 0x0002;
inline constexpr unsigned shift = 0x0004;
inline constexpr unsigned win = 0x0008;
inline constexpr unsigned throughGrabs = 0x2000; // fires also while another client holds the keyboard
inline constexpr unsigned noRepeat = 0x4000; // a held key fires once
} // namespace hotkey

class GlobalHotkeys {
public:
    using Pressed = std::function<void(int id)>;

    // `pressed` runs on the GUI thread for every press of a registered key.
    explicit GlobalHotkeys(Pressed pressed);
    // Releases every key still registered.
    ~GlobalHotkeys();
    GlobalHotkeys(const GlobalHotkeys&) = delete;
    GlobalHotkeys& operator=(const GlobalHotkeys&) = delete;

    // Errors: hotkeyAlreadyRegistered when another client (or another id of
    // this object) holds the combination, invalidParameter for a virtual key
    // with no key on this keyboard, invalidHandle without an X display.
    // Registering an id again replaces its key.
    ErrorCode registerKey(int id, unsigned modifiers, unsigned virtualKey);
    // False when the id was not registered.
    bool unregisterKey(int id);
    // Whether the combination could be registered now: grabbed and released at once.
    ErrorCode probe(unsigned modifiers, unsigned virtualKey);

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform
