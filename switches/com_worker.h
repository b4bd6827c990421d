#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace qx::switchplugin {

// The one thread that runs every back-end call touching the system, one job
// at a time in posting order. Started by the first post; on destruction the
// job under way finishes, queued jobs are dropped, the final job runs.
class ComWorker {
public:
    using Job = std::function<void()>;

    explicit ComWorker(Job finalJob);
    ~ComWorker();
    ComWorker(const ComWorker&) = delete;
    ComWorker& operator=(const ComWorker&) = delete;

    std::stop_token stopToken() const { return stop_.get_token(); }
    // Queues a job; a job posted after stop is dropped.
    void post(Job job);

private:
    void run();

    Job final_;
    std::stop_source stop_;
    std::deque<Job> queue_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::thread thread_;
};

} // namespace qx::switchplugin
