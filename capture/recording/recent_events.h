#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>

namespace qx::capture::recording {

// A mutex-guarded queue of the newest `Capacity` events, oldest first, that
// snapshots empty; events stamped before the start time are dropped.
template <typename Event, std::size_t Capacity> class RecentEvents {
public:
    struct Batch {
        std::array<Event, Capacity> items{};
        std::int64_t count = 0;
    };

    void add(const Event& event)
    {
        std::lock_guard lock(mutex_);
        if (event.time < startTime_)
            return;
        if (pending_.count == static_cast<std::int64_t>(Capacity)) {
            std::move(pending_.items.begin() + 1, pending_.items.end(), pending_.items.begin());
            --pending_.count;
        }
        pending_.items[static_cast<std::size_t>(pending_.count++)] = event;
    }

    // Empties the queue; events stamped before `time` are dropped from now on.
    void start(std::int64_t time)
    {
        std::lock_guard lock(mutex_);
        pending_.count = 0;
        startTime_ = time;
    }

    // The pending events; empties the queue.
    Batch snapshot()
    {
        std::lock_guard lock(mutex_);
        Batch batch = pending_;
        pending_ = Batch();
        return batch;
    }

private:
    std::mutex mutex_;
    Batch pending_;
    std::int64_t startTime_ = 0;
};

} // namespace qx::capture::recording
