#include "capture/recording/click_stream.h"

#include "capture/recording/recording_clock.h"

#include <algorithm>

namespace qx::capture::recording {

void ClickStream::add(QPoint point, bool secondary, std::int64_t time)
{
    if (!region_.contains(point))
        return;
    if (time == 0)
        time = clockNow();
    std::lock_guard lock(mutex_);
    if (time < startTime_)
        return;
    if (pending_.count == 16) {
        std::move(pending_.clicks.begin() + 1, pending_.clicks.end(), pending_.clicks.begin());
        --pending_.count;
    }
    const QPoint local = point - region_.topLeft();
    pending_.clicks[static_cast<std::size_t>(pending_.count++)] = {local.x(), local.y(), time, secondary};
}

void ClickStream::start(std::int64_t time)
{
    std::lock_guard lock(mutex_);
    pending_.count = 0;
    startTime_ = time;
}

ClickBatch ClickStream::snapshot()
{
    std::lock_guard lock(mutex_);
    ClickBatch batch = pending_;
    pending_.count = 0;
    return batch;
}

} // namespace qx::capture::recording
