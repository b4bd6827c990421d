// Runs with QT_SCALE_FACTOR set to a fractional scale: surfaces, plain and
// interactive, stand on the desktop pixels they were given from the moment
// they are mapped, where Qt's own rounding of a logical geometry would move or
// grow them by a pixel.
#include "qx/platform/surface.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <vector>

QT_BEGIN_NAMESPACE
void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
QT_END_NAMESPACE

namespace qx::platform::surface {
namespace {

// What the server did to the windows made on the root, seen from a
// connection of the test's own.
class ServerRecord {
public:
    ServerRecord()
        : c_(xcb_connect(nullptr, nullptr))
    {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~ServerRecord() { xcb_disconnect(c_); }
    ServerRecord(const ServerRecord&) = delete;
    ServerRecord& operator=(const ServerRecord&) = delete;

    bool ok() const { return !xcb_connection_has_error(c_); }

    // Reads what the server sent until now: a round trip of the test's own.
    void read()
    {
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            switch (event->response_type & 0x7f) {
            case XCB_CREATE_NOTIFY: {
                const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
                windows_[e->window].now = QRect(e->x, e->y, e->width, e->height);
                break;
            }
            case XCB_CONFIGURE_NOTIFY: {
                const auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                Window& w = windows_[e->window];
                w.now = QRect(e->x, e->y, e->width, e->height);
                // A restack reports the same place again.
                if (w.mapped && (w.whileShown.empty() || w.whileShown.back() != w.now))
                    w.whileShown.push_back(w.now);
                break;
            }
            case XCB_MAP_NOTIFY: {
                Window& w = windows_[reinterpret_cast<xcb_map_notify_event_t*>(event)->window];
                w.mapped = true;
                w.whileShown.push_back(w.now);
                break;
            }
            case XCB_UNMAP_NOTIFY:
                windows_[reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window].mapped = false;
                break;
            default:
                break;
            }
            std::free(event);
        }
    }

    // Every place the window stood on while mapped, oldest first, up to what
    // the application asked for until now; forgotten once read.
    std::vector<QRect> takeShownPlaces(std::uint32_t window)
    {
        // The application's requests are all done once it has its reply,
        // and what they made the server send this connection comes before ours.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* app = x11->connection();
        std::free(xcb_get_input_focus_reply(app, xcb_get_input_focus(app), nullptr));
        read();
        return std::exchange(windows_[window].whileShown, {});
    }

private:
    struct Window {
        QRect now;
        bool mapped = false;
        std::vector<QRect> whileShown;
    };
    xcb_connection_t* c_;
    xcb_window_t root_ = 0;
    std::map<xcb_window_t, Window> windows_;
};

QImage filled(QSize size)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0xffff0000);
    return picture;
}

class ScaledSurface : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "platform_surface_scaled_test";
        static char* argv[] = {name, nullptr};
        application_ = new QGuiApplication(argc, argv);
    }
    static void TearDownTestSuite()
    {
        delete application_;
        application_ = nullptr;
    }

    void SetUp() override
    {
        const qreal ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
        ASSERT_TRUE(ratio == 1.25 || ratio == 1.5) << ratio;
        ASSERT_TRUE(server_.ok());
    }

    // Shown, moved while shown, dragged a pixel at a time, hidden, put back
    // and shown again: each time straight onto the pixels asked, nowhere between.
    template <typename Make, typename Show> void expectStandsOnlyWhereAsked(Make make, Show show)
    {
        // Strips framing a region at (520, 304), as the long capture draws
        // them, odd small ones, one off the screen's top-left, and seeded others.
        std::vector<QRect> rects = {{518, 302, 358, 2}, {518, 304, 2, 240}, {875, 304, 2, 240}, {519, 303, 357, 1},
            {1, 1, 3, 3}, {-7, 9, 101, 33}, {2, 7, 7, 12}};
        std::mt19937 random(1105);
        const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        for (int i = 0; i < 24; ++i)
            rects.emplace_back(between(-20, 1200), between(-20, 700), between(1, 300), between(1, 40));

        for (const QRect& rect : rects) {
            SCOPED_TRACE(std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + std::to_string(rect.width())
                + "x" + std::to_string(rect.height()));
            const auto surface = make();
            surface->setPicture(filled(rect.size()));
            surface->setGeometry(rect);
            show(*surface);
            EXPECT_EQ(server_.takeShownPlaces(surface->nativeId()), std::vector<QRect>{rect}) << "shown";

            const QRect moved(rect.x() + between(1, 9), rect.y() + between(1, 9), rect.width() + between(-1, 3),
                qMax(1, rect.height() + between(-1, 3)));
            surface->setPicture(filled(moved.size()));
            surface->setGeometry(moved);
            EXPECT_EQ(server_.takeShownPlaces(surface->nativeId()), std::vector<QRect>{moved}) << "moved";

            // As arrow keys or a drag move it.
            std::vector<QRect> steps;
            for (const QPoint step : {QPoint(1, 0), QPoint(1, 0), QPoint(0, 1), QPoint(-1, -1)}) {
                steps.push_back((steps.empty() ? moved : steps.back()).translated(step));
                surface->setGeometry(steps.back());
            }
            EXPECT_EQ(server_.takeShownPlaces(surface->nativeId()), steps) << "stepped";

            surface->hide();
            surface->setGeometry(rect);
            show(*surface);
            EXPECT_EQ(server_.takeShownPlaces(surface->nativeId()), std::vector<QRect>{rect}) << "shown again";
        }
    }

private:
    static inline QGuiApplication* application_ = nullptr;
    ServerRecord server_;
};

TEST_F(ScaledSurface, StandsOnlyOnTheDesktopPixelsItWasGiven)
{
    expectStandsOnlyWhereAsked(
        [] {
            return std::make_unique<Surface>(Options{true, true, "ScaledSurfaceTest"});
        },
        [](Surface& surface) { surface.show(); });
}

// The pins' surface, managed and taking the keyboard.
TEST_F(ScaledSurface, InteractiveStandsOnlyOnTheDesktopPixelsItWasGiven)
{
    expectStandsOnlyWhereAsked(
        [] {
            return std::make_unique<InteractiveSurface>(
                InteractiveSurface::Options{"ScaledSurfaceTest", "scaled", true, true, true},
                InteractiveSurface::Handlers{});
        },
        [](InteractiveSurface& surface) { surface.show(false); });
}

} // namespace
} // namespace qx::platform::surface
