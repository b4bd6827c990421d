// The presenter on a desktop with a window manager (openbox), with and
// without a compositor, as a user meets it: the real launcher and library
// under the stand-in host, driven through XTest, judged by the pixels on the
// screen and by what reaches another program's window beneath the ink.
#include "controller_run.h"
#include "managed_desktop.h"
#include "x_pointer.h"

#include "qx/platform/window.h"

#include "tests/support/compositor.h"
#include "tests/support/shown_cursor.h"
#include "tests/support/window_manager.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace qx::testhost;
namespace pf = qx::platform;

namespace {

constexpr auto patience = 30s;
constexpr QRgb desktopColour = 0xff3c6e47;
constexpr QRgb blackBoard = 0xff1e2124;

bool near(QRgb a, QRgb b, int by)
{
    return std::abs(qRed(a) - qRed(b)) <= by && std::abs(qGreen(a) - qGreen(b)) <= by
        && std::abs(qBlue(a) - qBlue(b)) <= by;
}

// Another program's window over the whole screen, beneath every other
// window as the desktop's programs lie beneath the ink, painted one colour;
// it counts the presses that reach it.
class DesktopProgram {
public:
    DesktopProgram()
        : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        id_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {desktopColour & 0xffffff, 1, XCB_EVENT_MASK_BUTTON_PRESS};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, id_, screen->root, 0, 0, screen->width_in_pixels,
            screen->height_in_pixels, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c_, id_);
        const std::uint32_t below = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c_, id_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    ~DesktopProgram() { xcb_disconnect(c_); }
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

    xcb_window_t id() const { return id_; }

    int presses()
    {
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            presses_ += (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
            std::free(event);
        }
        return presses_;
    }

    QRgb cursorMiddle() { return qx::testsupport::cursorMiddle(c_); }

private:
    xcb_connection_t* c_;
    xcb_window_t id_ = 0;
    int presses_ = 0;
};

// The points of a straight stroke, `down` pixels lower than the first: a
// busy program may take the moves between two points as one.
std::vector<QPoint> stroke(int down = 0)
{
    std::vector<QPoint> points;
    for (int i = 0; i <= 4; ++i)
        points.emplace_back(300 + 235 * i, 420 + 70 * i + down);
    return points;
}

void click(QPoint at)
{
    movePointer(at.x(), at.y());
    pressLeft(true);
    pressLeft(false);
}

// Drawn fast: the pointer jumps from point to point.
void draw(const std::vector<QPoint>& points)
{
    movePointer(points.front().x(), points.front().y());
    pressLeft(true);
    for (const QPoint& p : points)
        movePointer(p.x(), p.y());
    pressLeft(false);
}

struct Desktop {
    const char* name;
    bool compositor;
    bool software;
};

