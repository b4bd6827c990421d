/*
 * Sets up windows, properties, grabs and cursors as other X clients would, then checks what the
 * window queries report about them. The queries take ids and points rather than the test's
 * connection, so every change must have reached the server before they are asked. Properties
 * written on the root and the pointer's position outlive a test's windows, so tests that depend on
 * them set or restore them.
 */
#include "qx/platform/window.h"

#include "test_windows.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace qx::platform;

TEST(Window, FactsOfAClientWindow)
{
    TestWindows x;
    const xcb_window_t w = x.make(30, 40, 200, 100);
    x.pid(w, 4242);
    x.classes(w, std::string("term\0XTerm\0", 11));
    // The unknown type comes first on purpose: it must be passed over for the next one in the
    // list, which is known.
    x.atoms(w, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_SOMETHING_NEW", "_NET_WM_WINDOW_TYPE_DIALOG"});
    // Both directions are needed to count as maximised.
    x.atoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
    x.cardinal(w, "_NET_WM_BYPASS_COMPOSITOR", 1);

    const std::optional<WindowFacts> facts = windowFacts(w);
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->processId, 4242u);
    EXPECT_EQ(facts->instanceName, "term");
    EXPECT_EQ(facts->className, "XTerm");
    EXPECT_EQ(facts->type, WindowType::Dialog);
    EXPECT_EQ(facts->rect, (WindowRect{30, 40, 200, 100}));
    EXPECT_TRUE(facts->mapped);
    EXPECT_TRUE(facts->maximized);
    EXPECT_FALSE(facts->minimized);
    EXPECT_TRUE(facts->bypassCompositor);

    // Half a maximised state is not maximised; hidden is minimised.
    x.atoms(w, "_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_HIDDEN"});
    EXPECT_FALSE(windowFacts(w)->maximized);
    EXPECT_TRUE(windowFacts(w)->minimized);

    const xcb_window_t plain = x.make(0, 0, 10, 10);
    EXPECT_EQ(windowFacts(plain)->type, WindowType::Normal);
    // Without _NET_WM_PID the process is the X client that made the window.
    EXPECT_EQ(windowFacts(plain)->processId, ProcessId(getpid()));
    EXPECT_FALSE(windowFacts(0));
    // An id that names no window gives an empty result, just as 0 does.
    EXPECT_FALSE(windowFacts(0x7fffff));
}

TEST(Window, ForegroundPointAndChildren)
{
    TestWindows x;
    // In screen coordinates back covers 100 to 399 and front 200 to 499 on both axes. The child
    // starts at 200 + 10 = 210 and ends at 259; the grandchild starts at 210 + 5 = 215 and ends at
    // 234.
    const xcb_window_t back = x.make(100, 100, 300, 300);
    const xcb_window_t front = x.make(200, 200, 300, 300);
    const xcb_window_t child = x.make(10, 10, 50, 50, front);
    const xcb_window_t grandchild = x.make(5, 5, 20, 20, child);

    x.activate(back);
    EXPECT_EQ(foregroundWindow(), back);
    // Both windows contain (250, 250); front was made later and so lies above until back is
    // raised.
    EXPECT_EQ(windowAtPoint(250, 250), front);
    EXPECT_EQ(windowAtPoint(150, 150), back);
    EXPECT_EQ(windowAtPoint(5, 5), 0u);
    x.raise(back);
    EXPECT_EQ(windowAtPoint(250, 250), back);

    // A pop-up that bypasses the window manager is no top-level window, yet a click reaches it.
    const xcb_window_t popup = x.make(240, 240, 40, 40);
    const std::uint32_t bypass = 1;
    // The window is mapped already; the flag alone makes windowAtPoint pass over it, while
    // windowHitAt still returns it as the topmost window there.
    xcb_change_window_attributes(x.connection(), popup, XCB_CW_OVERRIDE_REDIRECT, &bypass);
    x.sync();
    EXPECT_EQ(windowAtPoint(250, 250), back);
    EXPECT_EQ(windowHitAt(250, 250), popup);
    EXPECT_EQ(windowHitAt(150, 150), back);
    EXPECT_EQ(windowHitAt(5, 5), 0u);

    // (216, 216) is inside the grandchild, (240, 240) is past its end but inside the child, (400,
    // 400) is in front alone, and (50, 50) is outside front, which gives 0.
    EXPECT_EQ(deepestChildAt(front, 216, 216), grandchild);
    EXPECT_EQ(deepestChildAt(front, 240, 240), child);
    EXPECT_EQ(deepestChildAt(front, 400, 400), front);
    EXPECT_EQ(deepestChildAt(front, 50, 50), 0u);
    EXPECT_EQ(topLevelOf(grandchild), front);
    EXPECT_EQ(topLevelOf(front), front);
    EXPECT_EQ(topLevelOf(rootWindow()), 0u);
}

