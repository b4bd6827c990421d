#include "qx/platform/input_events.h"

#include "platform/linux/x11/display_connection.h"
#include "platform/linux/x11/keyboard_layout.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>
// xkb.h names a member "explicit"; C++ needs another name for it.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qx::platform::input {

namespace {

template <typename T> struct Reply {
    T* p = nullptr;
    explicit Reply(T* reply)
        : p(reply)
    {
    }
    ~Reply() { std::free(p); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

std::uint32_t cardinalProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    Reply reply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.p) < 4)
        return 0;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.p));
}

struct Injection {
    std::uint64_t id;
    RawEvent::Kind kind;
    std::uint32_t detail;
    std::uint32_t time;
};

constexpr std::uint32_t injectionWindow = 500;

std::mutex injectionsMutex;
std::vector<Injection> injections;
std::uint64_t lastInjection = 0;

} // namespace

struct RawInputListener::State {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    std::uint8_t opcode = 0;
    Handler handler;
    int wake[2] = {-1, -1};
    std::thread thread;
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    std::int32_t keyboard = -1;
    std::uint8_t xkbEvent = 0; // the first event number of XKB; 0 while its events are not selected
    xcb_atom_t activeWindow = 0;
    xcb_atom_t pid = 0;
    std::uint64_t firstInjection = 0; // notes made before the listener opened are not its own
    std::vector<std::uint64_t> consumed;

    ~State()
    {
        if (thread.joinable()) {
            const char stop = 1;
            [[maybe_unused]] const ssize_t written = ::write(wake[1], &stop, 1);
            thread.join();
        }
        for (int fd : wake) {
            if (fd >= 0)
                ::close(fd);
        }
        xkb_keymap_unref(keymap);
        xkb_context_unref(xkb);
        if (connection)
            xcb_disconnect(connection);
    }

    void run()
    {
        pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wake[0], POLLIN, 0}};
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
                deliver(event);
                std::free(event);
            }
            if (xcb_connection_has_error(connection))
                return;
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents)
                return;
        }
    }

    void deliver(const xcb_generic_event_t* event)
    {
        if (xkbEvent && (event->response_type & 0x7F) == xkbEvent) {
            // A new keyboard or a changed map: the keys mean what the new layout says from now on.
            const std::uint8_t kind = reinterpret_cast<const std::uint8_t*>(event)[1];
            if (kind == XCB_XKB_NEW_KEYBOARD_NOTIFY || kind == XCB_XKB_MAP_NOTIFY)
                reloadKeymap();
            return;
        }
        if ((event->response_type & 0x7F) != XCB_GE_GENERIC)
            return;
        const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
        if (generic->extension != opcode)
            return;
        RawEvent raw;
        switch (generic->event_type) {
        case XCB_INPUT_RAW_BUTTON_PRESS:
            raw.kind = RawEvent::Kind::ButtonPress;
            break;
        case XCB_INPUT_RAW_BUTTON_RELEASE:
            raw.kind = RawEvent::Kind::ButtonRelease;
            break;
        case XCB_INPUT_RAW_KEY_PRESS:
            raw.kind = RawEvent::Kind::KeyPress;
            break;
        case XCB_INPUT_RAW_KEY_RELEASE:
            raw.kind = RawEvent::Kind::KeyRelease;
            break;
        default:
            return;
        }
        const auto* e = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(event);
        raw.detail = e->detail;
        raw.time = e->time;
        if (handler)
            handler(raw);
    }

    void loadKeymap()
    {
        std::uint8_t firstEvent = 0;
        if (xkb_x11_setup_xkb_extension(connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, &firstEvent, nullptr)
            == 0)
            return;
        keyboard = xkb_x11_get_core_keyboard_device_id(connection);
        xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (keyboard < 0 || !xkb)
            return;
        // Selected before the map is read, so that no change falls between the two.
        constexpr std::uint16_t events = XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
        constexpr std::uint16_t parts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS
            | XCB_XKB_MAP_PART_MODIFIER_MAP | XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS | XCB_XKB_MAP_PART_KEY_ACTIONS
            | XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;
        xcb_xkb_select_events_details_t details{};
        details.affectNewKeyboard = XCB_XKB_NKN_DETAIL_KEYCODES;
        details.newKeyboardDetails = XCB_XKB_NKN_DETAIL_KEYCODES;
        xcb_generic_error_t* failure = xcb_request_check(connection,
            xcb_xkb_select_events_aux_checked(
                connection, std::uint16_t(keyboard), events, 0, 0, parts, parts, &details));
        if (!failure)
            xkbEvent = firstEvent;
        std::free(failure);
        reloadKeymap();
    }

    void reloadKeymap()
    {
        if (xkb_keymap* fresh
            = xkb_x11_keymap_new_from_device(xkb, connection, keyboard, XKB_KEYMAP_COMPILE_NO_FLAGS)) {
            xkb_keymap_unref(keymap);
            keymap = fresh;
        }
    }
};

