#pragma once

#include "capture/settings/page_set.h"
#include "capture/settings/pinned_pages.h"

#include "qx/platform/memory.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <atomic>
#include <functional>
#include <thread>

namespace qx {

// Gives the process's memory back while it sits in the background: the
// heap's free memory, the caches that are made again on use and the mapped
// pages of its libraries and fonts outside what the next use needs (the keep
// set), never live pages to swap. A check whose trim gave nothing back does
// not trim again for 10 minutes unless the memory grew past the slack
// meanwhile; a trim asked for (trimNow, after caches were let go) always
// runs. When the system is short of memory it keeps what the next use needs
// locked resident. Lives on the GUI thread; the page work runs on one worker
// at a time.
class IdleTrim : public QObject {
public:
    struct Memory {
        int load = -1; // percent in use
        std::uint64_t available = 0; // bytes
    };
    enum class Keep { None = 0, NextUse = 1 };

    using WaitReason = std::function<const char*()>;
    using InUse = std::function<bool()>;
    using KeepPages = std::function<PageSet(Keep)>;

    // The readings the decisions depend on; tests replace them.
    struct Probes {
        std::function<std::uint64_t()> tick; // ms, goes on while the machine sleeps
        std::function<std::uint64_t()> unbiased; // ms, stands still while it sleeps
        std::function<platform::ProcessMemory()> process;
        std::function<Memory()> memory;
        // On the worker: the heap's free memory and the file pages outside the
        // keep set; the bytes of file pages taken out of the working set.
        std::function<std::uint64_t(const PageSet& keep)> giveBack;
    };

    IdleTrim(WaitReason waitReason, InUse inUse, KeepPages keepPages, QObject* parent = nullptr);
    ~IdleTrim() override;

    // The user just did something: the next check comes 5 s from now at the
    // earliest, and a period after the application left the active state.
    void touch();
    // Trims at once, also within the back-off after a trim that gave nothing
    // back: the caller has just let something go. The timer is left alone.
    void trimNow() { trim(true); }
    // Read and cleared by the capture controller at capture start.
    bool takeTrimmed() { return trimmed_.exchange(false); }

    void check();
    void trim(bool asked = false);
    void onApplicationState(Qt::ApplicationState state);
    bool isRunning() const { return running_.load(); }
    // Waits for the current job to end (tests and shutdown).
    void waitForJob();

    Probes probes;
    std::uint64_t slack = 32ull << 20;
    int period = 20000;
    // On the worker before a trim gives memory back: true when it learned
    // what the next use needs, which keepPages then gives.
    std::function<bool()> learnBeforeTrim;
    // Where reports go; by default the "idle-trim" event of the event log.
    std::function<void(const QJsonObject&)> sink;

    void report(QJsonObject details, bool notable);

private:
    struct Job {
        std::uint64_t memoryBytes = 0;
        std::int64_t keepMB = 0;
        std::uint64_t slack = 0;
        bool over = false;
        bool keep = false;
        bool unpin = false;
        bool shortOfMemory = false;
        std::uint64_t keepLimit = 0;
        PageSet keepSet;
        QJsonObject details;
    };

    bool slept();
    void onResume();
    bool inUseNow() const;
    void restart(int ms);
    void runJob(Job job, std::stop_token stop);

    WaitReason waitReason_;
    InUse inUse_;
    KeepPages keepPages_;
    bool shortOfMemory_ = false;
    PinnedPages pins_;
    bool repin_ = true;
    std::uint64_t keepLimit_;
    std::atomic<std::uint64_t> stayed_{0};
    bool held_ = false;
    std::uint64_t resumedAt_ = 0;
    int holdFor_ = 600000;
    std::uint64_t lastTick_ = 0;
    std::uint64_t lastUnbiased_ = 0;
    const char* lastWaitReason_ = nullptr;
    QTimer timer_;
    QElapsedTimer sinceInactive_;
    std::atomic<bool> trimmed_{false};
    std::atomic<bool> running_{false};

    // Report limits: notable reports at most 30 an hour; routine ones, the
    // first five and then one per 10 minutes.
    bool windowOpen_ = false;
    std::uint64_t windowStart_ = 0;
    int notableInWindow_ = 0;
    int routineSent_ = 0;
    bool routineSentOnce_ = false;
    std::uint64_t routineLastAt_ = 0;
    int skipped_ = 0;

    // The last trim that gave nothing back: until when none is tried again,
    // and the reading it left.
    std::uint64_t fruitlessUntil_ = 0;
    std::uint64_t fruitlessBytes_ = 0;

    std::jthread worker_;
};

} // namespace qx
