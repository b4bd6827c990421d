/*
 * Checks listWindows() and WindowList against real windows on an X server of the program's own.
 * Each test creates windows through the fixture's connection, sets the properties a window manager
 * would, and then takes a list, which is checked for order, rectangles and omissions. Changes are
 * synced before the list is taken, so the server already has them. The tests share one server, so
 * each destroys its windows at the end to keep them out of the next test's list.
 */
#include "capture/screen/window_list.h"

#include "tests/capture/screen/x_display.h"

#include <gtest/gtest.h>

using namespace qx::capture;
using screen_test::XDisplay;

namespace {

// Registered during static initialisation, before the tests run; its SetUp sets DISPLAY, which the
// fixture's XDisplay needs when it connects. GoogleTest takes ownership of the object.
[[maybe_unused]] const auto* server = ::testing::AddGlobalTestEnvironment(new screen_test::PrivateServer);

// Windows on the test's X server with the properties a window manager sets.
class WindowListTest : public ::testing::Test {
protected:
    xcb_window_t window(const QRect& r, const std::string& classes = {}) { return display_.window(r, 0, classes); }

    // Writes 32-bit items of the given type, so it serves for atom lists such as _NET_WM_STATE as
    // well as for cardinals.
    void setCardinals(xcb_window_t w, const char* property, xcb_atom_t type, std::vector<std::uint32_t> values)
    {
        xcb_change_property(display_.connection(), XCB_PROP_MODE_REPLACE, w, display_.atom(property), type, 32,
            std::uint32_t(values.size()), values.data());
        display_.sync();
    }

    XDisplay display_;
};

} // namespace

TEST_F(WindowListTest, NewestWindowFirstWithItsFrame)
{
    const xcb_window_t back = window(QRect(50, 60, 300, 200));
    const xcb_window_t front = window(QRect(100, 120, 400, 250));
    // Extents: left, right, top, bottom.
    setCardinals(front, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {2, 3, 20, 4});
    WindowList list = listWindows({});
    ASSERT_EQ(list.indexOf(front), 0);
    ASSERT_EQ(list.indexOf(back), 1);
    // The frame grows outwards from the client: x 100 - 2, y 120 - 20, width 400 + 2 + 3, height
    // 250 + 20 + 4.
    EXPECT_EQ(list.rects[0], QRect(98, 100, 405, 274));
    EXPECT_EQ(list.rects[1], QRect(50, 60, 300, 200));
    // Over both windows the upper one wins.
    EXPECT_EQ(list.windowAt(QPoint(200, 200)), front);
    EXPECT_EQ(list.windowAt(QPoint(60, 70)), back);
    EXPECT_EQ(list.windowAt(QPoint(1900, 1070)), 0u);
    // Left out when asked.
    EXPECT_EQ(listWindows({front}).indexOf(front), -1);
    // An index out of range gives handle 0, and an unknown window gives index -1.
    EXPECT_EQ(list.handle(99), 0u);
    EXPECT_EQ(list.indexOf(12345), -1);
    display_.destroy(front);
    display_.destroy(back);
}

TEST_F(WindowListTest, FrameExtentsBeyondTheMonitorOrNegativeAreLeftOut)
{
    const QRect client(100, 120, 400, 250);
    const std::uint32_t negative = std::uint32_t(-5);
    struct Case {
        std::vector<std::uint32_t> extents; // left, right, top, bottom
        QRect frame;
    } cases[] = {
        {{2, 3, 20, 4}, QRect(98, 100, 405, 274)},
        {{100000, 100000, 100000, 100000}, client},
        {{negative, negative, negative, negative}, client},
        {{0x7fffffff, 0x7fffffff, 0xffffffff, 0xffffffff}, client},
        {{5, 100000, negative, 10}, QRect(95, 120, 405, 260)},
    };
    for (const Case& c : cases) {
        const xcb_window_t w = window(client);
        setCardinals(w, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, c.extents);
        const WindowList list = listWindows({});
        const int index = list.indexOf(w);
        ASSERT_GE(index, 0) << c.extents[0];
        EXPECT_EQ(list.rects[index], c.frame) << c.extents[0] << " " << c.extents[1];
        display_.destroy(w);
    }
}

