#include "capture/screen/grabber.h"
#include "capture/screen/long_capture_stream.h"

#include "tests/capture/screen/x_display.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <future>
#include <mutex>

using namespace qx::capture;
using screen_test::XDisplay;

namespace {

[[maybe_unused]] const auto* server = ::testing::AddGlobalTestEnvironment(new screen_test::PrivateServer);

// Messages come from the grabber's worker too.
std::mutex messageLock;
QStringList messageList;

void collect(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard lock(messageLock);
    messageList << text;
}

QStringList messages()
{
    std::lock_guard lock(messageLock);
    return messageList;
}

void clearMessages()
{
    std::lock_guard lock(messageLock);
    messageList.clear();
}

bool solid(const QImage& image, QRgb color)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] != (0xFF000000u | color))
                return false;
        }
    }
    return true;
}

// The test's screen painted in two halves and a small block.
class GrabberTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QRect s = display_.screenRect();
        left_ = QRect(0, 0, s.width() / 2, s.height());
        right_ = QRect(s.width() / 2, 0, s.width() - s.width() / 2, s.height());
        display_.paintRoot({{left_, 0x336699}, {right_, 0xCC5500}, {QRect(100, 100, 40, 30), 0x00FF00}});
        clearMessages();
        previous_ = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previous_);
        unsetenv("QUILLET_TEST_HDR_CAPTURE");
        unsetenv("QUILLET_TEST_BITBLT_FRAMES");
    }

    // The painted colour of a desktop pixel.
    QRgb painted(const QPoint& p) const
    {
        if (QRect(100, 100, 40, 30).contains(p))
            return 0xFF00FF00u;
        return left_.contains(p) ? 0xFF336699u : 0xFFCC5500u;
    }

    // Every pixel of the shot is the painted one at its place, each channel
    // within `tolerance`.
    bool matches(const Grabber::Shot& shot, int tolerance = 0) const
    {
        for (int y = 0; y < shot.image.height(); ++y) {
            for (int x = 0; x < shot.image.width(); ++x) {
                const QRgb a = shot.image.pixel(x, y);
                const QRgb b = painted(shot.rect.topLeft() + QPoint(x, y));
                if (std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance
                    || std::abs(qBlue(a) - qBlue(b)) > tolerance || qAlpha(a) != 255)
                    return false;
            }
        }
        return true;
    }

    XDisplay display_;
    QRect left_, right_;
    QtMessageHandler previous_ = nullptr;
};

} // namespace

TEST_F(GrabberTest, EveryMonitorGrabsWithExactPixels)
{
    Grabber grabber;
    QString log;
    const std::vector<Grabber::Shot> shots = grabber.grab(&log, true);
    ASSERT_FALSE(shots.empty());
    for (const Grabber::Shot& shot : shots) {
        EXPECT_EQ(shot.image.format(), QImage::Format_RGB32);
        EXPECT_EQ(shot.image.size(), shot.rect.size());
        EXPECT_TRUE(matches(shot));
        EXPECT_FALSE(shot.byWgc);
        EXPECT_FALSE(shot.hdr);
        EXPECT_EQ(shot.hdrPixels, nullptr);
    }
    const QString count = QString::number(shots.size());
    EXPECT_TRUE(log.startsWith(count + QStringLiteral(" monitor(s) copied from the X server, ")));
    EXPECT_TRUE(log.endsWith(QStringLiteral(" ms in all")));
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_TRUE(messages().first().startsWith(QStringLiteral("Screen capture: prepared in ")));
    EXPECT_TRUE(
        messages().first().endsWith(QStringLiteral(" ms (%1 monitor(s), copies from the X server)").arg(count)));
    // The next grab makes the copy buffer it gave back again.
    for (const Grabber::Shot& shot : grabber.grab(nullptr, false))
        EXPECT_TRUE(matches(shot));
    // A refresh lists the monitors again on purpose, without the warning of a change.
    grabber.refresh();
    EXPECT_EQ(grabber.grab(nullptr, false).size(), shots.size());
    EXPECT_FALSE(
        messages().contains(QStringLiteral("Screen capture: the monitors changed with no word of it; listed again")));
}

TEST_F(GrabberTest, TestSwitchMakesMonitorsHdr)
{
    setenv("QUILLET_TEST_HDR_CAPTURE", "1", 1);
    Grabber grabber;
    const std::vector<Grabber::Shot> shots = grabber.grab(nullptr, true);
    ASSERT_FALSE(shots.empty());
    for (const Grabber::Shot& shot : shots) {
        EXPECT_TRUE(matches(shot, 1)); // through half floats and back: at most one level off
        EXPECT_TRUE(shot.hdr);
        ASSERT_NE(shot.hdrPixels, nullptr);
        EXPECT_EQ(shot.hdrPixels->width, shot.rect.width());
        EXPECT_EQ(shot.hdrPixels->height, shot.rect.height());
    }
    EXPECT_TRUE(
        messages().contains(QStringLiteral("Screen capture: the X server has no HDR copies; 8-bit copies are used")));
    EXPECT_EQ(grabber.grab(nullptr, false)[0].hdrPixels, nullptr); // kept only when asked
}

