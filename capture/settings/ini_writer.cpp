/*
 * Settings writes are queued from outside and carried out one batch at a time by a single detached
 * thread. A batch is a run of neighbouring jobs for one file: the thread checks the lock file,
 * reads the ini file into a private copy, lets the jobs change it in order, replaces the file if
 * the text differs, then calls the done callbacks. A batch that meets a held lock or a failed
 * write goes to waiting_ with a time for its next try, while other files go on. mutex_ guards the
 * queues and busy state and is released during a batch, so callbacks may submit more jobs.
 */
#include "capture/settings/ini_writer.h"

#include "capture/settings/ini_file.h"
#include "capture/settings/outside_file.h"
#include "capture/settings/whole_file.h"

#include "qx/platform/files.h"
#include "qx/platform/sync.h"
#include "qx/platform/thread_sampler.h"

#include <QDir>
#include <QFileInfo>
#include <QtDebug>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace qx::ini {

namespace {

using Clock = std::chrono::steady_clock;

// The wait between tries at a held lock doubles up to the maximum: 20, 40, 80, 160, then 200 ms
// each time.
constexpr int firstDelayMs = 20;
constexpr int maxDelayMs = 200;
constexpr std::int64_t firstReportMs = 1000;
constexpr std::int64_t secondReportMs = 30000;
// Counts over the life of the process and over all files together. Lock files are still removed
// after the limit, only without a report.
constexpr int staleReportLimit = 5;
// Includes the first attempt, so a failing batch gets four retries.
constexpr int writeTries = 5;
constexpr std::size_t lockContentLimit = 511;

std::int64_t msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The path is what gets opened, while normalizedPath serves only to compare jobs.
struct Job {
    QString path;
    QString normalizedPath;
    WriteFunction write;
    DoneFunction done;
};

// The wait for one batch's lock file, kept across tries.
struct LockWait {
    bool started = false;
    Clock::time_point start;
    int delay = firstDelayMs;
    bool firstReported = false;
    bool secondReported = false;
    // Carries what was last read from the lock file from one try to the next, so a later report
    // can still show it.
    LockReport held;
};

// The jobs are never empty, share one normalizedPath and stay in the order of submission. The
// first job's path is used for all the file work.
struct Batch {
    QString normalizedPath;
    std::vector<Job> jobs;
    LockWait wait;
    int failedWrites = 0;
    // Only has a meaning once the batch has been sent to waiting_.
    Clock::time_point nextTry;
};

// With finished the done callbacks have already run; with later the batch keeps its jobs and must
// go into waiting_.
enum class Outcome { finished, later };

class Writer {
public:
    static Writer& instance()
    {
        static Writer* writer = new Writer; // never destroyed: jobs may still run at exit
        return *writer;
    }

    // The thread is started by the first job, under the mutex, so two early callers cannot start
    // two of them.
    void submit(Job job)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(job));
            if (!started_) {
                std::thread([this] { run(); }).detach();
                started_ = true;
            }
        }
        work_.notify_one();
    }

    bool waitFor(const std::optional<QString>& normalizedPath, int ms)
    {
        std::unique_lock lock(mutex_);
        // Needs the mutex. A batch being attempted is in neither container, so busy_ and
        // batchPath_ have to stand for it. Called from a callback about its own file, this stays
        // true until that callback returns, so a wait there can only run out of time.
        const auto pending = [&] {
            if (!normalizedPath)
                return busy_ || !queue_.empty() || !waiting_.empty();
            if (busy_ && batchPath_ == *normalizedPath)
                return true;
            const auto same = [&](const auto& item) { return item.normalizedPath == *normalizedPath; };
            return std::any_of(queue_.begin(), queue_.end(), same)
                || std::any_of(waiting_.begin(), waiting_.end(), same);
        };
        // Zero or a negative time asks for the present state without waiting.
        if (ms <= 0)
            return !pending();
        return idle_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !pending(); });
    }

