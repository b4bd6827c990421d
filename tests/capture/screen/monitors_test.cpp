#include "qx/platform/screen.h"

#include "tests/capture/screen/x_display.h"

#include <gtest/gtest.h>

using namespace qx::platform::screen;
using screen_test::XDisplay;

namespace {

[[maybe_unused]] const auto* server = ::testing::AddGlobalTestEnvironment(new screen_test::PrivateServer);

Rect rect(const QRect& r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

// The test's server with whatever a window manager would have set taken
// away again after each test.
class MonitorsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        display_.deleteMonitor("left");
        display_.deleteMonitor("right");
        for (const char* p : {"_NET_WORKAREA", "_NET_CURRENT_DESKTOP", "_NET_CLIENT_LIST", "RESOURCE_MANAGER"})
            display_.deleteProperty(display_.root(), p);
        for (xcb_window_t w : windows_)
            display_.destroy(w);
    }

    // Two monitors side by side: "left" (primary, with the screen's output)
    // and "right".
    void splitScreen()
    {
        display_.setMonitor("left", QRect(0, 0, 960, 1080), true);
        display_.setMonitor("right", QRect(960, 0, 960, 1080), false);
    }

    // A dock listed by the window manager with the struts given.
    void dock(const std::vector<std::uint32_t>& struts, const char* property = "_NET_WM_STRUT_PARTIAL")
    {
        const xcb_window_t w = display_.window(QRect(0, 0, 10, 10));
        windows_.push_back(w);
        display_.setProperty(w, property, XCB_ATOM_CARDINAL, struts);
        display_.setProperty(display_.root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW,
            std::vector<std::uint32_t>(windows_.begin(), windows_.end()));
    }

    XDisplay display_;
    std::vector<xcb_window_t> windows_;
};

} // namespace

TEST_F(MonitorsTest, WholeScreenWithoutWindowManager)
{
    const std::vector<Monitor> list = monitors();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "screen");
    EXPECT_EQ(list[0].rect, rect(display_.screenRect()));
    EXPECT_EQ(list[0].workArea, list[0].rect);
    EXPECT_EQ(list[0].dpi, 96);
    EXPECT_EQ(list[0].scale(), 1.0);
}

TEST_F(MonitorsTest, RandrMonitorsInServerOrder)
{
    splitScreen();
    const std::vector<Monitor> list = monitors();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "left");
    EXPECT_EQ(list[0].rect, (Rect{0, 0, 960, 1080}));
    EXPECT_EQ(list[1].name, "right");
    EXPECT_EQ(list[1].rect, (Rect{960, 0, 960, 1080}));
    EXPECT_EQ(monitorNamed(list, "right"), 1);
    EXPECT_EQ(monitorNamed(list, "screen"), -1);
}

TEST_F(MonitorsTest, WorkAreaOfTheCurrentDesktop)
{
    // Two desktops; the second is shown.
    display_.setProperty(display_.root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL, {0, 0, 1920, 1040, 0, 30, 1920, 1050});
    display_.setProperty(display_.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {1});
    EXPECT_EQ(monitors()[0].workArea, (Rect{0, 30, 1920, 1050}));
    // One lying wholly off the monitors means the whole monitor.
    display_.setProperty(display_.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {0});
    display_.setProperty(display_.root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL, {3000, 0, 100, 100});
    EXPECT_EQ(monitors()[0].workArea, rect(display_.screenRect()));
    // A desktop the property does not cover likewise.
    display_.setProperty(display_.root(), "_NET_CURRENT_DESKTOP", XCB_ATOM_CARDINAL, {5});
    EXPECT_EQ(monitors()[0].workArea, rect(display_.screenRect()));
}

TEST_F(MonitorsTest, StrutsCutOnlyTheMonitorsTheyTouch)
{
    splitScreen();
    // A desktop-wide work area that would cut both; the struts say better.
    display_.setProperty(display_.root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL, {0, 30, 1920, 1010});
    // A bottom panel along the left monitor: left, right, top, bottom, then
    // the start and end of each.
    dock({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 959});
    // A top bar along the right monitor.
    dock({0, 0, 30, 0, 0, 0, 0, 0, 960, 1919, 0, 0});
    std::vector<Monitor> list = monitors();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].workArea, (Rect{0, 0, 960, 1040}));
    EXPECT_EQ(list[1].workArea, (Rect{960, 30, 960, 1050}));
    // The old four-value strut runs along the whole edge.
    dock({0, 24, 0, 0}, "_NET_WM_STRUT");
    list = monitors();
    EXPECT_EQ(list[0].workArea, (Rect{0, 0, 960, 1040}));
    EXPECT_EQ(list[1].workArea, (Rect{960, 30, 936, 1050}));
}

TEST_F(MonitorsTest, ScaleFromTheDesktopsDpi)
{
    const struct {
        const char* resources;
        int dpi;
    } cases[] = {
        {"Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n", 144},
        {"Xft.dpi: 120.4", 120},
        {"Xft.dpi:\tlarge\n", 96},
        {"Xft.dpi:\t0\n", 96},
        {"*dpi:\t200\n", 96},
    };
    for (const auto& c : cases) {
        display_.setText(display_.root(), XCB_ATOM_RESOURCE_MANAGER, c.resources);
        const std::vector<Monitor> list = monitors();
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list[0].dpi, c.dpi) << c.resources;
    }
    display_.setText(display_.root(), XCB_ATOM_RESOURCE_MANAGER, "Xft.dpi:\t144\n");
    EXPECT_EQ(monitors()[0].scale(), 1.5);
}

TEST(MonitorAt, PointsOnAndOffTheMonitors)
{
    std::vector<Monitor> list(2);
    list[0].rect = {0, 0, 1920, 1080};
    list[1].rect = {1920, 200, 1280, 720};
    list[1].primary = true;
    const struct {
        int x, y;
        Fallback fallback;
        int expected;
    } cases[] = {
        {0, 0, Fallback::none, 0}, {1919, 1079, Fallback::none, 0}, {1920, 200, Fallback::none, 1},
        {2000, 100, Fallback::none, -1}, {2000, 100, Fallback::primary, 1}, {-50, 500, Fallback::primary, 1},
        {-50, 500, Fallback::nearest, 0}, {2500, 1000, Fallback::nearest, 1},
        {1925, 1075, Fallback::nearest, 0}, // just past the corner of the first
    };
    for (const auto& c : cases)
        EXPECT_EQ(monitorAt(list, c.x, c.y, c.fallback), c.expected) << c.x << "," << c.y;
    list[1].primary = false;
    EXPECT_EQ(monitorAt(list, 2000, 100, Fallback::primary), 0); // no primary: the first
    EXPECT_EQ(monitorAt({}, 0, 0, Fallback::nearest), -1);
}
