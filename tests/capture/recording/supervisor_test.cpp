/*
 * Calls record() and makeGif() in this process and checks the Result: error text, path and the
 * files left behind. Most tests launch a fake worker whose behaviour a mode in the environment
 * picks; requests() reads back the log of what it was sent, and so shows how many workers were
 * started and with what. Where timing matters, a second thread changes the Control while record()
 * blocks, and the elapsed time tells when the timeout ran.
 */
#include "capture/recording/worker_supervisor.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

using namespace qx::capture::recording;

namespace {

class Supervisor : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString log = dir.filePath("requests.log");

    WorkerProgram fake(const char* mode, int timeoutMs = 10000)
    {
        qputenv("FAKE_WORKER_MODE", mode);
        qputenv("FAKE_WORKER_LOG", log.toLocal8Bit());
        return {qEnvironmentVariable("FAKE_RECORDING_WORKER"), {}, timeoutMs};
    }
    // With software asked for, an early failure is not sent a second time, so a test sees the
    // outcome of a single worker.
    Options options(bool software = true)
    {
        Options o;
        o.region = QRect(0, 0, 96, 64);
        o.path = dir.filePath("out.mp4");
        o.software = software;
        return o;
    }
    // A log that was never written gives an empty list, which is how a test sees that no worker
    // got a request. A line that is not JSON still counts, as an empty object.
    std::vector<QJsonObject> requests() const
    {
        std::vector<QJsonObject> all;
        QFile file(log);
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : file.readAll().split('\n')) {
                if (!line.isEmpty())
                    all.push_back(QJsonDocument::fromJson(line).object());
            }
        }
        return all;
    }
};

const QString workerFailure = QString::fromUtf8("录屏工作进程未响应或意外退出（%1）。请重试；已恢复操作。");

} // namespace

TEST_F(Supervisor, StopBeforeTheStartStartsNoWorker)
{
    Control control;
    control.stop = 1;
    // Hardware is allowed here, so a worker started despite the stop would show as an error and as
    // requests in the log.
    const Result r = record(fake("failfast"), options(false), control, {}, -1);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_TRUE(r.path.isEmpty());
    EXPECT_TRUE(requests().empty());
}

TEST_F(Supervisor, RecordsThroughTheRealWorker)
{
    Control control;
    int reports = 0;
    const WorkerProgram program{qEnvironmentVariable("RECORDING_WORKER"), {}, 10000};
    const Result r = record(
        program, options(false), control, [&](const Progress&) { ++reports; }, 300);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.path, options().path);
    EXPECT_GT(r.frames, 0);
    EXPECT_GE(reports, 6);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.mp4"});
}

TEST_F(Supervisor, AWorkerThatDiesKeepsItsUnfinishedFile)
{
    Control control;
    const Result r = record(fake("exit3"), options(), control, {}, -1);
    ASSERT_FALSE(r.path.isEmpty());
    EXPECT_TRUE(r.path.endsWith(".partial.mp4"));
    EXPECT_TRUE(QFile::exists(r.path));
    EXPECT_EQ(r.error,
        workerFailure.arg("worker exited (3)") + "\n" + QString::fromUtf8("未完成的录制文件保留在：%1").arg(r.path));
}

TEST_F(Supervisor, ProtocolFailuresAndTimeouts)
{
    struct Case {
        const char* mode;
        int timeoutMs;
        const char* reason;
    };
    const Case cases[] = {
        {"garbage", 10000, "worker protocol"},
        {"silent", 300, "timeout at "},
    };
    for (const Case& c : cases) {
        Control control;
        const Result r = record(fake(c.mode, c.timeoutMs), options(), control, {}, -1);
        EXPECT_EQ(r.error, workerFailure.arg(c.reason)) << c.mode;
        EXPECT_TRUE(r.path.isEmpty());
    }
}

// The supervisor waits in poll: a worker that closed its output and error
// but keeps running must not make it spin.
TEST_F(Supervisor, AWorkerThatClosedItsOutputIsWaitedForWithoutSpinning)
{
    Control control;
    // RUSAGE_THREAD counts the calling thread alone, so only the waiting that record() does on
    // this thread is measured.
    const auto cpu = [] {
        rusage usage{};
        ::getrusage(RUSAGE_THREAD, &usage);
        return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
            + std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    };
    const auto cpuBefore = cpu();
    const auto began = std::chrono::steady_clock::now();
    const Result r = record(fake("closed", 1000), options(), control, {}, -1);
    const auto wall = std::chrono::steady_clock::now() - began;
    EXPECT_EQ(r.error, workerFailure.arg("timeout at "));
    // With a timeout of 1000 ms the call lasts about a second, which allows some 250 ms of CPU
    // time; a busy loop would use nearly the whole second.
    EXPECT_LT(cpu() - cpuBefore, wall / 4);
}

