/*
 * Gives tests a private X connection with which to play both the client and the window manager:
 * they create windows, then write the properties that the code under test reads over connections
 * of its own. Because the two sides use different connections, the helpers that change something
 * end with a round trip, so the change is in place when they return. Requests a test sends
 * directly through the connection need a sync call of their own.
 */
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The X server resets when its last client leaves, and refuses connections
// meanwhile: one connection stays open for the whole test program.
inline xcb_connection_t* const testDisplayKeeper = xcb_connect(nullptr, nullptr);

// Windows made by a test on its own X server, with the properties that
// clients and window managers set.
class TestWindows {
public:
    // Aborts the whole program without a connection, since the screen read next would come from an
    // invalid set-up.
    TestWindows()
        : c_(xcb_connect(nullptr, nullptr))
    {
        if (int error = xcb_connection_has_error(c_)) {
            std::fprintf(stderr, "TestWindows: no connection to %s (%d)\n", std::getenv("DISPLAY"), error);
            std::abort();
        }
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~TestWindows()
    {
        // Child windows are not listed because the server destroys them with their parent. The
        // sync makes sure the windows are gone before the next test looks at the server.
        for (xcb_window_t w : made_)
            xcb_destroy_window(c_, w);
        sync();
        xcb_disconnect(c_);
    }
    // A copy would destroy the same windows and close the same connection twice.
    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;

    xcb_connection_t* connection() const { return c_; }
    xcb_window_t root() const { return screen_->root; }
    int rootWidth() const { return screen_->width_in_pixels; }
    int rootHeight() const { return screen_->height_in_pixels; }

    // The position is relative to the parent. A window is recorded for clean-up only when the
    // parent is left out; passing the root explicitly makes a top-level window that the caller may
    // destroy itself.
    xcb_window_t make(int x, int y, int width, int height, xcb_window_t parent = XCB_WINDOW_NONE)
    {
        xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, parent == XCB_WINDOW_NONE ? screen_->root : parent, int16_t(x),
            int16_t(y), uint16_t(width), uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0,
            nullptr);
        xcb_map_window(c_, w);
        if (parent == XCB_WINDOW_NONE)
            made_.push_back(w);
        sync();
        return w;
    }

    void pid(xcb_window_t w, std::uint32_t pid) { set(w, "_NET_WM_PID", XCB_ATOM_CARDINAL, 32, &pid, 1); }
    void classes(xcb_window_t w, const std::string& text)
    {
        set(w, "WM_CLASS", XCB_ATOM_STRING, 8, text.data(), text.size());
    }
    void atoms(xcb_window_t w, const char* property, const std::vector<const char*>& names)
    {
        std::vector<xcb_atom_t> values;
        for (const char* name : names)
            values.push_back(atom(name));
        set(w, property, XCB_ATOM_ATOM, 32, values.data(), values.size());
    }
    void cardinal(xcb_window_t w, const char* property, std::uint32_t value)
    {
        set(w, property, XCB_ATOM_CARDINAL, 32, &value, 1);
    }
    // Writes what a window manager would announce on the root; neither the focus nor the stacking
    // changes.
    void activate(xcb_window_t w) { set(screen_->root, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, 32, &w, 1); }
    void raise(xcb_window_t w)
    {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        sync();
    }

    // The server handles one connection's requests in order, so once this reply is here the
    // earlier requests have been carried out. The reply itself is discarded.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    // The 0 asks the server to create the atom if it does not exist, so new names work too.
    xcb_atom_t atom(const char* name)
    {
        auto* reply
            = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        xcb_atom_t a = reply->atom;
        std::free(reply);
        return a;
    }

    // The count is in items of the given format, not bytes: one 32-bit value is 1, while text in
    // format 8 counts its characters. Existing contents are replaced.
    void set(xcb_window_t w, const char* name, xcb_atom_t type, int format, const void* data, size_t count)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom(name), type, static_cast<uint8_t>(format),
            static_cast<uint32_t>(count), data);
        sync();
    }

private:
    xcb_connection_t* c_;
    xcb_screen_t* screen_;
    std::vector<xcb_window_t> made_;
};
