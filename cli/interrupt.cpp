/*
 * Turns the first control event into a flag that wakes sleepers, then repeats the hook until
 * signalFinished is called or the passes run out and the process exits. Flag, hook and both
 * condition variables live in one shared state.
 */
#include "cli/interrupt.h"

#include "qx/platform/console.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <unistd.h>

namespace qx::cli {

namespace {

struct InterruptState {
    std::atomic<bool> flag{false};
    std::mutex eventLock;
    std::condition_variable cancelled;
    std::condition_variable finished;
    bool finishedSet = false;
    std::mutex hookLock;
    std::function<void()> hook;
};

InterruptState& state()
{
    static InterruptState instance;
    return instance;
}

} // namespace

void installInterruptHandler()
{
    // Builds the shared state before an event can arrive.
    state();
    platform::installControlHandler([](int) { onConsoleControl(); });
}

void onConsoleControl()
{
    InterruptState& s = state();
    if (s.flag.exchange(true))
        return;
    {
        // Taking the lock keeps the wake-up from falling between a sleeper's check of the flag and
        // its wait.
        std::lock_guard lock(s.eventLock);
        s.cancelled.notify_all();
    }
    // 100 passes of 20 ms give the run about 2 s; the hook is called in each, so one set late
    // still gets its turn.
    for (int pass = 0; pass < 100; ++pass) {
        {
            std::lock_guard lock(s.hookLock);
            if (s.hook)
                s.hook();
        }
        std::unique_lock lock(s.eventLock);
        if (s.finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return s.finishedSet; }))
            return;
    }
    ::_exit(130);
}

bool interrupted()
{
    return state().flag.load();
}

bool sleepUnlessInterrupted(std::int64_t ms)
{
    InterruptState& s = state();
    std::unique_lock lock(s.eventLock);
    return !s.cancelled.wait_for(lock, std::chrono::milliseconds(ms < 0 ? 0 : ms), [&] { return s.flag.load(); });
}

void setInterruptHook(std::function<void()> hook)
{
    std::lock_guard lock(state().hookLock);
    state().hook = std::move(hook);
}

void clearInterruptHook()
{
    // Waits for a hook that is running, so once this returns the old one is not called again.
    std::lock_guard lock(state().hookLock);
    state().hook = nullptr;
}

void signalFinished()
{
    InterruptState& s = state();
    std::lock_guard lock(s.eventLock);
    s.finishedSet = true;
    s.finished.notify_all();
}

} // namespace qx::cli
