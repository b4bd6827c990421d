#include "capture/settings/ui_stall_watch.h"

#include "qx/platform/thread_sampler.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

using qx::diagnostics::UiStallWatch;

namespace {

struct Event {
    QString name;
    QJsonObject details;
};

// Runs the event loop for `runMs` while the UI thread blocks once for `blockMs`.
// With `holdForSamples`, each block also lasts until that many samples were
// reported, and the loop ends once a stall's end is reported (`runMs` is then
// only the bound), so a loaded machine delays the events but never drops one.
std::vector<Event> watchABlock(
    int blockMs, int runMs, UiStallWatch::Settings settings, int blocks = 1, int holdForSamples = 0)
{
    int argc = 1;
    char name[] = "settings_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    std::mutex mutex;
    std::condition_variable sampled;
    std::vector<Event> events;
    int samples = 0;
    UiStallWatch watch(
        [&](const QString& event, const QJsonObject& details) {
            std::lock_guard lock(mutex);
            events.push_back({event, details});
            if (event == QLatin1String("ui-stall")) {
                ++samples;
                sampled.notify_all();
            }
            if (holdForSamples > 0 && event == QLatin1String("ui-stall-end"))
                QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        },
        settings);
    for (int i = 0; i < blocks; ++i)
        QTimer::singleShot(300 + i * (blockMs + 600), [&, blockMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(blockMs));
            std::unique_lock lock(mutex);
            sampled.wait_for(lock, std::chrono::seconds(20), [&] { return samples >= holdForSamples; });
        });
    QTimer::singleShot(runMs, &app, &QCoreApplication::quit);
    app.exec();
    watch.stop();
    return events;
}

std::vector<Event> named(const std::vector<Event>& events, const char* name)
{
    std::vector<Event> result;
    for (const Event& event : events) {
        if (event.name == QLatin1String(name))
            result.push_back(event);
    }
    return result;
}

// Two threads with one stack, waiting until the test ends.
class Waiters {
public:
    Waiters()
    {
        for (const char* name : {"worker A", "worker B"})
            threads_.emplace_back([this, name] {
                qx::platform::setCurrentThreadName(name);
                std::unique_lock lock(mutex_);
                done_.wait(lock, [this] { return finished_; });
            });
    }
    ~Waiters()
    {
        {
            std::lock_guard lock(mutex_);
            finished_ = true;
        }
        done_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    std::vector<std::thread> threads_;
};

} // namespace

TEST(UiStallWatch, ABlockOfTwoSecondsGivesThreeSamplesAndAnEnd)
{
    Waiters waiters;
    const std::vector<Event> events = watchABlock(2000, 30000, {}, 1, 3);
    const std::vector<Event> samples = named(events, "ui-stall");
    ASSERT_EQ(samples.size(), 3u);
    const int expectedMs[] = {300, 1000, 1700};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject& details = samples[i].details;
        EXPECT_EQ(details.value(QStringLiteral("stall")).toInt(), 1);
        EXPECT_EQ(details.value(QStringLiteral("sample")).toInt(), i + 1);
        // Never early, nor closer to the one before than the interval; late only by what a loaded machine adds.
        const int ms = details.value(QStringLiteral("ms")).toInt();
        EXPECT_GE(ms, expectedMs[i] - 10);
        if (i > 0) {
            EXPECT_GE(ms - samples[i - 1].details.value(QStringLiteral("ms")).toInt(), 690);
        }
        EXPECT_LE(ms, expectedMs[i] + 2000);
        EXPECT_FALSE(details.value(QStringLiteral("busy")).toBool()); // asleep, not computing
        EXPECT_TRUE(details.contains(QStringLiteral("ui_cpu_ms")));
        EXPECT_TRUE(details.contains(QStringLiteral("process_cpu_ms")));
        const QJsonArray frames = details.value(QStringLiteral("frames")).toArray();
        ASSERT_FALSE(frames.isEmpty());
        // Asleep in the C library: a system library frame names its export.
        EXPECT_TRUE(frames[0].toString().startsWith(QStringLiteral("libc.so.6+")))
            << frames[0].toString().toStdString();
        EXPECT_TRUE(frames[0].toString().contains(QLatin1Char(' ')));
    }
    const std::vector<Event> threads = named(events, "ui-stall-threads");
    ASSERT_EQ(threads.size(), 1u);
    bool sawWaiters = false;
    for (const QJsonValue& group : threads[0].details.value(QStringLiteral("threads")).toArray()) {
        if (group.toObject().value(QStringLiteral("name")).toString() == QLatin1String("worker A,worker B")) {
            sawWaiters = true;
            EXPECT_EQ(group.toObject().value(QStringLiteral("count")).toInt(), 2);
        }
    }
    EXPECT_TRUE(sawWaiters) << QJsonDocument(threads[0].details).toJson().toStdString();
    const std::vector<Event> end = named(events, "ui-stall-end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].details.value(QStringLiteral("samples")).toInt(), 3);
    // The ping may be posted up to one poll after the block began; the block
    // lasts at least until the last sample.
    const int endMs = end[0].details.value(QStringLiteral("ms")).toInt();
    EXPECT_GE(endMs, 1850);
    EXPECT_GE(endMs, samples[2].details.value(QStringLiteral("ms")).toInt());
    EXPECT_LE(endMs, 6000);
}

TEST(UiStallWatch, ShortBlocksIdleUsersAndStallsPastTheLimitStayQuiet)
{
    // A block well below the threshold, so that a loaded machine's delays stay below it too.
    UiStallWatch::Settings patient;
    patient.stallThreshold = 1500;
    EXPECT_TRUE(watchABlock(250, 3000, patient).empty());

    UiStallWatch::Settings idle;
    idle.inputIdle = [] { return std::optional<std::int64_t>(61000); };
    EXPECT_TRUE(watchABlock(800, 1500, idle).empty());

    UiStallWatch::Settings one;
    one.stallsReported = 1;
    one.otherThreads = false;
    const std::vector<Event> events = watchABlock(500, 2600, one, 2);
    EXPECT_EQ(named(events, "ui-stall").size(), 1u);
    EXPECT_EQ(named(events, "ui-stall-end").size(), 1u);
    EXPECT_TRUE(named(events, "ui-stall-threads").empty());
}

TEST(UiStallWatch, ThreadGroupsAreSplitIntoPartsOfAboutFiveThousandBytes)
{
    const auto group = [](int bytes) {
        return QJsonObject{{QStringLiteral("frames"), QJsonArray{QString(bytes, QLatin1Char('f'))}}};
    };
    const QJsonArray groups{group(2000), group(2000), group(2000), group(6000), group(100)};
    const QList<QJsonArray> parts = UiStallWatch::splitParts(groups);
    // The large group makes a part of its own; the small one after it cannot join it.
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0].size(), 2);
    EXPECT_EQ(parts[1].size(), 1);
    EXPECT_EQ(parts[2].size(), 1);
    EXPECT_EQ(parts[3].size(), 1);
}
