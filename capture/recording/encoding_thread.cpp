/*
 * Runs queued jobs in order on one worker thread, with one mutex guarding the shared state and one
 * condition variable for both sides. Callers enter through enqueue(), which may wait for the
 * earlier frame; work() takes jobs from the front and runs them unlocked. A thrown exception is
 * stored and handed to a caller by rethrow(), which must be called with the mutex held.
 */
#include "capture/recording/encoding_thread.h"

#include "capture/recording/recording_clock.h"

namespace qx::capture::recording {

EncodingThread::EncodingThread()
    : thread_([this] { work(); })
{
}

EncodingThread::~EncodingThread()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void EncodingThread::rethrow()
{
    if (failure_ && !reported_) {
        reported_ = true;
        std::rethrow_exception(failure_);
    }
}

void EncodingThread::enqueue(Job job, bool waitForFrame)
{
    std::unique_lock lock(mutex_);
    // A failure also ends the wait, so that rethrow() can report it without waiting for the queue
    // to empty.
    if (waitForFrame)
        changed_.wait(lock, [this] { return frames_ == 0 || failure_; });
    rethrow();
    if (job.frame)
        ++frames_;
    jobs_.push_back(std::move(job));
    lock.unlock();
    changed_.notify_all();
}

void EncodingThread::postFrame(std::function<void()> job)
{
    enqueue({std::move(job), true}, true);
}

void EncodingThread::post(std::function<void()> job)
{
    enqueue({std::move(job), false}, false);
}

void EncodingThread::drain()
{
    settle();
    const std::lock_guard lock(mutex_);
    rethrow();
}

void EncodingThread::settle()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.empty() && !running_; });
}

std::int64_t EncodingThread::busyTicks() const
{
    const std::lock_guard lock(mutex_);
    return busy_;
}

void EncodingThread::work()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !jobs_.empty() || ending_; });
        // Ending alone does not stop the loop: it returns once the queue is empty as well.
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // After a failure the remaining jobs are taken off without being run, so settle() and the
        // destructor still finish.
        if (!failure_) {
            running_ = true;
            lock.unlock();
            const std::int64_t started = clockNow();
            std::exception_ptr thrown;
            try {
                job.run();
            } catch (...) {
                thrown = std::current_exception();
            }
            const std::int64_t spent = clockNow() - started;
            lock.lock();
            running_ = false;
            busy_ += spent;
            if (thrown && !failure_)
                failure_ = thrown;
        }
        // Counted down for skipped frames too; otherwise frames_ would stay above zero.
        if (job.frame)
            --frames_;
        lock.unlock();
        changed_.notify_all();
        lock.lock();
    }
}

} // namespace qx::capture::recording
