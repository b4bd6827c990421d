/*
 * Compares the listing of top-level windows with windows the tests make themselves, covering
 * properties, title decoding, stacking order, process lookup and an unreachable display. A small
 * helper class creates the windows over its own connection and waits for the server before
 * returning, so a listing taken afterwards sees them. Windows are looked up by id, so others on
 * the same server do not disturb the checks. The helper has to outlive the listing, because its
 * windows go away with its connection.
 */
#include "qx/platform/window_list.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace qx::platform;

namespace {

// Windows made on the test's own X server, with the properties clients set.
class Display {
public:
    Display()
        : c_(xcb_connect(nullptr, nullptr))
    {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    // The windows need no separate clean-up: the server destroys them when the connection that
    // made them closes.
    ~Display() { xcb_disconnect(c_); }

    // A pid of 0, an empty string or no owner leaves that property off the window altogether,
    // which is how the tests get windows that lack it. An unmapped window still exists but is not
    // shown.
    xcb_window_t window(std::uint32_t pid, const std::string& title, const std::string& classes, bool map,
        xcb_window_t owner = XCB_WINDOW_NONE)
    {
        xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, 0, 0, 50, 50, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen_->root_visual, 0, nullptr);
        if (pid)
            set(w, "_NET_WM_PID", XCB_ATOM_CARDINAL, 32, &pid, 1);
        if (!title.empty())
            set(w, "_NET_WM_NAME", atom("UTF8_STRING"), 8, title.data(), title.size());
        if (!classes.empty())
            set(w, "WM_CLASS", XCB_ATOM_STRING, 8, classes.data(), classes.size());
        if (owner != XCB_WINDOW_NONE)
            set(w, "WM_TRANSIENT_FOR", XCB_ATOM_WINDOW, 32, &owner, 1);
        if (map)
            xcb_map_window(c_, w);
        xcb_aux_sync();
        return w;
    }

    // The type is a parameter because the same bytes are to be read differently depending on it.
    void legacyTitle(xcb_window_t w, const std::string& title, const char* type = "STRING")
    {
        set(w, "WM_NAME", atom(type), 8, title.data(), title.size());
        xcb_aux_sync();
    }

    void raise(xcb_window_t w)
    {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_aux_sync();
    }

private:
    // A round trip: its reply arrives after the server has handled the requests sent before it on
    // this connection.
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_atom_t atom(const char* name)
    {
        auto* reply
            = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        xcb_atom_t a = reply->atom;
        free(reply);
        return a;
    }

    // Does not wait for the server; the public methods sync once after their last request.
    void set(xcb_window_t w, const char* name, xcb_atom_t type, int format, const void* data, size_t count)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, atom(name), type, static_cast<uint8_t>(format),
            static_cast<uint32_t>(count), data);
    }

    xcb_connection_t* c_;
    xcb_screen_t* screen_;
};

// The result points into the list and is null when the id is absent. It is valid only while that
// list is neither changed nor destroyed.
const TopLevelWindow* find(const std::vector<TopLevelWindow>& list, std::uint32_t id)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const TopLevelWindow& w) { return w.id == id; });
    return it == list.end() ? nullptr : &*it;
}

} // namespace

