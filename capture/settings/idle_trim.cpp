/*
 * Gives the process's memory back once it is out of use, driven by a single-shot timer that each
 * check sets again. check() rules out a process that is in use, held after a resume or told to
 * wait; trim() then takes the readings, decides what is needed and hands a Job to runJob() on the
 * worker. The outcome is queued back to the GUI thread, where the back-off and the report limits
 * are kept without a lock. stayed_, trimmed_ and running_ are atomic because both threads touch
 * them.
 */
#include "capture/settings/idle_trim.h"

#include "capture/settings/event_log.h"

#include "qx/platform/clock.h"

#include <QGuiApplication>
#include <QPixmapCache>
#include <QWindow>
#include <QtDebug>

#include <optional>

namespace qx {

namespace {

constexpr std::uint64_t mib = 1ull << 20;
constexpr std::uint64_t gib = 1ull << 30;
constexpr int notableCap = 30;
constexpr int routineFree = 5;
constexpr std::uint64_t routineGap = 600000;
constexpr std::uint64_t windowLength = 3600000;
constexpr std::uint64_t fruitlessPause = 600000;

std::uint64_t keepLimitFor(std::uint64_t total)
{
    // A 64th of the physical memory within fixed bounds: 16 GB gives 256 MB, 64 GB would give 1 GB
    // and is cut to 512 MB. An unknown total takes the lower bound.
    return total == 0 ? 32 * mib : std::clamp<std::uint64_t>(total / 64, 32 * mib, 512 * mib);
}

} // namespace

IdleTrim::IdleTrim(WaitReason waitReason, InUse inUse, KeepPages keepPages, QObject* parent)
    : QObject(parent)
    , waitReason_(std::move(waitReason))
    , inUse_(std::move(inUse))
    , keepPages_(std::move(keepPages))
    , keepLimit_(keepLimitFor(platform::systemMemory().total))
{
    probes.tick = [] { return std::uint64_t(platform::tickMilliseconds()); };
    probes.unbiased = [] { return std::uint64_t(platform::unbiasedMilliseconds()); };
    probes.process = [] { return platform::processMemory(); };
    probes.memory = [] {
        const platform::SystemMemory system = platform::systemMemory();
        return Memory{system.load, system.available};
    };
    probes.giveBack = [](const PageSet& keep) {
        platform::trimHeap();
        std::vector<platform::MemoryRange> ranges;
        ranges.reserve(keep.ranges().size());
        for (const PageRange& range : keep.ranges())
            ranges.push_back({range.start, range.length});
        return platform::releaseFilePages(ranges);
    };
    sink = [](const QJsonObject& details) { diagnostics::record(QStringLiteral("idle-trim"), details); };
    // The first readings are taken here so that slept() measures from construction; from zero, a
    // sleep before the program started could count as one now.
    lastTick_ = probes.tick();
    lastUnbiased_ = probes.unbiased();
    sinceInactive_.start();
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &IdleTrim::check);
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &IdleTrim::onApplicationState);
    timer_.start(period);
}

IdleTrim::~IdleTrim()
{
    // The job uses this object's members, so it is joined before they go. The stop request lets it
    // skip the steps it has not begun.
    timer_.stop();
    worker_.request_stop();
    waitForJob();
}

void IdleTrim::waitForJob()
{
    if (worker_.joinable())
        worker_.join();
}

void IdleTrim::restart(int ms)
{
    timer_.start(ms);
}

void IdleTrim::touch()
{
    if (waitReason_ && waitReason_())
        return;
    // With a period of 20 s, a touch 8 s after the application left the active state gives 12 s,
    // and one after 30 s gives the floor of 5 s. A shorter period lowers the floor too.
    const int delay = int(std::max<qint64>(std::min(period, 5000), period - sinceInactive_.elapsed()));
    // The timer is only brought forward here; a check due sooner stays as it is.
    if (!timer_.isActive() || timer_.remainingTime() > delay)
        timer_.start(delay);
}