RawInputListener::RawInputListener()
    : state_(std::make_unique<State>())
{
}

RawInputListener::~RawInputListener() = default;

std::unique_ptr<RawInputListener> RawInputListener::open(bool keys, Handler handler, ErrorCode* errorOut)
{
    auto fail = [&](ErrorCode code) {
        if (errorOut)
            *errorOut = code;
        return nullptr;
    };
    std::unique_ptr<RawInputListener> listener(new RawInputListener);
    State& s = *listener->state_;
    if (!x11::connectToDisplay(&s.connection, &s.root))
        return fail(error::invalidHandle);
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(s.connection, &xcb_input_id);
    if (!ext || !ext->present)
        return fail(error::notSupported);
    s.opcode = ext->major_opcode;
    Reply version(
        xcb_input_xi_query_version_reply(s.connection, xcb_input_xi_query_version(s.connection, 2, 2), nullptr));
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 2))
        return fail(error::notSupported);

    struct {
        xcb_input_event_mask_t header;
        std::uint32_t bits;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
        XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE
            | (keys ? XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE : 0u)};
    xcb_generic_error_t* failure
        = xcb_request_check(s.connection, xcb_input_xi_select_events_checked(s.connection, s.root, 1, &mask.header));
    if (failure) {
        std::free(failure);
        return fail(error::notSupported);
    }
    if (keys)
        s.loadKeymap();
    {
        std::lock_guard lock(injectionsMutex);
        s.firstInjection = lastInjection + 1;
    }
    s.activeWindow = x11::internAtom(s.connection, "_NET_ACTIVE_WINDOW", false);
    s.pid = x11::internAtom(s.connection, "_NET_WM_PID", false);
    if (::pipe2(s.wake, O_CLOEXEC) != 0)
        return fail(fromErrno(errno));
    s.handler = std::move(handler);
    s.thread = std::thread([&s] { s.run(); });
    if (errorOut)
        *errorOut = error::success;
    return listener;
}

bool RawInputListener::pointer(int* x, int* y)
{
    xcb_connection_t* c = state_->connection;
    Reply reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, state_->root), nullptr));
    if (!reply || !reply->same_screen)
        return false;
    *x = reply->root_x;
    *y = reply->root_y;
    return true;
}

bool RawInputListener::buttonsSwapped()
{
    xcb_connection_t* c = state_->connection;
    Reply reply(xcb_get_pointer_mapping_reply(c, xcb_get_pointer_mapping(c), nullptr));
    if (!reply || xcb_get_pointer_mapping_map_length(reply.p) < 3)
        return false;
    return xcb_get_pointer_mapping_map(reply.p)[0] == 3;
}

std::uint32_t RawInputListener::activeWindowProcess()
{
    xcb_connection_t* c = state_->connection;
    const std::uint32_t window = cardinalProperty(c, state_->root, state_->activeWindow, XCB_ATOM_WINDOW);
    return window ? cardinalProperty(c, window, state_->pid, XCB_ATOM_CARDINAL) : 0;
}

std::uint32_t RawInputListener::processUnderPointer()
{
    xcb_connection_t* c = state_->connection;
    xcb_window_t window = state_->root;
    // Down through window-manager frames to the first window that names its process.
    for (int depth = 0; depth < 4; ++depth) {
        Reply reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr));
        if (!reply || reply->child == XCB_WINDOW_NONE)
            return 0;
        window = reply->child;
        if (const std::uint32_t pid = cardinalProperty(c, window, state_->pid, XCB_ATOM_CARDINAL))
            return pid;
    }
    return 0;
}

