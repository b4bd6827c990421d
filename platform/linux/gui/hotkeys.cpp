#include "qx/platform/hotkeys.h"

#include "../x11/display_connection.h"
#include "app_connection.h"
#include "qx/platform/input_events.h"
#include "qx/platform/input_grab.h"
#include "qx/platform/popup_in_front.h"
#include "qx/platform/session_lock.h"

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QByteArray>
#include <QtCore/QObject>
#include <QtGui/QGuiApplication>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qx::platform {

namespace {

constexpr std::uint32_t keysymNumLock = 0xff7f;
constexpr std::uint32_t keysymScrollLock = 0xff14;
constexpr std::chrono::milliseconds lockCallTimeout{250};

// The X keysym of the key a virtual key names; 0 for keys with none here.
std::uint32_t keysymOfVirtualKey(unsigned vk)
{
    if (vk >= 'A' && vk <= 'Z')
        return 'a' + (vk - 'A');
    if (vk >= '0' && vk <= '9')
        return vk;
    if (vk >= 0x70 && vk <= 0x87) // F1..F24
        return 0xffbe + (vk - 0x70);
    switch (vk) {
    case 0x08:
        return 0xff08; // BackSpace
    case 0x09:
        return 0xff09; // Tab
    case 0x0D:
        return 0xff0d; // Return
    case 0x13:
        return 0xff13; // Pause
    case 0x1B:
        return 0xff1b; // Escape
    case 0x20:
        return 0x20; // space
    case 0x21:
        return 0xff55; // Prior
    case 0x22:
        return 0xff56; // Next
    case 0x23:
        return 0xff57; // End
    case 0x24:
        return 0xff50; // Home
    case 0x25:
        return 0xff51; // Left
    case 0x26:
        return 0xff52; // Up
    case 0x27:
        return 0xff53; // Right
    case 0x28:
        return 0xff54; // Down
    case 0x2C:
        return 0xff61; // Print
    case 0x2D:
        return 0xff63; // Insert
    case 0x2E:
        return 0xffff; // Delete
    case 0xC0:
        return 0x60; // grave
    default:
        return 0;
    }
}

std::uint16_t modifierMask(unsigned modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & hotkey::alt)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & hotkey::control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & hotkey::shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & hotkey::win)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

constexpr std::uint16_t relevantMask = XCB_MOD_MASK_1 | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4;

} // namespace

struct GlobalHotkeys::State : QAbstractNativeEventFilter {
    struct Key {
        xcb_keycode_t keycode = 0;
        std::uint16_t mask = 0;
        bool noRepeat = false;
        bool throughGrabs = false;
    };

    Pressed pressed;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::vector<std::uint16_t> lockCombinations{0};
    std::map<int, Key> keys;
    std::set<xcb_keycode_t> down;
    std::map<xcb_keycode_t, xcb_timestamp_t> lastRelease;
    // Keys whose press fired a hotkey, down until their release: their grab
    // holds the keyboard meanwhile.
    std::set<xcb_keycode_t> held;
    std::map<xcb_keycode_t, xcb_timestamp_t> lastHeldRelease;
    // The modifier bits each keycode sets, from the server's modifier map.
    std::array<std::uint16_t, 256> modifierOfKey{};

    // While another client holds the keyboard (an open menu) no grab of ours
    // fires, but the server's raw key events still tell of the press. A raw
    // press of a key that goes through grabs is answered once the core press would have
    // come: a message to `marker`, sent after the raw press was read, comes
    // back behind every event the server sent before it. A core press with
    // the raw press's time means the grab had it.
    struct RawPress {
        std::uint32_t serial = 0;
        int id = 0;
        xcb_keycode_t keycode = 0;
        xcb_timestamp_t time = 0;
        xcb_timestamp_t chordStart = 0; // its first modifier still down went down then
        bool repeat = false;
    };
    QObject gui; // the listener's presses are handed to the GUI thread here
    xcb_window_t marker = XCB_NONE;
    xcb_atom_t markerType = XCB_ATOM_NONE;
    std::deque<RawPress> waiting;
    std::uint32_t serials = 0;
    std::map<xcb_keycode_t, xcb_timestamp_t> corePress;
    bool rawTried = false;
    std::unique_ptr<input::RawInputListener> raw;
    std::mutex rawKeysLock; // guards rawKeys, read on the listener's thread
    std::map<int, Key> rawKeys;
    std::map<std::uint32_t, xcb_timestamp_t> rawDown; // keys down since, the listener's thread only
    // A screen locker holds the keyboard as a menu does: a press heard only
    // through the raw events waits here while a thread of its own asks
    // whether the session is locked, one batch of presses at a time.
    std::vector<RawPress> unchecked;
    std::unique_ptr<SessionLockWatch> lockWatch;
    std::thread lockReader;