class PresenterDesktopRun : public ControllerRun, public ::testing::WithParamInterface<Desktop> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(manager.manages()) << manager.failure();
        if (GetParam().compositor) {
            compositor = std::make_unique<qx::testsupport::Compositor>();
            ASSERT_TRUE(compositor->up());
        }
    }

    // The plug-in with the presenter open, its ink over the screen taking the pointer.
    void present()
    {
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment["HOME"] = home.path();
        host = std::make_unique<StandInHost>(std::move(options));
        json::Object appearance;
        if (GetParam().software)
            appearance["renderer"] = "software";
        ASSERT_TRUE(host->initialize({{"dataDir", data.path()}, {"locale", "zh"}, {"appearance", appearance},
            {"capabilities", json::Object{{"hostHotkeys", true}}}}));
        pid = host->process().pid();
        movePointer(960, 600);
        ASSERT_TRUE(host->request("action", {{"item", json::Object{{"id", "present"}}}}));
        std::optional<PluginWindow> bar;
        ASSERT_TRUE(eventually(
            [&] {
                bar = titled("演示工具条");
                ink = titled("演示");
                return ink && bar;
            },
            patience))
            << host->process().fullLog();
        // Where nothing is drawn yet, a press would reach the ink, not the program beneath.
        ASSERT_TRUE(eventually([&] { return pf::windowHitAt(1500, 900) != pf::topLevelOf(desktop.id()); }, patience))
            << "the ink does not take the pointer";
        toolbar = QRect(bar->x, bar->y, bar->width, bar->height);
    }

    // The managed window of the plug-in with that title.
    std::optional<PluginWindow> titled(const std::string& title)
    {
        for (const PluginWindow& window : screen.managedWindows(pid))
            if (window.title == title || window.title.rfind(title + " — ", 0) == 0)
                return window;
        return std::nullopt;
    }

    void TearDown() override
    {
        if (!host)
            return;
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }

    // Whether the points away from the toolbar and the strokes all show the colour.
    bool screenShows(QRgb colour, int by = 2)
    {
        const QImage now = screen.picture();
        const QRect strokes(260, 380, 1020, 480);
        for (int y = 150; y < 1080; y += 90)
            for (int x = 30; x < 1920; x += 120)
                if (!strokes.contains(x, y) && (now.isNull() || !near(now.pixel(x, y), colour, by)))
                    return false;
        return true;
    }

    // Whether the screen shows something other than the desktop at every point.
    bool drawnAt(const std::vector<QPoint>& points)
    {
        const QImage now = screen.picture();
        return !now.isNull() && std::all_of(points.begin(), points.end(), [&](QPoint p) {
            return !near(now.pixel(p), desktopColour, 16);
        });
    }

    // Clicks where nothing is drawn until one reaches the program beneath.
    bool clickGoesThrough()
    {
        const int before = desktop.presses();
        return eventually([&] {
            click({1500, 900});
            return desktop.presses() > before;
        });
    }

    void review(const std::string& name) { screen.review(std::string(GetParam().name) + "-" + name); }

    const qx::testsupport::WindowManager manager;
    std::unique_ptr<qx::testsupport::Compositor> compositor;
    Screen screen;
    DesktopProgram desktop;
    std::unique_ptr<StandInHost> host;
    pid_t pid = 0;
    std::optional<PluginWindow> ink;
    std::optional<QRect> toolbar;
};

TEST_P(PresenterDesktopRun, AStrokeShowsOverTheLiveDesktopAndNoPressReachesTheProgramBeneath)
{
    ASSERT_NO_FATAL_FAILURE(present());
    EXPECT_TRUE(eventually([&] { return screenShows(desktopColour); }, patience)) << "the desktop shows around the ink";
    review("opened");
    // Where no ink is yet, fast: every press and move goes to the ink.
    draw(stroke());
    EXPECT_TRUE(eventually([&] { return drawnAt(stroke()); }, patience)) << host->process().fullLog();
    EXPECT_EQ(desktop.presses(), 0);
    // A second stroke below the first: no press is lost, none goes through.
    draw(stroke(120));
    EXPECT_TRUE(eventually([&] { return drawnAt(stroke(120)); }, patience));
    EXPECT_EQ(desktop.presses(), 0);
    EXPECT_TRUE(screenShows(desktopColour)) << "the desktop still shows around the strokes";
    review("strokes");
    // Over the bare desktop the pointer is the pen's dot, in the stroke's colour.
    const QRgb ink = screen.picture().pixel(stroke()[2]);
    movePointer(1500, 900);
    EXPECT_TRUE(eventually([&] { return near(desktop.cursorMiddle(), ink, 8); }))
        << std::hex << desktop.cursorMiddle() << " " << ink;
}

TEST_P(PresenterDesktopRun, KeysReachTheInkABoardCoversTheScreenAndThroughLetsClicksReachTheProgramBeneath)
{
    ASSERT_NO_FATAL_FAILURE(present());
    draw(stroke());
    ASSERT_TRUE(eventually([&] { return drawnAt(stroke()); }, patience))
        << desktop.presses() << (review("first-stroke"), "") << host->process().fullLog();
    Typist keys;
    keys.type({'k'});
    EXPECT_TRUE(eventually([&] { return screenShows(blackBoard); }, patience)) << "the black board covers the screen";
    review("black-board");
    // Esc closes the board, the ink stays; Esc again lets the mouse through.
    keys.type({Typist::escape});
    EXPECT_TRUE(eventually([&] { return screenShows(desktopColour) && drawnAt(stroke()); }, patience));
    keys.type({Typist::escape});
    EXPECT_TRUE(clickGoesThrough()) << "a click goes through to the program beneath";
    EXPECT_TRUE(drawnAt(stroke())) << "the ink stays on the screen";
    review("through");
}

