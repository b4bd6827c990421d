/*
 * Gives the preview checks their log, their waits and their exit codes. Texts from a check and
 * messages from Qt meet in log(), which writes them to standard error and then to the optional log
 * file under one lock. The message handler counts warnings on the way, and that count reaches the
 * exit code through finish() or withWarnings(). The waits keep delivering events on the calling
 * thread, so timers and windows go on working while a check waits. The log path, the counter and
 * the edge flag are shared by the whole process, so they are set before the work they should
 * cover.
 */
#include "capture/preview/preview_harness.h"

#include "capture/settings/whole_file.h"
#include "qx/platform/files.h"
#include "qx/platform/memory.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>
#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtGui/QWindow>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

namespace qx::captureplugin::preview {

namespace {

// An exit status keeps eight bits on Linux, so 256 warnings left uncapped would read as 0, a pass.
constexpr int warningCap = 100;

// Guards logPath and keeps the lines in the same order in both places; Qt calls the handler on
// whichever thread logs.
std::mutex logMutex;
QString logPath;
std::atomic<int> warnings{0};
QtMessageHandler previous = nullptr;
bool edges = false;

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
    // Never through a link, nor into a FIFO or a device in the log's place.
    platform::appendToRegularFile(
        QFile::encodeName(logPath).toStdString(), std::string_view(line.constData(), std::size_t(line.size())));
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
    // Call this once: a second call would store messageHandler as its own predecessor, and the
    // next message would recurse without end.
    previous = qInstallMessageHandler(messageHandler);
}

int warningCount()
{
    return warnings.load();
}

void setEdgesWanted(bool wanted)
{
    edges = wanted;
}

bool edgesWanted()
{
    return edges;
}

void loadLanguage(const QStringList& arguments, QTranslator& translator)
{
    const QString catalogue = arguments.contains(QLatin1String("--english")) ? QStringLiteral(":/i18n/capture_en.qm")
        : arguments.contains(QLatin1String("--russian"))                     ? QStringLiteral(":/i18n/capture_ru.qm")
                                                                             : QString();
    // The application keeps a pointer to the translator, so the caller's object has to live as
    // long as its texts are wanted.
    if (!catalogue.isEmpty() && translator.load(catalogue))
        QCoreApplication::installTranslator(&translator);
}

bool writeOutput(const QString& path, const QByteArray& bytes, bool quiet)
{
    const platform::ErrorCode code = writeWholeFile(path, bytes);
    if (code != platform::error::success && !quiet)
        log(QStringLiteral("NOT written %1: %2 (error %3)")
                .arg(path, QString::fromStdString(platform::errorText(code)))
                .arg(code));
    return code == platform::error::success;
}

bool faultWanted(const char* name)
{
    // The variable is a comma-separated list matched by whole names: "a,b" turns on a and b, and
    // blanks around a name are not trimmed.
    return qEnvironmentVariable("QX_PREVIEW_FAULT").split(QLatin1Char(',')).contains(QLatin1String(name));
}

QString valueAfter(const QStringList& arguments, const QString& flag, const QString& fallback)
{
    const qsizetype at = arguments.indexOf(flag);
    // A flag that comes last has no value after it and gives the fallback.
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}

void pump(int ms)
{
    QElapsedTimer clock;
    clock.start();
    do {
        // With 5 ms left the slice shrinks to 5; a remainder of zero or less is raised to 1.
        const qint64 left = ms - clock.elapsed();
        QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(std::clamp<qint64>(left, 1, 20)));
    } while (clock.elapsed() < ms);
}

void waitMs(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitFor(const std::function<bool()>& condition)
{
    QElapsedTimer clock;
    clock.start();
    // A condition that already holds returns without processing events. It is asked again after
    // the loop, so one that came true in the last slice still counts; it must bear being called
    // repeatedly.
    while (!condition() && clock.elapsed() <= 7999)
        pump(20);
    return condition();
}

ProcessCounters processCounters()
{
    ProcessCounters counters;
    rusage usage{};
    const bool timed = ::getrusage(RUSAGE_SELF, &usage) == 0;
    if (timed) {
        auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
        counters.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    }
    std::ifstream statm("/proc/self/statm");
    // The figures are in pages. The first is read just to reach the second: 300 resident pages of
    // 4096 bytes make 1228800.
    std::uint64_t size = 0, resident = 0;
    const bool measured = static_cast<bool>(statm >> size >> resident);
    if (measured) {
        counters.workingSetBytes = resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        const platform::ProcessMemory memory = platform::processMemory();
        // All bits set stands for no figure and is reported as 0, without clearing ok.
        counters.privateBytes = memory.bytes == ~std::uint64_t(0) ? 0 : memory.bytes;
    }
    counters.ok = timed && measured;
    return counters;
}

void report(bool& passed, bool ok, const QString& text)
{
    // Both texts go in through one arg() call, so a "%1" inside the text stays as it is.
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
    // Read after the window is gone, so that warnings raised by its teardown are counted.
    const int count = warningCount();
    log(QStringLiteral("%1 warning(s)").arg(count));
    return passed ? std::min(count, warningCap) : 4;
}

int withWarnings(int result)
{
    // A result of 3 with 2 warnings gives 5, and with 150 warnings 103.
    return result + std::min(warningCount(), warningCap);
}

} // namespace qx::captureplugin::preview