bool IdleTrim::slept()
{
    const std::uint64_t now = probes.tick();
    const std::uint64_t unbiased = probes.unbiased();
    const std::uint64_t dTick = now - lastTick_;
    const std::uint64_t dUnbiased = unbiased - lastUnbiased_;
    lastTick_ = now;
    lastUnbiased_ = unbiased;
    // The tick clock runs on during sleep and the unbiased one does not, so their difference is
    // the time slept: 60 s against 20 s means 40 s of sleep. The min() keeps the subtraction from
    // wrapping when the unbiased clock ran slightly ahead.
    return dTick - std::min(dUnbiased, dTick) > 10000;
}

bool IdleTrim::inUseNow() const
{
    if (inUse_ && inUse_())
        return true;
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app || QGuiApplication::applicationState() != Qt::ApplicationActive)
        return false;
    // An active application still counts as unused when no window has the focus or the focused one
    // is minimized.
    const QWindow* focus = QGuiApplication::focusWindow();
    return focus && focus->visibility() != QWindow::Minimized;
}

void IdleTrim::check()
{
    // The clocks are compared on every check, before anything can return, so that each sleep is
    // noticed once and not added to a later interval.
    if (slept())
        onResume();
    if (inUseNow()) {
        held_ = false;
        restart(period);
        return;
    }
    if (held_) {
        // The hold is counted in time awake. After 590 s of 600 the next check comes in 10001 ms,
        // just past the end; longer rests are cut to 30 s so that use is noticed meanwhile.
        const std::uint64_t elapsed = probes.unbiased() - resumedAt_;
        if (elapsed < std::uint64_t(holdFor_)) {
            restart(int(std::min<std::uint64_t>(holdFor_ - elapsed + 1, 30000)));
            return;
        }
        held_ = false;
    }
    if (const char* reason = waitReason_ ? waitReason_() : nullptr) {
        // The pointers are compared, not the texts: a reason is reported once while the callback
        // returns the same pointer, and again after a check that found none.
        if (reason != lastWaitReason_) {
            qInfo("Idle trim: waiting, %s", reason);
            report({{QStringLiteral("waiting"), QLatin1String(reason)}}, false);
        }
        lastWaitReason_ = reason;
        restart(15000);
        return;
    }
    lastWaitReason_ = nullptr;
    trim();
    restart(30000);
}

