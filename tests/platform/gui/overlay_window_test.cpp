#include "qx/platform/overlay_window.h"
#include "tests/platform/x_events.h"

#include <QGuiApplication>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace qx::platform::overlay {
namespace {

using qx::testsupport::Event;

// The application's connection (the one the overlay calls use) and a window
// of the test's own on a second connection, at (100, 80), hearing pointer motion.
class PointerNudge : public ::testing::Test {
protected:
    static constexpr int left = 100, top = 80, width = 400, height = 300;

    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "overlay_window_test";
        static char* argv[] = {name, nullptr};
        application = new QGuiApplication(argc, argv);
    }

    void SetUp() override
    {
        c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        window = xcb_generate_id(c);
        const std::uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_POINTER_MOTION};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, left, top, width, height, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, window);
        xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, 5, 5); // outside the window
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    void TearDown() override { xcb_disconnect(c); }

    // Places the pointer from the test's connection and drops the motion it made.
    void placePointer(int x, int y)
    {
        xcb_warp_pointer(c, XCB_NONE, root, 0, 0, 0, 0, std::int16_t(x), std::int16_t(y));
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        while (xcb_generic_event_t* e = xcb_poll_for_event(c))
            std::free(e);
    }

    // A round trip on the application's connection: what it sent is done.
    static void syncApplication()
    {
        xcb_connection_t* app = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        std::free(xcb_get_input_focus_reply(app, xcb_get_input_focus(app), nullptr));
    }

    QPoint pointer() const
    {
        auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        const QPoint at = reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
        std::free(reply);
        return at;
    }

    static inline QGuiApplication* application = nullptr;
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_window_t window = 0;
};

// The nudge tells the window under the pointer where the pointer is and
// moves it nowhere, wherever it went since anyone last looked.
TEST_F(PointerNudge, TheWindowUnderThePointerHearsOfItWhereItIs)
{
    for (const QPoint at : {QPoint(left + 30, top + 40), QPoint(left + 31, top + 40), QPoint(left + 399, top + 299)}) {
        SCOPED_TRACE(at.x());
        placePointer(at.x(), at.y());
        nudgePointer();
        const Event motion = qx::testsupport::nextEvent(c, XCB_MOTION_NOTIFY);
        ASSERT_TRUE(motion);
        const auto* m = reinterpret_cast<const xcb_motion_notify_event_t*>(motion.get());
        EXPECT_EQ(m->event, window);
        EXPECT_EQ(QPoint(m->root_x, m->root_y), at);
        syncApplication();
        EXPECT_EQ(pointer(), at);
    }
}

} // namespace
} // namespace qx::platform::overlay
