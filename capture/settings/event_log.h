#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <cstdint>

// The capture plug-in's diagnostics log: named events as JSON lines in the
// data folder's "diagnostics" folder, written on one background thread,
// rotated through three files and pruned by age.
namespace qx::diagnostics {

class Log {
public:
    struct Limits {
        std::int64_t fileLimit = 1048576;
        std::int64_t lineLimit = 8192;
        int daysKept = 7;
    };

    Log(const QString& folder, Limits limits);

    // One line: {"details","event","time"} in compact JSON and LF, shortened
    // to the line limit.
    QByteArray format(const QString& event, const QJsonObject& details) const;
    // 0: "events.jsonl", 1 and 2: "events.1.jsonl", "events.2.jsonl".
    QString fileName(int generation) const;
    // Appends one line, rotating first when it would pass the file limit.
    bool append(const QByteArray& line);
    // Deletes the generations and the zip file last changed before the days kept.
    void prune();

    const QString& folder() const { return folder_; }

private:
    bool makeFolder() const;
    void pruneLocked();

    QString folder_;
    std::int64_t fileLimit_;
    std::int64_t lineLimit_;
    int daysKept_;
    QMutex mutex_;
};

// Opens the log for a data folder; an empty folder turns logging off. Lines
// already queued still go to the log they were recorded for.
void open(const QString& dataDir);
bool enabled();
// Formats on the calling thread and queues the line; never blocks on the disk.
void record(const QString& event, const QJsonObject& details);
// Waits at most `ms` until every queued line is written; true when so.
bool flush(int ms);

// The first `length` UTF-16 code units, without half of a surrogate pair.
QString cutText(const QString& text, qsizetype length);

} // namespace qx::diagnostics