void IdleTrim::trim(bool asked)
{
    // A trim that comes while a job runs is dropped, not queued, even when it was asked for.
    if (running_.load())
        return;
    const Memory m = probes.memory ? probes.memory() : Memory{};
    const bool prev = shortOfMemory_;
    // The limits differ by direction so that the state does not flicker: it starts at a load of 70
    // with under 4 GB available and ends below 65 or from 5 GB on. A load of 67 with 4.5 GB keeps
    // whatever state there was. An unknown load, -1, never counts as short.
    const bool isShort = m.load >= (prev ? 65 : 70) && m.available < (prev ? 5 * gib : 4 * gib);
    shortOfMemory_ = isShort;
    if (prev && !isShort)
        stayed_ = 0;
    bool keep = false;
    // Pages are pinned when the shortage begins, and again during it only after a resume or an
    // activation set repin_. The flag is used up here, so later checks do not pin the same set
    // each time.
    if (isShort && keepPages_) {
        const bool again = repin_;
        repin_ = false;
        keep = again || !prev;
    }
    const bool unpin = !isShort && pins_.bytes() != 0;
    const platform::ProcessMemory p = probes.process();
    // If the fruitless trim left 200 MB and the slack is 32 MB, nothing is tried up to 232 MB
    // until the pause ends.
    const bool backOff = !asked && probes.tick() < fruitlessUntil_ && p.bytes <= fruitlessBytes_ + slack;
    // What the last trim left beside the kept pages is added to the slack; otherwise those pages
    // alone would set off a trim at every check.
    const bool over = p.bytes > slack + stayed_.load() && !backOff;
    if (!over && !keep && !unpin)
        return;
    PageSet keepSet = keepPages_ ? keepPages_(isShort ? Keep::NextUse : Keep::None) : PageSet();
    if (over) {
        QString line = QStringLiteral("Idle trim: %1 MB, keeping %2 MB").arg(p.bytes >> 20).arg(keepSet.bytes() >> 20);
        if (isShort)
            line += QStringLiteral(" (Windows short of memory: what the next use needs stays, held in memory)");
        qInfo().noquote() << line;
    }
    QJsonObject details;
    details.insert(
        p.privateBytes ? QStringLiteral("private_mb") : QStringLiteral("working_set_mb"), qint64(p.bytes >> 20));
    if (!over)
        details.insert(QStringLiteral("gave_back"), false);
    if (m.load >= 0)
        details.insert(QStringLiteral("memory_load"), m.load);
    if (m.available != 0)
        details.insert(QStringLiteral("available_mb"), qint64(m.available >> 20));
    if (isShort)
        details.insert(QStringLiteral("short_of_memory"), true);
    if (!keepSet.empty())
        details.insert(QStringLiteral("keep_mb"), qint64(keepSet.bytes() >> 20));
    if (over) {
        // Set before the worker starts, and again by runJob() once the pages are gone, since
        // takeTrimmed() may clear it in between.
        trimmed_ = true;
        // QPixmapCache belongs to the GUI thread, so it is cleared here and not in the job.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QPixmapCache::clear();
    }

    // Set before the thread starts, so isRunning() is already true when trim() returns.
    running_ = true;
    // Braced initializers are evaluated left to right, so the size of keepSet is read before the
    // set is moved away.
    Job job{p.bytes, std::int64_t(keepSet.bytes() >> 20), slack, over, keep, unpin, isShort, keepLimit_,
        std::move(keepSet), details};
    // The earlier thread cleared running_ as its last step, so this join hardly waits.
    if (worker_.joinable())
        worker_.join();
    worker_
        = std::jthread([this, job = std::move(job)](std::stop_token stop) mutable { runJob(std::move(job), stop); });
}

