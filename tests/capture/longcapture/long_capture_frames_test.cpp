// The real frame thread of a long capture, fed by a frame stream the test scripts.
#include "capture/longcapture/long_capture_frames.h"

#include "tests/capture/longcapture/event_loop.h"
#include "tests/capture/longcapture/synthetic_page.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qx::capture {
namespace {

using long_capture_test::application;
using long_capture_test::processUntil;

using Status = LongCapture::Status;

const QRect monitor(0, 0, 1920, 1080);
const QRect region(100, 200, SyntheticPage::width, SyntheticPage::viewHeight);

// The screen as the test shows it: the newest frame with a rising number.
struct Screen {
    // Guards frame and sequence together: the test writes both in show while a stream reads both
    // in next, so a number can't be paired with another picture.
    std::mutex lock;
    std::condition_variable changed;
    QImage frame;
    // Zero means nothing has been shown yet. A reader that passes lastSeen 0 therefore waits until
    // the first show raises this to 1.
    std::uint64_t sequence = 0;

    void show(const QImage& picture)
    {
        {
            // The lock ends with the inner block, before the notify, so a woken reader doesn't run
            // straight into a mutex still held here.
            std::lock_guard hold(lock);
            frame = picture;
            ++sequence;
        }
        changed.notify_all();
    }
};

class ScriptedStream final : public scroll::FrameStream {
public:
    explicit ScriptedStream(Screen& screen)
        : screen_(screen)
    {
    }
    // Hands out only the newest frame. With lastSeen 2 and sequence 5 the caller gets frame 5, and
    // 3 and 4 are gone. Tests that need each step stitched must wait for its effect before the
    // next show.
    Frame next(std::uint64_t lastSeen, int timeoutMs) override
    {
        std::unique_lock hold(screen_.lock);
        // The predicate covers a show that came before the wait as well as a spurious wakeup. A
        // negative timeout becomes 0, which just checks once and returns.
        screen_.changed.wait_for(
            hold, std::chrono::milliseconds(std::max(timeoutMs, 0)), [&] { return screen_.sequence > lastSeen; });
        // Timed out with nothing newer: an empty Frame says so.
        if (screen_.sequence <= lastSeen)
            return {};
        return {screen_.frame, screen_.sequence};
    }
    bool isHdr() const override { return false; }

private:
    // Not owned, so the Screen has to outlive each stream made on it.
    Screen& screen_;
};

struct Result {
    QImage picture;
    // Counted, not flagged, so that a second delivery or a second finish fails a test instead of
    // passing unnoticed.
    int deliveries = 0;
    int finishes = 0;
    QString report;
};

// Each test makes its LongCapture as a local, so the capture is destroyed before the screen and
// result that its callbacks and streams refer to.
class LongCaptureFramesTest : public ::testing::Test {
protected:
    void SetUp() override { application(); }

    LongCapture::Callbacks callbacks()
    {
        LongCapture::Callbacks c;
        c.deliver = [this](const QImage& picture, LongCapture::Output, QPoint) {
            result.picture = picture;
            ++result.deliveries;
        };
        c.copyText = [this](const QString& text) { result.report = text; };
        c.finished = [this] { ++result.finishes; };
        return c;
    }

    // The frame number lives in the Screen and not in the stream, so a stream made later still
    // finds the newest frame at once when asked with lastSeen 0.
    LongCapture::FrameLoop frames()
    {
        return longCaptureFrames([this](const QRect&) { return std::make_unique<ScriptedStream>(screen); });
    }

