/*
 * Drives the recording worker as a process of its own: a JSON request line goes to its standard
 * input, progress lines come back on its standard output, and a line with "done" ends the job.
 * Worker spawns the process and holds the two pipe ends; a test sends a request, reads lines up to
 * the point it cares about, then closes the input or kills the process and checks the exit code
 * and the files. Two tests go another way: one runs controlReader on a pipe within this process,
 * the other starts the plug-in program through QProcess without a display.
 */
#include "capture/recording/worker_process.h"

#include "capture/recording/recording_engine.h"
#include "mp4_probe.h"
#include "tests/host/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

// POSIX leaves it to the program to declare this; posix_spawn needs it to hand the test's
// environment on to the worker.
extern char** environ;

using namespace qx::capture::recording;

namespace {

// The worker started as the supervisor starts it, with piped standard input and output.
class Worker {
public:
    Worker()
    {
        // Close-on-exec keeps these four descriptors out of the worker, which gets only the copies
        // that dup2 puts at 0 and 1. If it inherited in[1] as well, it would hold its own input
        // open and never see closeInput() as the end of input.
        int in[2], out[2];
        EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        // The variable must hold a path: posix_spawn, unlike posix_spawnp, does not search PATH.
        const char* program = std::getenv("RECORDING_WORKER");
        char* argv[] = {const_cast<char*>(program), const_cast<char*>("--recording-worker"), nullptr};
        EXPECT_EQ(posix_spawn(&pid_, program, &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        // Only the test's own ends stay open. Had this process kept out[1], reading output_ would
        // block after the worker's exit instead of reporting the end.
        input_ = in[1];
        output_ = out[0];
    }
    ~Worker()
    {
        // The input closes before the wait, so a worker still waiting for lines sees the end of
        // them and can exit. A test that has already called exitCode() left pid_ at -1, and
        // nothing is waited for twice.
        closeInput();
        ::close(output_);
        if (pid_ > 0)
            exitCode();
    }

    // The pipe blocks, so a text longer than it can hold is written as the worker reads. The
    // assertion ends only this function, not the test that called it.
    void send(const std::string& text)
    {
        ASSERT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // May be called again, as the destructor does after a test has closed the input itself.
    void closeInput()
    {
        if (input_ >= 0)
            ::close(input_);
        input_ = -1;
    }
    // Everything the worker writes until it closes its output.
    std::string readAll()
    {
        // Reads past pending_, so whatever an earlier readLine() left there is not in the result.
        std::string all;
        char buffer[4096];
        ssize_t got;
        while ((got = ::read(output_, buffer, sizeof buffer)) > 0)
            all.append(buffer, static_cast<std::size_t>(got));
        return all;
    }
    // The next line, waiting at most `ms`.
    std::string readLine(int ms)
    {
        // One deadline covers the whole line: pieces that trickle in shorten the wait left for the
        // next one. An empty result stands for a timeout, the end of the output or a blank line
        // alike.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                // One read can bring several lines; the rest stays for the next call.
                pending_.erase(0, end + 1);
                return line;
            }
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd p{output_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return {};
            char buffer[4096];
            const ssize_t got = ::read(output_, buffer, sizeof buffer);
            // At the end of the output, text without a closing newline stays in pending_ and is
            // not returned.
            if (got <= 0)
                return {};
            pending_.append(buffer, static_cast<std::size_t>(got));
        }
    }
    // Has to come before exitCode(), which sets pid_ to -1; to ::kill that means every process the
    // caller may signal. The killed worker still has to be collected with exitCode().
    void kill() { ::kill(pid_, SIGKILL); }
    // Blocks until the worker ends. A death by signal gives -1, which the tests that kill the
    // worker expect.
    int exitCode()
    {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
};

// Text that is no JSON object, such as the empty string of a readLine() that timed out, gives an
// empty object, so callers check isEmpty() for both.
QJsonObject parse(const std::string& line)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
}

// A synthetic recording of `size` and `ms` at `path`; empty when it failed.
QString syntheticVideo(const QString& path, QSize size, int ms)
{
    // Made in this process without a worker, to give the GIF tests a video to read.
    Options o;
    o.region = QRect(QPoint(0, 0), size);
    o.path = path;
    Control control;
    return recordSynthetic(o, ms, control, {}).error.isEmpty() ? path : QString();
}

// The path goes in as it is, so it must hold no quote or backslash. The newline ends the request.
std::string recordRequest(const QString& path, int syntheticMs)
{
    return R"({"operation":"record","path":")" + path.toStdString()
        + R"(","region":[0,0,96,64],"fps":30,"syntheticMs":)" + std::to_string(syntheticMs) + "}\n";
}

} // namespace

