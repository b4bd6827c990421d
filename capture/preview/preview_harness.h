#pragma once

#include <QtCore/QString>
#include <QtCore/QtMessageHandler>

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

// Logs "PASS: <text>" or "FAIL: <text>"; a failure clears `passed`.
void report(bool& passed, bool ok, const QString& text);

// Hides and deletes the window (when there is one), logs the warning count
// and gives the exit code: the warnings capped at 100 when passed, else 4.
int finish(QWindow* window, bool passed);

// A check's own result raised by the warnings, the warnings capped at 100
// so that the code never wraps to 0 or reaches another code's range.
int withWarnings(int result);

} // namespace qx::captureplugin::preview
