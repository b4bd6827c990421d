/*
 * Drives a Qt window with synthetic X input and checks where each event lands. The fixture stacks
 * the Qt window over a plain X window owned by a second connection, then cuts the Qt window's
 * shape so that clicks outside the corner fall through. Input is sent on the second connection,
 * and what arrives is recorded on both sides: Target stores the Qt events, and presses() counts
 * the X presses beneath. As the two connections are not ordered with each other, the tests wait
 * for the Qt side with waitUntil before comparing counts.
 */
#include "qx/platform/pointer_catcher.h"
#include "qx/platform/shape_cut.h"
#include "tests/support/shown_cursor.h"

#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPixmap>
#include <QRasterWindow>
#include <QWheelEvent>

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

namespace qx::platform {
namespace {

// The pointer events a window of ours took, as Qt handed them to it.
struct Taken {
    QEvent::Type type;
    // Relative to the window, so root position (300, 230) is recorded as (200, 150).
    QPoint at;
    int angle = 0;
};

class Target : public QRasterWindow {
public:
    std::vector<Taken> taken;

protected:
    // Records the event and still passes it on, so the window's normal handling is unchanged.
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            taken.push_back({event->type(), static_cast<QMouseEvent*>(event)->position().toPoint()});
            break;
        case QEvent::Wheel:
            taken.push_back({event->type(), static_cast<QWheelEvent*>(event)->position().toPoint(),
                static_cast<QWheelEvent*>(event)->angleDelta().y()});
            break;
        default:
            break;
        }
        return QRasterWindow::event(event);
    }
};

// Keeps Qt's event loop turning until the condition holds, and gives up after 10 s. The condition
// is tested before the deadline, so one that already holds succeeds without handling any events.
bool waitUntil(const std::function<bool()>& condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// A window of ours at (100, 80) cut to a 10 × 10 shape in its corner, so
// that it takes the pointer only there, with another program's window of the
// same place beneath it that counts the presses reaching it.
class PointerCatcherTest : public ::testing::Test {
protected:
    static constexpr int left = 100, top = 80;

    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "pointer_catcher_test";
        static char* argv[] = {name, nullptr};
        if (!qGuiApp)
            new QGuiApplication(argc, argv);
    }

    void SetUp() override
    {
        c = xcb_connect(nullptr, nullptr);
        ASSERT_FALSE(xcb_connection_has_error(c));
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        root = screen->root;
        beneath = xcb_generate_id(c);
        // The values must follow the bit order of the mask: background pixel, override-redirect,
        // event mask. Override-redirect keeps a window manager from moving the window away from
        // the tested coordinates.
        const std::uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, beneath, root, left, top, 400, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c, beneath);
        // The server must have mapped this window before the Qt one is shown, so that the Qt
        // window ends up above it.
        sync();

        target.setFlags(Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        target.setGeometry(left, top, 400, 300);
        target.show();
        ASSERT_TRUE(waitUntil([&] { return target.isExposed(); }));
        // Only the 10 × 10 corner still takes the pointer; the clicks at (200, 150) and (50, 60)
        // lie outside it.
        ASSERT_TRUE(setBoundingShape(target, std::vector<QRect>{QRect(0, 0, 10, 10)}));
    }

    void TearDown() override { xcb_disconnect(c); }

    // Waiting for any reply proves that the server has handled every earlier request on this
    // connection.
    void sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

    void fake(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0)
    {
        // Motion is given in root coordinates; button events happen wherever the pointer already
        // is, so a move has to come first.
        xcb_test_fake_input(c, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? root : XCB_NONE,
            std::int16_t(x), std::int16_t(y), 0);
        sync();
    }

    void click(int x, int y, std::uint8_t button = 1)
    {
        fake(XCB_MOTION_NOTIFY, 0, x, y);
        fake(XCB_BUTTON_PRESS, button);
        fake(XCB_BUTTON_RELEASE, button);
    }

    // Returns the running total since the fixture was set up, not the presses since the last call.
    int presses()
    {
        sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // The top bit of response_type marks events sent by a client and is masked off before
            // comparing.
            pressesBeneath += (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
            std::free(event);
        }
        return pressesBeneath;
    }

    int count(QEvent::Type type, QPoint at) const
    {
        return int(std::count_if(
            target.taken.begin(), target.taken.end(), [&](const Taken& t) { return t.type == type && t.at == at; }));
    }

    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_window_t beneath = 0;
    int pressesBeneath = 0;
    Target target;
};

TEST_F(PointerCatcherTest, EveryPointerEventReachesTheCutWindowAtItsOwnPlaceAndNoneGoesBeneath)
{
    // Cut, the window lets a click through where it draws nothing.
    click(left + 200, top + 150);
    EXPECT_TRUE(waitUntil([&] { return presses() == 1; }));

    PointerCatcher catcher(target);
    ASSERT_TRUE(catcher.cover());
    const QPoint at(200, 150);
    fake(XCB_MOTION_NOTIFY, 0, left + at.x(), top + at.y());
    fake(XCB_BUTTON_PRESS, 1);
    fake(XCB_MOTION_NOTIFY, 0, left + at.x() + 30, top + at.y() + 20);
    fake(XCB_BUTTON_RELEASE, 1);
    EXPECT_TRUE(waitUntil([&] { return count(QEvent::MouseButtonRelease, at + QPoint(30, 20)) == 1; }));
    EXPECT_EQ(count(QEvent::MouseButtonPress, at), 1);
    EXPECT_GE(count(QEvent::MouseMove, at + QPoint(30, 20)), 1);
    // A second click at once is a double click; the wheel turns.
    click(left + 50, top + 60);
    // This repeats the place and button of the click before, so its press arrives as a double
    // click instead of a second plain press.
    click(left + 50, top + 60);
    // X reports the wheel as buttons, and 4 is one notch up, which Qt delivers as a wheel event
    // with a positive angle.
    click(left + 50, top + 60, 4);
    EXPECT_TRUE(waitUntil([&] { return count(QEvent::Wheel, QPoint(50, 60)) == 1; }));
    EXPECT_EQ(count(QEvent::MouseButtonDblClick, QPoint(50, 60)), 1);
    EXPECT_GT(
        std::find_if(target.taken.begin(), target.taken.end(), [](const Taken& t) { return t.type == QEvent::Wheel; })
            ->angle,
        0)
        << "the wheel turned up";
    // The one press is from the click made before cover(); the total would be higher if any later
    // one had leaked through.
    EXPECT_EQ(presses(), 1) << "no press went beneath";

    // Uncovered, clicks go through again.
    catcher.uncover();
    click(left + 200, top + 150);
    EXPECT_TRUE(waitUntil([&] { return presses() == 2; }));
}

TEST_F(PointerCatcherTest, TheCatcherShowsTheWindowsCursorAsItChanges)
{
    PointerCatcher catcher(target);
    ASSERT_TRUE(catcher.cover());
    fake(XCB_MOTION_NOTIFY, 0, left + 200, top + 150);
    const auto middle = [&] { return testsupport::cursorMiddle(c); };
    // Two colours in turn show that a cursor set while already covered is followed, not just the
    // first one.
    for (const QRgb colour : {0xff2060c0u, 0xffc03020u}) {
        QPixmap dot(15, 15);
        dot.fill(QColor::fromRgb(colour));
        target.setCursor(QCursor(dot));
        // The whole pixmap has one opaque colour, so its middle pixel is enough to identify the
        // cursor.
        EXPECT_TRUE(waitUntil([&] { return middle() == colour; })) << std::hex << middle();
    }
}

} // namespace
} // namespace qx::platform
