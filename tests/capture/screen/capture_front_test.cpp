// What stands in front at the capture key: another client's pop-up that
// holds the keyboard and the pointer is closed with Escape (at most three,
// 300 ms apart), the capture comes up anyway, and the area the pop-up left
// becomes a selection candidate. Over a full-screen program the host's
// surface is asked for; without it the capture goes on by itself.

#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_surface_bridge.h"
#include "tests/capture/screen/capture_driver.h"
#include "tests/capture/screen/surface_client.h"
#include "tests/capture/screen/x_display.h"

#include <xcb/xcb.h>

#include <atomic>
#include <thread>

#include <unistd.h>

using namespace capture_test;
using qx::capture::CaptureSurfaceBridge;
using qx::platform::movePointer;
using screen_test::XDisplay;
using namespace surface_test;

namespace {

// Each test clears this before it makes its controller, so what loggedLine finds belongs to the
// capture under test and not to an earlier one.
QStringList logged;
// Set once in main, before the tests run. collect calls it without a null check;
// qInstallMessageHandler returns the default handler when no other was installed.
QtMessageHandler previousHandler = nullptr;
// Keeps the capture's own lines for the tests and passes every message on, so the program's normal
// log output stays complete.
void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("Screen capture: ")))
        logged << text;
    previousHandler(type, context, text);
}

// Returns the first match in the order of logging, or an empty string when nothing matches; the
// tests use the empty result to show that something was not logged.
QString loggedLine(const QString& part)
{
    for (const QString& line : std::as_const(logged))
        if (line.contains(part))
            return line;
    return {};
}

// A pop-up of another client: a coloured override-redirect window holding
// the keyboard and the pointer; Escape closes it unless it is stubborn.
class PopUp {
public:
    PopUp(const QRect& rect, bool stubborn)
        : stubborn_(stubborn)
    {
        c_ = display_.connection();
        window_ = xcb_generate_id(c_);
        // The values follow the ascending bit order of the mask flags: background,
        // override-redirect, events. Key presses need no bit here, because the keyboard grab
        // reports them to the window anyway.
        const std::uint32_t values[] = {0xE0C020u, 1u, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, display_.root(), std::int16_t(rect.x()),
            std::int16_t(rect.y()), std::uint16_t(rect.width()), std::uint16_t(rect.height()), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        // Mapping comes before grab(), since X refuses a grab for a window that is not viewable.
        // The thread starts last, when held_ and the window are settled.
        xcb_map_window(c_, window_);
        display_.sync();
        held_ = grab();
        thread_ = std::thread([this] { run(); });
    }

    ~PopUp()
    {
        // Set before the wake event is sent; the other way round, the thread could take the event,
        // still read false and wait again, and join() would never return.
        done_ = true;
        // A client message to itself wakes the event wait.
        xcb_client_message_event_t wake{};
        wake.response_type = XCB_CLIENT_MESSAGE;
        wake.format = 32;
        wake.window = window_;
        // With an empty event mask X delivers the event to the client that created the window, so
        // it arrives although the window selected only exposures, and also after the unmap.
        xcb_send_event(c_, 0, window_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&wake));
        xcb_flush(c_);
        thread_.join();
    }

