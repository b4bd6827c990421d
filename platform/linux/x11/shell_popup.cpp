/*
 * Shows a popup window that grabs the keyboard and goes away on Escape, as a shell's menu or view
 * does. ShellPopup::open creates the window on a connection of its own, takes the grabs and only
 * then starts a reader thread, which repaints, collects typed text and hides the popup. The reader
 * and the caller share State through atomics and, for the text, a mutex. The destructor wakes and
 * joins the reader before it closes the connection. keycodeOfKeysym uses the same key map on a
 * connection made for the call.
 */
#include "qx/platform/shell_popup.h"

#include "display_connection.h"

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qx::platform {

namespace {

constexpr std::uint32_t keysymEscape = 0xFF1B;
constexpr int grabTimeoutMs = 1000;

// The keysyms of every keycode at its first level, from the server's mapping.
struct KeyMap {
    std::uint8_t first = 0;
    std::vector<std::uint32_t> keysyms;

    static KeyMap read(xcb_connection_t* c)
    {
        KeyMap map;
        const xcb_setup_t* setup = xcb_get_setup(c);
        map.first = setup->min_keycode;
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply
            = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, count), nullptr);
        if (!reply)
            return map;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int perKey = reply->keysyms_per_keycode;
        // The server sends perKey keysyms for each keycode in turn, so the first level of key k is
        // at k * perKey: with 7 per key, key 2 starts at 14.
        for (int k = 0; perKey > 0 && k < count; ++k)
            map.keysyms.push_back(syms[k * perKey]);
        std::free(reply);
        return map;
    }

    std::uint32_t keysymOf(std::uint8_t keycode) const
    {
        // The table starts at the server's lowest keycode: with first = 8, keycode 9 is entry 1.
        // Keycodes outside it, or a map that could not be read, give 0.
        const int index = keycode - first;
        return index >= 0 && index < int(keysyms.size()) ? keysyms[std::size_t(index)] : 0;
    }
};

