// A whole long capture scrolled by the program itself over a page window of
// the test's own, from the first frame to the page's end.
#include "capture/longcapture/long_capture.h"
#include "capture/longcapture/long_capture_frames.h"
#include "scrolling_window.h"
#include "tests/capture/longcapture/event_loop.h"

#include "qx/platform/screen.h"
#include "qx/platform/synthetic_input.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <chrono>

namespace qx::capture {
namespace {

using long_capture_test::application;
using long_capture_test::processUntil;

constexpr int left = 240, top = 180, step = 40, pageRows = 700;
const QRect region(left, top, SyntheticPage::width, SyntheticPage::viewHeight);

TEST(LongCaptureAuto, ScrollsThePageToItsEndAndDeliversIt)
{
    application();
    ScrollingWindow window(left, top, pageRows, step);
    ASSERT_EQ(platform::movePointer({10, 10}), platform::error::success);
    const auto monitors = platform::screen::monitors();
    ASSERT_FALSE(monitors.empty());
    const QRect monitor(monitors[0].rect.x, monitors[0].rect.y, monitors[0].rect.width, monitors[0].rect.height);

    QImage delivered;
    int finishes = 0;
    LongCapture::Callbacks callbacks;
    callbacks.deliver = [&](const QImage& picture, LongCapture::Output, QPoint) { delivered = picture; };
    callbacks.finished = [&] { ++finishes; };
    QString report;
    callbacks.copyText = [&](const QString& text) { report = text; };
    LongCapture capture(nullptr, longCaptureFrames({}), callbacks);
    capture.setAutoScroll(true);
    capture.start(region, monitor, 1.0);
    ASSERT_TRUE(capture.isRunning());
    EXPECT_EQ(capture.hint(), LongCapture::Hint::Auto);

    // The end of the page finishes the run by itself.
    const bool ended = processUntil([&] { return finishes == 1; }, std::chrono::seconds(20));
    if (!ended)
        capture.copyDiagnostics();
    ASSERT_TRUE(ended) << "at " << window.offset() << "\n" << report.toStdString();
    EXPECT_EQ(window.offset(), pageRows - SyntheticPage::contentRows);
    const QImage expected = window.page().expected(0, window.offset());
    EXPECT_EQ(delivered.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32))
        << delivered.width() << "x" << delivered.height() << ", expected " << expected.width() << "x"
        << expected.height();
    // Auto-scrolling posts wheel steps to the window: the cursor never moved.
    EXPECT_EQ(platform::queryPointer()->position, (platform::ScreenPoint{10, 10}));
}

} // namespace
} // namespace qx::capture