TEST_F(GrabberTest, StreamNumbersRisingFramesAndStopsCleanly)
{
    Grabber grabber;
    const QRect region(right_.x() + 10, 20, 64, 48);
    std::unique_ptr<Grabber::Stream> stream = grabber.stream(region, 0);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->isHdr());
    const Grabber::StreamFrame first = stream->next(0, 30000);
    ASSERT_GE(first.number, 1u);
    EXPECT_EQ(first.image.size(), region.size());
    EXPECT_TRUE(solid(first.image, 0xCC5500));
    // The last picture again at once when the reader is behind it.
    EXPECT_EQ(stream->next(0, 0).number, first.number);
    const Grabber::StreamFrame second = stream->next(first.number, 30000);
    EXPECT_GT(second.number, first.number);
    display_.paintRoot({{right_, 0x112233}});
    Grabber::StreamFrame later = second;
    while (later.number && !solid(later.image, 0x112233))
        later = stream->next(later.number, 30000);
    EXPECT_TRUE(solid(later.image, 0x112233));
    stream.reset();
    // The worker is free again for grabs.
    EXPECT_FALSE(grabber.grab(nullptr, false).empty());
}

TEST_F(GrabberTest, StreamWaitsAreBoundedAndEndWithTheGrabber)
{
    auto grabber = std::make_unique<Grabber>();
    std::unique_ptr<Grabber::Stream> stream = grabber->stream(QRect(10, 10, 32, 32), 600000);
    ASSERT_NE(stream, nullptr);
    const Grabber::StreamFrame first = stream->next(0, 30000);
    ASSERT_GE(first.number, 1u);
    // The next grab is paced ten minutes away: a zero wait returns nothing at once.
    const Grabber::StreamFrame none = stream->next(first.number, 0);
    EXPECT_EQ(none.number, 0u);
    EXPECT_TRUE(none.image.isNull());
    // A reader waiting for it wakes empty-handed when the grabber ends the stream.
    auto waiting = std::async(std::launch::async, [&] { return stream->next(first.number, 600000); });
    grabber.reset();
    EXPECT_EQ(waiting.get().number, 0u);
    EXPECT_EQ(stream->next(first.number, 600000).number, 0u); // closed: no wait at all
    stream.reset();
}

TEST_F(GrabberTest, NoStreamForRegionsOffOneMonitor)
{
    Grabber grabber;
    const QRect screen = display_.screenRect();
    EXPECT_EQ(grabber.stream(QRect(screen.right() - 10, 10, 20, 20)), nullptr); // past the edge
    EXPECT_EQ(grabber.stream(QRect()), nullptr);
    EXPECT_EQ(grabber.stream(QRect(-100, -100, 10, 10)), nullptr);
    setenv("QUILLET_TEST_BITBLT_FRAMES", "1", 1);
    EXPECT_EQ(grabber.stream(QRect(10, 10, 20, 20)), nullptr);
}

TEST(GrabRegion, CopiesTheDesktop)
{
    XDisplay display;
    display.paintRoot({{display.screenRect(), 0x445566}});
    const QImage image = grabRegion(QRect(3, 4, 20, 10));
    EXPECT_EQ(image.size(), QSize(20, 10));
    EXPECT_TRUE(solid(image, 0x445566)) << std::hex << image.pixel(0, 0);
    EXPECT_TRUE(grabRegion(QRect()).isNull());
}

// Two RandR monitors side by side on the one screen.
class TwoMonitorGrabberTest : public GrabberTest {
protected:
    void TearDown() override
    {
        display_.deleteMonitor("left");
        display_.deleteMonitor("right");
        GrabberTest::TearDown();
    }
};

