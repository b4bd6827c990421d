/*
 * Hands formula requests from callers to one worker thread through a single slot guarded by a
 * mutex. typeset fills the slot and wakes the worker, which empties it, renders outside the lock
 * and runs the job.
 */
#include "capture/formula/formula_typesetter.h"

#include "qx/platform/thread_priority.h"

namespace qx::capture::formula {

// thread_ is declared last, so the mutex, the condition and the slot exist before work starts.
FormulaTypesetter::FormulaTypesetter()
    : thread_([this](std::stop_token stop) { work(stop); })
{
}

FormulaTypesetter::~FormulaTypesetter()
{
    {
        std::lock_guard lock(mutex_);
        // The wait in work still returns true after a stop while a request is there, so the slot
        // is emptied first.
        next_.reset();
    }
    thread_.request_stop();
    wake_.notify_all();
    thread_.join();
}

void FormulaTypesetter::typeset(const QString& latex, double pixelSize, const QColor& colour, Job job)
{
    {
        std::lock_guard lock(mutex_);
        next_ = Request{latex, pixelSize, colour, std::move(job)};
    }
    wake_.notify_all();
}

void FormulaTypesetter::work(std::stop_token stop)
{
    platform::setCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
    // The last layout with what it was made from; only this thread touches it.
    std::optional<Request> last;
    Rendered layout;
    std::unique_lock lock(mutex_);
    while (wake_.wait(lock, stop, [this] { return next_.has_value(); })) {
        Request request = std::move(*next_);
        next_.reset();
        lock.unlock();
        if (!last || last->latex != request.latex || last->pixelSize != request.pixelSize
            || last->colour != request.colour) {
            layout = Rendered();
            layout = render(request.latex, request.pixelSize, request.colour);
        }
        request.job(layout);
        // Frees what the job captured now, since the request is kept as `last` until the next one.
        request.job = nullptr;
        last = std::move(request);
        lock.lock();
    }
}

} // namespace qx::capture::formula