    bool held() const { return held_; }
    int escapes() const { return escapes_; }
    bool open() const { return open_; }

private:
    // True only when both grabs succeed. Owner-events is 0 in both, so input is reported to this
    // window wherever the pointer or the focus is.
    bool grab()
    {
        auto* pointer = xcb_grab_pointer_reply(c_,
            xcb_grab_pointer(c_, 0, window_, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
            nullptr);
        auto* keyboard = xcb_grab_keyboard_reply(
            c_, xcb_grab_keyboard(c_, 0, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr);
        const bool ok = pointer && keyboard && pointer->status == XCB_GRAB_STATUS_SUCCESS
            && keyboard->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(pointer);
        std::free(keyboard);
        return ok;
    }

    void run()
    {
        while (!done_) {
            xcb_generic_event_t* event = xcb_wait_for_event(c_);
            // Null means the connection is broken, so no further event can come.
            if (!event)
                return;
            // The top bit marks events made with SendEvent. The destructor's wake has it set and
            // is no key press, so it falls through to the loop's check of done_.
            const bool press = (event->response_type & 0x7f) == XCB_KEY_PRESS;
            const auto key = reinterpret_cast<xcb_key_press_event_t*>(event)->detail;
            std::free(event);
            // Keycode 9 is Escape on the server's default map.
            if (!press || key != 9)
                continue;
            // Counted before the stubborn check, so a pop-up that keeps its grabs still shows how
            // many Escapes it was sent.
            ++escapes_;
            if (stubborn_)
                continue;
            xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
            xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
            xcb_unmap_window(c_, window_);
            // Without the flush the three requests could stay in the output buffer while the loop
            // waits for the next event, and the server would keep the grabs.
            xcb_flush(c_);
            open_ = false;
        }
    }

    XDisplay display_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
    bool stubborn_;
    bool held_ = false;
    // Written on one thread and read on another, hence the atomics: the event thread counts and
    // closes, the destructor ends the loop.
    std::atomic<int> escapes_{0};
    std::atomic<bool> open_{true};
    std::atomic<bool> done_{false};
    std::thread thread_;
};

TEST(CaptureFrontTest, APopUpHoldingTheInputIsClosedWithEscapeAndItsAreaOffered)
{
    XDisplay display;
    display.paintRoot({{display.screenRect(), 0x204060}});
    // Starts outside the pop-up's area, so that the later move to 200,200 enters it.
    movePointer({600, 500});
    logged.clear();
    const QRect area(100, 120, 240, 180);
    PopUp popUp(area, false);
    ASSERT_TRUE(popUp.held());
    CaptureDriver driver;
    ASSERT_TRUE(driver.startAndWait());
    EXPECT_EQ(popUp.escapes(), 1);
    EXPECT_FALSE(popUp.open());
    // Split at spaces, "Screen capture: the Start menu was at 100,120 240x180" has "Screen" as
    // field 0 and "at" as field 6, so fields 6 to 8 are the position and size.
    EXPECT_EQ(loggedLine(QStringLiteral("the Start menu was at")).section(QLatin1Char(' '), 6, 8),
        QStringLiteral("at 100,120 240x180"));
    const QString up = loggedLine(QStringLiteral("overlay up "));
    EXPECT_TRUE(up.contains(QLatin1String(" ms for the Start menu to close)"))) << up.toStdString();

    // The area the pop-up left is the first candidate under the pointer.
    movePointer({200, 200});
    CaptureSession& session = driver.capture->session();
    ASSERT_TRUE(driver.waitFor([&] { return session.hoverRect() == area; })) << session.hoverRect().x();
    driver.key(XK_Escape);
    ASSERT_TRUE(driver.waitIdle());
}

TEST(CaptureFrontTest, APopUpThatKeepsTheInputGetsThreeEscapesAndTheCaptureStillComesUp)
{
    XDisplay display;
    display.paintRoot({{display.screenRect(), 0x204060}});
    logged.clear();
    PopUp popUp(QRect(50, 50, 100, 100), true);
    ASSERT_TRUE(popUp.held());
    CaptureDriver driver;
    ASSERT_TRUE(driver.startAndWait());
    // The pop-up counts on its own thread, so the third Escape may be counted a moment after the
    // overlay is reported up.
    ASSERT_TRUE(driver.waitFor([&] { return popUp.escapes() == 3; }));
    const QString up = loggedLine(QStringLiteral("overlay up "));
    // Takes the first word after "; waited ", so "; waited 640 ms" gives 640. Without that part
    // the text is empty, toInt() gives 0 and the check below fails.
    const QString waited = up.section(QStringLiteral("; waited "), 1).section(QLatin1Char(' '), 0, 0);
    // Three Escapes 300 ms apart have two gaps between them: 2 x 300 = 600. A slow machine only
    // makes the wait longer.
    EXPECT_GE(waited.toInt(), 600) << up.toStdString();
    EXPECT_TRUE(loggedLine(QStringLiteral("the Start menu was at")).isEmpty());
    // Cancelled through the session, because the pop-up still holds the keyboard and would take an
    // Escape key itself.
    driver.capture->session().act(CaptureSession::Cancel);
    ASSERT_TRUE(driver.waitIdle());
}

// A program of another process that owns the whole screen and asks to bypass
// the compositor, in front.
struct FullScreenProgram {
    explicit FullScreenProgram(XDisplay& display)
        : display(display)
    {
        window = display.window(display.screenRect());
        // The window really belongs to the test's process; naming the parent's id makes it look
        // like another program's.
        display.setProperty(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, {std::uint32_t(::getppid())});
        display.setProperty(window, "_NET_WM_BYPASS_COMPOSITOR", XCB_ATOM_CARDINAL, {1});
        // The test writes the root property that a window manager would normally keep.
        display.setProperty(display.root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, {window});
    }
    ~FullScreenProgram()
    {
        // The property goes first, so the root does not name a destroyed window.
        display.deleteProperty(display.root(), "_NET_ACTIVE_WINDOW");
        display.destroy(window);
    }
    XDisplay& display;
    xcb_window_t window = 0;
};

// A capture whose shell hands the open request to the test.
struct SurfaceHost {
    QString pipe;
    CaptureSurfaceBridge::ReplyFunction reply;
    int opened = 0;
    int closed = 0;
    void fill(Capture::Callbacks& c)
    {
        // Only stores the request, so the test decides when and how the host answers. The
        // callbacks hold this object's address, so it is declared before the driver and outlives
        // it.
        c.openSurface = [this](WId, const QString& name, CaptureSurfaceBridge::ReplyFunction r) {
            ++opened;
            pipe = name;
            reply = std::move(r);
        };
        c.closeSurface = [this] { ++closed; };
    }
};

TEST(CaptureFrontTest, OverAFullScreenProgramTheOverlayComesUpThroughTheHostsSurface)
{
    XDisplay display;
    display.paintRoot({{display.screenRect(), 0x204060}});
    FullScreenProgram program(display);
    logged.clear();
    SurfaceHost host;
    CaptureDriver driver([&](Capture::Callbacks& c) { host.fill(c); });
    // Not startAndWait(), which would block until the overlay is up: the test has to play the
    // host's part first.
    driver.capture->toggle();
    ASSERT_TRUE(driver.waitFor([&] { return host.opened == 1; }));
    SurfaceClient client;
    ASSERT_TRUE(client.connect(host.pipe));
    // The client lives in this process, so its own id is given as the host's.
    host.reply({true, std::uint32_t(::getpid()), {}, 0});
    const auto init = client.next();
    ASSERT_TRUE(init);
    ASSERT_EQ(init->type, 1);
    EXPECT_EQ(driver.seen.shown, 0) << "the overlay is up only once the surface is";
    client.send(MessageType::InitReply, initReply(1, 1));
    ASSERT_TRUE(driver.waitFor([&] { return driver.seen.shown == 1; }));
    EXPECT_TRUE(loggedLine(QStringLiteral("overlay up ")).contains(QLatin1String(" via UIAccess surface in ")));

    // The host takes its surface away: the capture ends.
    client.send(MessageType::Closed, le32(1));
    ASSERT_TRUE(driver.waitIdle());
    EXPECT_FALSE(loggedLine(QStringLiteral("UIAccess surface closed (deactivated); ending capture")).isEmpty());
    // The capture asks for the close even though the host took the surface away itself.
    EXPECT_EQ(host.closed, 1);
    EXPECT_EQ(driver.seen.copies, 0);
}

TEST(CaptureFrontTest, WithoutTheHostsSurfaceTheCaptureGoesOnByItself)
{
    // act plays the host's part once the surface was asked for; reason is the text expected in the
    // fallback's log line.
    struct Case {
        const char* name;
        std::function<void(SurfaceHost&, SurfaceClient&)> act;
        const char* reason;
    };
    const Case cases[] = {
        {"refused",
            [](SurfaceHost& h, SurfaceClient&) {
                // The text and number of the refusal reappear in the log as "(old-host, error
                // 50)"; no client connects.
                h.reply({false, 0, QStringLiteral("old-host"), 50});
            },
            "(old-host, error 50)"},
        {"stalled",
            [](SurfaceHost& h, SurfaceClient& c) {
                ASSERT_TRUE(c.connect(h.pipe));
                // Accepted and connected, but no InitReply follows, so the capture must give up by
                // itself within the 10 seconds that waitFor allows.
                h.reply({true, std::uint32_t(::getpid()), {}, 0});
            },
            "(timeout, error 1460)"},
        {"too many windows",
            [](SurfaceHost& h, SurfaceClient& c) {
                ASSERT_TRUE(c.connect(h.pipe));
                h.reply({true, std::uint32_t(::getpid()), {}, 0});
                ASSERT_TRUE(c.next());
                // Differs from the accepted reply of the test above only in the second number, 17
                // instead of 1.
                c.send(MessageType::InitReply, initReply(1, 17));
            },
            "(surface-init, error 31)"},
        {"bad frame",
            [](SurfaceHost& h, SurfaceClient& c) {
                ASSERT_TRUE(c.connect(h.pipe));
                h.reply({true, std::uint32_t(::getpid()), {}, 0});
                // The length is given because the data holds zero bytes, at the first of which a
                // plain C string would end.
                c.sendRaw(QByteArray("\x65\x00\x01\x00\x00\x00\x00\x00", 8));
            },
            "(pipe-broken, error 109)"},
    };
    XDisplay display;
    display.paintRoot({{display.screenRect(), 0x204060}});
    FullScreenProgram program(display);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        // Made anew for each case, so the counts start at zero; the driver comes last and is
        // destroyed first, while the host its callbacks use still exists.
        SurfaceHost host;
        SurfaceClient client;
        CaptureDriver driver([&](Capture::Callbacks& callbacks) { host.fill(callbacks); });
        driver.capture->toggle();
        ASSERT_TRUE(driver.waitFor([&] { return host.opened == 1; }));
        c.act(host, client);
        ASSERT_TRUE(driver.waitFor([&] { return driver.seen.shown == 1; }));
        const QString fallback = loggedLine(QStringLiteral("UIAccess surface unavailable over "));
        EXPECT_TRUE(fallback.contains(QLatin1String(c.reason))) << fallback.toStdString();
        EXPECT_EQ(driver.capture->state(), Capture::Shown);
        // Expected in every case, even when the host refused and no surface was opened.
        EXPECT_EQ(host.closed, 1);
        driver.key(XK_Escape);
        ASSERT_TRUE(driver.waitIdle());
    }
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    // A short root: a socket's path has room for 107 bytes.
    QTemporaryDir root(QStringLiteral("/tmp/qx-front-XXXXXX"));
    setenv("QX_PLATFORM_ROOT", root.path().toLocal8Bit().constData(), 1);
    screen_test::PrivateServer server;
    // The server must be up before the application object below connects to it, and the
    // environment is set before either starts.
    server.SetUp();
    QGuiApplication app(argc, argv);
    qx::icons::loadPhosphorFonts();
    // Installed before the tests run, as they read the capture's log through it.
    previousHandler = qInstallMessageHandler(collect);
    const int result = RUN_ALL_TESTS();
    server.TearDown();
    return result;
}