TEST_F(Supervisor, APausedWorkerIsNotTimedOutUntilItResumes)
{
    Control control;
    control.paused = 1;
    std::thread resume([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        control.paused = 0;
    });
    const auto began = std::chrono::steady_clock::now();
    const Result r = record(fake("silent", 300), options(), control, {}, -1);
    resume.join();
    // The 800 ms pause and the 300 ms timeout make 1100 ms, less 50 ms of slack because the
    // thread's sleep may begin before the clock is read. A timeout counted through the pause would
    // end the call after about 300 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1050));
    EXPECT_EQ(r.error, workerFailure.arg("timeout at "));
}

TEST_F(Supervisor, AStoppedWorkerWithoutAFinalLineIsTimedOutAfterTheStop)
{
    Control control;
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        control.stop = 1;
    });
    const auto began = std::chrono::steady_clock::now();
    const Result r = record(fake("chatty", 500), options(), control, {}, -1);
    stopper.join();
    const auto took = std::chrono::steady_clock::now() - began;
    // The stop at 200 ms and the 500 ms timeout make 700 ms, again with 50 ms of slack. The upper
    // bound catches a deadline that keeps being put off after the stop.
    EXPECT_GE(took, std::chrono::milliseconds(650));
    EXPECT_LT(took, std::chrono::milliseconds(3000));
    EXPECT_EQ(r.error, workerFailure.arg("timeout at encoding"));
}

TEST_F(Supervisor, AnEarlyFailureIsRetriedOnceInSoftware)
{
    Control control;
    Options o = options(false);
    o.scale = 2;
    const Result r = record(fake("failfast"), o, control, {}, -1);
    EXPECT_EQ(r.error, "boom");
    const auto sent = requests();
    // The second request turns software on, drops the scale from 2 to 1 and names another
    // temporary file, so the attempts do not share one.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_FALSE(sent[0].value("software").toBool());
    EXPECT_EQ(sent[0].value("scale").toInt(), 2);
    EXPECT_TRUE(sent[1].value("software").toBool());
    EXPECT_EQ(sent[1].value("scale").toInt(), 1);
    EXPECT_NE(sent[0].value("temporary").toString(), sent[1].value("temporary").toString());

    // No retry while software is asked for, or when a file already stands at the path.
    QFile::remove(log);
    record(fake("failfast"), options(true), control, {}, -1);
    EXPECT_EQ(requests().size(), 1u);
    QFile::remove(log);
    QFile taken(o.path);
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // Hardware is asked for again, so only the empty file at the path can hold back a second
    // request.
    record(fake("failfast"), o, control, {}, -1);
    EXPECT_EQ(requests().size(), 1u);
}

TEST_F(Supervisor, GifConversionMessages)
{
    Control control;
    qx::capture::GifExport::Options gif;
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    ::chmod(locked.toLocal8Bit().constData(), 0500);
    gif.path = locked + "/out.gif";
    // Mode 0500 takes away the right to create entries in the folder, so the call fails before a
    // worker is started and the log stays empty.
    Result r = makeGif(fake("failfast"), dir.filePath("in.mp4"), gif, control, {});
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_EQ(r.error, QString::fromUtf8("无法创建 GIF 临时文件夹，请检查保存位置和剩余空间。"));
        EXPECT_TRUE(requests().empty());
    }

    // A stop does not hide why a conversion failed.
    gif.path = dir.filePath("out.gif");
    control.stop = 1;
    r = makeGif(fake("exit3"), dir.filePath("in.mp4"), gif, control, {});
    EXPECT_EQ(r.error, workerFailure.arg("worker exited (3)"));
    // The name starts with a dot: without QDir::Hidden the list would be empty even if the folder
    // were left behind.
    EXPECT_TRUE(QDir(dir.path()).entryList(QStringList{".quillet-gif-*"}, QDir::Dirs | QDir::Hidden).isEmpty());
}