TEST(RecordingWorker, RefusesRequestsItCannotUse)
{
    // Text that is no JSON, an unknown operation, an array in place of an object, and a long run
    // without a newline: each ends in exit code 2 with nothing written to the output.
    const std::string cases[] = {
        "not json\n",
        "{\"operation\":\"paint\"}\n",
        "[1,2]\n",
        std::string(70'000, 'x'),
    };
    for (const std::string& request : cases) {
        Worker worker;
        worker.send(request);
        worker.closeInput();
        EXPECT_EQ(worker.readAll(), "");
        EXPECT_EQ(worker.exitCode(), 2) << request.substr(0, 20);
    }
}

TEST(RecordingWorker, AnswersARequestWithAnOutOfRangeNumberWithoutRecording)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("never.mp4");
    Worker worker;
    // The rate is 2^32 + 30: cut down to 32 bits it would pass as 30 frames a second, so the
    // refusal shows that the full number is checked.
    worker.send(R"({"operation":"record","path":")" + path.toStdString()
        + R"(","region":[0,0,96,64],"fps":4294967326,"syntheticMs":400})" + "\n");
    const QJsonObject last = parse(worker.readLine(10000));
    EXPECT_TRUE(last.value("done").toBool());
    EXPECT_EQ(last.value("error").toString(), QString::fromUtf8("录屏请求无效（fps）。"));
    EXPECT_EQ(last.value("path").toString(), "");
    worker.closeInput();
    // A request that can be read but not carried out is answered in the "done" line, and the exit
    // code stays 0, unlike the 2 for unusable input.
    EXPECT_EQ(worker.exitCode(), 0);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(RecordingWorker, GivesUpWithoutARequest)
{
    Worker worker;
    const auto began = std::chrono::steady_clock::now();
    // The input stays open and empty, so the worker's own time limit ends this read, not the end
    // of input.
    EXPECT_EQ(worker.readAll(), "");
    EXPECT_EQ(worker.exitCode(), 2);
    EXPECT_GE(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(4900));
}

TEST(RecordingWorker, RecordsARequestSentInPieces)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("w.mp4");
    const std::string request = recordRequest(path, 400);
    Worker worker;
    for (std::size_t i = 0; i < 3; ++i) {
        worker.send(request.substr(i * request.size() / 3, request.size() / 3 + (i == 2 ? request.size() % 3 : 0)));
        // The pause makes it likely that the worker reads the pieces one by one and has to join
        // them.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QJsonObject line;
    int progressLines = 0;
    for (;;) {
        const std::string text = worker.readLine(10000);
        ASSERT_FALSE(text.empty());
        line = parse(text);
        ASSERT_FALSE(line.isEmpty()) << text;
        if (line.value("done").toBool())
            break;
        ++progressLines;
        // Counts the fields of a progress line, so a field added to or taken from the protocol
        // changes this number.
        EXPECT_EQ(line.size(), 12);
    }
    EXPECT_GE(progressLines, 6); // one for every stage at least
    EXPECT_EQ(line.value("path").toString(), path);
    EXPECT_EQ(line.value("error").toString(), "");
    EXPECT_GT(line.value("frames").toInt(), 0);
    EXPECT_EQ(probeMp4(path).width, 96);
    if (!line.value("hardware").toBool()) { // no hardware encoder here: its refusal, then software
        EXPECT_TRUE(line.value("refused").toString().startsWith("GPU 1x: encoder GPU device 0x"))
            << line.value("refused").toString().toStdString();
    }
    worker.closeInput();
    EXPECT_EQ(worker.exitCode(), 0);
}

// A plug-in that goes away closes the worker's input: the worker finishes the
// take it has and leaves it under its temporary name for the next start.
TEST(RecordingWorker, ClosedInputFinishesTheTakeUnderItsTemporaryName)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("gone.mp4");
    Worker worker;
    worker.send(recordRequest(path, 20000));
    // Waits until ten frames are reported, so that there is a take to keep; at 20 s the recording
    // is still far from its own end when the input closes.
    for (QJsonObject line; line.value("frames").toInt() < 10;) {
        line = parse(worker.readLine(10000));
        ASSERT_FALSE(line.isEmpty());
    }
    worker.closeInput();
    QJsonObject last;
    // Reads until the output ends, which leaves the final line in last.
    for (std::string text; !(text = worker.readLine(10000)).empty();)
        last = parse(text);
    EXPECT_TRUE(last.value("done").toBool());
    const QString kept = last.value("path").toString();
    EXPECT_TRUE(kept.startsWith(path + ".") && kept.endsWith(".partial.mp4")) << kept.toStdString();
    EXPECT_EQ(last.value("error").toString(), "");
    EXPECT_EQ(worker.exitCode(), 0);
    // The kept file is the only one: nothing stands under the name that was asked for.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(kept).fileName()});
    EXPECT_GE(decodeFrames(kept).size(), 10u);
}

