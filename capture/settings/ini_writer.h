#pragma once

#include "qx/platform/errors.h"

#include <QSettings>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// The one writer thread through which every ini file of the plug-in is
// written. Before it opens a file it waits while another process holds the
// file's lock file (the path followed by ".lock"); a file whose lock stays held
// waits on its own, without holding up writes to other files. The lock file is
// the host's: the writer never makes one, and removes one nobody holds.
namespace qx::ini {

using WriteFunction = std::function<void(QSettings&)>;
// The status, and with AccessError the system's reason (success when it has none).
using DoneFunction = std::function<void(QSettings::Status, platform::ErrorCode)>;

struct LockHolder {
    std::uint32_t pid = 0;
    QString name;
};

struct LockReport {
    QString file; // the ini file's name without its folder
    std::int64_t waited = 0;
    bool removed = false; // a lock file left behind was deleted
    std::int64_t lockNumber = 0;
    QString lockText;
    std::vector<LockHolder> holders;
};

// Queues one write of `path`; never blocks on the file. `done` runs on the
// writer thread with the final status.
void submit(const QString& path, WriteFunction write, DoneFunction done = {});

// Waits at most `ms` until no job of that file is queued, waiting or being
// written; true when none is left.
bool waitForFile(const QString& path, int ms);

// Waits at most `ms` until the writer has nothing left to do; true when idle.
bool flush(int ms);

// The form a path takes to group and wait for jobs: absolute and clean.
QString normalizePath(const QString& path);

// Parses a lock file's content into the report: the first line as the
// holder's process id, the second as its program name.
void readLockFile(const QByteArray& content, LockReport& report);

// The processes that have a file open.
std::vector<LockHolder> lockHolders(const QString& path);

// The warning line of a lock report.
QString lockReportText(const LockReport& report);

} // namespace qx::ini
