#pragma once

#include "qx/platform/errors.h"
#include "qx/platform/process.h"
#include "qx/platform/spawn.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

// A worker process seen from the plug-in: started with pipes for its standard
// input, output and error, leading a process group of its own; fed bytes on
// its input and heard one line at a time on its output, within a silence
// limit and a deadline; what it writes on its standard error goes to our log.
// One thread uses it.
namespace qx::capture {

// A start of `program` with `arguments`, in our environment with each
// {name, value} of `environment` added or replaced.
platform::SpawnRequest workerRequest(const QString& program, const QStringList& arguments,
    const std::vector<std::pair<std::string, std::string>>& environment);

class WorkerPipes {
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        int silenceMs = 10000; // a worker quiet for longer is taken as hung
        qsizetype lineLimit = 65536; // the longest line, and the most bytes waiting to be sent
    };

    enum class Start { started, noPipes, noProcess };

    enum class Heard {
        line, // the next line came
        nothing, // no line within the wait
        ended, // the worker ended; every whole line it wrote was taken
        silent, // its output was quiet for longer than the silence limit
        late, // the deadline passed
        stopped, // the stop token asked for the end
        overflow, // a line longer than the line limit
        broken, // a pipe failed, its input included
    };

    // Each line the worker writes on its standard error is logged as
    // "`logName`: line" at `logLevel`.
    WorkerPipes(QString logName, QtMsgType logLevel, Limits limits);
    ~WorkerPipes();
    WorkerPipes(const WorkerPipes&) = delete;
    WorkerPipes& operator=(const WorkerPipes&) = delete;

    // Starts the request's program with its standard input, output and error
    // on our pipes, beside the descriptors the request lists, leading a new
    // process group. `error`: the system's reason for a failure.
    Start start(platform::SpawnRequest request, platform::ErrorCode* error = nullptr);

    // Queues bytes for the worker's input and writes what its pipe takes now
    // (the rest as it drains while `next` waits). False once the pipe failed
    // or more than the line limit waits unsent. Bytes for a worker that closed
    // its input are dropped: `next` tells what it does then.
    bool send(const QByteArray& bytes);

    // The next line of its output, without its end of line, once it came
    // whole, waiting up to `waitMs` for it (negative: until the worker ends,
    // fails or is stopped). The worker ended, silent or late stays so.
    Heard next(QByteArray& line, int waitMs, std::stop_token stop = {});

    // The silence is counted from now on (a worker told to pause says nothing).
    void restartSilence();
    // A run not over by `deadline` is late.
    void setDeadline(Clock::time_point deadline);

    // Its exit status once it ended (reaped then); empty while it runs.
    std::optional<std::uint32_t> exitCode();

    // Waits up to `graceMs` for the worker to end by itself, then ends its
    // whole group and reaps it, waiting a few seconds at most.
    void end(int graceMs);

private:
    void wait(int ms);
    bool takeOutput();
    bool takeErrors();
    void flushInput();
    void ended();
    void logErrors(bool all);
    void logLine(QByteArrayView line);
    static void closeEnd(int& fd);

    const QString logName_;
    const QtMsgType logLevel_;
    const Limits limits_;
    platform::Process worker_;
    int input_ = -1, output_ = -1, errors_ = -1;
    QByteArray unread_, unsent_, errorText_;
    qsizetype logged_ = 0;
    Clock::time_point heard_;
    std::optional<Clock::time_point> deadline_;
    bool exited_ = false, broken_ = false;
};

} // namespace qx::capture