TEST_F(TwoMonitorGrabberTest, EachMonitorGrabsWithExactPixels)
{
    Grabber grabber;
    ASSERT_EQ(grabber.grab(nullptr, false).size(), 1u);
    // Monitors added between grabs are found by the next one.
    display_.setMonitor("left", left_, true);
    display_.setMonitor("right", right_, false);
    QString log;
    const std::vector<Grabber::Shot> shots = grabber.grab(&log, false);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].rect, left_);
    EXPECT_EQ(shots[1].rect, right_);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(shots[i].monitor, int(i));
        EXPECT_EQ(shots[i].image.size(), shots[i].rect.size());
        EXPECT_TRUE(matches(shots[i])) << i;
    }
    EXPECT_TRUE(log.startsWith(QStringLiteral("2 monitor(s) copied from the X server, ")));
    const QStringList said = messages();
    EXPECT_TRUE(said.contains(QStringLiteral("Screen capture: the monitors changed with no word of it; listed again")));
    EXPECT_TRUE(said.last().startsWith(QStringLiteral("Screen capture: prepared in ")));
    EXPECT_TRUE(said.last().endsWith(QStringLiteral(" ms (2 monitor(s), copies from the X server)")));

    // A stream takes the monitor that holds its region, and none spans both.
    EXPECT_NE(grabber.stream(QRect(right_.x() + 5, 5, 20, 20)), nullptr);
    EXPECT_EQ(grabber.stream(QRect(right_.x() - 10, 5, 20, 20)), nullptr);
}

// A grabber with a short bound on a busy machine may give up on real work:
// asked again, it gets there, since it skips what nobody waits for anymore.
std::vector<Grabber::Shot> settledGrab(Grabber& grabber)
{
    std::vector<Grabber::Shot> shots;
    for (int i = 0; i < 100 && shots.empty(); ++i)
        shots = grabber.grab(nullptr, false);
    return shots;
}

std::unique_ptr<Grabber::Stream> settledStream(Grabber& grabber, const QRect& region)
{
    std::unique_ptr<Grabber::Stream> stream;
    for (int i = 0; i < 100 && !stream; ++i)
        stream = grabber.stream(region, 0);
    return stream;
}

// Callers never wait for the worker longer than the grabber's bound.
TEST_F(GrabberTest, GrabsAndStreamsQueuedBehindAStreamGiveUp)
{
    Grabber grabber(300);
    std::unique_ptr<Grabber::Stream> stream = settledStream(grabber, QRect(10, 10, 32, 32));
    ASSERT_NE(stream, nullptr);
    clearMessages();
    EXPECT_TRUE(grabber.grab(nullptr, false).empty());
    EXPECT_EQ(grabber.stream(QRect(50, 50, 8, 8)), nullptr);
    const QStringList said = messages();
    EXPECT_TRUE(said.contains(QStringLiteral("Screen capture: the grabber did not answer within 300 ms; no pictures")));
    EXPECT_TRUE(said.contains(QStringLiteral("Screen capture: the grabber did not start a stream within 300 ms")));
    // The running stream serves on; once it is gone the worker is free again.
    EXPECT_GE(stream->next(0, 30000).number, 1u);
    stream.reset();
    EXPECT_FALSE(settledGrab(grabber).empty());
}

TEST_F(GrabberTest, StuckWorkerIsLeftToEndOnItsOwn)
{
    auto grabber = std::make_unique<Grabber>(300);
    std::unique_ptr<Grabber::Stream> stream = settledStream(*grabber, QRect(10, 10, 32, 32));
    ASSERT_NE(stream, nullptr);
    clearMessages();
    // A server that answers nothing: the stream's next grab never returns.
    screen_test::PrivateServer::freeze(true);
    EXPECT_EQ(stream->next(0, 300).number, 0u);
    stream.reset();
    grabber.reset();
    screen_test::PrivateServer::freeze(false);
    const QStringList said = messages();
    EXPECT_TRUE(
        said.contains(QStringLiteral("Screen capture: the stream did not end within 300 ms; left to end on its own")));
    EXPECT_TRUE(said.contains(
        QStringLiteral("Screen capture: the grabber's worker did not end within 300 ms; left to end on its own")));
    // The server answers again, and a new grabber works.
    Grabber next;
    EXPECT_FALSE(next.grab(nullptr, false).empty());
}

TEST_F(GrabberTest, LongCaptureTakesTheStreamsFrames)
{
    Grabber grabber;
    const QRect region(left_.x() + 200, 300, 50, 40);
    std::unique_ptr<scroll::FrameStream> stream = longCaptureStream(grabber, region);
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(stream->isHdr());
    const scroll::FrameStream::Frame first = stream->next(0, 30000);
    ASSERT_GE(first.sequence, 1u);
    EXPECT_EQ(first.picture.size(), region.size());
    EXPECT_TRUE(solid(first.picture, 0x336699));
    EXPECT_GT(stream->next(first.sequence, 30000).sequence, first.sequence);
    stream.reset();
    // None past the screen's edge: long capture copies such a region itself.
    EXPECT_EQ(longCaptureStream(grabber, QRect(right_.right() - 5, 10, 20, 20)), nullptr);
}
