#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtMessageHandler>

#include <cstdint>
#include <functional>

class QTranslator;
class QWindow;

// The routines every preview check is built from.
namespace qx::captureplugin::preview {

// The output folder's "preview.log"; empty logs to standard error only.
void setLogPath(const QString& path);
// Writes the text and an LF to standard error and, when there is a log
// path, appends it to the log (a log that cannot be opened is skipped).
void log(const QString& text);
void logLine(const QString& text);

// Counts warnings, critical and fatal messages, hands every message to the
// handler installed before and logs it ("WARNING: " before counted ones).
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
void installMessageHandler();
int warningCount();

// "--edges": every saved picture gets its edge list beside it.
void setEdgesWanted(bool wanted);
bool edgesWanted();

// With "--english" (else "--russian"), loads that language's catalogue into
// `translator` and installs it when it loaded.
void loadLanguage(const QStringList& arguments, QTranslator& translator);

// Puts `bytes` at `path` whole: through a new file renamed into place, so a
// FIFO, a link or an old file there is replaced, never written through or
// waited on, and a disk that cannot hold it leaves the old file as it was.
// False when it cannot; the reason is logged ("NOT written <path>: ...")
// unless `quiet`.
bool writeOutput(const QString& path, const QByteArray& bytes, bool quiet = false);

// True when QX_PREVIEW_FAULT names this fault: the check's own driver then
// does one step wrong on purpose, so a test can see the check fail.
bool faultWanted(const char* name);

// The argument right after the first `flag`, else `fallback`.
QString valueAfter(const QStringList& arguments, const QString& flag, const QString& fallback = {});

// Processes pending events in slices of at most 20 ms for `ms` (at least one slice).
void pump(int ms);
// A nested event loop that a single-shot timer of `ms` ends.
void waitMs(int ms);
// Pumps 20 ms at a time while the condition is false, for about 8 s at
// most; the condition's value at the end.
bool waitFor(const std::function<bool()>& condition);

struct ProcessCounters {
    double cpuMs = 0; // kernel and user time
    std::uint64_t privateBytes = 0;
    std::uint64_t workingSetBytes = 0;
    bool ok = false;
};
// This process's times and memory, from the system's process records.
ProcessCounters processCounters();

// Logs "PASS: <text>" or "FAIL: <text>"; a failure clears `passed`.
void report(bool& passed, bool ok, const QString& text);

// Hides and deletes the window (when there is one), logs the warning count
// and gives the exit code: the warnings capped at 100 when passed, else 4.
int finish(QWindow* window, bool passed);

// A check's own result raised by the warnings, the warnings capped at 100
// so that the code never wraps to 0 or reaches another code's range.
int withWarnings(int result);

} // namespace qx::captureplugin::preview
