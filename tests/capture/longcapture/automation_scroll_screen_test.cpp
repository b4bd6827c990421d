// The accessibility scroll method on a program of another process whose page
// the wheel does not turn, on a private accessibility bus: one step moves the
// page by the fraction of its view it was asked for, and a whole automatic
// long capture, left with this method alone, delivers the page.
#include "capture/longcapture/frame_source.h"
#include "capture/longcapture/long_capture.h"
#include "capture/longcapture/long_capture_frames.h"
#include "capture/longcapture/scroll_target.h"
#include "tests/capture/longcapture/event_loop.h"
#include "tests/capture/longcapture/synthetic_page.h"
#include "tests/support/accessible_program.h"
#include "tests/support/compositor.h"
#include "tests/support/session_bus.h"
#include "tests/support/window_manager.h"

#include "qx/platform/automation.h"
#include "qx/platform/screen.h"
#include "qx/platform/synthetic_input.h"
#include "qx/platform/window.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <thread>

namespace qx::capture::scroll {
namespace {

using long_capture_test::application;
using long_capture_test::processUntil;

constexpr int left = 220, top = 140, pageRows = 900;
constexpr int range = pageRows - SyntheticPage::contentRows;

// The page program; the region is its page, header and footer, left of its scroll bar.
class PageWindow {
public:
    PageWindow(const char* mode, int singleStep)
        : program_(qEnvironmentVariable("QUILLET_PAGE_WINDOW"),
            {QString::fromLatin1(mode), QString::number(left), QString::number(top), QString::number(pageRows),
                QString::number(singleStep)})
        , page_(pageRows)
    {
    }

    const SyntheticPage& page() const { return page_; }

    // Once the window shows the page's top and its program is on the bus: its region.
    std::optional<QRect> shown()
    {
        std::optional<QRect> region;
        const bool ready = processUntil(
            [&] {
                const std::uint64_t id = program_.window();
                const auto facts = platform::windowFacts(platform::WindowId(id));
                if (!id || !facts || !facts->mapped)
                    return false;
                region = QRect(facts->rect.x, facts->rect.y, SyntheticPage::width, SyntheticPage::viewHeight);
                FrameSource source(nullptr, *region, 0, false);
                if (source.next(500) != page_.frame(0))
                    return false;
                const auto provider = platform::automation::connectProvider(200);
                return provider && provider->windowElement(id);
            },
            std::chrono::seconds(20));
        return ready ? region : std::nullopt;
    }

private:
    testsupport::AccessibleProgram program_;
    SyntheticPage page_;
};

QImage rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

// Waits until the region shows the page from `offset` on.
bool showsOffset(FrameSource& source, const SyntheticPage& page, int offset)
{
    const QImage wanted = page.frame(offset);
    QImage last = source.last();
    return processUntil(
        [&] {
            if (const QImage frame = source.next(100); !frame.isNull())
                last = frame;
            return rgb(last) == wanted;
        },
        std::chrono::seconds(5));
}

TEST(AutomationScrollScreen, AStepMovesThePageByTheFractionOfTheViewAskedFor)
{
    application();
    const struct {
        const char* mode;
        int singleStep;
        int shift; // what a step of 0.2 of the view brings
    } cases[] = {
        // The tree shows the page as content: 0.2 of the view in percent of the range.
        {"area", 20, int(std::lround(0.2 * SyntheticPage::contentRows * range / double(pageRows)))},
        // The page is painted, the tree tells no view size: lines, 0.2 × 8 of them.
        {"painted", 12, 2 * 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        PageWindow window(c.mode, c.singleStep);
        const std::optional<QRect> region = window.shown();
        ASSERT_TRUE(region);
        FrameSource source(nullptr, *region, 0, false);
        ASSERT_TRUE(showsOffset(source, window.page(), 0));

        Target sideways(*region, true);
        EXPECT_EQ(scrollStep(sideways, UiAutomation, 0.2, +1).status, NoScrollPattern); // no horizontal bar

        Target target(*region, false);
        StepResult step = scrollStep(target, UiAutomation, 0.2, +1);
        ASSERT_EQ(step.status, Ok) << statusName(step.status).toStdString();
        EXPECT_TRUE(showsOffset(source, window.page(), c.shift));
        EXPECT_EQ(scrollStep(target, UiAutomation, 0.2, -1).status, Ok);
        EXPECT_TRUE(showsOffset(source, window.page(), 0));
        EXPECT_EQ(scrollStep(target, UiAutomation, 0.2, -1).status, AtEnd);

        for (int guard = 0; guard < 100 && step.status == Ok; ++guard)
            step = scrollStep(target, UiAutomation, 0.35, +1);
        EXPECT_EQ(step.status, AtEnd);
        EXPECT_TRUE(showsOffset(source, window.page(), range));
    }
}

TEST(AutomationScrollScreen, ALongCaptureLeftWithThisMethodDeliversThePage)
{
    application();
    const auto monitors = platform::screen::monitors();
    ASSERT_FALSE(monitors.empty());
    const QRect monitor(monitors[0].rect.x, monitors[0].rect.y, monitors[0].rect.width, monitors[0].rect.height);
    for (const bool composited : {false, true}) {
        SCOPED_TRACE(composited ? "openbox and xcompmgr" : "openbox");
        testsupport::WindowManager manager;
        ASSERT_TRUE(manager.manages()) << manager.failure();
        std::optional<testsupport::Compositor> compositor;
        if (composited) {
            compositor.emplace();
            ASSERT_TRUE(compositor->up());
        }
        PageWindow window("area", 20);
        const std::optional<QRect> region = window.shown();
        ASSERT_TRUE(region);
        ASSERT_EQ(platform::movePointer({10, 10}), platform::error::success);

        QImage delivered;
        int finishes = 0;
        QString report;
        LongCapture::Callbacks callbacks;
        callbacks.deliver = [&](const QImage& picture, LongCapture::Output, QPoint) { delivered = picture; };
        callbacks.finished = [&] { ++finishes; };
        callbacks.copyText = [&](const QString& text) { report = text; };
        LongCapture capture(nullptr, longCaptureFrames({}), callbacks);
        capture.setAutoScroll(true);
        capture.start(*region, monitor, 1.0);
        ASSERT_TRUE(capture.isRunning());
        // The report goes with the run: it is copied while the run goes on.
        auto copied = std::chrono::steady_clock::now();
        const bool ended = processUntil(
            [&] {
                if (finishes == 0 && std::chrono::steady_clock::now() - copied > std::chrono::milliseconds(250)) {
                    capture.copyDiagnostics();
                    copied = std::chrono::steady_clock::now();
                }
                return finishes == 1;
            },
            std::chrono::seconds(40));
        ASSERT_TRUE(ended) << report.toStdString();
        EXPECT_EQ(rgb(delivered), rgb(window.page().expected(0, range)))
            << delivered.width() << "x" << delivered.height() << "\n"
            << report.toStdString();
        // The wheel methods moved nothing and were dropped; the steps that did it were this method's.
        EXPECT_TRUE(report.contains(QStringLiteral("scroll: ui automation by "))) << report.toStdString();
        EXPECT_TRUE(report.contains(QRegularExpression(QStringLiteral("ui automation ok x\\d+ "))))
            << report.toStdString();
    }
}

} // namespace
} // namespace qx::capture::scroll

int main(int argc, char** argv)
{
    long_capture_test::application();
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new qx::testsupport::SessionBus);
    return RUN_ALL_TESTS();
}
