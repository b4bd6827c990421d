/*
 * Measures how long the user-interface thread takes to answer a posted event and reports the
 * delays that pass a threshold. The watchdog thread runs the whole cycle: pause, post a ping,
 * wait, and on a timeout take samples until the answer comes. The two threads meet only in two
 * flags under one mutex, with a condition variable that ends the watchdog's waits early. The sink
 * is called on the watchdog thread, so it must not rely on the user-interface thread, which is
 * stuck at that moment.
 */
#include "capture/settings/ui_stall_watch.h"

#include "qx/platform/clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QJsonDocument>

#include <map>

namespace qx::diagnostics {

namespace {

constexpr int uiFrames = 48;
constexpr int groupFrames = 20;
constexpr int maxGroups = 32;
constexpr qsizetype partBytes = 5000;
constexpr std::int64_t idleQuietMs = 60000;
// Registered with Qt at run time, so the number cannot collide with another event type registered
// that way.
const QEvent::Type pingType = static_cast<QEvent::Type>(QEvent::registerEventType());

QJsonArray frameTexts(const std::vector<std::uintptr_t>& frames, int limit)
{
    QJsonArray texts;
    for (std::size_t i = 0; i < frames.size() && int(i) < limit; ++i)
        texts.append(QString::fromStdString(platform::symbolize(frames[i])));
    return texts;
}

qsizetype compactSize(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).size();
}

} // namespace

// Lives on the user-interface thread and answers every ping it gets.
class UiStallWatch::Receiver : public QObject {
public:
    // Made in the watch's constructor, which gives this object the user-interface thread as its Qt
    // thread; posted pings are therefore delivered there.
    explicit Receiver(UiStallWatch* watch)
        : watch_(watch)
    {
    }
    bool event(QEvent* event) override
    {
        if (event->type() != pingType)
            return QObject::event(event);
        watch_->answer();
        return true;
    }

private:
    UiStallWatch* watch_;
};

// The calling thread's id is kept as the thread to sample, so construction elsewhere would watch
// the wrong thread.
UiStallWatch::UiStallWatch(Sink sink, Settings settings)
    : sink_(std::move(sink))
    , settings_(std::move(settings))
    , uiThread_(platform::currentThreadId())
{
    receiver_ = new Receiver(this);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No watchdog: the watch stays silent.
    }
}

UiStallWatch::~UiStallWatch()
{
    stop();
}

// The order matters: the flag is set under the lock so that a wait cannot miss it, the join ends
// the last user of the receiver, and only then is the receiver deleted. A second call finds no
// joinable thread and a null pointer, and does no harm.
void UiStallWatch::stop()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    delete receiver_;
    receiver_ = nullptr;
}

void UiStallWatch::answer()
{
    {
        std::lock_guard lock(mutex_);
        answered_ = true;
    }
    wake_.notify_all();
}

// Stop is tested before the answer, so shutting down wins when both are set. Flags set before the
// call are seen at once, without waiting for a notification.
UiStallWatch::Wake UiStallWatch::wait(std::int64_t ms)
{
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_ || answered_; });
    if (stopping_)
        return Wake::stop;
    if (answered_) {
        answered_ = false; // auto-reset
        return Wake::answer;
    }
    return Wake::timeout;
}

QJsonObject UiStallWatch::sampleUi() const
{
    const std::vector<std::uintptr_t> frames = platform::sampleStack(uiThread_, uiFrames);
    if (frames.empty())
        return {};
    return {{QStringLiteral("frames"), frameTexts(frames, uiFrames)}};
}

QJsonArray UiStallWatch::sampleThreads() const
{
    struct Group {
        QJsonArray frames;
        int count = 0;
        QStringList names;
    };
    std::vector<Group> groups;
    std::map<QString, std::size_t> byKey;
    for (const platform::ThreadId thread : platform::threadIds()) {
        if (thread == uiThread_ || thread == watchdogThread_)
            continue;
        // Up to 48 frames are sampled but only the innermost 20 are turned into text, and those
        // alone decide which threads share a group.
        const QJsonArray frames = frameTexts(platform::sampleStack(thread, uiFrames), groupFrames);
        if (frames.isEmpty())
            continue;
        QString key;
        for (const QJsonValue& frame : frames)
            key += frame.toString() + QLatin1Char('\n');
        // try_emplace returns the existing entry for a known stack; for a new one it stores the
        // index that the push_back below fills.
        auto [it, added] = byKey.try_emplace(key, groups.size());
        if (added)
            groups.push_back({frames, 0, {}});
        Group& group = groups[it->second];
        ++group.count;
        const QString name = QString::fromStdString(platform::threadName(thread));
        if (!name.isEmpty() && !group.names.contains(name))
            group.names << name;
    }
    QJsonArray result;
    for (const Group& group : groups) {
        if (result.size() >= maxGroups)
            break;
        QJsonObject object{{QStringLiteral("frames"), group.frames}};
        if (group.count > 1)
            object.insert(QStringLiteral("count"), group.count);
        if (!group.names.isEmpty())
            object.insert(QStringLiteral("name"), group.names.join(QLatin1Char(',')));
        result.append(object);
    }
    return result;
}

