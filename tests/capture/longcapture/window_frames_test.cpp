// The region's frames read out of the window under it while a window of the
// program's own stands over the region, on a real X server.
#include "capture/longcapture/frame_source.h"
#include "capture/longcapture/kept_out_stream.h"
#include "capture/longcapture/screen_copy_stream.h"
#include "capture/longcapture/scroll_target.h"
#include "capture/longcapture/window_frame_stream.h"
#include "scrolling_window.h"

#include "qx/platform/window_mirror.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

namespace qx::capture::scroll {
namespace {

constexpr int left = 260, top = 200, step = 40;
const QRect region(left, top, SyntheticPage::width, SyntheticPage::viewHeight);

// A plain window of the test's own, painted one colour, standing over the screen.
class OwnWindow {
public:
    explicit OwnWindow(const QRect& place)
    {
        connection_ = xcb_connect(nullptr, nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        window_ = xcb_generate_id(connection_);
        const std::uint32_t values[] = {0xFF00FFu};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, screen->root, std::int16_t(place.x()),
            std::int16_t(place.y()), std::uint16_t(place.width()), std::uint16_t(place.height()), 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_map_window(connection_, window_);
        std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~OwnWindow() { xcb_disconnect(connection_); }
    xcb_window_t id() const { return window_; }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
};

// The places of a window that may not be there yet.
class LaterPlaces final : public OwnWindowPlaces {
public:
    explicit LaterPlaces(std::function<xcb_window_t()> window)
        : window_(std::move(window))
    {
    }
    std::vector<OwnPlace> sample() override
    {
        const xcb_window_t id = window_();
        if (!id)
            return {};
        if (!places_)
            places_ = ownWindowPlaces({id});
        return places_ ? places_->sample() : std::vector<OwnPlace>();
    }

private:
    std::function<xcb_window_t()> window_;
    std::unique_ptr<OwnWindowPlaces> places_;
};

bool samePixels(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

// The next frame whose picture `wanted` accepts, within a generous bound.
template <typename Wanted> RegionFrame frameWhere(FrameSource& source, Wanted wanted)
{
    for (int i = 0; i < 100; ++i) {
        RegionFrame frame = source.next(100);
        if (!frame.isNull() && wanted(frame))
            return frame;
    }
    return {};
}

TEST(WindowFrames, TheWindowUnderTheRegionIsReadWithoutOurWindowOverIt)
{
    ScrollingWindow page(left, top, 900, step);
    ASSERT_EQ(sourceWindowFor(region, {}), page.id());
    auto mirror = platform::WindowMirror::follow(page.id());
    ASSERT_TRUE(mirror);
    // The panel comes once the capture runs, as the long capture shows it.
    std::optional<OwnWindow> panel;
    auto screen = std::make_unique<KeptOutStream>(std::make_unique<ScreenCopyStream>(region),
        std::make_unique<LaterPlaces>([&] { return panel ? panel->id() : 0; }), region);
    FrameSource source(
        std::make_unique<WindowFrameStream>(std::move(mirror), region, std::move(screen), nullptr), region, 16, false);
    EXPECT_TRUE(source.describe().contains(QLatin1String("Composite"))) << source.describe().toStdString();
    RegionFrame frame
        = frameWhere(source, [&](const RegionFrame& f) { return samePixels(f.picture, page.page().frame(0)); });
    ASSERT_FALSE(frame.isNull());

    panel.emplace(QRect(left + 40, top + 90, 200, 60));
    // Told which windows are ours, the page window is still the one that holds the region.
    EXPECT_EQ(sourceWindowFor(region, {}), 0u); // the panel stands at the centre and holds little
    EXPECT_EQ(sourceWindowFor(region, {panel->id()}), page.id());
    // The screen shows the panel; the frames do not: nothing changed in them.
    ScreenCopyStream copies(region);
    EXPECT_FALSE(samePixels(copies.next(0, 0).picture, page.page().frame(0)));
    EXPECT_TRUE(source.next(300).isNull());

    // The page scrolls under the panel: the frames follow it.
    Target target(region, false);
    StepResult posted;
    for (int i = 0; i < 500 && (posted = scrollStep(target, PostWheel, 1.0, +1)).status == KeysHeld; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(posted.status, Ok);
    ASSERT_TRUE(page.waitForNotches(1));
    frame = frameWhere(source, [&](const RegionFrame& f) { return samePixels(f.picture, page.page().frame(step)); });
    EXPECT_FALSE(frame.isNull());

    // Moved off the region, the window holds it no more: the frames are the
    // screen's again, with the panel's place left out.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const std::uint32_t away[] = {std::uint32_t(left + SyntheticPage::width + 20), std::uint32_t(top)};
    xcb_configure_window(c, page.id(), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, away);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    frame = frameWhere(source, [](const RegionFrame& f) { return !f.unknown.empty(); });
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.unknown, std::vector<QRect>{QRect(40, 90, 200, 60)});
    EXPECT_TRUE(source.describe().contains(QLatin1String("no longer holds the region")))
        << source.describe().toStdString();
}

} // namespace
} // namespace qx::capture::scroll