private:
    void run()
    {
        platform::setCurrentThreadName("Quillet settings writer");
        std::unique_lock lock(mutex_);
        for (;;) {
            std::optional<Batch> batch = nextBatch();
            // The mutex is held from the search to the wait, so a submit cannot fall between them
            // and have its notification lost. No predicate is needed, as the loop searches again
            // after any wake-up, spurious ones included.
            if (!batch) {
                if (waiting_.empty())
                    work_.wait(lock);
                else
                    work_.wait_until(lock, earliestTry());
                continue;
            }
            // Set in the same hold of the mutex in which nextBatch took the jobs out, or a waiter
            // could see them nowhere and report the file as done.
            busy_ = true;
            batchPath_ = batch->normalizedPath;
            lock.unlock();
            const Outcome outcome = attempt(*batch);
            lock.lock();
            busy_ = false;
            // Put back before the mutex is released, for the same reason: busy_ is already false,
            // so only waiting_ still shows the batch as pending.
            if (outcome == Outcome::later)
                waiting_.push_back(std::move(*batch));
            // Released for the notification so that a woken waiter can take the mutex at once.
            // Waiters are woken after each attempt and test their own condition.
            lock.unlock();
            idle_.notify_all();
            lock.lock();
        }
    }

    Clock::time_point earliestTry() const
    {
        // Must not be called with waiting_ empty; run checks that first.
        Clock::time_point earliest = waiting_.front().nextTry;
        for (const Batch& batch : waiting_)
            earliest = std::min(earliest, batch.nextTry);
        return earliest;
    }

    // A waiting batch whose time has come, else the queue's first run of jobs
    // of one file that has no batch waiting (its jobs stay behind that batch).
    std::optional<Batch> nextBatch()
    {
        // Called with the mutex held. Due batches come before new jobs, so a steady flow of
        // submissions cannot keep a retry from its turn.
        const Clock::time_point now = Clock::now();
        for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
            if (it->nextTry <= now) {
                Batch batch = std::move(*it);
                waiting_.erase(it);
                return batch;
            }
        }
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            // A copy, because the loop below moves from the job this name belongs to.
            const QString path = it->normalizedPath;
            // Keeps the writes of one file in order. With a batch of A waiting and the queue A, B,
            // the job of B is taken and that of A stays.
            const bool blocked = std::any_of(
                waiting_.begin(), waiting_.end(), [&](const Batch& b) { return b.normalizedPath == path; });
            if (blocked)
                continue;
            Batch batch;
            batch.normalizedPath = path;
            // Only neighbouring jobs are joined: the queue A, A, B, A gives a batch of two, then
            // B, then the last A. The iterator comes from erase, as the old one is no longer
            // valid.
            while (it != queue_.end() && it->normalizedPath == path) {
                batch.jobs.push_back(std::move(*it));
                it = queue_.erase(it);
            }
            return batch;
        }
        return std::nullopt;
    }

    Outcome attempt(Batch& batch)
    {
        // A held lock does not count as a failed write, so a batch waits for it without a limit on
        // tries.
        if (!lockFree(batch))
            return Outcome::later;
        const QString& path = batch.jobs.front().path;
        // A folder removed meanwhile is not made again; the write fails at once.
        if (!QFileInfo(QFileInfo(path).absolutePath()).isDir()) {
            qWarning().noquote() << "Could not write" << QFileInfo(path).fileName() << "as its folder is gone";
            finish(batch, QSettings::AccessError, platform::error::pathNotFound);
            return Outcome::finished;
        }
        platform::ErrorCode reason = platform::error::success;
        const QSettings::Status status = write(batch, reason);
        if (status != QSettings::NoError) {
            qWarning().noquote() << "Could not write" << QFileInfo(path).fileName() << "status" << int(status);
            // Tried again with the lock's back-off; the lock is looked at anew.
            if (++batch.failedWrites < writeTries) {
                // The shift gives 20, 40, 80 and 160 ms after failures one to four; the fifth
                // failure ends the batch. Every retry reads the file again and calls all write
                // functions again, so these must give the right result when repeated.
                batch.nextTry = Clock::now() + std::chrono::milliseconds(firstDelayMs << (batch.failedWrites - 1));
                batch.wait = {};
                return Outcome::later;
            }
        }
        // Reached after a success or after the last failed try.
        finish(batch, status, reason);
        return Outcome::finished;
    }

    // Reads the file, lets every job of the batch change it and puts the text
    // in its place; `reason` gets the system's reason for an access error.
    static QSettings::Status write(const Batch& batch, platform::ErrorCode& reason)
    {
        const QString& path = batch.jobs.front().path;
        const QString name = QFileInfo(path).fileName();
        const IniRead current = readIniFile(path);
        // Leaving here keeps the existing content; going on as if the file were empty would
        // replace it with only the new values.
        if (current.state == IniRead::State::unreadable) {
            qWarning().noquote() << "Settings:" << name
                                 << "cannot be read, so it is kept as it is:" << current.problem();
            reason = current.error;
            return QSettings::AccessError;
        }
        if (current.state == IniRead::State::notAFile)
            qWarning().noquote() << "Settings:" << name << "is not a regular file; a new file takes its place";
        IniCopy copy(current.bytes);
        if (!copy.isValid()) {
            qWarning().noquote() << "Settings: no private copy of" << name << "could be made";
            reason = platform::error::genFailure;
            return QSettings::AccessError;
        }
        // All jobs work on the same copy, so a later job sees the changes of earlier ones and wins
        // where both set the same key.
        for (const Job& job : batch.jobs)
            job.write(copy.settings());
        const std::optional<QByteArray> text = copy.text();
        const QSettings::Status status = copy.settings().status();
        if (!text) {
            reason = platform::error::genFailure;
            return QSettings::AccessError;
        }
        // Equal bytes mean there is nothing to replace. When nothing was read, an empty text
        // counts as unchanged, so no empty file is created.
        const bool unchanged = current.state == IniRead::State::read ? *text == current.bytes : text->isEmpty();
        if (unchanged)
            return status;
        if (const platform::ErrorCode code = writeWholeFile(path, *text); code != platform::error::success) {
            qWarning().noquote() << "Settings: could not replace" << name << "-"
                                 << QString::fromStdString(platform::errorText(code));
            reason = code;
            return QSettings::AccessError;
        }
        return status;
    }

    // Each job of the batch gets the same result. This runs before busy_ is cleared, so a
    // successful waitForFile or flush means the callbacks have returned too.
    static void finish(const Batch& batch, QSettings::Status status, platform::ErrorCode reason)
    {
        for (const Job& job : batch.jobs) {
            if (job.done)
                job.done(status, reason);
        }
    }

    static std::string nativeLockPath(const Batch& batch)
    {
        return QFile::encodeName(batch.jobs.front().path + QStringLiteral(".lock")).toStdString();
    }

    // One try at the batch's lock file; false (with the next try planned) while it is held.
    bool lockFree(Batch& batch)
    {
        LockWait& wait = batch.wait;
        // Runs on the first try, and again after a failed write has reset the wait, so the waiting
        // time counts from here.
        if (!wait.started) {
            wait = {};
            wait.started = true;
            wait.start = Clock::now();
            wait.held.file = QFileInfo(batch.jobs.front().path).fileName();
        }
        const QString lockPath = batch.jobs.front().path + QStringLiteral(".lock");
        std::string content;
        const platform::ErrorCode code
            = platform::removeAbandonedLockFile(nativeLockPath(batch), &content, lockContentLimit);
        if (code == platform::error::success) {
            // A copy, so that the removed flag and the content of the deleted lock do not leak
            // into later reports of this wait.
            LockReport report = wait.held;
            report.removed = true;
            report.waited = msSince(wait.start);
            readLockFile(QByteArray::fromStdString(content), report);
            if (++staleCount_ <= staleReportLimit)
                reportLock(report);
        }
        // No lock file, or one just removed, lets the write go on. Any other code counts as held
        // and leads to another try.
        if (code == platform::error::success || code == platform::error::fileNotFound
            || code == platform::error::pathNotFound) {
            // A wait that was reported gets a closing line with its full length. The holders are
            // cleared because the lock is no longer held.
            if (wait.firstReported) {
                wait.held.waited = msSince(wait.start);
                wait.held.holders.clear();
                reportLock(wait.held);
            }
            return true;
        }

        const std::int64_t t = msSince(wait.start);
        // One try makes at most one report. If the first look after the start comes only after 30
        // seconds, it counts as the first report and the next try makes the second.
        if ((!wait.firstReported && t >= firstReportMs) || (!wait.secondReported && t >= secondReportMs)) {
            (wait.firstReported ? wait.secondReported : wait.firstReported) = true;
            wait.held.waited = t;
            // If the lock file cannot be read now, the number and text from an earlier read stay
            // in the report.
            if (const std::optional<QByteArray> lock = readOutsideFileStart(lockPath, lockContentLimit))
                readLockFile(*lock, wait.held);
            wait.held.holders = lockHolders(lockPath);
            reportLock(wait.held);
        }
        batch.nextTry = Clock::now() + std::chrono::milliseconds(wait.delay);
        wait.delay = std::min(wait.delay * 2, maxDelayMs);
        return false;
    }

    static void reportLock(const LockReport& report) { qWarning().noquote() << lockReportText(report); }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<Job> queue_;
    // Holds at most one batch for a file, since nextBatch leaves further jobs of that file in the
    // queue.
    std::vector<Batch> waiting_;
    bool busy_ = false;
    bool started_ = false;
    // Valid only while busy_ is true; it keeps its old value afterwards.
    QString batchPath_;
    int staleCount_ = 0; // writer thread only
};

} // namespace

