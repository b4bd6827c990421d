#pragma once

// Work that must never take the processor from a capture (the page work
// around it): a job runs on a detached thread of its own at the lowest
// priority, one job at a time; a job offered while another still runs is
// not started. An exception thrown by a job ends only that job.

#include <atomic>
#include <functional>
#include <memory>

namespace qx::capture {

class BackgroundJob {
public:
    // False, and the job is dropped, while an earlier job still runs.
    bool start(std::function<void()> job);
    bool running() const { return running_->load(); }

private:
    // Shared with the thread, which may outlive this object.
    std::shared_ptr<std::atomic<bool>> running_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace qx::capture