// Makes one attempt at the keyboard or the pointer. The server refuses, among other cases, while
// another client holds the grab or the window is not viewable, so the caller decides whether to
// retry.
bool grabbed(xcb_connection_t* c, xcb_window_t window, bool keyboard)
{
    if (keyboard) {
        xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 1, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        const bool ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        return ok;
    }
    xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(c,
        xcb_grab_pointer(c, 1, window, XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE, XCB_GRAB_MODE_ASYNC,
            XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    const bool ok = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    std::free(reply);
    return ok;
}

} // namespace

// Lives on the heap at a fixed address, because the reader thread refers to it until it is joined.
struct ShellPopup::State {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
    xcb_gcontext_t gc = 0;
    ShellPopup::Kind kind = ShellPopup::Kind::Menu;
    WindowRect rect;
    KeyMap keys;
    std::atomic<bool> shown{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> controlEscape{false};
    mutable std::mutex mutex;
    std::string typed;
    std::thread reader;

    void hide()
    {
        // Escape in the reader, close() and the destructor all come here; the exchange lets just
        // one of them release the grabs and unmap the window.
        if (!shown.exchange(false))
            return;
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_unmap_window(c, window);
        xcb_flush(c);
    }

    // A few panes, so that the view is a picture and not one colour.
    void paint()
    {
        const std::uint32_t colours[] = {0x3c6e9f, 0xd9a441, 0x6fae7c, 0xb5546a};
        const int panes = kind == ShellPopup::Kind::View ? 4 : 2;
        for (int i = 0; i < panes; ++i) {
            xcb_change_gc(c, gc, XCB_GC_FOREGROUND, &colours[i]);
            // Panes start at 1/10 or 5/10 of each side and take 3/10 of it. In a 400x300 view they
            // are 120x90 at x 40 or 200 and y 30 or 150; a menu has only the upper two.
            const std::int16_t x = std::int16_t(rect.width * (1 + 4 * (i % 2)) / 10);
            const std::int16_t y = std::int16_t(rect.height * (1 + 4 * (i / 2)) / 10);
            const xcb_rectangle_t pane{x, y, std::uint16_t(rect.width * 3 / 10), std::uint16_t(rect.height * 3 / 10)};
            xcb_poly_fill_rectangle(c, window, gc, 1, &pane);
        }
        xcb_flush(c);
    }

    void read()
    {
        while (!stopping) {
            // Blocks until an event comes, so setting `stopping` alone does not end the loop. Null
            // means that the connection has failed.
            xcb_generic_event_t* event = xcb_wait_for_event(c);
            if (!event)
                return;
            // The mask drops the top bit, which marks events sent by a client rather than made by
            // the server.
            switch (event->response_type & 0x7F) {
            case XCB_EXPOSE:
                paint();
                break;
            case XCB_KEY_PRESS: {
                const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
                const std::uint32_t keysym = keys.keysymOf(press->detail);
                if (keysym == keysymEscape) {
                    // Set before the popup hides, so whoever sees it hidden by Control+Escape can
                    // already see the flag.
                    if (press->state & XCB_MOD_MASK_CONTROL)
                        controlEscape = true;
                    hide();
                } else if (kind == ShellPopup::Kind::Menu && keysym >= 0x20 && keysym < 0x7F && shown) {
                    // Keysyms from 0x20 to 0x7E equal their ASCII codes, so the cast is enough.
                    // They are first-level ones: Shift+A adds 'a'. The lock is for typed(), which
                    // another thread may call meanwhile.
                    const std::lock_guard guard(mutex);
                    typed += char(keysym);
                }
                break;
            }
            default:
                break;
            }
            std::free(event);
        }
    }
};

ShellPopup::ShellPopup()
    : state_(std::make_unique<State>())
{
}

std::unique_ptr<ShellPopup> ShellPopup::open(Kind kind, const WindowRect& rect, ErrorCode* error)
{
    std::unique_ptr<ShellPopup> popup(new ShellPopup);
    State& s = *popup->state_;
    s.kind = kind;
    s.rect = rect;
    if (!x11::connectToDisplay(&s.c, &s.root)) {
        xcb_disconnect(s.c);
        // Cleared so that the destructor does not disconnect a second time.
        s.c = nullptr;
        *error = error::invalidHandle;
        return nullptr;
    }
    s.keys = KeyMap::read(s.c);
    s.window = xcb_generate_id(s.c);
    // The values must stand in the order of their mask bits: background, override-redirect, event
    // mask. Override-redirect keeps the window manager from framing or placing the window.
    const std::uint32_t values[] = {kind == Kind::View ? 0x1e2430u : 0x2b3a55u, 1,
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(s.c, XCB_COPY_FROM_PARENT, s.window, s.root, std::int16_t(rect.x), std::int16_t(rect.y),
        std::uint16_t(rect.width), std::uint16_t(rect.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
        XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    // WM_CLASS holds two strings, instance and class, each ended by a null; sizeof counts the
    // inner one and the last one.
    const char wmClass[] = "quillet-shell-popup\0QuilletShellPopup";
    xcb_change_property(
        s.c, XCB_PROP_MODE_REPLACE, s.window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
    xcb_intern_atom_reply_t* pidAtom
        = xcb_intern_atom_reply(s.c, xcb_intern_atom(s.c, 0, std::strlen("_NET_WM_PID"), "_NET_WM_PID"), nullptr);
    if (pidAtom) {
        const std::uint32_t pid = std::uint32_t(getpid());
        xcb_change_property(s.c, XCB_PROP_MODE_REPLACE, s.window, pidAtom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
        std::free(pidAtom);
    }
    s.gc = xcb_generate_id(s.c);
    xcb_create_gc(s.c, s.gc, s.window, 0, nullptr);
    // Mapped before the focus and the grabs, which the server refuses for a window that is not
    // viewable.
    xcb_map_window(s.c, s.window);
    xcb_set_input_focus(s.c, XCB_INPUT_FOCUS_PARENT, s.window, XCB_CURRENT_TIME);
    xcb_flush(s.c);

    // A menu takes the keyboard as soon as it can, as shells do, and gives up after a while.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(grabTimeoutMs);
    bool keyboard = false;
    // Tries at least once, then about every 10 ms until the time is up.
    while (!(keyboard = grabbed(s.c, s.window, true)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Returning drops `popup`, whose destructor destroys the window and disconnects; no reader
    // runs yet, so there is none to join.
    if (!keyboard) {
        *error = error::busy;
        return nullptr;
    }
    // The result is not used: the popup opens even when the pointer cannot be grabbed.
    grabbed(s.c, s.window, false);
    // Set before the reader starts, because the reader ignores typed keys and hide() does nothing
    // while it is false.
    s.shown = true;
    s.paint();
    s.reader = std::thread([&s] { s.read(); });
    *error = error::success;
    return popup;
}

ShellPopup::~ShellPopup()
{
    State& s = *state_;
    if (!s.c)
        return;
    if (s.reader.joinable()) {
        // Must come before the wake event: the reader tests it right after handling that event and
        // would otherwise block again.
        s.stopping = true;
        // Wakes the reader with an event of its own.
        xcb_client_message_event_t wake{};
        wake.response_type = XCB_CLIENT_MESSAGE;
        wake.format = 32;
        wake.window = s.window;
        wake.type = XCB_ATOM_STRING;
        // With an empty event mask the server delivers the event to the client that created the
        // window, which is this connection.
        xcb_send_event(s.c, 0, s.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&wake));
        xcb_flush(s.c);
        s.reader.join();
    }
    // The reader has ended, so nothing else uses the connection while the window is taken down.
    s.hide();
    if (s.window)
        xcb_destroy_window(s.c, s.window);
    xcb_flush(s.c);
    xcb_disconnect(s.c);
}

WindowId ShellPopup::window() const
{
    return state_->window;
}

bool ShellPopup::shown() const
{
    return state_->shown;
}

std::string ShellPopup::typed() const
{
    const std::lock_guard guard(state_->mutex);
    return state_->typed;
}

bool ShellPopup::controlEscapeSeen() const
{
    return state_->controlEscape;
}

// Only hides the popup; window and reader stay until destruction, and nothing shows it again.
void ShellPopup::close()
{
    state_->hide();
}

// Gives the lowest keycode whose first-level keysym matches, so a symbol that needs Shift is not
// found through its shifted level. No value when there is no match or no display.
std::optional<std::uint8_t> keycodeOfKeysym(std::uint32_t keysym)
{
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    std::optional<std::uint8_t> found;
    if (x11::connectToDisplay(&c, &root)) {
        const KeyMap map = KeyMap::read(c);
        for (std::size_t i = 0; i < map.keysyms.size() && !found; ++i)
            if (map.keysyms[i] == keysym)
                found = std::uint8_t(map.first + i);
    }
    xcb_disconnect(c);
    return found;
}

} // namespace qx::platform