TEST(RecordingWorker, ControlLinesApplyInOrder)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    InputBuffer input;
    input.fd = fds[0];
    Control control;
    Options options;
    options.region = QRect(100, 200, 640, 480);
    options.clickStream = std::make_shared<ClickStream>(options.region);
    options.keyStream = std::make_shared<KeyStream>();
    // The second line tries to take the stop back, leaves "paused" out and ends in "\r\n". In the
    // third, the click of three numbers and the key of one are too short and must be dropped
    // without losing the whole entries beside them.
    const std::string lines = "{\"stop\":true,\"paused\":true}\n{\"stop\":false,\"discard\":false}\r\n"
                              "{\"clicks\":[[5,7,1234,false],[1,2,3]],\"keys\":[[9,65,1,true,false,true,0,97,0],[1]]}\n"
                              "garbage\n";
    ASSERT_EQ(::write(fds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    std::jthread reader([&](std::stop_token stop) { controlReader(8, input, control, options, false, stop); });
    // The third line's click and key are the last effects: once both are in, the lines before were applied.
    ClickBatch clicks;
    KeyBatch keys;
    std::int64_t clickCount = 0, keyCount = 0;
    // Adds up the counts over many snapshots and keeps the last batch that held something, since
    // an empty one may follow it.
    const auto take = [&] {
        if (ClickBatch batch = options.clickStream->snapshot(); batch.count > 0) {
            clicks = batch;
            clickCount += batch.count;
        }
        if (KeyBatch batch = options.keyStream->snapshot(); batch.count > 0) {
            keys = batch;
            keyCount += batch.count;
        }
    };
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((clickCount == 0 || keyCount == 0) && std::chrono::steady_clock::now() < bound) {
        take();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(control.stop.load(), 1); // once set it stays set
    EXPECT_EQ(control.paused.load(), 0); // a line without "paused" un-pauses
    ::close(fds[1]);
    reader.join(); // the end of input ends the reader
    // Looks once more after the reader has ended: a short entry let through late, or a click
    // handed out twice, would push a count above 1.
    take();
    ASSERT_EQ(clickCount, 1);
    EXPECT_EQ(clicks.items[0].x, 5);
    EXPECT_EQ(clicks.items[0].y, 7);
    EXPECT_EQ(clicks.items[0].time, 1234);
    ASSERT_EQ(keyCount, 1);
    EXPECT_EQ(keys.items[0].key, 65);
    EXPECT_EQ(keys.items[0].text[0], u'a');
    // No line sets discard to true; it is read after the join, when the input has ended.
    EXPECT_EQ(control.discard.load(), 1);
    ::close(fds[0]);
}

TEST(RecordingWorker, AGifRequestForAMissingVideoEndsWithTheConversionMessage)
{
    QTemporaryDir dir;
    Worker worker;
    worker.send(R"({"operation":"gif","input":")" + dir.filePath("none.mp4").toStdString() + R"(","path":")"
        + dir.filePath("out.gif").toStdString() + R"(","fps":10,"longest":320})" + "\n");
    QJsonObject last;
    for (std::string text; !(text = worker.readLine(10000)).empty();) {
        last = parse(text);
        if (last.value("done").toBool())
            break;
    }
    EXPECT_TRUE(last.value("done").toBool());
    EXPECT_TRUE(last.value("error").toString().startsWith(QString::fromUtf8("无法生成 GIF（错误 ")));
    EXPECT_EQ(last.value("path").toString(), "");
    worker.closeInput();
    // A failed conversion is told in the "done" line; the process itself still ends with 0.
    EXPECT_EQ(worker.exitCode(), 0);
}

// A worker killed mid-recording leaves a temporary file that plays up to its
// last second, and the progress lines showed that file growing.
TEST(RecordingWorker, AKilledWorkerKeepsAFileThatPlaysUpToItsLastSecond)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("killed.mp4");
    // The request names the temporary file, so the test knows where to look once the worker can no
    // longer report it.
    const QString temporary = path + ".0.partial.mp4";
    Worker worker;
    worker.send(R"({"operation":"record","path":")" + path.toStdString() + R"(","temporary":")"
        + temporary.toStdString() + R"(","region":[0,0,320,240],"fps":30,"syntheticMs":60000})" + "\n");
    std::vector<qint64> bytes;
    for (;;) {
        const QJsonObject line = parse(worker.readLine(10000));
        ASSERT_FALSE(line.isEmpty());
        ASSERT_FALSE(line.value("done").toBool()) << line.value("error").toString().toStdString();
        if (line.value("stage").toString() != "encoding")
            continue;
        bytes.push_back(line.value("bytes").toInteger());
        if (line.value("elapsed").toInt() >= 3000)
            break;
    }
    worker.kill();
    EXPECT_EQ(worker.exitCode(), -1);
    ASSERT_GE(bytes.size(), 4u);
    // With four readings this compares the last with the third; readings further apart than two
    // neighbouring lines make growth plain.
    EXPECT_GT(bytes.back(), bytes[bytes.size() / 2]) << "the file grows while it records";
    EXPECT_GT(bytes[bytes.size() / 2], 1024);

    // With -count_frames, ffprobe decodes the stream and counts what it gets, and the output
    // options reduce its answer to the bare number that toInt() needs.
    QProcess probe;
    probe.start("ffprobe",
        {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries", "stream=nb_read_frames", "-of",
            "default=noprint_wrappers=1:nokey=1", temporary});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const int frames = probe.readAllStandardOutput().trimmed().toInt();
    // Three seconds at 30 frames a second make 90 frames. Losing the last second leaves 60, and
    // one frame more than 90 is let through.
    EXPECT_GE(frames, 60) << "frames of the first three seconds";
    EXPECT_LE(frames, 91);
    EXPECT_EQ(fileMode(temporary), 0600);
}

