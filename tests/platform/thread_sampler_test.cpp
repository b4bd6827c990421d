#include "qx/platform/thread_sampler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace qx::platform;

namespace {

// A thread that waits until told to end, with its id and a long name.
class Sleeper {
public:
    Sleeper()
        : thread_([this] {
            setCurrentThreadName("Quillet settings writer");
            std::unique_lock lock(mutex_);
            id_ = currentThreadId();
            ready_.notify_all();
            ready_.wait(lock, [this] { return done_; });
        })
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return id_ != 0; });
    }
    ~Sleeper()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ready_.notify_all();
        thread_.join();
    }
    ThreadId id() const { return id_; }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    ThreadId id_ = 0;
    bool done_ = false;
    std::thread thread_;
};

} // namespace

TEST(ThreadSampler, NamesAndStacksOfOtherThreads)
{
    Sleeper sleeper;
    EXPECT_EQ(threadName(sleeper.id()), "Quillet settings writer");
    const std::vector<ThreadId> ids = threadIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), sleeper.id()), ids.end());

    const std::vector<std::uintptr_t> frames = sampleStack(sleeper.id());
    ASSERT_FALSE(frames.empty());
    EXPECT_LE(frames.size(), 48u);
    // Waiting in the C library, called from this program.
    EXPECT_EQ(symbolize(frames[0]).rfind("libc.so.6+", 0), 0u) << symbolize(frames[0]);
    bool ownFrame = false;
    for (std::uintptr_t frame : frames)
        ownFrame = ownFrame || symbolize(frame).rfind("platform_test+", 0) == 0;
    EXPECT_TRUE(ownFrame);

    EXPECT_TRUE(sampleStack(currentThreadId()).empty());
    EXPECT_TRUE(sampleStack(999999999).empty());
    EXPECT_EQ(symbolize(0x10), "0x10");
}

TEST(ThreadSampler, CpuTimesGrowWithWork)
{
    std::atomic<ThreadId> id{0};
    std::atomic<bool> stop{false};
    std::thread busy([&] {
        id = currentThreadId();
        while (!stop)
            ;
    });
    while (id == 0)
        ;
    const std::int64_t processBefore = processCpuMs();
    const std::int64_t threadBefore = threadCpuMs(id);
    // On a busy machine the thread may wait for a processor: give it time.
    // Thread times count in clock ticks, so the wait asks for two ticks more.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (threadCpuMs(id) - threadBefore < 70 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(threadCpuMs(id) - threadBefore, 70);
    EXPECT_GE(processCpuMs() - processBefore, 50);
    stop = true;
    busy.join();
}
