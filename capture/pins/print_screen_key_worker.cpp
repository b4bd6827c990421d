/*
 * Runs jobs one by one on a thread and brings their answers back through a queue. The worker and
 * its thread share State, so a job that outlasts the worker still has a valid lock and queue.
 * Posted calls and finish() both empty the queue through answer().
 */
#include "capture/pins/print_screen_key_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace qx::capture {

struct PrintScreenKeyWorker::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::deque<Answer> answers;
    bool running = false;
    bool stop = false;
    PrintScreenKeyWorker* owner = nullptr; // null once the worker is gone

    // A job leaves the queue before it runs, so an empty queue alone doesn't mean idle.
    bool idle() const { return jobs.empty() && !running; }
};

PrintScreenKeyWorker::PrintScreenKeyWorker()
    : state_(std::make_shared<State>())
{
    state_->owner = this;
    // Captures the state, not this: the thread may be detached and outlive the worker.
    thread_ = std::thread([state = state_] {
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->changed.wait(lock, [&] { return state->stop || !state->jobs.empty(); });
            if (state->jobs.empty())
                return;
            Job job = std::move(state->jobs.front());
            state->jobs.pop_front();
            state->running = true;
            lock.unlock();
            Answer reply = job();
            // Frees what the job captured while the lock is not held.
            job = nullptr;
            lock.lock();
            state->running = false;
            if (state->owner) {
                state->answers.push_back(std::move(reply));
                PrintScreenKeyWorker* owner = state->owner;
                // Posted under the lock: the destructor must take it to clear owner, so receiver_
                // still exists here.
                QMetaObject::invokeMethod(
                    &owner->receiver_, [owner] { owner->answer(); }, Qt::QueuedConnection);
            } else {
                // Dropped without the lock: an answer may own what must not be freed under it.
                lock.unlock();
                reply = nullptr;
                lock.lock();
            }
            state->changed.notify_all();
        }
    });
}

PrintScreenKeyWorker::~PrintScreenKeyWorker()
{
    // Declared outside the locked block, so the dropped jobs are destroyed after the lock is
    // released.
    std::deque<Job> dropped;
    bool running = false;
    {
        const std::lock_guard lock(state_->mutex);
        state_->owner = nullptr;
        state_->stop = true;
        dropped.swap(state_->jobs);
        running = state_->running;
        state_->changed.notify_all();
    }
    // A running job could take long, so it isn't waited for.
    if (running)
        thread_.detach();
    else
        thread_.join();
}

void PrintScreenKeyWorker::run(Job job)
{
    const std::lock_guard lock(state_->mutex);
    state_->jobs.push_back(std::move(job));
    state_->changed.notify_all();
}

bool PrintScreenKeyWorker::finish(std::chrono::milliseconds limit)
{
    bool done = false;
    {
        std::unique_lock lock(state_->mutex);
        done = state_->changed.wait_for(lock, limit, [&] { return state_->idle(); });
    }
    // Calls already posted for these answers later find the queue empty and return.
    answer();
    return done;
}

void PrintScreenKeyWorker::answer()
{
    for (;;) {
        Answer next;
        {
            // Locked for the take alone, so an answer may itself call run().
            const std::lock_guard lock(state_->mutex);
            if (state_->answers.empty())
                return;
            next = std::move(state_->answers.front());
            state_->answers.pop_front();
        }
        if (next)
            next();
    }
}

} // namespace qx::capture