// A worker killed while it writes a GIF leaves nothing in the folder: the GIF
// grows in a file without a name until it is whole.
TEST(RecordingWorker, AWorkerKilledMidGifLeavesNoFileInTheFolder)
{
    // The source video lives in a folder of its own, so the other one must be wholly empty at the
    // end.
    QTemporaryDir sources;
    QTemporaryDir folder;
    const QString video = syntheticVideo(sources.filePath("long.mp4"), QSize(320, 240), 4000);
    ASSERT_FALSE(video.isEmpty());
    Worker worker;
    worker.send(R"({"operation":"gif","input":")" + video.toStdString() + R"(","path":")"
        + folder.filePath("out.gif").toStdString() + R"(","fps":30,"longest":320,"scratch":")"
        + folder.path().toStdString() + R"("})" + "\n");
    for (;;) {
        const QJsonObject line = parse(worker.readLine(20000));
        ASSERT_FALSE(line.isEmpty());
        ASSERT_FALSE(line.value("done").toBool()) << "the GIF was whole before it could be cut off";
        // Both must hold before the kill: frames converted and bytes written, so there is an
        // unfinished GIF that could have been left behind.
        if (line.value("frames").toInt() >= 10 && line.value("bytes").toInteger() > 0)
            break;
    }
    worker.kill();
    EXPECT_EQ(worker.exitCode(), -1);
    // Hidden and system entries are listed too, so a leftover under a dot name would fail the
    // test.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
}

// Converting a video to a GIF needs no screen: the launcher's worker does it
// without a display, and refuses only to record.
TEST(RecordingWorker, WithoutADisplayItConvertsToAGifButDoesNotRecord)
{
    QTemporaryDir dir;
    const QString video = syntheticVideo(dir.filePath("source.mp4"), QSize(96, 64), 600);
    ASSERT_FALSE(video.isEmpty());
    qx::testhost::HostFolder host;
    struct Case {
        std::string request;
        int exitCode;
        bool gif;
    };
    const QString gif = dir.filePath("made.gif");
    const Case cases[] = {
        {R"({"operation":"gif","input":")" + video.toStdString() + R"(","path":")" + gif.toStdString()
                + R"(","fps":10,"longest":96,"scratch":")" + dir.path().toStdString() + R"("})",
            0, true},
        {recordRequest(dir.filePath("screen.mp4"), -1), 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        QProcess worker;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Taken out of a copy, so the test process keeps its own display.
        environment.remove("DISPLAY");
        worker.setProcessEnvironment(environment);
        worker.start(QString::fromStdString(qx::testhost::binPath("QuilletCapture")),
            {"--app-dir", QString::fromStdString(host.path()), "--recording-worker"});
        ASSERT_TRUE(worker.waitForStarted(5000));
        worker.write(QByteArray::fromStdString(c.request + "\n"));
        // The worker's input is left open, so the worker has to exit by itself once the request is
        // dealt with.
        ASSERT_TRUE(worker.waitForFinished(30000));
        EXPECT_EQ(worker.exitCode(), c.exitCode) << worker.readAllStandardError().toStdString();
        // Splitting empty output still gives one empty piece, so last() is valid for the refused
        // recording, and its "done" reads as false.
        const QList<QByteArray> lines = worker.readAllStandardOutput().trimmed().split('\n');
        const QJsonObject last = QJsonDocument::fromJson(lines.last()).object();
        EXPECT_EQ(last.value("done").toBool(), c.gif);
        EXPECT_EQ(last.value("path").toString(), c.gif ? gif : QString())
            << last.value("error").toString().toStdString();
        EXPECT_EQ(QFile::exists(gif), c.gif || QFile::exists(gif));
    }
    EXPECT_EQ(fileMode(gif), 0600);
}
