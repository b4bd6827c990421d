/*
 * Drives LongCapture with a scripted frame loop and callbacks that record what they receive. The
 * loop blocks until the run's stop is set, while the test goes on to call finish(), cancel() or
 * exportTo(), so the two run on different threads. Snapshots and completions come back through the
 * event loop, which is why the tests wait with processUntil before checking results. A run ends
 * with the finished callback, preceded by a delivery only when there is a picture.
 */
#include "capture/longcapture/long_capture.h"

#include "capture/settings/event_log.h"
#include "tests/capture/longcapture/event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace qx::capture {
namespace {

using long_capture_test::application;
using long_capture_test::processUntil;

using Hint = LongCapture::Hint;
using Output = LongCapture::Output;

const QRect monitor(0, 0, 1920, 1080);
// The tests read these numbers back: 300 is the picture's height before the first snapshot, 400
// its extent when scrolling sideways, and (100, 200) the corner given to deliver.
const QRect region(100, 200, 400, 300);

// Waits for the run to be stopped, then ends it as a frame thread does.
void waitForStop(LongCapture::Run& run)
{
    // Zero means still running. stitchingLoop treats 2 as cancelled and other nonzero values as
    // finished.
    while (run.stop == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

struct Delivered {
    int deliveries = 0;
    // Tests wait on this count, since finished is called after cancelled and failed runs too.
    int finishes = 0;
    QImage picture;
    Output output = Output::Edit;
    QPoint topLeft;
    QStringList notices;
    QStringList copied;
};

// The callbacks hold a reference to d, so it must outlive the capture. The fixture's member does,
// as each capture is a local of a test body.
LongCapture::Callbacks recordInto(Delivered& d)
{
    LongCapture::Callbacks callbacks;
    callbacks.deliver = [&d](const QImage& picture, Output output, QPoint topLeft) {
        ++d.deliveries;
        d.picture = picture;
        d.output = output;
        d.topLeft = topLeft;
    };
    callbacks.copyText = [&d](const QString& text) { d.copied << text; };
    callbacks.finished = [&d] { ++d.finishes; };
    callbacks.notify = [&d](const QString& message) { d.notices << message; };
    return callbacks;
}

// A frame loop that publishes one snapshot and delivers a picture of the
// region's size when the run is finished, nothing when it is cancelled.
void stitchingLoop(LongCapture& capture, LongCapture::Run& run)
{
    // The 900 becomes pictureHeight(), the image's 26 x 34 previewSize(), and the last value
    // hint().
    capture.postSnapshot(
        {LongCapture::Status::Stitching, 900, true, true, false, Hint::Auto}, QImage(26, 34, QImage::Format_RGB32));
    waitForStop(run);
    // A null picture ends the run without a delivery; only finished is called.
    if (run.stop == 2) {
        capture.postComplete(QImage(), QStringLiteral("cancelled"));
        return;
    }
    // As wide as the region and 900 high, so the standard region gives the 400 x 900 that the Pin
    // test expects.
    QImage picture(run.region.width(), 900, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    capture.postComplete(picture, QStringLiteral("finished"));
}

class LongCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { application(); }
    Delivered delivered;
};

TEST_F(LongCaptureTest, ExportToPinDeliversThePictureAtTheRegionsCorner)
{
    LongCapture capture(nullptr, stitchingLoop, recordInto(delivered));
    capture.setAutoScroll(true);
    capture.start(region, monitor, 1.25);
    ASSERT_TRUE(capture.isRunning());
    EXPECT_EQ(capture.hint(), Hint::Auto);
    EXPECT_EQ(capture.pictureHeight(), 300);
    // The height of 300 checked above relies on the loop's snapshot not taking effect before
    // events are processed here.
    ASSERT_TRUE(processUntil([&] { return capture.status() == LongCapture::Status::Stitching; }));
    EXPECT_EQ(capture.pictureHeight(), 900);
    EXPECT_TRUE(capture.partial());
    EXPECT_TRUE(capture.hasPreview());
    EXPECT_EQ(capture.previewSize(), QSize(26, 34));

    capture.exportTo(static_cast<int>(Output::Pin));
    capture.exportTo(static_cast<int>(Output::Copy)); // already stopping: no change
    ASSERT_TRUE(processUntil([&] { return delivered.finishes == 1; }));
    EXPECT_EQ(delivered.deliveries, 1);
    EXPECT_EQ(delivered.output, Output::Pin);
    EXPECT_EQ(delivered.topLeft, region.topLeft());
    EXPECT_EQ(delivered.picture.size(), QSize(400, 900));
    EXPECT_FALSE(capture.isRunning());
    EXPECT_FALSE(capture.hasPreview());
}

// The values 4 and -1 must not set the stop, or the run would end with their output before
// finish() is called.
TEST_F(LongCaptureTest, ExportOutsideTheListChangesNothing)
{
    LongCapture capture(nullptr, stitchingLoop, recordInto(delivered));
    capture.start(region, monitor, 1.0);
    capture.exportTo(4);
    capture.exportTo(-1);
    EXPECT_TRUE(capture.isRunning());
    capture.finish();
    ASSERT_TRUE(processUntil([&] { return delivered.finishes == 1; }));
    EXPECT_EQ(delivered.output, Output::Edit);
}

TEST_F(LongCaptureTest, CancelAndFailureDeliverNothing)
{
    {
        LongCapture capture(nullptr, stitchingLoop, recordInto(delivered));
        capture.start(region, monitor, 1.0);
        capture.cancel();
        // If finish() replaced the stop that cancel() set, the loop would take its picture branch
        // and deliver.
        capture.finish(); // the stop is set: nothing more
        ASSERT_TRUE(processUntil([&] { return delivered.finishes == 1; }));
        EXPECT_EQ(delivered.deliveries, 0);
        EXPECT_TRUE(delivered.notices.isEmpty());
    }
    {
        // The exception leaves the loop on its own thread, where nothing else would catch it, so
        // LongCapture must turn it into one notice and a normal finish. The recorder is shared
        // with the block above, hence the second finish.
        LongCapture failing(
            nullptr, [](LongCapture&, LongCapture::Run&) { throw std::runtime_error("no memory"); },
            recordInto(delivered));
        failing.start(region, monitor, 1.0);
        ASSERT_TRUE(processUntil([&] { return delivered.finishes == 2; }));
        EXPECT_EQ(delivered.deliveries, 0);
        ASSERT_EQ(delivered.notices.size(), 1);
        EXPECT_EQ(delivered.notices[0], QString::fromUtf8("无法生成长截图。请检查可用内存和系统临时文件夹的剩余空间"));
    }
}

TEST_F(LongCaptureTest, SmallRegionsAndRegionsOffTheMonitorDoNotStart)
{
    LongCapture capture(nullptr, stitchingLoop, recordInto(delivered));
    // The width is ample, so the 47 rows alone keep the run from starting.
    capture.start(QRect(10, 10, 400, 47), monitor, 1.0);
    EXPECT_FALSE(capture.isRunning());
    // Size is judged after clipping to the monitor: 1920 - 1900 leaves 20 columns of the 400.
    capture.start(QRect(1900, 10, 400, 400), monitor, 1.0); // 20 px wide on its monitor
    EXPECT_FALSE(capture.isRunning());
    capture.start(region, QRect(), 1.0);
    EXPECT_FALSE(capture.isRunning());
    EXPECT_EQ(capture.hint(), Hint::None);
}

TEST_F(LongCaptureTest, ChoicesCarryOverToTheNextRun)
{
    LongCapture capture(nullptr, stitchingLoop, recordInto(delivered));
    capture.setHorizontal(true); // idle: the choice waits for the next run
    capture.cycleAutoScrollSpeed();
    EXPECT_EQ(capture.autoScrollSpeed(), LongCapture::Speed::Fast);
    capture.start(region, monitor, 1.0);
    // Sideways, the picture's "height" is its length along the scrolling direction.
    EXPECT_EQ(capture.pictureHeight(), 400); // the region's width
    EXPECT_EQ(capture.previewBox(), QSize(340, 220));
    // Auto-scroll is off, and no events have been processed since start(), so the Auto hint in the
    // loop's snapshot has not replaced this one.
    EXPECT_EQ(capture.hint(), Hint::Manual);
    EXPECT_EQ(capture.hintText(), QString::fromUtf8("在区域内向左或向右滚动（Shift+滚轮），滚完按 Enter 或点“完成”"));
    capture.cancel();
    ASSERT_TRUE(processUntil([&] { return delivered.finishes == 1; }));
}

TEST_F(LongCaptureTest, CopiedHintReturnsToTheLatestHint)
{
    LongCapture capture(nullptr, stitchingLoop, recordInto(delivered));
    capture.start(region, monitor, 1.0);
    // Waiting here makes Auto, not the Manual hint of the start, the one to come back after
    // Copied.
    ASSERT_TRUE(processUntil([&] { return capture.hint() == Hint::Auto; })); // the loop's snapshot
    capture.copyDiagnostics();
    // This copy comes while Copied is showing. Remembering the current hint again would save
    // Copied itself, and the hint would never leave it.
    capture.copyDiagnostics();
    EXPECT_EQ(capture.hint(), Hint::Copied);
    ASSERT_EQ(delivered.copied.size(), 2);
    EXPECT_TRUE(delivered.copied[0].startsWith("Quillet long screenshot diagnostics\n"));
    ASSERT_TRUE(processUntil([&] { return capture.hint() != Hint::Copied; }));
    EXPECT_EQ(capture.hint(), Hint::Auto); // not Copied: the second copy kept the hint from before
    capture.cancel();
    ASSERT_TRUE(processUntil([&] { return delivered.finishes == 1; }));
}

TEST_F(LongCaptureTest, TheReportGoesToTheEventLogInParts)
{
    QTemporaryDir data;
    diagnostics::open(data.path());
    LongCapture capture(
        nullptr,
        [](LongCapture& c, LongCapture::Run& run) {
            {
                // The run's diagnostics are shared with the capture's side, so the loop writes
                // them under the run's lock.
                std::lock_guard lock(run.lock);
                for (int i = 0; i < 300; ++i)
                    run.diagnostics.event(i, QStringLiteral("event %1 with some words to make it long").arg(i));
            }
            waitForStop(run);
            c.postComplete(QImage(), QStringLiteral("cancelled"));
        },
        recordInto(delivered));
    capture.start(region, monitor, 1.0);
    capture.cancel();
    ASSERT_TRUE(processUntil([&] { return delivered.finishes == 1; }));
    // Entries must be on disk before the file is read below.
    ASSERT_TRUE(diagnostics::flush(5000));
    diagnostics::open(QString());

    QFile log(data.path() + "/diagnostics/events.jsonl");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    QString joined;
    int parts = 0;
    for (const QByteArray& line : log.readAll().split('\n')) {
        // The empty piece after the last line break parses to an empty object and is skipped by
        // the event check.
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        if (entry.value("event").toString() != "long-capture")
            continue;
        const QJsonObject details = entry.value("details").toObject();
        ++parts;
        // Parts count from 1 and must appear in order, since joining their texts in file order has
        // to restore the report.
        EXPECT_EQ(details.value("part").toInt(), parts);
        EXPECT_GT(details.value("of").toInt(), 1);
        joined += details.value("text").toString();
    }
    EXPECT_GT(parts, 1);
    EXPECT_TRUE(joined.startsWith("Quillet long screenshot diagnostics\n"));
    // The last of the 300 events is there, so splitting did not cut off the report's end.
    EXPECT_TRUE(joined.contains("event 299 with some words"));
}

TEST_F(LongCaptureTest, DestroyingDuringARunCancelsIt)
{
    {
        LongCapture capture(nullptr, stitchingLoop, recordInto(delivered));
        // Leaving the block destroys the capture while the loop still waits. The destructor has to
        // set the stop, or the loop would wait forever.
        capture.start(region, monitor, 1.0);
    }
    // Gives anything still queued from the run its chance: no callback may fire once the capture
    // is gone.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.deliveries, 0);
    EXPECT_EQ(delivered.finishes, 0);
}

} // namespace
} // namespace qx::capture
