/*
 * Records diagnostic events as JSON lines in a small set of rotated files. A recorded event is
 * formatted on the caller's thread and queued together with a shared reference to the current log;
 * one detached thread takes the items in order and appends them. The queue and each log have
 * separate mutexes, and file writes happen outside the queue's lock, so callers do not wait for
 * the disk while queuing. Opening a log and leaving the application both wait up to two seconds
 * for the queue to drain.
 */
#include "capture/settings/event_log.h"

#include "qx/platform/files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTimeZone>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace qx::diagnostics {

namespace {

constexpr std::size_t queueLimit = 1000;

QByteArray lineOf(const QString& time, const QString& event, const QJsonObject& details)
{
    const QJsonObject object{
        {QStringLiteral("details"), details}, {QStringLiteral("event"), event}, {QStringLiteral("time"), time}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

struct Queued {
    // Keeps the log alive for its waiting lines after open has replaced or cleared the current
    // one.
    std::shared_ptr<Log> log;
    QByteArray line;
};

class LogWriter {
public:
    static LogWriter& instance()
    {
        static LogWriter* writer = new LogWriter; // never destroyed: its thread runs to the end
        return *writer;
    }

    void queue(std::shared_ptr<Log> log, QByteArray line)
    {
        std::unique_lock lock(mutex_);
        if (!started_) {
            // The thread starts with the first line. If the system refuses one, the line is
            // written on the calling thread and started_ stays false, so the next call tries
            // again.
            try {
                std::thread([this] { run(); }).detach();
                started_ = true;
            } catch (const std::system_error&) {
                lock.unlock();
                log->append(line);
                return;
            }
        }
        // When the writer falls this far behind, the oldest waiting line is dropped for the new
        // one, which bounds the queue.
        if (queue_.size() >= queueLimit)
            queue_.pop_front();
        queue_.push_back({std::move(log), std::move(line)});
        work_.notify_one();
    }

    bool flush(int ms)
    {
        std::unique_lock lock(mutex_);
        // An empty queue is not enough: the line taken last may still be on its way to the file,
        // which busy_ shows.
        const auto done = [this] { return queue_.empty() && !busy_; };
        if (ms <= 0)
            return done();
        return idle_.wait_for(lock, std::chrono::milliseconds(ms), done);
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return !queue_.empty(); });
            Queued item = std::move(queue_.front());
            queue_.pop_front();
            busy_ = true;
            lock.unlock();
            try {
                item.log->append(item.line);
            } catch (...) {
                // A line that cannot be written is lost; the next one is tried anew.
            }
            // Releases the log reference before the lock is retaken, so a log that dies here does
            // so outside the lock and before flush can report completion.
            item = {};
            lock.lock();
            busy_ = false;
            if (queue_.empty())
                idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<Queued> queue_;
    bool busy_ = false;
    bool started_ = false;
};

std::atomic<std::shared_ptr<Log>> current;

void flushAtExit()
{
    flush(2000);
}

} // namespace

QString cutText(const QString& text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    QString cut = text.left(length);
    // A high surrogate at the end has lost its partner to the cut, so the result can be one unit
    // shorter than asked.
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    return cut;
}

// Limits out of range are adjusted, not refused: a file limit below 256 becomes 256, the line
// limit is held between 256 and the file limit, and at least one day is kept. lineLimit_ uses
// fileLimit_, so fileLimit_ must stay declared first.
Log::Log(const QString& folder, Limits limits)
    : folder_(QDir::cleanPath(folder))
    , fileLimit_(std::max<std::int64_t>(limits.fileLimit, 256))
    , lineLimit_(std::clamp<std::int64_t>(limits.lineLimit, 256, fileLimit_))
    , daysKept_(std::max(limits.daysKept, 1))
{
    makeFolder();
    QMutexLocker lock(&mutex_);
    pruneLocked();
}

// Tries the full details, then only the shortened message, then a fixed event name without a
// message. The last step is needed for small limits: at 256 bytes, a message cut to 512 characters
// still does not fit.
QByteArray Log::format(const QString& event, const QJsonObject& details) const
{
    const QString time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    const QString name = cutText(event, 128);
    QByteArray line = lineOf(time, name, details);
    if (line.size() <= lineLimit_)
        return line;
    const QString message = cutText(details.value(QStringLiteral("message")).toString(), 512);
    QJsonObject shortened{{QStringLiteral("truncated"), true}};
    if (!message.isEmpty())
        shortened.insert(QStringLiteral("message"), message);
    line = lineOf(time, name, shortened);
    if (line.size() <= lineLimit_)
        return line;
    return lineOf(time, QStringLiteral("truncated-event"), QJsonObject{{QStringLiteral("truncated"), true}});
}

QString Log::fileName(int generation) const
{
    const QDir dir(folder_);
    return generation == 0 ? dir.filePath(QStringLiteral("events.jsonl"))
                           : dir.filePath(QStringLiteral("events.%1.jsonl").arg(generation));
}

bool Log::makeFolder() const
{
    if (QFileInfo(folder_).isDir())
        return true;
    if (!QDir().mkpath(folder_))
        return false;
    // Applies only to a folder created here; an existing one keeps its permissions.
    QFile::setPermissions(folder_, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// The caller must hold mutex_, which is not recursive, so prune cannot be called from append.
void Log::pruneLocked()
{
    const QDateTime cutOff = QDateTime::currentDateTimeUtc().addDays(-daysKept_);
    const QString names[]
        = {fileName(0), fileName(1), fileName(2), QDir(folder_).filePath(QStringLiteral("Quillet-diagnostics.zip"))};
    for (const QString& name : names) {
        const QFileInfo info(name);
        if (info.exists() && info.fileTime(QFileDevice::FileModificationTime).toTimeZone(QTimeZone::utc()) < cutOff)
            QFile::remove(name);
    }
}

void Log::prune()
{
    QMutexLocker lock(&mutex_);
    pruneLocked();
}

bool Log::append(const QByteArray& line)
{
    QMutexLocker lock(&mutex_);
    if (!makeFolder())
        return false;
    pruneLocked();
    // A directory or device under one of the three names stops the write before rotation moves
    // anything.
    for (int generation = 0; generation < 3; ++generation) {
        const QFileInfo info(fileName(generation));
        if (info.exists() && !info.isFile())
            return false;
    }
    const QFileInfo current(fileName(0));
    const qint64 size = current.exists() ? current.size() : 0;
    if (fileLimit_ < size + line.size()) {
        QFile::remove(fileName(2));
        // Goes from older to newer because QFile::rename does not overwrite: 1 moves to 2, then 0
        // to 1. With the default limit, 1048500 bytes plus a 100-byte line exceed 1048576 and
        // rotate.
        for (int n = 1; n >= 0; --n) {
            if (QFile::exists(fileName(n)) && !QFile::rename(fileName(n), fileName(n + 1)))
                return false;
        }
    }
    // Never through a link or into a FIFO or a device that took the file's name.
    return platform::appendToRegularFile(QFile::encodeName(fileName(0)).toStdString(),
               std::string_view(line.constData(), std::size_t(line.size())), 0600)
        == platform::error::success;
}

void open(const QString& dataDir)
{
    static std::once_flag registered;
    std::call_once(registered, [] { qAddPostRoutine(flushAtExit); });
    flush(2000);
    if (dataDir.isEmpty()) {
        current.store(nullptr);
        return;
    }
    current.store(std::make_shared<Log>(QDir(dataDir).filePath(QStringLiteral("diagnostics")), Log::Limits{}));
}

bool enabled()
{
    return current.load() != nullptr;
}

void record(const QString& event, const QJsonObject& details)
{
    std::shared_ptr<Log> log = current.load();
    if (!log)
        return;
    // Formatted before queuing, so the time is that of the event and not of the write.
    QByteArray line = log->format(event, details);
    LogWriter::instance().queue(std::move(log), std::move(line));
}

bool flush(int ms)
{
    return LogWriter::instance().flush(ms);
}

} // namespace qx::diagnostics