bool RawInputListener::windowContains(std::uint32_t window, int x, int y)
{
    xcb_connection_t* c = state_->connection;
    Reply attributes(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return false;
    Reply geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    Reply place(xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, state_->root, 0, 0), nullptr));
    if (!geometry || !place)
        return false;
    return x >= place->dst_x && y >= place->dst_y && x < place->dst_x + geometry->width
        && y < place->dst_y + geometry->height;
}

unsigned RawInputListener::virtualKey(std::uint32_t keycode)
{
    xkb_layout_index_t group = 0;
    if (xkb_state* state = state_->keymap
            ? xkb_x11_state_new_from_device(state_->keymap, state_->connection, state_->keyboard)
            : nullptr) {
        group = xkb_state_key_get_layout(state, keycode);
        xkb_state_unref(state);
    }
    return x11::virtualKeyInLayout(state_->keymap, group == XKB_LAYOUT_INVALID ? 0 : group, keycode);
}

bool RawInputListener::isLevel3Shift(std::uint32_t keycode)
{
    if (!state_->keymap)
        return false;
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(state_->keymap, keycode, 0, 0, &syms);
    return count > 0 && syms[0] == XKB_KEY_ISO_Level3_Shift;
}

bool RawInputListener::capsLockOn()
{
    if (!state_->keymap)
        return false;
    xkb_state* state = xkb_x11_state_new_from_device(state_->keymap, state_->connection, state_->keyboard);
    if (!state)
        return false;
    const bool on = xkb_state_mod_name_is_active(state, XKB_MOD_NAME_CAPS, XKB_STATE_MODS_LOCKED) > 0;
    xkb_state_unref(state);
    return on;
}

std::array<char16_t, 2> RawInputListener::keyText(std::uint32_t keycode, bool shift, bool altGr, bool capsLock)
{
    std::array<char16_t, 2> text{};
    xkb_keymap* keymap = state_->keymap;
    if (!keymap)
        return text;
    xkb_state* state = xkb_x11_state_new_from_device(keymap, state_->connection, state_->keyboard);
    if (!state)
        return text;
    const xkb_layout_index_t group = xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE);
    xkb_mod_mask_t depressed = 0, locked = 0;
    const auto bit = [keymap](const char* name) {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap, name);
        return index == XKB_MOD_INVALID ? 0u : 1u << index;
    };
    if (shift)
        depressed |= bit(XKB_MOD_NAME_SHIFT);
    if (altGr)
        depressed |= bit("Mod5");
    if (capsLock)
        locked |= bit(XKB_MOD_NAME_CAPS);
    xkb_state_update_mask(state, depressed, 0, locked, 0, 0, group);
    const std::uint32_t c = xkb_state_key_get_utf32(state, keycode);
    xkb_state_unref(state);
    if (c >= 0x10000 && c <= 0x10FFFF) {
        text[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        text[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else if (c != 0 && c < 0x10000) {
        text[0] = static_cast<char16_t>(c);
    }
    return text;
}

std::uint32_t serverMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000);
}

void noteOwnInjection(RawEvent::Kind kind, std::uint32_t detail)
{
    std::lock_guard lock(injectionsMutex);
    const std::uint32_t now = serverMilliseconds();
    std::erase_if(injections, [now](const Injection& i) { return now - i.time > injectionWindow; });
    if (injections.size() >= 64)
        injections.erase(injections.begin());
    injections.push_back({++lastInjection, kind, detail, now});
}

bool RawInputListener::isOwnInjection(const RawEvent& event)
{
    State& s = *state_;
    std::lock_guard lock(injectionsMutex);
    const std::uint32_t now = serverMilliseconds();
    std::erase_if(s.consumed, [](std::uint64_t id) {
        return std::none_of(injections.begin(), injections.end(), [id](const Injection& i) { return i.id == id; });
    });
    for (const Injection& i : injections) {
        if (i.id < s.firstInjection || i.kind != event.kind || i.detail != event.detail
            || now - i.time > injectionWindow
            || std::find(s.consumed.begin(), s.consumed.end(), i.id) != s.consumed.end())
            continue;
        s.consumed.push_back(i.id);
        return true;
    }
    return false;
}

} // namespace qx::platform::input
