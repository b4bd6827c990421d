#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace qx::capture::recording {

// Runs the writes of one file on a thread of its own, in the order they are
// given, so that the next frame is read while the last one encodes. At most
// one frame is queued or running at a time; sound blocks queue freely. The
// first job that throws stops every later one, and its exception is thrown
// again, once, from the next call.
class EncodingThread {
public:
    EncodingThread();
    // Runs what is queued, then ends.
    ~EncodingThread();
    EncodingThread(const EncodingThread&) = delete;
    EncodingThread& operator=(const EncodingThread&) = delete;

    // Waits until the frame given before has been written, then queues this one.
    void postFrame(std::function<void()> job);
    // Queues a job without waiting.
    void post(std::function<void()> job);
    // Waits until every job has run; throws as the other calls do.
    void drain();
    // Waits until every job has run, whatever failed.
    void settle();

    // Time spent running jobs, in 100-ns ticks of the recording clock.
    std::int64_t busyTicks() const;

private:
    struct Job {
        std::function<void()> run;
        bool frame = false;
    };
    void enqueue(Job job, bool waitForFrame);
    void work();
    void rethrow();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool running_ = false; // a job is running
    int frames_ = 0; // frames queued or running
    bool ending_ = false;
    std::exception_ptr failure_;
    bool reported_ = false; // failure_ was thrown to the caller
    std::int64_t busy_ = 0;
    std::thread thread_;
};

} // namespace qx::capture::recording
