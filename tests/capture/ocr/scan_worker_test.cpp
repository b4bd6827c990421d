// The text scan worker through the real launcher and library: it reads the
// same lines, boxes and character places as a read in this process, and a
// worker that is missing, dies, hangs, answers nonsense or is stopped gives
// a failed scan with its reason.
#include "capture/ocr/capture_ocr.h"
#include "capture/ocr/scan_read.h"
#include "capture/ocr/scan_worker_client.h"
#include "ocr_fixture.h"
#include "tests/host/temp_folder.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <random>
#include <thread>

namespace qx::capture::ocr {
namespace {

using namespace std::chrono_literals;

class ScanWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureApplication();
        CaptureOcr::setProgramFolder(QString());
        // As the plug-in's launcher does: a worker that is gone fails a write instead of ending us.
        std::signal(SIGPIPE, SIG_IGN);
    }

    ScanWorkerProgram launcher() const
    {
        return {QString::fromStdString(testhost::binPath("QuilletCapture")),
            {QStringLiteral("--recording-worker"), QStringLiteral("--app-dir"), QString::fromStdString(host.path())}};
    }

    test::ComponentsFolder components;
    testhost::HostFolder host;
};

// Lines of words, numbers and addresses drawn from a seed.
QImage seededPage(std::uint32_t seed, QSize size, QImage::Format format)
{
    std::mt19937 random(seed);
    const auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const QStringList words{"Invoice", "call", "alice@example.com", "13912345678", "Team", "key", "bob.lee@corp.net",
        "Notes", "4711", "Reach"};
    QList<test::DrawnLine> lines;
    for (int y = 10; y + 40 < size.height(); y += between(44, 70)) {
        QString text;
        for (int part = between(2, 4); part > 0; --part)
            text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + words[between(0, int(words.size()) - 1)];
        lines.append({text, QRect(between(5, 40), y, size.width() - 50, 40)});
    }
    return test::drawText(size, lines).convertToFormat(format);
}

TEST_F(ScanWorkerTest, AWorkerReadsWhatThisProcessReads)
{
    QString error;
    const std::unique_ptr<Engine> engine = loadEngine(CaptureOcr::programFolder(), 2, &error);
    ASSERT_TRUE(engine) << error.toStdString();
    struct Case {
        const char* name;
        QImage picture;
        double scale;
        int lines;
    };
    const Case cases[] = {
        {"a page at 1x", seededPage(7, QSize(900, 300), QImage::Format_RGB32), 1.0, 4},
        {"a page at 1.25x", seededPage(31, QSize(640, 260), QImage::Format_ARGB32_Premultiplied), 1.25, 3},
        {"a page at 1.5x, rows padded", seededPage(4242, QSize(517, 203), QImage::Format_RGB888), 1.5, 2},
        {"one line at 2x", test::drawText(QSize(520, 70), {{"secret number 4711", QRect(20, 10, 480, 50)}}), 2.0, 1},
        {"nothing written", seededPage(5, QSize(300, 40), QImage::Format_RGB32), 1.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage& picture = c.picture;
        const ScanRead here = readScan(engine.get(), picture, c.scale);
        EXPECT_GE(here.lines.size(), c.lines);
        const WorkerScan there = scanInWorker(launcher(), picture, c.scale, {});
        EXPECT_TRUE(there.read.error.isEmpty()) << there.read.error.toStdString();
        EXPECT_EQ(there.read.factor, here.factor);
        ASSERT_EQ(there.read.lines.size(), here.lines.size());
        for (qsizetype i = 0; i < here.lines.size(); ++i) {
            const RedactLine& a = here.lines[i];
            const RedactLine& b = there.read.lines[i];
            EXPECT_EQ(b.text, a.text);
            EXPECT_EQ(b.corners, a.corners) << a.text.toStdString();
            ASSERT_EQ(b.positions.size(), a.positions.size());
            for (qsizetype p = 0; p < a.positions.size(); ++p) {
                EXPECT_EQ(b.positions[p].index, a.positions[p].index);
                EXPECT_EQ(b.positions[p].x, a.positions[p].x);
            }
        }
    }
}

TEST_F(ScanWorkerTest, AWorkerThatFailsGivesAFailedScanWithItsReason)
{
    const QImage picture = test::drawText(QSize(520, 70), {{"secret number 4711", QRect(20, 10, 480, 50)}});
    // A read stopped 150 ms in must still be reading then: a screen of lines
    // takes the worker well over a second.
    const QImage screen = seededPage(4711, QSize(1920, 1080), QImage::Format_RGB32);
    struct Case {
        const char* name;
        ScanWorkerProgram program;
        const char* reason;
        std::chrono::milliseconds stopAfter{0}; // 0: never stopped
    };
    ScanWorkerProgram hanging{QStringLiteral("/bin/sleep"), {QStringLiteral("30")}};
    hanging.silenceMs = 500;
    const Case cases[] = {
        {"missing", {QStringLiteral("/nonexistent/QuilletCapture"), {}}, "did not start"},
        {"dies at once", {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}},
            "ended without an answer (137)"},
        {"ends without a word", {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}},
            "ended without an answer (3)"},
        {"hangs", hanging, "did not answer in time"},
        {"answers nonsense", {QStringLiteral("/bin/echo"), {QStringLiteral(R"({"done":true,"lines":7})")}},
            "answer is not one"},
        {"stopped while it reads", launcher(), "stopped", 150ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::stop_source stop;
        std::jthread stopper;
        if (c.stopAfter.count() > 0)
            stopper = std::jthread([&] {
                std::this_thread::sleep_for(c.stopAfter);
                stop.request_stop();
            });
        QElapsedTimer took;
        took.start();
        const WorkerScan scan
            = scanInWorker(c.program, c.stopAfter.count() > 0 ? screen : picture, 1.0, stop.get_token());
        EXPECT_TRUE(scan.read.lines.isEmpty());
        EXPECT_TRUE(scan.read.error.contains(QLatin1String(c.reason))) << scan.read.error.toStdString();
        EXPECT_LT(took.elapsed(), 20000);
    }
}

// A scan stopped before its worker started tries no start: a missing program
// would say so were it tried.
TEST_F(ScanWorkerTest, AScanStoppedBeforeItsStartStartsNoWorker)
{
    std::stop_source stop;
    stop.request_stop();
    const WorkerScan scan = scanInWorker({QStringLiteral("/nonexistent/QuilletCapture"), {}},
        test::drawText(QSize(200, 40), {{"4711", QRect(10, 5, 180, 30)}}), 1.0, stop.get_token());
    EXPECT_TRUE(scan.read.lines.isEmpty());
    EXPECT_EQ(scan.read.error, QLatin1String("the text scan was stopped"));
}

} // namespace
} // namespace qx::capture::ocr