TEST(WindowList, ReadsPidTitleClassAndOwnerFrontToBack)
{
    Display display;
    // WM_CLASS holds two strings, each ended by a null byte, so the length is given explicitly: 7
    // + 1 + 21 + 1 = 30. Without it the string would stop after the first name.
    auto first = display.window(4242, "Ünïcode title", std::string("quillet\0Quillet.MessageWindow\0", 30), true);
    auto second = display.window(4343, "", std::string("term\0XTerm\0", 11), true, first);
    display.legacyTitle(second, "legacy name");
    auto hidden = display.window(4444, "hidden", "", false);
    auto list = listTopLevelWindows();

    const TopLevelWindow* a = find(list, first);
    const TopLevelWindow* b = find(list, second);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->processId, 4242u);
    EXPECT_EQ(a->title, "Ünïcode title");
    EXPECT_EQ(a->instanceName, "quillet");
    EXPECT_EQ(a->className, "Quillet.MessageWindow");
    EXPECT_TRUE(a->mapped);
    EXPECT_FALSE(a->owned);
    EXPECT_EQ(b->title, "legacy name");
    EXPECT_EQ(b->className, "XTerm");
    EXPECT_TRUE(b->owned);
    EXPECT_EQ(find(list, hidden), nullptr);
    // The later window is above the earlier one until the earlier is raised.
    EXPECT_LT(b - list.data(), a - list.data());
    display.raise(first);
    // Assigning the new list invalidates the pointers a and b, so both windows are looked up
    // again. A smaller distance from the start means nearer the front.
    list = listTopLevelWindows();
    EXPECT_LT(find(list, first) - list.data(), find(list, second) - list.data());

    // With true the listing includes unmapped windows, so the hidden one, absent above, is now
    // found.
    auto all = listTopLevelWindows(true);
    const TopLevelWindow* h = find(all, hidden);
    ASSERT_TRUE(h);
    EXPECT_FALSE(h->mapped);
    EXPECT_EQ(h->processId, 4444u);
}

TEST(WindowList, TitlesAreReadByTheirTypeWithoutControlCharacters)
{
    struct Case {
        const char* net; // _NET_WM_NAME as UTF8_STRING, none when empty
        const char* legacyType;
        std::string legacy;
        std::string expected;
    };
    // Control characters are dropped after decoding: byte 0x85 in Latin-1, the tab in UTF-8, and
    // U+009B, encoded as C2 9B. In the fourth row the escape byte goes but its printable rest,
    // [31m, stays, and the _NET_WM_NAME title wins over the legacy one. The last row's type is not
    // text, so the title is empty.
    const Case cases[] = {
        {"", "STRING", "Caf\xe9 \x85menu", "Café menu"},
        // xterm -T "Quarterly Budget 预算 é": GB2312 in ISO 2022 escapes, then Latin-1.
        {"", "COMPOUND_TEXT", "Quarterly Budget \x1b$(AT$Kc\x1b(B \xe9", "Quarterly Budget 预算 é"},
        {"", "UTF8_STRING", "plain 预算\tUTF-8", "plain 预算UTF-8"},
        {"red\x1b[31m \xc2\x9bname\r\n", "STRING", "ignored", "red[31m name"},
        {"", "ATOM", "text of another kind", ""},
    };
    Display display;
    std::vector<xcb_window_t> windows;
    for (const Case& c : cases) {
        windows.push_back(display.window(1, c.net, "", true));
        display.legacyTitle(windows.back(), c.legacy, c.legacyType);
    }
    const auto list = listTopLevelWindows();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const TopLevelWindow* w = find(list, windows[i]);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->title, cases[i].expected) << cases[i].legacyType << " " << cases[i].legacy;
    }
}

TEST(WindowList, AWindowWithoutPidNamesTheProcessOfItsClient)
{
    Display display;
    const xcb_window_t named = display.window(4545, "named", "", true);
    const xcb_window_t unnamed = display.window(0, "unnamed", "", true);
    const auto list = listTopLevelWindows();
    ASSERT_TRUE(find(list, named) && find(list, unnamed));
    EXPECT_EQ(find(list, named)->processId, 4545u);
    // No pid was set on this window, but its X client is this very process, so the test's own pid
    // is expected.
    EXPECT_EQ(find(list, unnamed)->processId, ProcessId(getpid()));
}

TEST(WindowList, NoDisplayGivesNoWindows)
{
    // The variable is shared by the whole process, so it is saved here and put back at the end for
    // later tests. The checks between are EXPECT, which carry on after a failure and so still
    // reach the restoring line.
    std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    EXPECT_TRUE(listTopLevelWindows(true).empty());
    setenv("DISPLAY", ":4711", 1);
    EXPECT_TRUE(listTopLevelWindows(true).empty());
    setenv("DISPLAY", saved.c_str(), 1);
}
