#include "capture/workers/worker_pipes.h"

#include <QDebug>
#include <QStringDecoder>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qx::capture {

namespace {

constexpr qsizetype readChunk = 65536;
// What one worker may put in our log; the rest of its standard error is read and left out.
constexpr qsizetype errorLogLimit = 1024 * 1024;
// A longer line of standard error is logged in pieces.
constexpr qsizetype errorLineLimit = 4096;
// Reads taken once the worker ended: more than a pipe holds, and a bound
// should something it left behind keep writing.
constexpr int drainReads = 32;
constexpr int reapMs = 3000;
// The longest poll between two looks at the stop token.
constexpr int sliceMs = 50;

enum class Read { data, none, end };

// One read of up to readChunk bytes from a non-blocking descriptor, appended to `into`.
Read readInto(int fd, QByteArray& into)
{
    const qsizetype had = into.size();
    into.resize(had + readChunk);
    const ssize_t got = ::read(fd, into.data() + had, std::size_t(readChunk));
    const int error = errno;
    into.resize(had + std::max<qsizetype>(got, 0));
    if (got > 0)
        return Read::data;
    return got < 0 && (error == EAGAIN || error == EINTR) ? Read::none : Read::end;
}

QDebug logStream(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return qDebug();
    case QtInfoMsg:
        return qInfo();
    case QtCriticalMsg:
    case QtFatalMsg:
        return qCritical();
    case QtWarningMsg:
        break;
    }
    return qWarning();
}

} // namespace

platform::SpawnRequest workerRequest(const QString& program, const QStringList& arguments,
    const std::vector<std::pair<std::string, std::string>>& environment)
{
    platform::SpawnRequest request(program.toStdString());
    for (const QString& argument : arguments)
        request.arguments.push_back(argument.toStdString());
    request.environment = platform::environmentWith(environment);
    return request;
}

WorkerPipes::WorkerPipes(QString logName, QtMsgType logLevel, Limits limits)
    : logName_(std::move(logName))
    , logLevel_(logLevel)
    , limits_(limits)
{
}

WorkerPipes::~WorkerPipes()
{
    end(0);
    for (int* fd : {&input_, &output_, &errors_})
        closeEnd(*fd);
}

void WorkerPipes::closeEnd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

