/*
 * Runs posted jobs one after another on a single thread that the first post() starts. The queue
 * and the stop request share one mutex, so no job is queued once the destructor has asked for the
 * stop. run() then leaves its loop and runs the final job on the same thread; if nothing was ever
 * posted, there is no thread and the final job does not run.
 */
#include "switches/com_worker.h"

#include <QtCore/QDebug>

#include <exception>

namespace qx::switchplugin {

namespace {

// An exception leaving the thread's function would end the process, so it is logged and the next
// job runs.
void runGuarded(const ComWorker::Job& job)
{
    try {
        job();
    } catch (const std::exception& failure) {
        qWarning("ComWorker: a job failed: %s", failure.what());
    } catch (...) {
        qWarning("ComWorker: a job failed");
    }
}

} // namespace

ComWorker::ComWorker(Job finalJob)
    : final_(std::move(finalJob))
{
}

ComWorker::~ComWorker()
{
    {
        std::lock_guard lock(mutex_);
        stop_.request_stop();
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void ComWorker::post(Job job)
{
    {
        std::lock_guard lock(mutex_);
        if (stop_.stop_requested())
            return;
        queue_.push_back(std::move(job));
        if (!thread_.joinable())
            thread_ = std::thread(&ComWorker::run, this);
    }
    wake_.notify_one();
}

void ComWorker::run()
{
    const std::stop_token token = stop_.get_token();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, token, [this] { return !queue_.empty(); });
            // Checked before the queue is touched, so jobs still waiting at the stop are dropped.
            if (token.stop_requested())
                break;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs without the lock, so a job may itself post another.
        runGuarded(job);
    }
    if (final_)
        runGuarded(final_);
}

} // namespace qx::switchplugin
