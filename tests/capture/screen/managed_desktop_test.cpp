#include "capture/screen/countdown_window.h"
#include "capture/screen/window_list.h"

#include "qx/platform/screen.h"
#include "qx/platform/synthetic_input.h"

#include "tests/capture/screen/x_display.h"
#include "tests/support/window_manager.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

using namespace qx::capture;
using screen_test::XDisplay;

namespace {

[[maybe_unused]] const auto* server = ::testing::AddGlobalTestEnvironment(new screen_test::PrivateServer);

// Polls every 20 ms until `done`, for at most 30 s.
bool until(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return done();
}

// The test's server with a real window manager, which frames, stacks and
// minimises the windows and keeps the docks' edges out of the work area.
class ManagedDesktopTest : public ::testing::Test {
protected:
    // Starts the manager once the test's first windows are up, as when a
    // manager is started on a running desktop: it frames those at once, and
    // is back only once it also frames every window mapped later.
    void startManager()
    {
        manager_.emplace();
        ASSERT_TRUE(manager_->manages()) << manager_->failure();
    }

    bool framed(xcb_window_t w)
    {
        return until([&] { return display_.cardinals(w, "_NET_FRAME_EXTENTS").size() == 4; });
    }

    // The manager's frame around a window, in root coordinates.
    QRect frameOf(xcb_window_t w)
    {
        xcb_connection_t* c = display_.connection();
        auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        const xcb_window_t frame = tree ? tree->parent : 0;
        std::free(tree);
        auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr);
        auto* origin
            = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, frame, display_.root(), 0, 0), nullptr);
        QRect r;
        if (geometry && origin)
            r = QRect(origin->dst_x - geometry->border_width, origin->dst_y - geometry->border_width,
                geometry->width + 2 * geometry->border_width, geometry->height + 2 * geometry->border_width);
        std::free(geometry);
        std::free(origin);
        return r;
    }

    // A client message to the window manager about `w`, as pagers and clients send them.
    void tellManager(xcb_window_t w, const char* type, std::uint32_t value)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = w;
        event.type = display_.atom(type);
        event.data.data32[0] = value;
        xcb_send_event(display_.connection(), 0, display_.root(),
            XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
            reinterpret_cast<const char*>(&event));
        display_.sync();
    }

    // Asks the manager to make the window the active one, as a task bar does.
    void activate(xcb_window_t w)
    {
        tellManager(w, "_NET_ACTIVE_WINDOW", 2); // from a pager
    }

    std::uint32_t activeWindow()
    {
        const std::vector<std::uint32_t> active = display_.cardinals(display_.root(), "_NET_ACTIVE_WINDOW");
        return active.empty() ? 0 : active[0];
    }

    // Asks the manager to minimise the window, as a client's minimise button does.
    void minimise(xcb_window_t w)
    {
        tellManager(w, "WM_CHANGE_STATE", 3); // IconicState
    }

    XDisplay display_;
    std::optional<qx::testsupport::WindowManager> manager_;
};

} // namespace

TEST_F(ManagedDesktopTest, NewestWindowFirstWithItsFrameAndMinimisedOnesLeftOut)
{
    const xcb_window_t back = display_.window(QRect(100, 100, 300, 200));
    startManager();
    ASSERT_TRUE(framed(back));
    const xcb_window_t front = display_.window(QRect(500, 300, 400, 250));
    ASSERT_TRUE(framed(front));
    ASSERT_TRUE(until([&] { return listWindows({}).indexOf(front) == 0; }));
    const WindowList list = listWindows({});
    EXPECT_EQ(list.indexOf(back), 1);
    EXPECT_EQ(list.rects[0], frameOf(front));
    EXPECT_EQ(list.rects[1], frameOf(back));
    EXPECT_GT(list.rects[0].height(), 250); // the title bar counts

    minimise(front);
    EXPECT_TRUE(until([&] { return listWindows({}).indexOf(front) == -1; }));
    EXPECT_EQ(listWindows({}).indexOf(back), 0);
    display_.destroy(front);
    display_.destroy(back);
}

TEST_F(ManagedDesktopTest, WorkAreaLeavesTheDocksOut)
{
    // A panel along the bottom edge.
    const xcb_window_t dock = display_.window(QRect(0, 1040, 1920, 40));
    display_.setProperty(dock, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {display_.atom("_NET_WM_WINDOW_TYPE_DOCK")});
    display_.setProperty(dock, "_NET_WM_STRUT_PARTIAL", XCB_ATOM_CARDINAL, {0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 1919});
    startManager();
    const std::vector<std::uint32_t> expected{0, 0, 1920, 1040};
    // One work area a desktop; the first is shown.
    ASSERT_TRUE(until([&] {
        const std::vector<std::uint32_t> areas = display_.cardinals(display_.root(), "_NET_WORKAREA");
        return areas.size() >= 4 && std::equal(expected.begin(), expected.end(), areas.begin());
    }));
    const std::vector<qx::platform::screen::Monitor> monitors = qx::platform::screen::monitors();
    ASSERT_EQ(monitors.size(), 1u);
    EXPECT_EQ(monitors[0].workArea, (qx::platform::screen::Rect{0, 0, 1920, 1040}));
    display_.destroy(dock);
}

TEST_F(ManagedDesktopTest, ClickOnTheCountdownLeavesTheActiveWindowActive)
{
    const xcb_window_t app = display_.window(QRect(200, 200, 600, 400));
    startManager();
    ASSERT_TRUE(framed(app));
    activate(app);
    ASSERT_TRUE(until([&] { return activeWindow() == app; }));

    static int argc = 1;
    static char name[] = "managed_desktop_test";
    static char* argv[] = {name, nullptr};
    QGuiApplication gui(argc, argv);
    int cancels = 0;
    CountdownWindow badge(QRect(0, 0, 1920, 1080), QColor(), 8, [&] { ++cancels; });
    badge.setSeconds(3);
    const auto pumpUntil = [](const std::function<bool()>& done) {
        return until([&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return done();
        });
    };
    ASSERT_TRUE(pumpUntil([&] { return badge.isExposed(); }));
    const QPoint centre = badge.geometry().center();
    ASSERT_EQ(qx::platform::click({centre.x(), centre.y()}), qx::platform::error::success);
    EXPECT_TRUE(pumpUntil([&] { return cancels > 0; }));
    EXPECT_EQ(cancels, 1);
    ASSERT_TRUE(qx::testsupport::managerCaughtUp()); // so a focus change for the click would show by now
    EXPECT_EQ(activeWindow(), app);
}