    Screen screen;
    Result result;
    const SyntheticPage page{2400};
};

TEST_F(LongCaptureFramesTest, ScrollingByHandGrowsThePictureThatFinishDelivers)
{
    LongCapture capture(nullptr, frames(), callbacks());
    screen.show(page.frame(0));
    capture.start(region, monitor, 1.0);
    ASSERT_TRUE(capture.isRunning());
    // The first frame is in once its preview is published.
    ASSERT_TRUE(processUntil([&] { return capture.hasPreview(); }));
    int last = 0;
    // Twenty steps of 45. Waiting for the exact height after each one keeps the next show from
    // replacing a frame that was not yet taken.
    for (int offset = 45; offset <= 900; offset += 45) {
        screen.show(page.frame(offset));
        const int height = page.expected(0, offset).height();
        ASSERT_TRUE(processUntil([&] { return capture.pictureHeight() == height; }))
            << "at " << offset << ": " << capture.pictureHeight() << " rows, not " << height;
        last = offset;
    }
    EXPECT_EQ(capture.status(), Status::Stitching);
    EXPECT_EQ(capture.hint(), LongCapture::Hint::Manual);

    // The report is read right after this call with no event processing between, so copyText has
    // to have run before it returns.
    capture.copyDiagnostics();
    EXPECT_TRUE(result.report.contains(u"frames: X11 screen stream")) << result.report.toStdString();
    EXPECT_TRUE(result.report.contains(QRegularExpression(QStringLiteral("\\nQuillet [^,\\n]+, Linux \\d[^\\n]*\\n"))))
        << result.report.toStdString();
    EXPECT_FALSE(result.report.contains(u"Windows")) << result.report.toStdString();
    // Frame 1 is the view at offset 0, so the first step, from 0 to 45, is frame 2.
    EXPECT_TRUE(result.report.contains(u"frame 2: appended, dy 45")) << result.report.toStdString();
    EXPECT_TRUE(result.report.contains(u"scrolling: none (manual)"));

    capture.finish();
    // The end of the run arrives through the event loop, so deliveries is read only after finished
    // was called.
    ASSERT_TRUE(processUntil([&] { return result.finishes == 1; }));
    ASSERT_EQ(result.deliveries, 1);
    const QImage expected = page.expected(0, last);
    // Equal sizes are asserted first because the loop below reads both pictures at the same
    // coordinates. Its mask drops the alpha byte, so only colour is compared.
    ASSERT_EQ(result.picture.size(), expected.size());
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            ASSERT_EQ(result.picture.pixel(x, y) & 0xffffff, expected.pixel(x, y) & 0xffffff) << x << "," << y;
}

TEST_F(LongCaptureFramesTest, EnterBeforeTheFirstFrameStillWaitsForIt)
{
    LongCapture capture(nullptr, frames(), callbacks());
    capture.start(region, monitor, 1.0);
    capture.finish();
    // The frame comes after the finish; the first-frame wait takes it.
    screen.show(page.frame(300));
    ASSERT_TRUE(processUntil([&] { return result.finishes == 1; }));
    ASSERT_EQ(result.deliveries, 1);
    EXPECT_EQ(result.picture.size(), region.size());
}

TEST_F(LongCaptureFramesTest, AChangedDirectionStartsThePictureOver)
{
    LongCapture capture(nullptr, frames(), callbacks());
    screen.show(page.frame(0));
    capture.start(region, monitor, 1.0);
    ASSERT_TRUE(processUntil([&] { return capture.hasPreview(); }));
    for (int offset : {60, 120, 180}) {
        screen.show(page.frame(offset));
        const int height = page.expected(0, offset).height();
        ASSERT_TRUE(processUntil([&] { return capture.pictureHeight() == height; }));
    }
    // No new frame is shown after this: the new picture has to start from the view at offset 180
    // that is already on the screen.
    capture.setHorizontal(true);
    // Sideways the picture counts columns: one frame's width again.
    ASSERT_TRUE(processUntil([&] { return capture.pictureHeight() == region.width(); }));
    EXPECT_TRUE(capture.horizontal());
    EXPECT_EQ(capture.status(), Status::Waiting);

    capture.finish();
    ASSERT_TRUE(processUntil([&] { return result.finishes == 1; }));
    ASSERT_EQ(result.deliveries, 1);
    EXPECT_EQ(result.picture.size(), region.size());
    // The size alone would not tell which view the new picture began with, so a pixel below the
    // header is compared with the view at 180.
    EXPECT_EQ(result.picture.pixel(5, SyntheticPage::header + 5), page.frame(180).pixel(5, SyntheticPage::header + 5));
}

TEST_F(LongCaptureFramesTest, CancelDeliversNothingAndAQuietScreenEndsWithoutAPicture)
{
    {
        LongCapture capture(nullptr, frames(), callbacks());
        screen.show(page.frame(0));
        capture.start(region, monitor, 1.0);
        ASSERT_TRUE(processUntil([&] { return capture.hasPreview(); }));
        screen.show(page.frame(60));
        ASSERT_TRUE(processUntil([&] { return capture.pictureHeight() == page.expected(0, 60).height(); }));
        // Cancelled with a picture that has already grown, so zero deliveries means it was
        // dropped, not that there was nothing to hand over.
        capture.cancel();
        ASSERT_TRUE(processUntil([&] { return result.finishes == 1; }));
        EXPECT_EQ(result.deliveries, 0);
    }
    // No first frame at all: the run ends by itself after its wait.
    Screen quiet;
    // The fixture's screen already holds frames and would serve one at once, hence a separate one.
    // It is declared before the capture so that it is destroyed after it.
    LongCapture capture(nullptr,
        longCaptureFrames([&quiet](const QRect&) { return std::make_unique<ScriptedStream>(quiet); }), callbacks());
    capture.start(region, monitor, 1.0);
    // The result is shared by both runs, so this second end makes the count 2.
    ASSERT_TRUE(processUntil([&] { return result.finishes == 2; }));
    EXPECT_EQ(result.deliveries, 0);
    EXPECT_FALSE(capture.isRunning());
}

TEST_F(LongCaptureFramesTest, ScrollingBackShowsBehindAndAStrangeFrameTurnsLostUntilOneFits)
{
    LongCapture capture(nullptr, frames(), callbacks());
    screen.show(page.frame(0));
    capture.start(region, monitor, 1.0);
    ASSERT_TRUE(processUntil([&] { return capture.hasPreview(); }));
    for (int offset : {60, 120, 180, 240}) {
        screen.show(page.frame(offset));
        const int height = page.expected(0, offset).height();
        ASSERT_TRUE(processUntil([&] { return capture.pictureHeight() == height; }));
    }
    // Back by more than the tolerance: the view shows rows already taken.
    screen.show(page.frame(150));
    ASSERT_TRUE(processUntil([&] { return capture.status() == Status::Behind; }));
    // A view that is nowhere in the picture: Lost once the grace time is over.
    QImage strange(region.size(), QImage::Format_RGB32);
    // A plain colour with light dots every 17 columns on every seventh row. The start column
    // shifts from row to row: 0 for y 0, 6 for y 7 (91 % 17), 12 for y 14.
    strange.fill(qRgb(30, 90, 160));
    for (int y = 0; y < strange.height(); y += 7)
        for (int x = (y * 13) % 17; x < strange.width(); x += 17)
            strange.setPixel(x, y, qRgb(250, 250, 250));
    screen.show(strange);
    ASSERT_TRUE(processUntil([&] { return capture.status() == Status::Lost; }));
    EXPECT_EQ(capture.hint(), LongCapture::Hint::Reconnect);
    // Back onto the page: the status leaves Lost and the picture goes on growing.
    screen.show(page.frame(200));
    // Offset 200 lies within the 0 to 240 already covered and adds no rows, so the status is
    // awaited here and not the height. Offset 300 then goes 60 past the furthest view.
    ASSERT_TRUE(processUntil([&] { return capture.status() != Status::Lost; }));
    screen.show(page.frame(300));
    const int height = page.expected(0, 300).height();
    // The full height from 0 to 300 shows that the detour neither lost nor doubled rows.
    ASSERT_TRUE(processUntil([&] { return capture.pictureHeight() == height; }));
    EXPECT_EQ(capture.status(), Status::Stitching);
    EXPECT_EQ(capture.hint(), LongCapture::Hint::Manual);
    capture.cancel();
    ASSERT_TRUE(processUntil([&] { return result.finishes == 1; }));
}

TEST_F(LongCaptureFramesTest, TheScrollDumpKeepsEveryStitchedFrameAndItsStep)
{
    QTemporaryDir root;
    // Set before the capture is made and cleared right after start, so the variable must have been
    // read by then and does not reach later tests.
    qputenv("QUILLET_SCROLL_DUMP", QFile::encodeName(root.path()));
    LongCapture capture(nullptr, frames(), callbacks());
    screen.show(page.frame(0));
    capture.start(region, monitor, 1.0);
    qunsetenv("QUILLET_SCROLL_DUMP");
    ASSERT_TRUE(processUntil([&] { return capture.hasPreview(); }));
    screen.show(page.frame(50));
    ASSERT_TRUE(processUntil([&] { return capture.pictureHeight() == page.expected(0, 50).height(); }));
    capture.finish();
    // The files are looked at only after the run has ended.
    ASSERT_TRUE(processUntil([&] { return result.finishes == 1; }));

    const QStringList runs = QDir(root.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(runs.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{8}-\\d{6}$")).match(runs[0]).hasMatch())
        << runs[0].toStdString();
    const QDir run(QDir(root.path()).filePath(runs[0]));
    // A missing or unreadable file loads as a null image of size 0x0, so this also checks that the
    // file exists.
    EXPECT_EQ(QImage(run.filePath(QStringLiteral("frame_0001.png"))).size(), region.size());
    EXPECT_EQ(QImage(run.filePath(QStringLiteral("frame_0002.png"))).size(), region.size());
    QFile steps(run.filePath(QStringLiteral("steps.txt")));
    ASSERT_TRUE(steps.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(steps.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One header line and a line for each of the two frames; the checks below index up to
    // lines[2].
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("# region 320x240, ignore right 16 px, scale 1"));
    // The first frame has nothing to be matched against, so its whole line is fixed. The second
    // has a measured score, so only the part before it is compared.
    EXPECT_EQ(lines[1], QStringLiteral("0001 appended dy 0 score 0.000 votes 0 height 240 bands 0/0 expect 0"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("0002 appended dy 50 score "))) << lines[2].toStdString();
}

} // namespace
} // namespace qx::capture