void IdleTrim::runJob(Job job, std::stop_token stop)
{
    bool notable = false;
    std::optional<std::uint64_t> fruitless; // the reading after a trim that gave nothing back
    try {
        // The stop token is looked at between the steps; a step that has begun runs to its end.
        if ((job.keep || job.unpin) && !stop.stop_requested()) {
            const std::uint64_t pinned = pins_.pin(job.keep ? PageSet::limit(job.keepSet, job.keepLimit) : PageSet());
            if (job.keep) {
                job.details.insert(QStringLiteral("pinned_mb"), qint64(pinned >> 20));
                if (const platform::ErrorCode error = pins_.lastError()) {
                    job.details.insert(QStringLiteral("pin_refused"), qint64(error));
                    qInfo("Idle trim: Windows would not hold all of what stays in memory, error %u", error);
                }
            }
        }
        std::uint64_t filesBack = 0;
        // Learning may change what the next use needs, so the keep set is asked for again. This
        // calls keepPages_ on the worker, while trim() calls it on the GUI thread: the callback
        // must work on both.
        if (job.over && !stop.stop_requested() && learnBeforeTrim && learnBeforeTrim() && keepPages_)
            job.keepSet = keepPages_(job.shortOfMemory ? Keep::NextUse : Keep::None);
        if (job.over && !stop.stop_requested() && probes.giveBack)
            filesBack = probes.giveBack(job.keepSet);
        if (stop.stop_requested()) {
            job.details.insert(QStringLiteral("stopped"), true);
        } else if (job.over) {
            const platform::ProcessMemory q = probes.process();
            // A value of all ones is treated as no reading: stayed_ becomes 0 and neither the
            // notable nor the fruitless case applies.
            const bool reading = q.bytes != ~std::uint64_t(0);
            // What stays beside the pages kept for a system short of memory.
            stayed_ = job.shortOfMemory && !job.keepSet.empty() && reading ? q.bytes : 0;
            trimmed_ = true;
            const std::int64_t stayedMB = reading ? std::int64_t(q.bytes >> 20) : -1;
            if (stayedMB >= 0)
                job.details.insert(QStringLiteral("stayed_mb"), qint64(stayedMB));
            if (filesBack != 0) {
                job.details.insert(QStringLiteral("files_mb"), qint64(filesBack >> 20));
                qInfo("Idle trim: %llu MB of library and font pages out of memory",
                    static_cast<unsigned long long>(filesBack >> 20));
            }
            // With 32 MB of slack and 200 MB kept, more than 232 MB left makes the report notable.
            notable = stayedMB > std::int64_t(job.slack >> 20) + job.keepMB;
            if (notable)
                qInfo("Idle trim: %lld MB stayed", static_cast<long long>(stayedMB));
            // Fruitless means that the memory fell by less than 1 MB, or grew.
            if (reading && q.bytes + mib > job.memoryBytes)
                fruitless = q.bytes;
        }
    } catch (...) {
        // An exception leaving the thread function would end the process; caught here, the job
        // still reports and clears running_.
        job.details.insert(QStringLiteral("stopped"), true);
    }
    // Queued, because the fields set here and in report() belong to the GUI thread.
    QMetaObject::invokeMethod(
        this,
        [this, details = job.details, notable, fruitless] {
            if (fruitless) {
                fruitlessUntil_ = probes.tick() + fruitlessPause;
                fruitlessBytes_ = *fruitless;
                qInfo("Idle trim: nothing came back, no trim for 10 minutes unless more is in use");
            }
            report(details, notable);
        },
        Qt::QueuedConnection);
    running_ = false;
}

void IdleTrim::report(QJsonObject details, bool notable)
{
    const std::uint64_t now = probes.tick();
    // The window opens with the first report after the last one ran out, not at fixed hours.
    if (!windowOpen_ || now - windowStart_ >= windowLength) {
        windowOpen_ = true;
        windowStart_ = now;
        notableInWindow_ = 0;
    }
    if (notable) {
        if (notableInWindow_ >= notableCap) {
            ++skipped_;
            return;
        }
        ++notableInWindow_;
    } else {
        // After the free reports the gap counts from the last one sent, so skipped ones do not
        // push the next further away.
        if (routineSent_ < routineFree) {
            ++routineSent_;
        } else if (routineSentOnce_ && now - routineLastAt_ < routineGap) {
            ++skipped_;
            return;
        }
        routineSentOnce_ = true;
        routineLastAt_ = now;
    }
    // Skipped reports of both kinds share one count, which goes out with the next report that
    // passes.
    if (skipped_ > 0) {
        details.insert(QStringLiteral("skipped"), skipped_);
        skipped_ = 0;
    }
    if (sink)
        sink(details);
}

void IdleTrim::onResume()
{
    // A resume during a hold starts the hold over through resumedAt_, but only the first is
    // reported.
    worker_.request_stop();
    repin_ = true;
    lastTick_ = probes.tick();
    lastUnbiased_ = probes.unbiased();
    resumedAt_ = lastUnbiased_;
    if (!held_) {
        held_ = true;
        qInfo("Idle trim: held after the system resumed, until Quillet is used");
        report({{QStringLiteral("held"), QStringLiteral("resumed")}}, true);
    }
}

void IdleTrim::onApplicationState(Qt::ApplicationState state)
{
    // Use lifts the hold and stops the job, so that pages about to be needed are not taken out.
    if (state == Qt::ApplicationActive) {
        held_ = false;
        repin_ = true;
        worker_.request_stop();
        return;
    }
    sinceInactive_.restart();
    timer_.start(period);
}

} // namespace qx
