// How the capture's overlay comes into view, on a bare server and under a
// compositor: it draws one frame for being shown (one expose, not the map's
// twice, nor another for its reveal), and the screen shows what it drew.

#include "tests/capture/screen/capture_driver.h"
#include "tests/capture/screen/x_display.h"
#include "tests/support/compositor.h"

#include <QAbstractNativeEventFilter>

#include <optional>

using namespace capture_test;
using screen_test::XDisplay;

namespace {

// The overlay windows' exposes, and a property marker that tells when every
// X event sent before it has been handled.
class WindowEvents : public QObject, public QAbstractNativeEventFilter {
public:
    explicit WindowEvents(xcb_atom_t marker)
        : marker_(marker)
    {
        qGuiApp->installNativeEventFilter(this);
    }
    ~WindowEvents() override { qGuiApp->removeNativeEventFilter(this); }

    void watch(QWindow* window) { window->installEventFilter(this); }

    int exposes = 0;
    int markers = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(object)->isExposed())
            ++exposes;
        return false;
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (eventType == "xcb_generic_event_t" && (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY
            && reinterpret_cast<const xcb_property_notify_event_t*>(event)->atom == marker_)
            ++markers;
        return false;
    }

private:
    xcb_atom_t marker_;
};

// A desktop of one colour, also named as the wallpaper (_XROOTPMAP_ID), which
// is what a compositor paints the desktop with. The pixmap stays.
void wallpaper(XDisplay& display, std::uint32_t colour)
{
    xcb_connection_t* c = display.connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, pixmap, display.root(), 1, 1);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t all{0, 0, 1, 1};
    xcb_poly_fill_rectangle(c, pixmap, gc, 1, &all);
    xcb_free_gc(c, gc);
    xcb_change_property(
        c, XCB_PROP_MODE_REPLACE, display.root(), display.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1, &pixmap);
    xcb_change_window_attributes(c, display.root(), XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(c, 0, display.root(), 0, 0, 0, 0);
    display.sync();
}

QRgb pixelAt(XDisplay& display, QPoint at)
{
    xcb_get_image_reply_t* reply = xcb_get_image_reply(display.connection(),
        xcb_get_image(display.connection(), XCB_IMAGE_FORMAT_Z_PIXMAP, display.root(), std::int16_t(at.x()),
            std::int16_t(at.y()), 1, 1, ~0u),
        nullptr);
    QRgb pixel = 0;
    if (reply && xcb_get_image_data_length(reply) >= 4)
        std::memcpy(&pixel, xcb_get_image_data(reply), 4);
    std::free(reply);
    return pixel & 0xFFFFFFu;
}

class CaptureReveal : public ::testing::TestWithParam<bool> { };

} // namespace

TEST_P(CaptureReveal, TheOverlayDrawsOneFrameForBeingShownAndTheScreenShowsIt)
{
    XDisplay display;
    wallpaper(display, 0x3366CC);
    ASSERT_EQ(qx::platform::movePointer({960, 540}), qx::platform::error::success);
    std::optional<qx::testsupport::Compositor> compositor;
    if (GetParam()) {
        compositor.emplace();
        ASSERT_TRUE(compositor->up());
    }
    const xcb_atom_t marker = display.atom("QUILLET_TEST_MARKER");
    WindowEvents events(marker);
    std::vector<QPointer<QWindow>> overlays;
    CaptureDriver driver([&](Capture::Callbacks& callbacks) {
        callbacks.nameWindow = [&](QWindow* window, const QString&) {
            events.watch(window);
            overlays.push_back(window);
        };
    });
    // Over the bare desktop the hover is the whole screen, outlined at its edges.
    const QPoint edge(0, 300);
    const QRgb desktop = 0x3366CC;
    ASSERT_TRUE(driver.waitFor([&] { return pixelAt(display, edge) == desktop; }, 5000));

    for (int capture = 0; capture < 2; ++capture) {
        SCOPED_TRACE(capture);
        events.exposes = 0;
        ASSERT_TRUE(driver.startAndWait());
        ASSERT_EQ(overlays.size(), 1u);
        // A property change after the overlay is up: once its notice is
        // handled, so is every expose the showing and the reveal brought.
        const int markers = events.markers;
        const std::uint32_t value = 1;
        xcb_change_property(display.connection(), XCB_PROP_MODE_REPLACE, xcb_window_t(overlays[0]->winId()), marker,
            XCB_ATOM_CARDINAL, 32, 1, &value);
        display.sync();
        ASSERT_TRUE(driver.waitFor([&] { return events.markers > markers; }));
        EXPECT_EQ(events.exposes, 1);
        EXPECT_TRUE(driver.waitFor([&] { return pixelAt(display, edge) != desktop; }, 5000))
            << "the screen does not show the overlay";

        driver.capture->session().act(CaptureSession::Cancel);
        ASSERT_TRUE(driver.waitIdle());
        EXPECT_TRUE(driver.waitFor([&] { return pixelAt(display, edge) == desktop; }, 5000));
    }
}

// A hotkey pressed between a warm-up frame and its report: the overlay is
// reported up only once it has drawn a frame of the capture.
TEST_P(CaptureReveal, AHotkeyDuringTheWarmUpRevealsTheOverlayWithAFrameOfItsOwn)
{
    XDisplay display;
    std::optional<qx::testsupport::Compositor> compositor;
    if (GetParam()) {
        compositor.emplace();
        ASSERT_TRUE(compositor->up());
    }
    int swaps = 0;
    int swapsAtStart = -1;
    int swapsAtShown = -1;
    std::unique_ptr<CaptureDriver> driver;
    driver = std::make_unique<CaptureDriver>([&](Capture::Callbacks& callbacks) {
        // Connected before the capture's own handler, so the hotkey is queued
        // ahead of the warm-up frame's report.
        callbacks.nameWindow = [&](QWindow* window, const QString&) {
            QObject::connect(
                qobject_cast<QQuickWindow*>(window), &QQuickWindow::frameSwapped, window,
                [&, window] {
                    ++swaps;
                    if (swapsAtStart < 0 && window->property("warming").toBool()) {
                        swapsAtStart = swaps;
                        QMetaObject::invokeMethod(qApp, [&] { driver->capture->toggle(); }, Qt::QueuedConnection);
                    }
                },
                Qt::DirectConnection);
        };
        callbacks.overlayShown = [&, shown = callbacks.overlayShown] {
            swapsAtShown = swaps;
            shown();
        };
    });
    driver->capture->prewarmIn(0);
    ASSERT_TRUE(driver->waitFor([&] { return driver->seen.shown > 0; }, 10000));
    EXPECT_GT(swapsAtShown, swapsAtStart) << "reported up on the warm-up's frame";
    driver->capture->session().act(CaptureSession::Cancel);
    ASSERT_TRUE(driver->waitIdle());
}

INSTANTIATE_TEST_SUITE_P(Desktops, CaptureReveal, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "WithXcompmgr" : "WithoutCompositor"; });

int main(int argc, char** argv)
{
    return runCaptureTests(argc, argv);
}