TEST_F(WindowListTest, MinimisedTransparentAndOwnWindowsAreNotListed)
{
    // WM_CLASS holds two strings, each ended by a zero byte. The length is given because a
    // std::string made from the literal alone would stop at the first zero: 8 + 12 = 20 bytes.
    const xcb_window_t pin = window(QRect(10, 10, 100, 100), std::string("quillet\0Quillet.Pin\0", 20));
    const xcb_window_t minimised = window(QRect(200, 200, 200, 150));
    const xcb_window_t clear = window(QRect(220, 220, 200, 150));
    const xcb_window_t plain = window(QRect(240, 240, 200, 150));
    setCardinals(minimised, "_NET_WM_STATE", XCB_ATOM_ATOM, {display_.atom("_NET_WM_STATE_HIDDEN")});
    setCardinals(clear, "_NET_WM_WINDOW_OPACITY", XCB_ATOM_CARDINAL, {0});
    const WindowList list = listWindows({});
    EXPECT_EQ(list.indexOf(pin), -1);
    EXPECT_EQ(list.indexOf(minimised), -1);
    EXPECT_EQ(list.indexOf(clear), -1);
    // The ordinary window must be there, or an empty list would pass the checks above.
    EXPECT_GE(list.indexOf(plain), 0);
    for (const xcb_window_t w : {pin, minimised, clear, plain})
        display_.destroy(w);
}

TEST_F(WindowListTest, ChildRectanglesAreReadOnceAndClipped)
{
    const xcb_window_t w = window(QRect(300, 300, 400, 300), std::string("app\0App\0", 8));
    // Child positions are relative to the parent: (10, 20) inside a window at (300, 300) is (310,
    // 320) on the screen. This child's class is what makes the whole window count as a browser.
    display_.window(QRect(10, 20, 100, 50), w, std::string("r\0Chrome_RenderWidgetHostHWND\0", 30));
    display_.window(QRect(350, 250, 100, 100), w); // reaches past the window
    display_.window(QRect(0, 0, 400, 300), w); // as large as the window
    display_.window(QRect(500, 500, 20, 20), w); // wholly outside
    WindowList list = listWindows({});
    const int index = list.indexOf(w);
    ASSERT_GE(index, 0);
    EXPECT_EQ(list.className(index), QStringLiteral("App"));
    const std::vector<QRect>& children = list.childRects(index);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], QRect(310, 320, 100, 50));
    // The child starts at (650, 550) and the window ends at (700, 600), which leaves 50 x 50 of
    // its 100 x 100.
    EXPECT_EQ(children[1], QRect(650, 550, 50, 50)); // clipped to the window
    EXPECT_TRUE(list.isBrowser(index));
    EXPECT_EQ(list.nativeChildCount(index), 2);
    // One rectangle is new and one is already listed, so the call reports a change but adds only
    // one. The repeat below adds nothing and returns false, and the native count leaves added
    // rectangles out.
    EXPECT_TRUE(list.addChildRects(index, {QRect(1, 2, 3, 4), children[0]}));
    EXPECT_FALSE(list.addChildRects(index, {QRect(1, 2, 3, 4)}));
    EXPECT_EQ(list.entries[index].added, 1);
    EXPECT_EQ(list.nativeChildCount(index), 2);
    // Indexes out of range are harmless: no rectangles to read, nothing added.
    EXPECT_TRUE(list.childRects(99).empty());
    EXPECT_FALSE(list.addChildRects(-1, {QRect(1, 1, 1, 1)}));
    list.clear();
    EXPECT_TRUE(list.entries.empty());
    display_.destroy(w);
}

TEST(WindowList, BrowserRenderClasses)
{
    for (const char* name :
        {"Chrome_WidgetWin_1", "Chrome_RenderWidgetHostHWND", "Intermediate D3D Window", "CefBrowserWindow"})
        EXPECT_TRUE(isBrowserRenderClass(QString::fromLatin1(name))) << name;
    EXPECT_FALSE(isBrowserRenderClass(QStringLiteral("XTerm")));
    // The name without its numbered ending does not match.
    EXPECT_FALSE(isBrowserRenderClass(QStringLiteral("Chrome_WidgetWin")));
}
