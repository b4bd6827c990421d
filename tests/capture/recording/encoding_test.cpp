#include "capture/recording/encoder_speed.h"
#include "capture/recording/encoding_thread.h"
#include "capture/recording/failure.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace qx::capture::recording;

TEST(EncoderSpeed, TheSlowestPresetThatLeavesMostCoresFreeWithThreadsToSpare)
{
    // CPU seconds a 1920 x 1080 frame, as measured on a two-core machine.
    const std::vector<PresetCost> costs{{"ultrafast", 0.011}, {"superfast", 0.025}, {"veryfast", 0.038}};
    struct Case {
        int fps;
        int cores;
        const char* preset;
        int threads;
    } cases[] = {
        {60, 2, "ultrafast", 2}, // nothing fits in 0.8 cores; 1.3 cores of encoding at twice the cost
        {30, 2, "ultrafast", 2}, // superfast would take 1.56 of the 0.8 cores; 0.66 of encoding
        {5, 2, "veryfast", 1}, // 0.39 cores, 0.38 of them encoding
        {60, 8, "superfast", 7}, // veryfast would take 4.7 of the 3.2 cores; 3 of encoding
        {60, 1, "ultrafast", 1}, // nothing fits: the fastest, never more threads than cores
    };
    for (const Case& c : cases) {
        const EncoderSpeed speed = chooseEncoderSpeed(costs, 0.002, c.fps, c.cores);
        EXPECT_EQ(speed.preset, QString::fromLatin1(c.preset)) << c.fps << " fps on " << c.cores;
        EXPECT_EQ(speed.threads, c.threads) << c.fps << " fps on " << c.cores;
    }
    EXPECT_EQ(chooseEncoderSpeed({}, 0, 30, 4).preset, "ultrafast");
}

TEST(EncoderSpeed, MeasuringGivesAPresetAndThreadsThisMachineCanRun)
{
    const EncoderSpeed speed = measureEncoderSpeed(QSize(1920, 1080), 30, 80);
    EXPECT_TRUE(speed.preset == "ultrafast" || speed.preset == "superfast" || speed.preset == "veryfast")
        << speed.preset.toStdString();
    EXPECT_GE(speed.threads, 1);
    EXPECT_LE(speed.threads, QThread::idealThreadCount());
}

TEST(EncodingThread, RunsJobsInOrderAndThrowsTheFirstFailureOnceAtTheNextCall)
{
    std::mutex mutex;
    std::vector<std::string> done;
    const auto record = [&](std::string what) {
        return [&, what] {
            const std::lock_guard lock(mutex);
            done.push_back(what);
        };
    };
    EncodingThread thread;
    thread.postFrame(record("frame 1"));
    thread.post(record("sound 1"));
    thread.postFrame(record("frame 2"));
    thread.post(record("sound 2"));
    thread.drain();
    EXPECT_EQ(done, (std::vector<std::string>{"frame 1", "sound 1", "frame 2", "sound 2"}));

    // The failing frame waits until the sound after it is queued: a job that
    // has already failed throws from the very next call.
    std::promise<void> queued;
    thread.postFrame([ready = queued.get_future().share()] {
        ready.wait();
        throw Failure(QStringLiteral("write video"), 0x80004005);
    });
    thread.post(record("sound after the failure"));
    queued.set_value();
    thread.settle(); // waits whatever failed, and throws nothing
    try {
        thread.postFrame(record("frame after the failure"));
        FAIL() << "the failure was not thrown";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.step(), "write video");
        EXPECT_EQ(failure.hr(), 0x80004005u);
    }
    EXPECT_NO_THROW(thread.drain()); // once only, so that the file can still be finished
    EXPECT_EQ(done.size(), 4u); // nothing ran after the failure
}

TEST(EncodingThread, AFrameIsHandedOverOnlyOnceTheFrameBeforeItIsWritten)
{
    // The caller fills the next frame's buffer as soon as postFrame returns,
    // so the frame before it must be written by then.
    EncodingThread thread;
    std::atomic<bool> posting{false};
    std::atomic<bool> written{false};
    thread.postFrame([&] {
        while (!posting)
            QThread::yieldCurrentThread();
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the encoder at work
        written = true;
    });
    posting = true;
    thread.postFrame([] {});
    EXPECT_TRUE(written);
    thread.drain();
}
