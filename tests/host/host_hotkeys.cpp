/*
 * Puts a plug-in's hotkeys on the X server and passes their presses back through the host. A
 * "register_hotkeys" call replaces the whole set of grabs: the old ones are released, then each
 * text is parsed to a keycode with modifiers and grabbed. A reader thread takes the key events,
 * drops auto-repeats, looks up the matching text and has the host send it. The held keys and the
 * record of presses are shared between the threads under one mutex, and a pipe wakes the reader
 * when it must stop or look at the connection's queue again.
 */
#include "tests/host/host_hotkeys.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace qx::testhost {

namespace {

constexpr int hotkeyTaken = 1409;
constexpr int invalidParameter = 87;
// The modifiers that tell hotkeys apart. Other bits of an event's state, such as the locks and
// mouse buttons, are masked out before comparing.
constexpr std::uint16_t relevantMask = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// Caps Lock and Num Lock (Mod2 on the usual keymaps) on or off.
constexpr std::uint16_t lockCombinations[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

std::uint16_t modifierOf(const std::string& part)
{
    if (part == "ctrl" || part == "control")
        return XCB_MOD_MASK_CONTROL;
    if (part == "alt")
        return XCB_MOD_MASK_1;
    if (part == "shift")
        return XCB_MOD_MASK_SHIFT;
    if (part == "win" || part == "super" || part == "meta")
        return XCB_MOD_MASK_4;
    return 0;
}

// The keysym of a key's name in a hotkey text; 0 for none.
xcb_keysym_t keysymOf(const std::string& name)
{
    // Letters arrive in lower case, and the keysym of a Latin letter or digit is its character
    // code, so "a" gives 0x61.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return xcb_keysym_t(name[0]);
    if (name.size() >= 2 && name[0] == 'f') {
        const int n = std::atoi(name.c_str() + 1);
        // Building the name again from the number rejects spellings such as "f05" or "f5x", which
        // atoi reads as 5. "f5" gives 0xffbe + 4 = 0xffc2.
        if (n >= 1 && n <= 24 && name == "f" + std::to_string(n))
            return xcb_keysym_t(0xffbe + n - 1);
    }
    static const std::map<std::string, xcb_keysym_t> named{{"printscreen", 0xff61}, {"print", 0xff61},
        {"prtsc", 0xff61}, {"space", 0x20}, {"tab", 0xff09}, {"enter", 0xff0d}, {"return", 0xff0d}, {"esc", 0xff1b},
        {"escape", 0xff1b}, {"insert", 0xff63}, {"delete", 0xffff}, {"del", 0xffff}, {"home", 0xff50}, {"end", 0xff57},
        {"pageup", 0xff55}, {"pagedown", 0xff56}, {"pause", 0xff13}, {"backspace", 0xff08}, {"left", 0xff51},
        {"up", 0xff52}, {"right", 0xff53}, {"down", 0xff54}, {"`", 0x60}};
    const auto found = named.find(name);
    return found == named.end() ? 0 : found->second;
}

} // namespace

// Sets up the connection, wake pipe and root window before the reader starts, as the thread uses
// all three. If the display or the pipe fails, c_ stays null and no thread runs, but the tool is
// still answered.
HostHotkeys::HostHotkeys(StandInHost& host)
    : host_(host)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) == 0 && pipe(wake_) == 0) {
        c_ = c;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        reader_ = std::thread([this] { readEvents(); });
    } else {
        // xcb_connect returns an object even when it fails, and that too has to be released.
        xcb_disconnect(c);
    }
    host_.handleTool("register_hotkeys", [this](const json::Value& arguments) { return registerKeys(arguments); });
}

// Replaces the tool's handler first, because the old one holds a pointer to this object. The
// reader must be joined before the connection and the pipe it polls are closed.
HostHotkeys::~HostHotkeys()
{
    host_.handleTool("register_hotkeys", [](const json::Value&) { return ToolAnswer::ok(json::Object{}); });
    if (!c_)
        return;
    wakeReader('s');
    reader_.join();
    ungrabAll();
    xcb_disconnect(c_);
    close(wake_[0]);
    close(wake_[1]);
}

// Splits the text at "+": all parts but the last must be modifiers, the last is the key.
// "Ctrl+Shift+F5" gives control | shift (4 | 1 = 5) and the keycode that carries 0xffc2. On false
// the key may be partly filled in.
bool HostHotkeys::parse(const std::string& text, Key* key) const
{
    std::istringstream parts(text);
    std::vector<std::string> names;
    for (std::string part; std::getline(parts, part, '+');)
        names.push_back(lower(part));
    if (names.empty() || names.back().empty())
        return false;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        const std::uint16_t modifier = modifierOf(names[i]);
        if (!modifier)
            return false;
        key->modifiers |= modifier;
    }
    const xcb_keysym_t keysym = keysymOf(names.back());
    if (!keysym || !c_)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c_, xcb_get_keyboard_mapping(c_, setup->min_keycode, std::uint8_t(count)), nullptr);
    if (!map)
        return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    // Only the first two columns, plain and shifted, are searched, and the first keycode with the
    // keysym wins. X keycodes start at 8, so 0 can stand for "not found".
    for (int i = 0; i < count && !key->keycode; ++i)
        for (int column = 0; column < map->keysyms_per_keycode && column < 2; ++column)
            if (syms[i * map->keysyms_per_keycode + column] == keysym)
                key->keycode = xcb_keycode_t(setup->min_keycode + i);
    std::free(map);
    return key->keycode != 0;
}

