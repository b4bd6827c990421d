#include "capture/preview/preview_harness.h"

#include <QtCore/QFile>
#include <QtGui/QWindow>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unistd.h>

namespace qx::captureplugin::preview {

namespace {

constexpr int warningCap = 100;

std::mutex logMutex;
QString logPath;
std::atomic<int> warnings{0};
QtMessageHandler previous = nullptr;

} // namespace

void setLogPath(const QString& path)
{
    std::lock_guard lock(logMutex);
    logPath = path;
}

void log(const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::lock_guard lock(logMutex);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), line.size());
    if (logPath.isEmpty())
        return;
    QFile file(logPath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        file.write(line);
}

void logLine(const QString& text)
{
    log(text);
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool counted = type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg;
    if (counted)
        ++warnings;
    if (previous)
        previous(type, context, message);
    log(counted ? QStringLiteral("WARNING: ") + message : message);
}

void installMessageHandler()
{
    previous = qInstallMessageHandler(messageHandler);
}

int warningCount()
{
    return warnings.load();
}

void report(bool& passed, bool ok, const QString& text)
{
    log(QStringLiteral("%1: %2").arg(ok ? QStringLiteral("PASS") : QStringLiteral("FAIL"), text));
    if (!ok)
        passed = false;
}

int finish(QWindow* window, bool passed)
{
    if (window) {
        window->hide();
        delete window;
    }
    const int count = warningCount();
    log(QStringLiteral("%1 warning(s)").arg(count));
    return passed ? std::min(count, warningCap) : 4;
}

int withWarnings(int result)
{
    return result + std::min(warningCount(), warningCap);
}

} // namespace qx::captureplugin::preview