    explicit State(Pressed handler)
        : pressed(std::move(handler))
    {
        connection = appConnection();
        if (!connection)
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        if (!screens.rem) {
            connection = nullptr;
            return;
        }
        root = screens.data->root;
        findLockMasks();
        marker = xcb_generate_id(connection);
        xcb_create_window(connection, 0, marker, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, 0, nullptr);
        markerType = x11::internAtom(connection, "_QUILLET_HOTKEY_ORDER", false);
        qGuiApp->installNativeEventFilter(this);
    }

    ~State() override
    {
        if (!connection)
            return;
        raw.reset();
        if (lockReader.joinable())
            lockReader.join();
        for (const auto& [id, key] : keys)
            ungrab(key);
        xcb_destroy_window(connection, marker);
        xcb_flush(connection);
        if (qGuiApp)
            qGuiApp->removeNativeEventFilter(this);
    }

    // The keycodes that carry a keysym in their first two columns.
    std::vector<xcb_keycode_t> keycodesOf(std::uint32_t keysym) const
    {
        std::vector<xcb_keycode_t> found;
        const xcb_setup_t* setup = xcb_get_setup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
            connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr);
        if (!reply)
            return found;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int perKey = reply->keysyms_per_keycode;
        for (int i = 0; i < count; ++i)
            for (int column = 0; column < perKey && column < 2; ++column)
                if (syms[i * perKey + column] == keysym) {
                    found.push_back(static_cast<xcb_keycode_t>(setup->min_keycode + i));
                    break;
                }
        std::free(reply);
        return found;
    }

    // Caps Lock is Lock; Num Lock and Scroll Lock are whichever modifiers hold their keys.
    void findLockMasks()
    {
        std::uint16_t num = 0;
        std::uint16_t scroll = 0;
        const std::vector<xcb_keycode_t> numKeys = keycodesOf(keysymNumLock);
        const std::vector<xcb_keycode_t> scrollKeys = keycodesOf(keysymScrollLock);
        xcb_get_modifier_mapping_reply_t* reply
            = xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr);
        if (reply) {
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(reply);
            const int perModifier = reply->keycodes_per_modifier;
            for (int modifier = 0; modifier < 8; ++modifier)
                for (int i = 0; i < perModifier; ++i) {
                    const xcb_keycode_t code = codes[modifier * perModifier + i];
                    if (!code)
                        continue;
                    modifierOfKey[code] |= static_cast<std::uint16_t>(1u << modifier);
                    for (xcb_keycode_t k : numKeys)
                        if (k == code)
                            num = static_cast<std::uint16_t>(1u << modifier);
                    for (xcb_keycode_t k : scrollKeys)
                        if (k == code)
                            scroll = static_cast<std::uint16_t>(1u << modifier);
                }
            std::free(reply);
        }
        if (!num)
            num = XCB_MOD_MASK_2;
        std::set<std::uint16_t> masks{XCB_MOD_MASK_LOCK, num};
        if (scroll)
            masks.insert(scroll);
        std::set<std::uint16_t> combinations{0};
        for (std::uint16_t mask : masks) {
            std::set<std::uint16_t> more = combinations;
            for (std::uint16_t c : combinations)
                more.insert(static_cast<std::uint16_t>(c | mask));
            combinations = std::move(more);
        }
        lockCombinations.assign(combinations.begin(), combinations.end());
    }

    // Returns once the server has let the key go, so another client can take it at once.
    void ungrab(const Key& key)
    {
        for (std::uint16_t locked : lockCombinations)
            xcb_ungrab_key(connection, key.keycode, root, static_cast<std::uint16_t>(key.mask | locked));
        x11::roundTrip(connection);
    }

    // Grabs the key with every lock combination; all or nothing.
    ErrorCode grab(const Key& key)
    {
        std::vector<xcb_void_cookie_t> cookies;
        for (std::uint16_t locked : lockCombinations)
            cookies.push_back(xcb_grab_key_checked(connection, 0, root, static_cast<std::uint16_t>(key.mask | locked),
                key.keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        ErrorCode result = error::success;
        for (xcb_void_cookie_t cookie : cookies) {
            if (xcb_generic_error_t* failure = xcb_request_check(connection, cookie)) {
                if (result == error::success)
                    result
                        = failure->error_code == XCB_ACCESS ? error::hotkeyAlreadyRegistered : error::invalidParameter;
                std::free(failure);
            }
        }
        if (result != error::success)
            ungrab(key);
        return result;
    }

    ErrorCode keyFor(unsigned modifiers, unsigned virtualKey, Key* key) const
    {
        if (!connection)
            return error::invalidHandle;
        const std::uint32_t keysym = keysymOfVirtualKey(virtualKey);
        const std::vector<xcb_keycode_t> codes = keysym ? keycodesOf(keysym) : std::vector<xcb_keycode_t>{};
        if (codes.empty())
            return error::invalidParameter;
        key->keycode = codes.front();
        key->mask = modifierMask(modifiers);
        key->noRepeat = (modifiers & hotkey::noRepeat) != 0;
        key->throughGrabs = (modifiers & hotkey::throughGrabs) != 0;
        return error::success;
    }

    bool heldByUs(const Key& key, int exceptId) const
    {
        for (const auto& [id, held] : keys)
            if (id != exceptId && held.keycode == key.keycode && held.mask == key.mask)
                return true;
        return false;
    }

    void hold(xcb_keycode_t code)
    {
        down.insert(code);
        held.insert(code);
        noteOwnKey(code, true);
    }

    // Keeps the listener's copy of the keys that go through grabs, and listens
    // once there is one.
    void shareKeys()
    {
        {
            std::lock_guard lock(rawKeysLock);
            rawKeys.clear();
            for (const auto& [id, key] : keys)
                if (key.throughGrabs)
                    rawKeys[id] = key;
            if (rawKeys.empty())
                return;
        }
        if (raw || rawTried)
            return;
        rawTried = true;
        lockWatch = std::make_unique<SessionLockWatch>();
        raw = input::RawInputListener::open(
            true, [this](const input::RawEvent& event) { heard(event); }, nullptr);
    }

    // On the listener's thread: a press of a registered key, with the
    // modifiers the raw events left down, goes to the GUI thread.
    void heard(const input::RawEvent& event)
    {
        if (event.detail >= modifierOfKey.size())
            return;
        if (event.kind == input::RawEvent::Kind::KeyRelease)
            rawDown.erase(event.detail);
        if (event.kind != input::RawEvent::Kind::KeyPress)
            return;
        RawPress press;
        press.keycode = static_cast<xcb_keycode_t>(event.detail);
        press.time = event.time;
        press.repeat = !rawDown.emplace(event.detail, event.time).second;
        press.chordStart = event.time;
        std::uint16_t mask = 0;
        for (const auto& [code, since] : rawDown)
            if (code != event.detail && (modifierOfKey[code] & relevantMask)) {
                mask |= modifierOfKey[code];
                if (static_cast<std::int32_t>(since - press.chordStart) < 0)
                    press.chordStart = since;
            }
        mask &= relevantMask;
        {
            std::lock_guard lock(rawKeysLock);
            for (const auto& [id, key] : rawKeys)
                if (key.keycode == press.keycode && key.mask == mask)
                    press.id = id;
        }
        if (press.id)
            QMetaObject::invokeMethod(
                &gui, [this, press] { order(press); }, Qt::QueuedConnection);
    }

    void order(RawPress press)
    {
        press.serial = ++serials;
        waiting.push_back(press);
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = marker;
        message.type = markerType;
        message.data.data32[0] = press.serial;
        xcb_send_event(connection, 0, marker, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        xcb_flush(connection);
    }

    // A raw press's marker came back, behind the core press if there was one.
    void answer(std::uint32_t serial)
    {
        while (!waiting.empty() && waiting.front().serial != serial)
            waiting.pop_front();
        if (waiting.empty())
            return;
        const RawPress press = waiting.front();
        waiting.pop_front();
        const auto core = corePress.find(press.keycode);
        if (core != corePress.end() && core->second == press.time)
            return;
        if (!stillAnswers(press))
            return;
        unchecked.push_back(press);
        askWhetherLocked();
    }

    bool stillAnswers(const RawPress& press) const
    {
        const auto key = keys.find(press.id);
        return key != keys.end() && key->second.keycode == press.keycode && key->second.throughGrabs
            && !(press.repeat && key->second.noRepeat);
    }

    void askWhetherLocked()
    {
        if (lockReader.joinable() || unchecked.empty())
            return;
        lockReader = std::thread([this, asked = std::move(unchecked)] {
            const std::optional<std::string> lockedBy
                = lockWatch->lockedSince(asked.front().chordStart, lockCallTimeout);
            QMetaObject::invokeMethod(
                &gui, [this, asked, lockedBy] { lockAnswered(asked, lockedBy); }, Qt::QueuedConnection);
        });
        unchecked.clear();
    }

    void lockAnswered(const std::vector<RawPress>& asked, const std::optional<std::string>& lockedBy)
    {
        lockReader.join();
        for (const RawPress& press : asked) {
            if (lockedBy) {
                qInfo("Hotkeys: a press that another client's keyboard grab held was ignored: the session is locked "
                      "(%s)",
                    lockedBy->c_str());
                continue;
            }
            if (!stillAnswers(press) || !pressed)
                continue;
            // A program that holds the keyboard for a window of its own does
            // so on purpose: the key is its own, and no Escape goes to it.
            if (!popupInFront()) {
                qInfo("Hotkeys: a press that another client's keyboard grab held was left to it: no pop-up is in "
                      "front");
                continue;
            }
            pressed(press.id);
        }
        askWhetherLocked();
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_CLIENT_MESSAGE) {
            auto* sent = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (sent->window != marker || sent->type != markerType)
                return false;
            answer(sent->data.data32[0]);
            return true;
        }
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        // A registered key comes to the root through its grab, or to a window of
        // this program that holds the keyboard grabbed; either way it is the hotkey.
        auto* keyEvent = reinterpret_cast<xcb_key_press_event_t*>(event);
        const std::uint16_t mask = keyEvent->state & relevantMask;
        int matched = 0;
        bool noRepeat = false;
        for (const auto& [id, key] : keys)
            if (key.keycode == keyEvent->detail && key.mask == mask) {
                matched = id;
                noRepeat = key.noRepeat;
                break;
            }
        const xcb_keycode_t code = keyEvent->detail;
        if (type == XCB_KEY_RELEASE) {
            down.erase(code);
            lastRelease[code] = keyEvent->time;
            const bool own = held.erase(code) != 0;
            if (own) {
                lastHeldRelease[code] = keyEvent->time;
                noteOwnKey(code, false);
            }
            return matched != 0 || own;
        }
        // A held key repeats as presses without releases (detectable
        // auto-repeat), else as release and press pairs with one time stamp.
        const auto released = lastRelease.find(code);
        const bool repeat
            = down.count(code) != 0 || (released != lastRelease.end() && released->second == keyEvent->time);
        if (!matched) {
            // The key of a hotkey held on after its modifiers were let go
            // repeats as a plain letter; it goes nowhere.
            const auto heldRelease = lastHeldRelease.find(code);
            const bool heldOn = held.count(code) != 0
                || (heldRelease != lastHeldRelease.end() && heldRelease->second == keyEvent->time);
            if (!repeat || !heldOn)
                return false;
            hold(code);
            return true;
        }
        hold(code);
        corePress[code] = keyEvent->time;
        if (repeat && noRepeat)
            return true;
        if (pressed)
            pressed(matched);
        return true;
    }
};

GlobalHotkeys::GlobalHotkeys(Pressed pressed)
    : state_(std::make_unique<State>(std::move(pressed)))
{
}

GlobalHotkeys::~GlobalHotkeys() = default;

ErrorCode GlobalHotkeys::registerKey(int id, unsigned modifiers, unsigned virtualKey)
{
    State::Key key;
    if (const ErrorCode failed = state_->keyFor(modifiers, virtualKey, &key))
        return failed;
    if (state_->heldByUs(key, id))
        return error::hotkeyAlreadyRegistered;
    unregisterKey(id);
    if (const ErrorCode failed = state_->grab(key))
        return failed;
    state_->keys[id] = key;
    state_->shareKeys();
    return error::success;
}

bool GlobalHotkeys::unregisterKey(int id)
{
    const auto found = state_->keys.find(id);
    if (found == state_->keys.end())
        return false;
    state_->ungrab(found->second);
    state_->keys.erase(found);
    state_->shareKeys();
    return true;
}

ErrorCode GlobalHotkeys::probe(unsigned modifiers, unsigned virtualKey)
{
    State::Key key;
    if (const ErrorCode failed = state_->keyFor(modifiers, virtualKey, &key))
        return failed;
    if (state_->heldByUs(key, 0))
        return error::hotkeyAlreadyRegistered;
    if (const ErrorCode failed = state_->grab(key))
        return failed;
    state_->ungrab(key);
    return error::success;
}

} // namespace qx::platform
