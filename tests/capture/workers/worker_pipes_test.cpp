// A worker process through its pipes, with shell scripts as workers: it is
// heard to its last line, ends with whatever it left in its group, is not
// drowned by its own error output, and a worker that shuts its input or
// writes too long a line is told apart from a hung one.
#include "capture/workers/worker_pipes.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace qx::capture {
namespace {

using namespace std::chrono_literals;
using Heard = WorkerPipes::Heard;

platform::SpawnRequest script(const char* text)
{
    return platform::SpawnRequest("/bin/sh", {"-c", text});
}

// True once the process is gone or only waits to be reaped.
bool endedProcess(int pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const std::size_t name = line.rfind(')');
    return name != std::string::npos && line.compare(name + 1, 3, " Z ") == 0;
}

// The messages logged while it lives.
class LogCatcher {
public:
    LogCatcher() { previous_ = qInstallMessageHandler(&LogCatcher::take); }
    ~LogCatcher() { qInstallMessageHandler(previous_); }
    static QStringList messages()
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    static void take(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        std::lock_guard lock(mutex_);
        messages_.append(text);
    }
    static inline std::mutex mutex_;
    static inline QStringList messages_;
    QtMessageHandler previous_;
};

class WorkerPipesTest : public ::testing::Test {
protected:
    // As the plug-in's launcher does: a worker that is gone fails a write instead of ending us.
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }
};

TEST_F(WorkerPipesTest, AWorkerThatEndsIsHeardToItsLastLineAndTakesItsGroupAlong)
{
    // The child left behind keeps the worker's output open: the end is the worker's own.
    WorkerPipes worker(QStringLiteral("Test worker"), QtInfoMsg, {5000, 65536});
    ASSERT_EQ(worker.start(script("sleep 60 & echo $!; echo last; exit 3")), WorkerPipes::Start::started);
    QByteArray line;
    ASSERT_EQ(worker.next(line, -1), Heard::line);
    const int child = line.toInt();
    ASSERT_GT(child, 0);
    ASSERT_EQ(worker.next(line, -1), Heard::line);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(worker.next(line, -1), Heard::ended);
    EXPECT_EQ(worker.exitCode(), 3u);
    worker.end(0);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!endedProcess(child) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(endedProcess(child));
}

TEST_F(WorkerPipesTest, AFloodOfErrorOutputNeitherDrownsItsLinesNorTheLog)
{
    const LogCatcher log;
    {
        WorkerPipes worker(QStringLiteral("Flooding worker"), QtWarningMsg, {5000, 65536});
        ASSERT_EQ(worker.start(script("yes 'an error line' >&2 & sleep 0.5; echo answer; exec sleep 60")),
            WorkerPipes::Start::started);
        worker.setDeadline(WorkerPipes::Clock::now() + 30s);
        QByteArray line;
        ASSERT_EQ(worker.next(line, -1), Heard::line);
        EXPECT_EQ(line, "answer");
        // While the flood goes on, a short wait stays short.
        EXPECT_EQ(worker.next(line, 200), Heard::nothing);
    }
    qsizetype logged = 0;
    int leftOut = 0;
    for (const QString& message : LogCatcher::messages()) {
        if (!message.startsWith(QLatin1String("Flooding worker: ")))
            continue;
        logged += message.size();
        if (message.endsWith(QLatin1String("left out")))
            ++leftOut;
        else
            EXPECT_EQ(message, QLatin1String("Flooding worker: an error line"));
    }
    EXPECT_EQ(leftOut, 1);
    EXPECT_LE(logged, 3 * 1024 * 1024);
}

TEST_F(WorkerPipesTest, HowARunThatGivesNoAnswerEnds)
{
    struct Case {
        const char* name;
        const char* script;
        qsizetype lineLimit;
        Heard heard;
    };
    const Case cases[] = {
        {"closes its output and lives on", "exec >&- 2>&-; exec sleep 60", 65536, Heard::silent},
        {"writes a line longer than the limit", "head -c 5000 /dev/zero | tr '\\0' x; exec sleep 60", 4096,
            Heard::overflow},
        {"shuts its input and ends", "exec <&-; sleep 0.3; exit 4", 65536, Heard::ended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkerPipes worker(QStringLiteral("Test worker"), QtInfoMsg, {500, c.lineLimit});
        ASSERT_EQ(worker.start(script(c.script)), WorkerPipes::Start::started);
        QByteArray line;
        Heard heard = Heard::nothing;
        // Lines for it meanwhile, as a recording's control lines, whether or not it reads them.
        for (int round = 0; round < 200 && heard == Heard::nothing; ++round) {
            EXPECT_TRUE(worker.send("{\"stop\":false}\n"));
            heard = worker.next(line, 16);
        }
        EXPECT_EQ(heard, c.heard);
    }
}

} // namespace
} // namespace qx::capture
