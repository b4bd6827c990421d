/*
 * Runs Target, scrollStep and FrameSource against real X11 windows that ScrollingWindow puts on
 * the screen. One case picks the window to scroll, one scrolls it with each method and stitches
 * the captured frames, and one checks that a pointer moved after parking is left alone. After a
 * wheel step the test waits until the window has drawn its notches before it captures, so the
 * shifts are exact multiples of `step`.
 */
#include "capture/longcapture/frame_source.h"
#include "capture/longcapture/scroll_stitcher.h"
#include "capture/longcapture/scroll_target.h"
#include "scrolling_window.h"

#include "qx/platform/synthetic_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace qx::capture::scroll {
namespace {

constexpr int left = 200, top = 150, step = 40;
const QRect region(left, top, SyntheticPage::width, SyntheticPage::viewHeight);

// Steps right after a target is made, or while keys are held, answer
// KeysHeld for 150 ms: a bounded poll until the step goes through.
template <typename Step> int untilSettled(Step step)
{
    // A step that stays KeysHeld is tried 500 times, about 5 seconds in all, and then handed back
    // as KeysHeld, so the caller's check fails instead of the test hanging.
    int status = KeysHeld;
    for (int attempt = 0; attempt < 500 && status == KeysHeld; ++attempt) {
        status = step();
        if (status == KeysHeld)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

bool samePixels(const QImage& a, const QImage& b)
{
    // QImage treats pictures of different formats as unequal, so both go to one format first.
    return a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

TEST(ScrollTarget, FindsTheWindowUnderTheRegionAndSkipsOurOwn)
{
    ScrollingWindow page(left, top, 600, step);
    ScrollingWindow ours(left + 100, top + 60, 300, step, true); // over the centre, of this process
    Target target(region, false);
    EXPECT_EQ(target.topWindow, page.id());
    EXPECT_EQ(target.deepestChild, page.id());
    EXPECT_EQ(className(page.id()), "Pager");
    EXPECT_FALSE(target.prefersSendInput);
    // This point lies inside both windows, and the page below is named because the upper one
    // belongs to this process; 5,5 lies on neither and gives 0.
    EXPECT_EQ(topWindowAt({left + 150, top + 100}), page.id());
    EXPECT_EQ(topWindowAt({5, 5}), 0u);

    // The park point leaves the program's own panel out.
    target.setAvoidRects({QRect(left + 100, top + 60, 200, 100)});
    EXPECT_EQ(target.parkPoint(), QPoint(left + 80, top + 60)); // (0.25, 0.25): the first fraction outside it
}

TEST(ScrollTarget, EachMethodScrollsTheWindowAndTheFramesStitch)
{
    ScrollingWindow page(left, top, 900, step);
    ASSERT_EQ(platform::movePointer({10, 10}), platform::error::success);
    Target target(region, false);
    ASSERT_EQ(target.topWindow, page.id());
    FrameSource source(nullptr, region, 16, false);
    EXPECT_TRUE(source.describe().startsWith(QLatin1String("X11 screen copies")));
    ScrollStitcher stitcher(region.size(), ScrollStitcher::Limits{}, 16, false);

    const QImage first = source.next(2000).picture;
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(samePixels(first, page.page().frame(0)));
    stitcher.add(first, {}, false);
    EXPECT_TRUE(source.next(0).isNull()); // nothing changed

    // Post wheel: sent to the window, the cursor stays where it is.
    StepResult posted;
    // The lambda keeps the whole result in `posted` and passes on just the status, which is all
    // untilSettled looks at.
    untilSettled([&] { return (posted = scrollStep(target, PostWheel, 1.0, +1)).status; });
    EXPECT_EQ(posted.status, Ok);
    ASSERT_TRUE(page.waitForNotches(1));
    EXPECT_EQ(platform::queryPointer()->position, (platform::ScreenPoint{10, 10}));
    QImage frame = source.next(2000).picture;
    ASSERT_FALSE(frame.isNull());
    ScrollStitcher::Step stitched = stitcher.add(frame, {}, false);
    EXPECT_EQ(stitched.status, ScrollStitcher::Appended);
    EXPECT_EQ(stitched.shift, step);

    // Send wheel: needs the cursor parked inside the region first.
    EXPECT_EQ(scrollStep(target, SendWheel, 1.0, +1).status, MouseOutside);
    EXPECT_EQ(untilSettled([&] { return target.parkCursor(24); }), Ok);
    EXPECT_TRUE(target.cursorInRegion());
    EXPECT_FALSE(target.cursorMovedAway());
    StepResult sent;
    untilSettled([&] { return (sent = scrollStep(target, SendWheel, 2.0, +1)).status; });
    EXPECT_EQ(sent.status, Ok);
    // Notches are counted from the window's creation: one posted and two sent make 3. Only the two
    // sent ones, 80 rows, show up in the next shift.
    ASSERT_TRUE(page.waitForNotches(3)); // two notches
    frame = source.next(2000).picture;
    ASSERT_FALSE(frame.isNull());
    stitched = stitcher.add(frame, {}, false);
    EXPECT_EQ(stitched.status, ScrollStitcher::Appended);
    EXPECT_EQ(stitched.shift, 2 * step);
    EXPECT_TRUE(samePixels(stitcher.picture(), page.page().expected(0, 3 * step)));

    EXPECT_EQ(scrollStep(target, UiAutomation, 0.2, +1).status, NoScrollPattern);
    EXPECT_EQ(scrollStep(target, Manual, 1.0, +1).status, Ok);

    target.restoreCursor(true);
    EXPECT_EQ(platform::queryPointer()->position, (platform::ScreenPoint{10, 10}));
}

TEST(ScrollTarget, ACursorTheUserMovedIsLeftWhereItIs)
{
    ScrollingWindow page(left, top, 600, step);
    ASSERT_EQ(platform::movePointer({10, 10}), platform::error::success);
    {
        Target target(region, false);
        ASSERT_EQ(untilSettled([&] { return target.parkCursor(24); }), Ok);
        // The new point is still inside the region, so moving away is judged by the parked
        // position and not by the region's edge.
        ASSERT_EQ(platform::movePointer({left + 5, top + 5}), platform::error::success);
        EXPECT_TRUE(target.cursorMovedAway());
    } // the destructor leaves it there
    EXPECT_EQ(platform::queryPointer()->position, (platform::ScreenPoint{left + 5, top + 5}));

    Target nothing(QRect(1500, 900, 100, 100), false);
    EXPECT_EQ(nothing.topWindow, 0u);
    // A fresh target answers KeysHeld at first, so even this refusal needs the poll.
    EXPECT_EQ(untilSettled([&] { return scrollStep(nothing, PostWheel, 1.0, +1).status; }), NoWindow);
}

} // namespace
} // namespace qx::capture::scroll
