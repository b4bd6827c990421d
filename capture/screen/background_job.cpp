/*
 * Claims a shared flag, runs the job on a detached thread and clears the flag when the job ends or
 * no thread could be made.
 */
#include "capture/screen/background_job.h"

#include "qx/platform/thread_priority.h"

#include <QDebug>

#include <system_error>
#include <thread>

namespace qx::capture {

bool BackgroundJob::start(std::function<void()> job)
{
    // exchange tests and claims in one step, so of two racing callers only one passes.
    if (running_->exchange(true))
        return false;
    try {
        std::thread([running = running_, job = std::move(job)] {
            platform::setCurrentThreadPriority(platform::ThreadPriority::Lowest);
            try {
                job();
            } catch (...) {
                qWarning("Screen capture: a background job ended with an exception");
            }
            running->store(false);
        }).detach();
    } catch (const std::system_error&) {
        running_->store(false);
        return false;
    }
    return true;
}

} // namespace qx::capture
