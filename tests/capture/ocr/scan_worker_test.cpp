// The scan worker through the real launcher and library: it reads the same
// lines, boxes and character places, and the same codes, as a read in this
// process, a code request joins the text scan of its picture, and a worker
// that is missing, dies, hangs, answers nonsense or is stopped gives a failed
// scan with its reason.
#include "capture/ocr/capture_ocr.h"
#include "capture/ocr/code_marks.h"
#include "capture/ocr/scan_read.h"
#include "capture/ocr/scan_worker_client.h"
#include "ocr_fixture.h"
#include "tests/capture/ocr/qr_picture.h"
#include "tests/host/temp_folder.h"

#include <QPainter>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

namespace qx::capture::ocr {
namespace {

using namespace std::chrono_literals;

class ScanWorkerTest : public ::testing::Test {
protected:
    void TearDown() override { setScanWorkerProgram(std::nullopt); }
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

// A page of seeded lines with QR codes of `texts` side by side below them,
// the last one light on dark when `inverted`.
QImage pageWithCodes(const QStringList& texts, bool inverted = false)
{
    QImage page(900, 520, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(0, 0, seededPage(99, QSize(900, 300), QImage::Format_RGB32));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QImage code = capture::test::qrCode(texts[i].toStdString(), 170);
        if (inverted && i == texts.size() - 1)
            code.invertPixels();
        painter.drawImage(QPoint(60 + int(i) * 260, 320), code);
    }
    return page;
}

// The codes this process reads in `area`, placed in the picture.
QList<CodeMark> codesHere(const QImage& picture, const QRect& area)
{
    QList<CodeMark> marks = readCodes(picture.copy(area), false);
    for (CodeMark& mark : marks)
        mark.rect.translate(area.topLeft());
    return marks;
}

TEST_F(ScanWorkerTest, AWorkerReadsTheCodesThisProcessReads)
{
    const QImage two = pageWithCodes({QStringLiteral("https://example.com/a"), QStringLiteral("second 4711")});
    struct Case {
        const char* name;
        QImage picture;
        QRect area;
        int codes;
    };
    const Case cases[] = {
        {"two codes, the whole page", two, two.rect(), 2},
        {"two codes, an area around the second", two, QRect(250, 280, 300, 240), 1},
        {"a code cut by the area's edge", two, QRect(0, 0, 120, 440), 0},
        {"light on dark", pageWithCodes({QStringLiteral("inverted 4711")}, true), QRect(0, 250, 400, 270), 1},
        {"no code", seededPage(12, QSize(600, 200), QImage::Format_ARGB32_Premultiplied), QRect(5, 5, 590, 190), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<CodeMark> here = codesHere(c.picture, c.area);
        EXPECT_EQ(here.size(), c.codes);
        const WorkerCodes there = codesInWorker(launcher(), c.picture, c.area, {});
        EXPECT_TRUE(there.error.isEmpty()) << there.error.toStdString();
        EXPECT_FALSE(there.joined);
        EXPECT_EQ(there.marks, here);
    }
}

// A code request for a part of a picture whose text scan is under way is
// answered by the text scan's worker; one the scan does not cover, or that
// comes once the scan is over, by a worker of its own.
TEST_F(ScanWorkerTest, ACodeRequestJoinsTheTextScanOfItsPicture)
{
    const QImage page = pageWithCodes({QStringLiteral("https://example.com/joined"), QStringLiteral("4711")});
    const QRect read(20, 10, 860, 500);
    struct Case {
        const char* name;
        QRect area;
        bool joined;
    };
    const Case cases[] = {
        {"inside the scanned area", QRect(40, 300, 500, 200), true},
        {"the whole scanned area", read, true},
        {"past the scanned area", QRect(0, 300, 500, 200), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<JoinableScan> joins = openJoinableScan(page.cacheKey(), read);
        WorkerScan scan;
        std::jthread text([&] { scan = scanInWorker(launcher(), page.copy(read), 1.0, {}, joins.get()); });
        const WorkerCodes codes = codesInWorker(launcher(), page, c.area, {});
        text.join();
        EXPECT_TRUE(codes.error.isEmpty()) << codes.error.toStdString();
        EXPECT_EQ(codes.joined, c.joined);
        EXPECT_EQ(codes.marks, codesHere(page, c.area));
        EXPECT_TRUE(scan.read.error.isEmpty()) << scan.read.error.toStdString();
        EXPECT_GE(scan.read.lines.size(), 3);
    }
    // The scan over and its handle still held: the request is read elsewhere.
    const std::shared_ptr<JoinableScan> joins = openJoinableScan(page.cacheKey(), read);
    EXPECT_TRUE(scanInWorker(launcher(), page.copy(read), 1.0, {}, joins.get()).read.error.isEmpty());
    const WorkerCodes late = codesInWorker(launcher(), page, QRect(40, 300, 500, 200), {});
    EXPECT_FALSE(late.joined);
    EXPECT_EQ(late.marks.size(), 2);
}

TEST_F(ScanWorkerTest, ACodeScanWhoseWorkerFailsGivesNoCodesAndItsReason)
{
    const QImage page = pageWithCodes({QStringLiteral("https://example.com/failed")});
    const QRect area(0, 250, 400, 270);
    ScanWorkerProgram hanging{QStringLiteral("/bin/sleep"), {QStringLiteral("30")}};
    hanging.silenceMs = 500;
    const ScanWorkerProgram nonsense{QStringLiteral("/bin/echo"), {QStringLiteral(R"({"marks":7,"error":""})")}};
    // Workers of a text scan that take the code request, then fail.
    const auto takingCodes = [](const char* then) {
        return ScanWorkerProgram{QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("read request; read codes; %1").arg(then)}};
    };
    struct Case {
        const char* name;
        ScanWorkerProgram program;
        bool joined; // asked while a text scan of the same worker program runs
        const char* reason;
    };
    const Case cases[] = {
        {"missing", {QStringLiteral("/nonexistent/QuilletCapture"), {}}, false, "did not start"},
        {"dies at once", {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("kill -9 $$")}}, false,
            "ended without an answer (137)"},
        {"hangs", hanging, false, "did not answer in time"},
        {"answers nonsense", nonsense, false, "answer is not one"},
        {"joined, dies", takingCodes("kill -9 $$"), true, "ended without an answer (137)"},
        {"joined, hangs", hanging, true, "did not answer in time"},
        {"joined, answers nonsense", takingCodes(R"(echo '{"marks":[["a",[1,2]]],"error":""}'; sleep 5)"), true,
            "answer is not one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QElapsedTimer took;
        took.start();
        std::shared_ptr<JoinableScan> joins;
        std::jthread text;
        if (c.joined) {
            joins = openJoinableScan(page.cacheKey(), page.rect());
            text = std::jthread([&] { scanInWorker(c.program, page, 1.0, {}, joins.get()); });
        }
        const WorkerCodes codes = codesInWorker(c.program, page, area, {});
        EXPECT_TRUE(codes.marks.isEmpty());
        EXPECT_EQ(codes.joined, c.joined);
        EXPECT_TRUE(codes.error.contains(QLatin1String(c.reason))) << codes.error.toStdString();
        EXPECT_LT(took.elapsed(), 20000);
    }
}

// The worker of a launcher and library laid out without their code reader
// module, or with a damaged one or another library in its place, reads no codes
// and says which file failed; with the module intact it reads them.
TEST_F(ScanWorkerTest, AWorkerWithoutItsCodeReaderReadsNoCodesAndSaysWhy)
{
    namespace fs = std::filesystem;
    const std::string module = "libQuilletCodeReader.so";
    const QImage page = pageWithCodes({QStringLiteral("https://example.com/module")});
    const QRect area(0, 250, 400, 270);
    enum class Laid { Intact, Missing, Garbage, Truncated, OtherLibrary };
    struct Case {
        const char* name;
        Laid laid;
        const char* reason; // empty: the codes are read
    };
    const Case cases[] = {
        {"intact", Laid::Intact, ""},
        {"missing", Laid::Missing, "cannot be opened"},
        {"garbage", Laid::Garbage, "not a whole library"},
        {"truncated", Laid::Truncated, "not a whole library"},
        {"another library", Laid::OtherLibrary, "not the code reader of this build"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testhost::TempFolder folder("quillet-code-module");
        for (const char* file : {"QuilletCapture", "libQuilletCaptureApp.so"})
            fs::copy_file(testhost::binPath(file), folder / file);
        const std::string target = folder / module;
        if (c.laid == Laid::Intact)
            fs::copy_file(testhost::binPath(module), target);
        else if (c.laid == Laid::Garbage)
            testhost::writeFile(target, std::string(4096, 'x'));
        else if (c.laid == Laid::Truncated)
            testhost::writeFile(target, testhost::readFile(testhost::binPath(module)).substr(0, 20000));
        else if (c.laid == Laid::OtherLibrary)
            fs::copy_file(testhost::binPath("libQuilletSwitchesApp.so"), target);
        ScanWorkerProgram program = launcher();
        program.program = QString::fromStdString(folder / "QuilletCapture");
        const WorkerCodes codes = codesInWorker(program, page, area, {});
        if (*c.reason == '\0') {
            EXPECT_TRUE(codes.error.isEmpty()) << codes.error.toStdString();
            ASSERT_EQ(codes.marks.size(), 1);
            EXPECT_EQ(codes.marks.front().text, QStringLiteral("https://example.com/module"));
            continue;
        }
        EXPECT_TRUE(codes.marks.isEmpty());
        EXPECT_TRUE(codes.error.contains(QString::fromStdString(target))) << codes.error.toStdString();
        EXPECT_TRUE(codes.error.contains(QLatin1String(c.reason))) << codes.error.toStdString();
    }
}

// A stop gives up a code request at once, joined to a text scan that goes on
// or in a worker of its own.
TEST_F(ScanWorkerTest, AStoppedCodeScanEndsAtOnce)
{
    const QImage page = pageWithCodes({QStringLiteral("https://example.com/stopped")});
    ScanWorkerProgram hanging{QStringLiteral("/bin/sleep"), {QStringLiteral("30")}};
    hanging.silenceMs = 60000;
    for (const bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "joined" : "alone");
        std::stop_source textStop, codeStop;
        const std::shared_ptr<JoinableScan> joins = joined ? openJoinableScan(page.cacheKey(), page.rect()) : nullptr;
        std::jthread text;
        if (joined)
            text = std::jthread([&] { scanInWorker(hanging, page, 1.0, textStop.get_token(), joins.get()); });
        const std::jthread stopper([&] {
            std::this_thread::sleep_for(150ms);
            codeStop.request_stop();
        });
        QElapsedTimer took;
        took.start();
        const WorkerCodes codes = codesInWorker(hanging, page, QRect(0, 250, 400, 270), codeStop.get_token());
        EXPECT_LT(took.elapsed(), 5000);
        EXPECT_TRUE(codes.marks.isEmpty());
        EXPECT_EQ(codes.error, QLatin1String("the code scan was stopped"));
        textStop.request_stop();
    }
}

// The warnings logged while it lives that hold `what`.
class Warnings {
public:
    explicit Warnings(const char* what)
    {
        what_ = what;
        count_ = 0;
        previous_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg && text.contains(QLatin1String(what_)))
                ++count_;
        });
    }
    ~Warnings() { qInstallMessageHandler(previous_); }
    int count() const { return count_; }

private:
    static inline const char* what_ = nullptr;
    static inline std::atomic<int> count_ = 0;
    QtMessageHandler previous_;
};

bool eventsUntil(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// A resting selection's marks come from the worker as they come from this
// process; a selection that moves while its worker reads shows only the new
// one's; a worker that fails gives no marks and one warning.
TEST_F(ScanWorkerTest, CodeMarksOfAWorkerAreTheMarksOfThisProcess)
{
    const QImage page = pageWithCodes({QStringLiteral("https://example.com/first"), QStringLiteral("second 4711")});
    const QRect first(30, 290, 230, 230), second(290, 290, 230, 230);
    setScanWorkerProgram(launcher());
    CodeMarks marks;
    QList<QList<CodeMark>> shown;
    QObject::connect(&marks, &CodeMarks::changed, [&] { shown.append(marks.marks()); });
    marks.setPicture(page, page.rect());
    ASSERT_TRUE(eventsUntil([&] { return !marks.marks().isEmpty(); }));
    EXPECT_EQ(marks.marks(), codesHere(page, page.rect()));

    marks.setPicture(page, first);
    ASSERT_TRUE(eventsUntil([&] { return !marks.scanPending(); }));
    marks.setPicture(page, second);
    ASSERT_TRUE(eventsUntil([&] { return !marks.marks().isEmpty(); }));
    EXPECT_EQ(marks.marks(), codesHere(page, second));
    for (const QList<CodeMark>& list : shown)
        EXPECT_NE(list, codesHere(page, first)) << "an older selection's marks showed";

    const Warnings warnings("the code scan failed:");
    setScanWorkerProgram(
        ScanWorkerProgram{QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")}});
    marks.setPicture(page, first);
    ASSERT_TRUE(eventsUntil([&] { return warnings.count() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(warnings.count(), 1);
    EXPECT_TRUE(marks.marks().isEmpty());
}

} // namespace
} // namespace qx::capture::ocr