// A manager that ended leaves its check window's name and its active window on
// the root; the window with the focus is in front then, not the stale one.
TEST(Window, ForegroundIsTheFocusedWindowOnceTheManagerEnded)
{
    TestWindows x;
    const xcb_window_t stale = x.make(100, 100, 300, 300);
    const xcb_window_t focused = x.make(200, 200, 300, 300);
    // Naming the root as parent keeps this window off the helper's clean-up list, since the test
    // destroys it itself. It lies off the screen.
    const xcb_window_t check = x.make(-10, -10, 1, 1, x.root());
    x.set(x.root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 32, &check, 1);
    x.activate(stale);
    xcb_set_input_focus(x.connection(), XCB_INPUT_FOCUS_PARENT, focused, XCB_CURRENT_TIME);
    EXPECT_EQ(foregroundWindow(), stale) << "the manager runs";

    // The root property still holds the id, but no window answers to it any more, which is the
    // sign that the manager has ended.
    xcb_destroy_window(x.connection(), check);
    x.sync();
    EXPECT_EQ(foregroundWindow(), focused);

    // These properties belong to the root, and the server does not reset while testDisplayKeeper
    // is connected, so they would otherwise last into later tests.
    xcb_delete_property(x.connection(), x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"));
    xcb_delete_property(x.connection(), x.root(), x.atom("_NET_ACTIVE_WINDOW"));
    x.sync();
}

TEST(Window, MonitorsGrabsAndCursor)
{
    TestWindows x;
    const std::vector<WindowRect> monitors = monitorRects();
    ASSERT_FALSE(monitors.empty());
    // Expects a test server whose first monitor fills the root window.
    EXPECT_EQ(monitors.front(), (WindowRect{0, 0, x.rootWidth(), x.rootHeight()}));
    EXPECT_EQ(nearestMonitor({-500, -500, 10, 10}), monitors.front());

    EXPECT_FALSE(pointerGrabbedElsewhere());
    // The grab is held by the test's connection, which makes it a foreign one to the function
    // under test.
    auto* grab = xcb_grab_pointer_reply(x.connection(),
        xcb_grab_pointer(x.connection(), 0, x.root(), 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
            XCB_CURRENT_TIME),
        nullptr);
    ASSERT_TRUE(grab);
    EXPECT_EQ(grab->status, XCB_GRAB_STATUS_SUCCESS);
    std::free(grab);
    EXPECT_TRUE(pointerGrabbedElsewhere());
    xcb_ungrab_pointer(x.connection(), XCB_CURRENT_TIME);
    x.sync();
    EXPECT_FALSE(pointerGrabbedElsewhere());
    // The server's default cursor is visible; a window with an empty cursor hides it.
    EXPECT_FALSE(cursorHidden());
    xcb_connection_t* c = x.connection();
    const xcb_pixmap_t bits = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, bits, x.root(), 1, 1);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t zero = 0;
    // A new pixmap has undefined contents, so it is filled with zeros. As it then serves as both
    // source and mask, no pixel of the cursor is drawn.
    xcb_create_gc(c, gc, bits, XCB_GC_FOREGROUND, &zero);
    const xcb_rectangle_t all{0, 0, 1, 1};
    xcb_poly_fill_rectangle(c, bits, gc, 1, &all);
    const xcb_cursor_t empty = xcb_generate_id(c);
    xcb_create_cursor(c, empty, bits, bits, 0, 0, 0, 0, 0, 0, 0, 0);
    const xcb_window_t w = x.make(600, 600, 100, 100);
    xcb_change_window_attributes(c, w, XCB_CW_CURSOR, &empty);
    // The window covers 600 to 699 on both axes, so (650, 650) is inside it and its empty cursor
    // applies; moving to (5, 5) afterwards leaves it again.
    xcb_warp_pointer(c, XCB_NONE, x.root(), 0, 0, 0, 0, 650, 650);
    x.sync();
    EXPECT_TRUE(cursorHidden());
    xcb_warp_pointer(c, XCB_NONE, x.root(), 0, 0, 0, 0, 5, 5);
    x.sync();
    EXPECT_FALSE(cursorHidden());
}