// A compositor that starts or ends while the presenter draws: the ink is
// made whole to blend, or cut again with a catcher over it, and the desktop
// stays in view with every press on the ink.
TEST_P(PresenterDesktopRun, ACompositorComingOrGoingWhileDrawingKeepsTheDesktopInViewAndThePressesOnTheInk)
{
    ASSERT_NO_FATAL_FAILURE(present());
    draw(stroke());
    ASSERT_TRUE(eventually([&] { return drawnAt(stroke()); }, patience));
    const bool composited = !compositor;
    if (compositor) {
        compositor.reset();
    } else {
        compositor = std::make_unique<qx::testsupport::Compositor>();
        ASSERT_TRUE(compositor->up());
    }
    // Composited, the pointer reaches the ink itself; else the catcher over it.
    const pf::WindowId inkFrame = pf::topLevelOf(ink->id);
    EXPECT_TRUE(eventually([&] { return (pf::windowHitAt(1500, 900) == inkFrame) == composited; }, patience));
    EXPECT_TRUE(eventually([&] { return screenShows(desktopColour) && drawnAt(stroke()); }, patience));
    review("compositor-switched");
    draw(stroke(120));
    EXPECT_TRUE(eventually([&] { return drawnAt(stroke(120)); }, patience));
    EXPECT_EQ(desktop.presses(), 0);
    EXPECT_TRUE(screenShows(desktopColour));
}

// Dark pixels of the area next to the desktop's own: a cut window's pixels
// that nothing drew show black, beside what shows through around them.
int blackBesideTheDesktop(const QImage& screen, const QRect& area)
{
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qGray(screen.pixel(x, y)) >= 60)
                continue;
            bool beside = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    beside = beside
                        || (screen.rect().contains(x + dx, y + dy)
                            && near(screen.pixel(x + dx, y + dy), desktopColour, 8));
            found += beside;
        }
    return found;
}

TEST_P(PresenterDesktopRun, TheToolbarShowsTheDesktopAtItsCornersAndTakesClicksOnlyWhereItDraws)
{
    ASSERT_NO_FATAL_FAILURE(present());
    // The toolbar as it stands now: it may still be placed, or change width with its line.
    QRect area = *toolbar;
    const auto framePoint = [&] { return QPoint(area.center().x(), area.top() + 2); };
    const auto cornerPoint = [&] { return area.topLeft() + QPoint(1, 1); };
    // Its frame is drawn; its corners show the desktop, no black edge or band.
    const auto clear = [&] {
        const std::optional<PluginWindow> bar = titled("演示工具条");
        const QImage now = screen.picture();
        if (!bar || now.isNull())
            return false;
        area = QRect(bar->x, bar->y, bar->width, bar->height);
        return !near(now.pixel(framePoint()), desktopColour, 16) && near(now.pixel(cornerPoint()), desktopColour, 8)
            && blackBesideTheDesktop(now, area) == 0;
    };
    EXPECT_TRUE(eventually(clear, patience)) << area.x() << "," << area.y() << " " << area.width() << "x"
                                             << area.height() << ": " << blackBesideTheDesktop(screen.picture(), area);
    review("toolbar");
    Typist keys;
    keys.type({Typist::escape});
    // Through the ink, the toolbar's line says so, still with clear edges...
    ASSERT_TRUE(clickGoesThrough());
    EXPECT_TRUE(eventually(clear, patience)) << blackBesideTheDesktop(screen.picture(), area);
    review("toolbar-through");
    // ...a click on its frame stays with it...
    const int through = desktop.presses();
    click(framePoint());
    EXPECT_EQ(desktop.presses(), through);
    // ...and without a compositor one on its cut corner reaches the program beneath.
    if (!GetParam().compositor) {
        ASSERT_TRUE(eventually(clear, patience));
        const QPoint corner = cornerPoint();
        click(corner);
        EXPECT_TRUE(eventually([&] { return desktop.presses() == through + 1; }))
            << desktop.presses() - through << " presses reached the program; at " << corner.x() << "," << corner.y()
            << " stands " << pf::windowHitAt(corner.x(), corner.y()) << ", the toolbar " << area.x() << ","
            << area.y() << " " << area.width() << "x" << area.height();
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, PresenterDesktopRun,
    ::testing::Values(
        Desktop{"bare", false, false}, Desktop{"bare-software", false, true}, Desktop{"composited", true, false}),
    [](const ::testing::TestParamInfo<Desktop>& info) {
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