// Fills parts in order: groups of 3000, 2500 and 2400 bytes give two parts, since 5500 exceeds
// 5000 while 4900 does not. A group larger than the limit gets a part of its own, as groups are
// not cut. The brackets and commas of the array are not counted.
QList<QJsonArray> UiStallWatch::splitParts(const QJsonArray& groups)
{
    QList<QJsonArray> parts;
    qsizetype running = 0;
    for (const QJsonValue& group : groups) {
        const qsizetype size = compactSize(group.toObject());
        if (parts.isEmpty() || running + size > partBytes) {
            parts.append(QJsonArray());
            running = 0;
        }
        parts.last().append(group);
        running += size;
    }
    return parts;
}

void UiStallWatch::run()
{
    platform::setCurrentThreadName("Quillet stall watch");
    // Set before the first sample, so that sampleThreads() can leave the watchdog itself out.
    watchdogThread_ = platform::currentThreadId();
    int stalls = 0;
    for (;;) {
        if (wait(settings_.pollInterval) == Wake::stop)
            return;
        if (settings_.quietWithoutInput && settings_.inputIdle) {
            // An unknown idle time counts as activity, so the ping is still sent.
            if (const std::optional<std::int64_t> idle = settings_.inputIdle(); idle && *idle >= idleQuietMs)
                continue;
        }
        // The starting values are read before the ping is posted, so each later difference covers
        // the whole wait for the answer.
        const std::int64_t uiCpu0 = platform::threadCpuMs(uiThread_);
        const std::int64_t processCpu0 = platform::processCpuMs();
        const std::int64_t t0 = platform::unbiasedMilliseconds();
        {
            // Cleared before posting; done afterwards, this could wipe out a quick answer and make
            // a stall of it.
            std::lock_guard lock(mutex_);
            answered_ = false;
        }
        // Qt's event queue takes ownership of the event and deletes it after delivery.
        QCoreApplication::postEvent(receiver_, new QEvent(pingType));

        Wake wake = wait(settings_.stallThreshold);
        // The machine slept through the wait: give the answer one more threshold.
        if (wake == Wake::timeout && platform::unbiasedMilliseconds() - t0 < settings_.stallThreshold * 9 / 10)
            wake = wait(settings_.stallThreshold);
        if (wake == Wake::stop)
            return;
        if (wake == Wake::answer)
            continue;

        const int stall = ++stalls;
        const bool reported = stall <= settings_.stallsReported;
        int samples = 0;
        // Stays here until the answer comes, even when nothing more is reported, so one long stall
        // counts once and no second ping piles up behind the first.
        for (;;) {
            if (reported && samples < settings_.samplesPerStall) {
                // The times are read before any stack is sampled, which keeps the cost of this
                // sample out of its own figures.
                const std::int64_t uiCpu = platform::threadCpuMs(uiThread_) - uiCpu0;
                const std::int64_t processCpu = platform::processCpuMs() - processCpu0;
                const std::int64_t ms = platform::unbiasedMilliseconds() - t0;
                QJsonObject details = sampleUi();
                const QJsonArray threads = settings_.otherThreads && samples == 0 ? sampleThreads() : QJsonArray();
                details.insert(QStringLiteral("stall"), stall);
                details.insert(QStringLiteral("sample"), ++samples);
                details.insert(QStringLiteral("ms"), qint64(ms));
                details.insert(QStringLiteral("ui_cpu_ms"), qint64(uiCpu));
                details.insert(QStringLiteral("process_cpu_ms"), qint64(processCpu));
                // True when the thread used at least half the elapsed time: 400 ms of CPU in 700
                // ms is busy, 100 ms points to a thread that was waiting.
                details.insert(QStringLiteral("busy"), uiCpu * 2 >= ms);
                sink_(QStringLiteral("ui-stall"), details);
                const QList<QJsonArray> parts = splitParts(threads);
                for (qsizetype part = 0; part < parts.size(); ++part) {
                    sink_(QStringLiteral("ui-stall-threads"),
                        {{QStringLiteral("stall"), stall}, {QStringLiteral("part"), int(part + 1)},
                            {QStringLiteral("of"), int(parts.size())}, {QStringLiteral("threads"), parts[part]}});
                }
            }
            wake = wait(settings_.sampleInterval);
            if (wake == Wake::stop)
                return;
            if (wake == Wake::answer)
                break;
        }
        if (reported) {
            sink_(QStringLiteral("ui-stall-end"),
                {{QStringLiteral("stall"), stall},
                    {QStringLiteral("ms"), qint64(platform::unbiasedMilliseconds() - t0)},
                    {QStringLiteral("samples"), samples}});
        }
    }
}

} // namespace qx::diagnostics
