#include "qx/platform/input_grab.h"

#include "display_connection.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>

namespace qx::platform {

namespace {

struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = XCB_NONE;
    bool ok = false;
    Connection() { ok = x11::connectToDisplay(&c, &root); }
    ~Connection() { xcb_disconnect(c); }
};

// A connection of its own: a probe grab on the application's connection
// would only replace the application's own grabs.
struct Probe {
    std::mutex lock;
    Connection connection;
    std::set<std::uint8_t> ownKeys;
};

Probe& probe()
{
    static Probe instance;
    return instance;
}

} // namespace

bool keyboardGrabbedElsewhere()
{
    Probe& p = probe();
    std::lock_guard guard(p.lock);
    if (!p.connection.ok)
        return false;
    xcb_connection_t* c = p.connection.c;
    std::unique_ptr<xcb_grab_keyboard_reply_t, decltype(&std::free)> grab(
        xcb_grab_keyboard_reply(c,
            xcb_grab_keyboard(c, 0, p.connection.root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr),
        &std::free);
    if (!grab)
        return false;
    if (grab->status == XCB_GRAB_STATUS_SUCCESS) {
        // A round trip: the grab is gone before anyone else asks for one.
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        x11::roundTrip(c);
        return false;
    }
    return grab->status == XCB_GRAB_STATUS_ALREADY_GRABBED || grab->status == XCB_GRAB_STATUS_FROZEN;
}

void noteOwnKey(std::uint8_t keycode, bool down)
{
    Probe& p = probe();
    std::lock_guard guard(p.lock);
    if (down)
        p.ownKeys.insert(keycode);
    else
        p.ownKeys.erase(keycode);
}

void noteHeldKeysAsOwn()
{
    Probe& p = probe();
    std::lock_guard guard(p.lock);
    if (!p.connection.ok)
        return;
    xcb_connection_t* c = p.connection.c;
    const xcb_query_keymap_cookie_t keymapAsked = xcb_query_keymap(c);
    const xcb_get_modifier_mapping_cookie_t modifiersAsked = xcb_get_modifier_mapping(c);
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
        xcb_query_keymap_reply(c, keymapAsked, nullptr), &std::free);
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> modifiers(
        xcb_get_modifier_mapping_reply(c, modifiersAsked, nullptr), &std::free);
    if (!keymap || !modifiers)
        return;
    const xcb_keycode_t* modifierKeys = xcb_get_modifier_mapping_keycodes(modifiers.get());
    const int modifierCount = xcb_get_modifier_mapping_keycodes_length(modifiers.get());
    for (int code = 8; code < 256; ++code) {
        if (!(keymap->keys[code / 8] & (1u << (code % 8))))
            continue;
        if (std::find(modifierKeys, modifierKeys + modifierCount, code) == modifierKeys + modifierCount)
            p.ownKeys.insert(std::uint8_t(code));
    }
}

bool ownKeyHeld()
{
    Probe& p = probe();
    std::lock_guard guard(p.lock);
    if (p.ownKeys.empty() || !p.connection.ok)
        return false;
    xcb_connection_t* c = p.connection.c;
    std::unique_ptr<xcb_query_keymap_reply_t, decltype(&std::free)> keymap(
        xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr), &std::free);
    if (!keymap)
        return false;
    for (auto it = p.ownKeys.begin(); it != p.ownKeys.end();) {
        if (keymap->keys[*it / 8] & (1u << (*it % 8)))
            return true;
        it = p.ownKeys.erase(it);
    }
    return false;
}

} // namespace qx::platform