void HostHotkeys::wakeReader(char why)
{
    [[maybe_unused]] const ssize_t written = write(wake_[1], &why, 1);
}

// Releases each held key in all four lock combinations. registerKeys calls it with mutex_ held,
// the destructor after the reader has ended.
void HostHotkeys::ungrabAll()
{
    for (const auto& [text, key] : held_)
        for (std::uint16_t locks : lockCombinations)
            xcb_ungrab_key(c_, key.keycode, root_, std::uint16_t(key.modifiers | locks));
    held_.clear();
    // The reply is of no interest, but waiting for it means the server has handled the ungrabs
    // sent before it.
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

// Answers with an empty object when every key was grabbed, otherwise with "errors" mapping each
// failed text to its code. A failed key does not stop the others, and an empty list just releases
// everything.
ToolAnswer HostHotkeys::registerKeys(const json::Value& arguments)
{
    json::Object errors;
    std::lock_guard lock(mutex_);
    if (c_)
        ungrabAll();
    for (const json::Value& entry : arguments.get("keys").asArray()) {
        const std::string text = entry.asString();
        Key key;
        if (!parse(text, &key)) {
            // Without a connection parse fails for every text, so the code here depends on c_ and
            // not on the text.
            errors[text] = c_ ? invalidParameter : hotkeyTaken;
            continue;
        }
        std::vector<xcb_void_cookie_t> cookies;
        for (std::uint16_t locks : lockCombinations)
            cookies.push_back(xcb_grab_key_checked(c_, 0, root_, std::uint16_t(key.modifiers | locks), key.keycode,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        bool taken = false;
        // Each cookie is checked, even after a failure, so that no error stays behind in the
        // connection.
        for (xcb_void_cookie_t cookie : cookies)
            if (xcb_generic_error_t* failure = xcb_request_check(c_, cookie)) {
                taken = true;
                std::free(failure);
            }
        // A key counts as held only with all four combinations. If another program has just the
        // Num Lock one, the three that were granted are given back; ungrabbing a combination this
        // client does not hold has no effect.
        if (taken) {
            for (std::uint16_t locks : lockCombinations)
                xcb_ungrab_key(c_, key.keycode, root_, std::uint16_t(key.modifiers | locks));
            errors[text] = hotkeyTaken;
            continue;
        }
        held_[text] = key;
    }
    if (c_) {
        xcb_flush(c_);
        // The checks above may have queued events the reader's poll does not see.
        wakeReader('w');
    }
    changed_.notify_all();
    return ToolAnswer::ok(errors.empty() ? json::Object{} : json::Object{{"errors", std::move(errors)}});
}

bool HostHotkeys::waitHeld(const std::string& key, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return held_.count(key) != 0; });
}

std::vector<std::string> HostHotkeys::sent() const
{
    std::lock_guard lock(mutex_);
    return sent_;
}

// Runs on the reader thread for each press and sends at most one notification.
void HostHotkeys::pressed(const xcb_key_press_event_t& event)
{
    std::string text;
    {
        std::lock_guard lock(mutex_);
        // A held key repeats as presses, or as release and press pairs with one time stamp.
        const auto released = lastRelease_.find(event.detail);
        // The insert runs first in every case, so down_ is kept up to date. After a release at
        // time 5000, a press at 5000 is a repeat, while one at 5120 is a new press.
        const bool repeat
            = !down_.insert(event.detail).second || (released != lastRelease_.end() && released->second == event.time);
        if (repeat)
            return;
        // With Num Lock on, Ctrl arrives as 0x14 and is masked to 0x04, which matches the stored
        // modifiers. If two texts name the same combination, the later one in map order is sent.
        for (const auto& [name, key] : held_)
            if (key.keycode == event.detail && key.modifiers == (event.state & relevantMask))
                text = name;
        if (text.empty())
            return;
        sent_.push_back(text);
    }
    // Sent after mutex_ is released, so registerKeys, waitHeld and sent are not held up by the
    // sending. The key is therefore in sent_ slightly before the plug-in is told.
    host_.notify("hotkey", json::Object{{"key", text}});
}

void HostHotkeys::readEvents()
{
    pollfd fds[2] = {{xcb_get_file_descriptor(c_), POLLIN, 0}, {wake_[0], POLLIN, 0}};
    while (true) {
        // The queue is emptied before each poll, because events xcb has already read no longer
        // make the socket readable.
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            // The top bit only marks events another client sent with SendEvent; the type is in the
            // rest.
            const std::uint8_t type = event->response_type & 0x7f;
            auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
            if (type == XCB_KEY_PRESS) {
                pressed(*key);
            } else if (type == XCB_KEY_RELEASE) {
                std::lock_guard lock(mutex_);
                down_.erase(key->detail);
                lastRelease_[key->detail] = key->time;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c_) || poll(fds, 2, -1) < 0)
            return;
        char why = 0;
        // A 'w' needs no handling of its own: reading it returns the loop to the queue.
        if ((fds[1].revents & POLLIN) && (read(wake_[0], &why, 1) != 1 || why == 's'))
            return;
    }
}

} // namespace qx::testhost
