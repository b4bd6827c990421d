#pragma once

#include "qx/platform/input_idle.h"
#include "qx/platform/thread_sampler.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace qx::diagnostics {

// Notices when the user-interface thread stops handling its events and hands
// each stall to a sink as events with the thread's stack, its CPU use and the
// stacks of the other threads. A watchdog thread posts an event to the UI
// thread every poll interval and waits for the answer.
class UiStallWatch {
public:
    using Sink = std::function<void(const QString& event, const QJsonObject& details)>;
    // Milliseconds since the user's last input; nothing when unknown.
    using InputIdle = std::function<std::optional<std::int64_t>()>;

    struct Settings {
        std::int64_t pollInterval = 100;
        std::int64_t stallThreshold = 300;
        std::int64_t sampleInterval = 700;
        int samplesPerStall = 3;
        int stallsReported = 6;
        bool quietWithoutInput = true;
        bool otherThreads = true;
        // A stall while the user has left keyboard and pointer alone for a minute is not reported.
        InputIdle inputIdle = platform::inputIdleMilliseconds;
    };

    // Must be made on the user-interface thread, which must run an event loop.
    UiStallWatch(Sink sink, Settings settings);
    ~UiStallWatch();
    UiStallWatch(const UiStallWatch&) = delete;
    UiStallWatch& operator=(const UiStallWatch&) = delete;

    // Ends the watchdog thread; also run by the destructor.
    void stop();

    // The groups of the other threads' stacks, at most 32; what "ui-stall-threads" carries.
    QJsonArray sampleThreads() const;
    // Splits group objects into parts of at most about 5000 bytes of compact JSON.
    static QList<QJsonArray> splitParts(const QJsonArray& groups);

private:
    enum class Wake { answer, stop, timeout };
    class Receiver;

    void run();
    Wake wait(std::int64_t ms);
    void answer();
    QJsonObject sampleUi() const;

    Sink sink_;
    Settings settings_;
    platform::ThreadId uiThread_;
    platform::ThreadId watchdogThread_ = 0;
    Receiver* receiver_ = nullptr; // deleted only after the watchdog ended
    std::mutex mutex_;
    std::condition_variable wake_;
    bool answered_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace qx::diagnostics