// Turns "/a/b/../x.ini" into "/a/x.ini" by text alone. Symbolic links are not resolved, so a file
// reached under two names forms two groups.
QString normalizePath(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void submit(const QString& path, WriteFunction write, DoneFunction done)
{
    Writer::instance().submit({path, normalizePath(path), std::move(write), std::move(done)});
}

bool waitForFile(const QString& path, int ms)
{
    return Writer::instance().waitFor(normalizePath(path), ms);
}

bool flush(int ms)
{
    return Writer::instance().waitFor(std::nullopt, ms);
}

void readLockFile(const QByteArray& content, LockReport& report)
{
    // The content "1234\nprog" gives the number 1234 and the text "prog". A first line that is no
    // number or is out of range gives 0; without a second line lockText keeps its former value.
    const QList<QByteArray> lines = content.left(qsizetype(lockContentLimit)).split('\n');
    bool ok = false;
    const qint64 number = lines.value(0).trimmed().toLongLong(&ok, 10);
    report.lockNumber = ok ? number : 0;
    if (lines.size() > 1)
        report.lockText = QString::fromUtf8(lines[1].trimmed());
}

std::vector<LockHolder> lockHolders(const QString& path)
{
    std::vector<LockHolder> holders;
    for (const platform::FileHolder& holder : platform::fileHolders(QFile::encodeName(path).toStdString(), 8))
        holders.push_back({holder.pid, QString::fromStdString(holder.name)});
    return holders;
}

// A held lock reads, for example: Settings lock held: a.ini for 1020 ms, the lock says prog 1234
// open in host (1234).
QString lockReportText(const LockReport& report)
{
    QStringList holders;
    for (const LockHolder& holder : report.holders)
        holders << QStringLiteral("%1 (%2)").arg(holder.name).arg(holder.pid);
    QString line = report.removed ? QStringLiteral("Settings lock left behind, removed:")
                                  : QStringLiteral("Settings lock held:");
    line += QStringLiteral(" %1 for %2 ms, the lock says %3 %4 open in")
                .arg(report.file)
                .arg(report.waited)
                .arg(report.lockText)
                .arg(report.lockNumber);
    if (!holders.isEmpty())
        line += QLatin1Char(' ') + holders.join(QStringLiteral(", "));
    return line;
}

} // namespace qx::ini
