#pragma once

// The PrtScn key's reads and writes, which read files, call the session bus
// and wait for the desktop to reload, run one after another on a thread of
// their own. A job gives back an answer that runs afterwards on the thread
// that made the worker, in the order the jobs were given.

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace qx::capture {

class PrintScreenKeyWorker {
public:
    using Answer = std::function<void()>;
    using Job = std::function<Answer()>;

    PrintScreenKeyWorker();
    // Jobs not begun are dropped; one that still runs ends by itself, its answer unheard.
    ~PrintScreenKeyWorker();
    PrintScreenKeyWorker(const PrintScreenKeyWorker&) = delete;
    PrintScreenKeyWorker& operator=(const PrintScreenKeyWorker&) = delete;

    void run(Job job);
    // Waits up to `limit` for every job given so far, then runs the answers
    // that came, now; false when time ran out first.
    bool finish(std::chrono::milliseconds limit);

private:
    struct State;
    void answer();

    std::shared_ptr<State> state_;
    QObject receiver_; // answers are posted to it, and dropped with it
    std::thread thread_;
};

} // namespace qx::capture