WorkerPipes::Start WorkerPipes::start(platform::SpawnRequest request, platform::ErrorCode* error)
{
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    const bool made = ::pipe2(in, O_CLOEXEC) == 0 && ::pipe2(out, O_CLOEXEC) == 0 && ::pipe2(err, O_CLOEXEC) == 0;
    platform::ErrorCode code = made ? platform::error::success : platform::lastError();
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
    if (made) {
        request.descriptors.insert(request.descriptors.begin(), {{0, in[0]}, {1, out[1]}, {2, err[1]}});
        // A group of its own keeps the terminal's signals away and lets end() take whatever it started.
        request.newProcessGroup = true;
        worker_ = platform::spawn(request, &code);
    }
    for (int fd : {in[0], out[1], err[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
    if (error)
        *error = code;
    if (!made)
        return Start::noPipes;
    if (!worker_.isOpen())
        return Start::noProcess;
    for (int fd : {input_, output_, errors_})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    heard_ = Clock::now();
    return Start::started;
}

bool WorkerPipes::send(const QByteArray& bytes)
{
    if (input_ < 0)
        return !broken_;
    unsent_ += bytes;
    if (unsent_.size() > limits_.lineLimit)
        broken_ = true;
    else
        flushInput();
    return !broken_;
}

void WorkerPipes::flushInput()
{
    while (!unsent_.isEmpty() && !broken_) {
        const ssize_t wrote = ::write(input_, unsent_.constData(), std::size_t(unsent_.size()));
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EPIPE) {
                // It closed its input, most likely as it ended: next() tells what it does.
                unsent_.clear();
                closeEnd(input_);
            } else if (errno != EAGAIN) {
                broken_ = true;
            }
            return;
        }
        unsent_.remove(0, wrote);
    }
}

WorkerPipes::Heard WorkerPipes::next(QByteArray& line, int waitMs, std::stop_token stop)
{
    const auto until = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    for (bool waited = false;; waited = true) {
        if (stop.stop_requested())
            return Heard::stopped;
        if (const qsizetype end = unread_.indexOf('\n'); end >= 0) {
            line = unread_.left(end);
            unread_.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            return Heard::line;
        }
        if (unread_.size() > limits_.lineLimit)
            return Heard::overflow;
        if (broken_)
            return Heard::broken;
        if (exited_)
            return Heard::ended;
        const auto now = Clock::now();
        if (now - heard_ > std::chrono::milliseconds(limits_.silenceMs))
            return Heard::silent;
        if (deadline_ && now > *deadline_)
            return Heard::late;
        if (waitMs >= 0 && waited && now >= until)
            return Heard::nothing;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        wait(waitMs < 0 ? sliceMs : int(std::clamp<std::int64_t>(left, 0, sliceMs)));
    }
}

// Waits up to `ms` for the worker and takes at most one read of each pipe,
// so that neither of them keeps us from the other or from the clock.
void WorkerPipes::wait(int ms)
{
    pollfd fds[4] = {{output_, POLLIN, 0}, {errors_, POLLIN, 0}, {worker_.descriptor(), POLLIN, 0},
        {unsent_.isEmpty() ? -1 : input_, POLLOUT, 0}};
    if (::poll(fds, 4, ms) < 0) {
        if (errno != EINTR)
            broken_ = true;
        return;
    }
    if (fds[0].revents)
        takeOutput();
    if (fds[1].revents)
        takeErrors();
    if (fds[3].revents)
        flushInput();
    if (fds[2].revents)
        ended();
}

bool WorkerPipes::takeOutput()
{
    switch (readInto(output_, unread_)) {
    case Read::data:
        heard_ = Clock::now();
        return true;
    case Read::end:
        // A closed pipe reads as ready for ever: it is polled no more.
        closeEnd(output_);
        break;
    case Read::none:
        break;
    }
    return false;
}

bool WorkerPipes::takeErrors()
{
    const Read read = readInto(errors_, errorText_);
    if (read == Read::end)
        closeEnd(errors_);
    logErrors(false);
    return read == Read::data;
}

// The worker is gone: what it wrote is in its pipes, and whatever it left in
// its group goes with it (the group's id stays ours until it is reaped).
void WorkerPipes::ended()
{
    worker_.terminateGroup();
    for (int i = 0; i < drainReads && output_ >= 0 && takeOutput(); ++i) { }
    for (int i = 0; i < drainReads && errors_ >= 0 && takeErrors(); ++i) { }
    logErrors(true);
    exited_ = true;
}

void WorkerPipes::logErrors(bool all)
{
    if (logged_ >= errorLogLimit) {
        errorText_.clear();
        return;
    }
    qsizetype from = 0;
    for (qsizetype end; (end = errorText_.indexOf('\n', from)) >= 0; from = end + 1)
        logLine(QByteArrayView(errorText_).sliced(from, end - from));
    errorText_.remove(0, from);
    if (all || errorText_.size() > errorLineLimit) {
        logLine(errorText_);
        errorText_.clear();
    }
}

void WorkerPipes::logLine(QByteArrayView line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty() || logged_ >= errorLogLimit)
        return;
    logged_ += line.size();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(line);
    if (utf8.hasError())
        text = QString::fromLocal8Bit(line);
    const QString name = logName_ + QLatin1Char(':');
    logStream(logLevel_).noquote() << name << text;
    if (logged_ >= errorLogLimit)
        logStream(logLevel_).noquote() << name << "more of its error output is left out";
}

void WorkerPipes::restartSilence()
{
    heard_ = Clock::now();
}

void WorkerPipes::setDeadline(Clock::time_point deadline)
{
    deadline_ = deadline;
}

std::optional<std::uint32_t> WorkerPipes::exitCode()
{
    return worker_.exitCode();
}

void WorkerPipes::end(int graceMs)
{
    if (!worker_.isOpen())
        return;
    if (graceMs > 0)
        worker_.wait(graceMs);
    // Also when it ended by itself: what it left in its group goes too.
    worker_.terminateGroup();
    worker_.wait(reapMs);
    worker_.exitCode();
}

} // namespace qx::capture
