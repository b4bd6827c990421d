/*
 * Drives CaptureOcr end to end on pictures drawn by the tests and checks its texts, messages,
 * cancelling and the lifetime of its engine. Answers come back through the event loop, so a test
 * starts a job, lets waitFor run events until a callback has filled a local or busy() has turned
 * false, and only then checks. The fixture collects the program's log lines, because some facts,
 * such as the time spent loading the engine, are read from there. Tests that change the components
 * folder or the thread's processors do so before they build their CaptureOcr.
 */
#include "capture/ocr/capture_ocr.h"

#include "capture/ocr/components.h"
#include "ocr_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sched.h>

#include <mutex>

namespace qx::capture {
namespace {

// Qt runs the message handler on whichever thread logs, so lines may be added while a test reads
// the list.
std::mutex logMutex;
QStringList logLines;

// Keeps info and warning messages and swallows the rest; nothing is passed on to the handler that
// was there before, so the console stays silent while a test runs.
void keepLog(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtInfoMsg || type == QtWarningMsg) {
        std::lock_guard lock(logMutex);
        logLines.append(message);
    }
}

// Hands out a copy made under the lock, so callers can filter it while other threads go on
// logging.
QStringList log()
{
    std::lock_guard lock(logMutex);
    return logLines;
}

// Events must run between the polls: answers queued for this thread are delivered only by
// processEvents, and a plain sleep would wait for them in vain. The limit is checked between
// rounds, so a slow event handler can overrun it.
template <typename Condition> bool waitFor(Condition condition, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // Asked once more after the loop, so a condition met during the last round counts even if the
    // time ran out with it.
    return condition();
}

// The condition never holds, so events run for the whole time. Tests use it to give an unwanted
// callback the chance to arrive before they state that it did not.
void settle(int ms)
{
    waitFor([] { return false; }, ms);
}

// The size matters beyond the drawing: FullReadDeliversTheNewestPictureOnly expects 520x70 in the
// log line.
QImage textPicture(const QString& text)
{
    return ocr::test::drawText(QSize(520, 70), {{text, QRect(20, 10, 480, 50)}});
}

class CaptureOcrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ocr::test::ensureApplication();
        {
            // The list is global and outlives a test; lines left by the one before would upset the
            // checks that count matches.
            std::lock_guard lock(logMutex);
            logLines.clear();
        }
        previous = qInstallMessageHandler(keepLog);
        CaptureOcr::setProgramFolder(QString());
    }
    // Runs after the test body, so what a test's own CaptureOcr logs while it is destroyed is
    // still collected.
    void TearDown() override { qInstallMessageHandler(previous); }

    // Built with the fixture object, before SetUp runs, and destroyed after TearDown, so it
    // outlasts each CaptureOcr local to a test body.
    std::unique_ptr<ocr::test::ComponentsFolder> folder = std::make_unique<ocr::test::ComponentsFolder>();
    QtMessageHandler previous = nullptr;
};

// The second read replaces the first before any event has run: the round counts both, hence 2, but
// only the second text may ever show.
TEST_F(CaptureOcrTest, FullReadDeliversTheNewestPictureOnly)
{
    CaptureOcr ocr;
    int changes = 0;
    QObject::connect(&ocr, &CaptureOcr::changed, [&] { ++changes; });
    ocr.read(textPicture("first picture"), 1.0, false, QString());
    ocr.read(textPicture("second picture"), 1.0, false, QString());
    EXPECT_TRUE(ocr.busy());
    EXPECT_EQ(ocr.round(), 2);
    ASSERT_TRUE(waitFor([&] { return !ocr.busy(); }));
    EXPECT_EQ(ocr.text(), "second picture");
    EXPECT_TRUE(ocr.message().isEmpty());
    EXPECT_FALSE(ocr.picture().isNull());
    EXPECT_TRUE(ocr.placed());
    // One entry is expected although the line has two words; its start is the offset into text(),
    // 0 for the first line.
    ASSERT_EQ(ocr.geometry().words.size(), 1);
    EXPECT_EQ(ocr.geometry().words[0].start, 0);
    // Leaves the overtaken first read time to deliver late and overwrite the text, which it must
    // not.
    settle(200);
    EXPECT_EQ(ocr.text(), "second picture");
    // The times are left open, while the size and scale are fixed: 2.00x is expected although the
    // read was given 1.0.
    const QRegularExpression line(
        "^Screen capture: text read in \\d+ ms \\(loading \\d+ ms\\), 520x70 at 2\\.00x, 1 lines$");
    // Both pictures have the same size and one line, so the overtaken read could log a matching
    // line too; hence at least one.
    EXPECT_GE(log().filter(line).size(), 1) << log().join("\n").toStdString();
}

TEST_F(CaptureOcrTest, NullPictureAndNothingFoundAreMessages)
{
    CaptureOcr ocr;
    // A null picture is settled inside the call: busy() is false and the message stands without
    // any event having run.
    ocr.read(QImage(), 1.0, false, QString());
    EXPECT_FALSE(ocr.busy());
    EXPECT_EQ(ocr.message(), "没有图片可以识别。");
    // A blank picture is a valid one, so it is really read, and the message comes only when that
    // read ends.
    QImage blank(300, 100, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ocr.read(blank, 2.0, false, QString());
    ASSERT_TRUE(waitFor([&] { return !ocr.busy(); }));
    EXPECT_EQ(ocr.message(), "图片里没有找到文字。");
}

// The quick jobs share one place: a later one silences the earlier, whose callback is dropped
// rather than called with an error.
TEST_F(CaptureOcrTest, QuickTableOvertakesQuickText)
{
    CaptureOcr ocr;
    bool textCalled = false;
    std::optional<CaptureOcr::TableResult> table;
    ocr.readTextQuick(textPicture("quick words"), 1.0, [&](const QString&, const QString&) { textCalled = true; });
    ocr.readTableQuick(textPicture("quick words"), 1.0, [&](const CaptureOcr::TableResult& r) { table = r; });
    ASSERT_TRUE(waitFor([&] { return table.has_value(); }));
    EXPECT_EQ(table->text, "quick words");
    EXPECT_TRUE(table->error.isEmpty());
    // A single line makes no table, so there are no rows, yet its text is still delivered.
    EXPECT_EQ(table->rows, 0);
    settle(300);
    EXPECT_FALSE(textCalled);

    std::optional<QString> error;
    // Unlike read(), which reports a null picture at once, the quick read answers through its
    // callback once events run.
    ocr.readTextQuick(QImage(), 1.0, [&](const QString&, const QString& e) { error = e; });
    EXPECT_FALSE(error.has_value()); // never inside the call
    ASSERT_TRUE(waitFor([&] { return error.has_value(); }));
    EXPECT_EQ(*error, "没有图片可以识别。");
}

// Three scans, each with its own flag: cancelled before it is handed over, cancelled while it
// waits, and not cancelled. Only the last may call back.
TEST_F(CaptureOcrTest, PinScansHonourTheirCancelFlags)
{
    CaptureOcr ocr;
    auto cancelled = std::make_shared<std::atomic_bool>(true);
    int calls = 0;
    ocr.scanPin(
        textPicture("pinned text"), 1.0, [&](const QList<RedactLine>&, const QString&) { ++calls; }, cancelled);

    // A full read keeps the worker busy while the next pin job is cancelled in the queue.
    ocr.read(textPicture("keeps the worker busy"), 1.0, false, QString());
    auto later = std::make_shared<std::atomic_bool>(false);
    ocr.scanPin(
        textPicture("pinned text"), 1.0, [&](const QList<RedactLine>&, const QString&) { ++calls; }, later);
    // No events have run since the scan was handed over, and the flag is shared with the job, so
    // setting it here reaches a scan already queued.
    later->store(true);

    // The check on calls leans on pin scans being taken in order: once this one has answered, the
    // two before it have had their turn.
    std::optional<QList<RedactLine>> found;
    ocr.scanPin(
        textPicture("pinned text"), 1.0, [&](const QList<RedactLine>& lines, const QString&) { found = lines; },
        std::make_shared<std::atomic_bool>(false));
    ASSERT_TRUE(waitFor([&] { return found.has_value(); }));
    EXPECT_EQ(calls, 0);
    ASSERT_EQ(found->size(), 1);
    EXPECT_EQ((*found)[0].text, "pinned text");
    // One line for three scans shows that the cancelled ones were not reported as read, beyond
    // their callbacks staying silent.
    EXPECT_EQ(log().filter("pin text scan read").size(), 1);
}

// The text is drawn at (320, 200), 50 high, and the rectangle starts at (300, 180). Relative to
// the rectangle the left edge is 320 - 300 = 20 and the middle 200 + 25 - 180 = 45; the 12 pixels
// of tolerance cover the gap between drawn letters and detected box.
TEST_F(CaptureOcrTest, RegionScanCornersAreRelativeToTheRectangle)
{
    CaptureOcr ocr;
    const QImage picture = ocr::test::drawText(QSize(900, 400), {{"secret number 4711", QRect(320, 200, 480, 50)}});
    std::optional<RedactScan> scan;
    ocr.scanForRedaction(picture, QRect(300, 180, 560, 100), 1.0, [&](const RedactScan& s) { scan = s; });
    ASSERT_TRUE(waitFor([&] { return scan.has_value(); }));
    EXPECT_TRUE(scan->error.isEmpty());
    EXPECT_EQ(scan->picture.size(), QSize(560, 100));
    EXPECT_EQ(scan->picture.format(), QImage::Format_Grayscale8);
    ASSERT_EQ(scan->lines.size(), 1);
    EXPECT_EQ(scan->lines[0].text, "secret number 4711");
    EXPECT_NEAR(scan->lines[0].corners.boundingRect().left(), 20, 12);
    EXPECT_NEAR(scan->lines[0].corners.boundingRect().center().y(), 45, 12);

    scan.reset();
    // The rectangle lies wholly outside the 900x400 picture. The callback still comes, after the
    // call has returned, with no lines and a null picture.
    ocr.scanForRedaction(picture, QRect(1000, 1000, 50, 50), 1.0, [&](const RedactScan& s) { scan = s; });
    EXPECT_FALSE(scan.has_value());
    ASSERT_TRUE(waitFor([&] { return scan.has_value(); }));
    EXPECT_TRUE(scan->lines.isEmpty());
    EXPECT_TRUE(scan->picture.isNull());

    bool called = false;
    ocr.scanForRedaction(picture, QRect(300, 180, 560, 100), 1.0, [&](const RedactScan&) { called = true; });
    // A cancelled region scan never calls back, so a caller must not wait for an answer after
    // this.
    ocr.cancelRegionScan();
    settle(1500);
    EXPECT_FALSE(called);
}

TEST_F(CaptureOcrTest, EngineIsGivenBackWhenIdleAndLoadedAgainOnDemand)
{
    // The idle time is cut to 300 ms so that the test can see the engine go.
    CaptureOcr ocr(nullptr, std::chrono::milliseconds(300));
    int unloaded = 0;
    QObject::connect(&ocr, &CaptureOcr::modelUnloaded, [&] { ++unloaded; });
    std::optional<QString> text;
    ocr.readTextQuick(textPicture("idle test"), 2.0, [&](const QString& t, const QString&) { text = t; });
    ASSERT_TRUE(waitFor([&] { return text.has_value(); }));
    EXPECT_EQ(*text, "idle test");
    ASSERT_TRUE(waitFor([&] { return unloaded == 1; }));
    // More than two further idle times pass; the unloading must be reported once, not once per
    // idle time.
    settle(700);
    EXPECT_EQ(unloaded, 1);

    text.reset();
    ocr.readTextQuick(textPicture("idle test"), 2.0, [&](const QString& t, const QString&) { text = t; });
    ASSERT_TRUE(waitFor([&] { return text.has_value(); }));
    const QStringList reads = log().filter("Screen capture: quick text read in");
    ASSERT_EQ(reads.size(), 2);
    const QRegularExpression loading("\\(loading (\\d+) ms\\)");
    // A loading time above 0 in the second line shows that the engine was loaded anew and not
    // still held.
    EXPECT_GT(loading.match(reads[1]).captured(1).toInt(), 0) << reads[1].toStdString();
}

// A scan the person did not ask for gives the engine back when it ends; a
// read keeps it for the next one, scans included.
TEST_F(CaptureOcrTest, AScanGivesTheEngineBackAndAReadKeepsIt)
{
    CaptureOcr ocr;
    const QImage picture = textPicture("scanned text");
    const auto scan = [&] {
        std::optional<RedactScan> done;
        ocr.scanForRedaction(picture, picture.rect(), 1.0, [&](const RedactScan& s) { done = s; });
        EXPECT_TRUE(waitFor([&] { return done.has_value(); }));
    };
    const auto read = [&] {
        std::optional<QString> text;
        ocr.readTextQuick(picture, 2.0, [&](const QString& t, const QString&) { text = t; });
        EXPECT_TRUE(waitFor([&] { return text.has_value(); }));
        EXPECT_EQ(text.value_or(QString()), "scanned text");
    };
    const QRegularExpression loading("\\(loading (\\d+) ms\\)");
    // Looks at the last line of the given job, since lines of earlier rounds stay in the log. A
    // loading time of 0 means the job found the engine already there.
    const auto loadedFor = [&](const char* job) {
        const QStringList lines = log().filter(QStringLiteral("Screen capture: %1 in").arg(QLatin1String(job)));
        return !lines.isEmpty() && loading.match(lines.last()).captured(1).toInt() > 0;
    };
    // The order carries the test, as each check tells what the job before it did with the engine.
    // The first scan, the second and the read each have to load it; the scan and the read after
    // that find it loaded.
    scan();
    EXPECT_TRUE(loadedFor("scan for redaction read"));
    scan();
    EXPECT_TRUE(loadedFor("scan for redaction read")) << "the first scan kept the engine";
    read();
    EXPECT_TRUE(loadedFor("quick text read")) << "the scan kept the engine";
    scan();
    EXPECT_FALSE(loadedFor("scan for redaction read")) << "the read gave the engine back";
    read();
    EXPECT_FALSE(loadedFor("quick text read")) << "the scan after a read gave the engine back";
}

// The process's threads but Qt's pooled ones (which scale pictures).
int threadsButQtPool()
{
    // Linux lists each thread of the process as a folder here. One that ends between the listing
    // and the open is simply not counted.
    int count = 0;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name("/proc/self/task/" + task + "/comm");
        if (name.open(QIODevice::ReadOnly) && name.readAll().trimmed() != "Thread (pooled)")
            ++count;
    }
    return count;
}

// Pinned to one processor, the models run on the worker's own thread: the
// engine starts no pool threads that could only queue behind it (the runtime
// keeps one thread of its own whatever the count).
TEST_F(CaptureOcrTest, EngineOnOneProcessorStartsNoPoolThreads)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first processor this thread may use instead of assuming number 0: with 2 and 3
    // allowed, the set becomes just 2.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    // Applies to the calling thread, and threads started later inherit it, so it has to come
    // before the CaptureOcr is built.
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // Gives the processors back even when an ASSERT leaves the test early; otherwise later tests
    // on this thread would stay pinned.
    struct Restore {
        cpu_set_t set;
        ~Restore() { sched_setaffinity(0, sizeof set, &set); }
    } restore{all};

    CaptureOcr ocr; // its worker takes this thread's processors
    // Taken before the first job, so the difference shows the threads that loading and running the
    // engine add.
    const int before = threadsButQtPool();
    std::optional<QString> text;
    ocr.readTextQuick(textPicture("one core"), 1.0, [&](const QString& t, const QString&) { text = t; });
    ASSERT_TRUE(waitFor([&] { return text.has_value(); }));
    EXPECT_EQ(*text, "one core");
    EXPECT_LE(threadsButQtPool(), before + 1);
}

// Anonymous resident memory, in megabytes.
double anonymousMegabytes()
{
    // The kernel sums up all mappings here. Where the file cannot be opened the result is 0 for
    // both measurements, and the comparison in the memory test then holds without having measured
    // anything.
    QFile file("/proc/self/smaps_rollup");
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The label is 10 characters long and the number after it is in kB: "Anonymous: 20480 kB"
        // gives 20.
        if (line.startsWith("Anonymous:"))
            return line.mid(10).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// Once the engine goes after the idle time, the memory its models read in
// goes back to the system.
TEST_F(CaptureOcrTest, TheEnginesMemoryGoesBackWhenItIsGivenBack)
{
    CaptureOcr ocr(nullptr, std::chrono::milliseconds(300));
    int unloaded = 0;
    QObject::connect(&ocr, &CaptureOcr::modelUnloaded, [&] { ++unloaded; });
    // Returns only after the unloading that follows its own read, so memory measured next is
    // without the engine. The count is taken once the text is there, which keeps an earlier
    // round's unloading from passing for this one.
    const auto readAndRelease = [&](const QImage& picture) {
        std::optional<QString> text;
        ocr.readTextQuick(picture, 2.0, [&](const QString& t, const QString&) { text = t; });
        EXPECT_TRUE(waitFor([&] { return text.has_value(); }));
        const int before = unloaded;
        EXPECT_TRUE(waitFor([&] { return unloaded == before + 1; }));
        return text.value_or(QString());
    };
    // The runtime's own first-use memory stays: measured after a first round.
    ASSERT_EQ(readAndRelease(textPicture("load the engine")), "load the engine");
    const double released = anonymousMegabytes();

    QList<ocr::test::DrawnLine> lines;
    for (const char* word : {"one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"})
        lines.append({QStringLiteral("line %1 of a page that fills the picture").arg(word),
            QRect(20, 20 + 76 * int(lines.size()), 1360, 50)});
    const QImage page = ocr::test::drawText(QSize(1400, 800), lines);
    EXPECT_TRUE(readAndRelease(page).startsWith("line one of a page"));
    EXPECT_LT(anonymousMegabytes(), released + 20) << released << " MB after the first round";
}

// A full read without the package keeps its picture and takes it up again after the installation;
// a quick read only reports the error.
TEST_F(CaptureOcrTest, MissingPackageHoldsThePictureUntilInstalled)
{
    QTemporaryDir empty;
    ocr::setComponentsDir(empty.path());
    CaptureOcr ocr;
    ocr.read(textPicture("held picture"), 1.0, false, QString());
    EXPECT_TRUE(ocr.needsPackage());
    EXPECT_FALSE(ocr.busy());
    EXPECT_EQ(ocr.message(), "增强文字识别尚未安装。安装后可以离线使用，并继续识别这张图片。");
    std::optional<QString> quickError;
    ocr.readTextQuick(textPicture("x"), 1.0, [&](const QString&, const QString& e) { quickError = e; });
    ASSERT_TRUE(waitFor([&] { return quickError.has_value(); }));
    EXPECT_EQ(*quickError, "增强文字识别尚未安装。");

    // Nothing has been installed yet, so trying again must leave the request standing.
    ocr.retryAfterInstall();
    EXPECT_TRUE(ocr.needsPackage());
    // Linking the real component in under its id is all the installation the test does; the next
    // retry has to notice it without a new CaptureOcr.
    ASSERT_TRUE(QFile::link(ocr::test::runtimeComponent(), empty.path() + "/" + ocr::runtimeComponentId));
    ocr.retryAfterInstall();
    EXPECT_FALSE(ocr.needsPackage());
    EXPECT_TRUE(ocr.busy());
    ASSERT_TRUE(waitFor([&] { return !ocr.busy(); }));
    // No second read() was made: the text comes from the picture held since the first.
    EXPECT_EQ(ocr.text(), "held picture");
}

// When the engine cannot be loaded, scans still call back, with an error and no lines, and each
// kind logs its own failure.
TEST_F(CaptureOcrTest, EngineFailureReachesScansAsAnError)
{
    // A runtime component whose detection model is no model.
    QTemporaryDir components;
    const QString runtime = components.path() + "/" + ocr::runtimeComponentId;
    QDir().mkpath(runtime + "/ocr");
    // The library and the recognition model are the real ones, so the broken detection model is
    // what makes loading fail.
    QFile::link(ocr::test::runtimeComponent() + "/libonnxruntime.so.1", runtime + "/libonnxruntime.so.1");
    QFile::link(ocr::test::runtimeComponent() + "/ocr/PP-OCRv6_rec_tiny.onnx", runtime + "/ocr/PP-OCRv6_rec_tiny.onnx");
    for (const auto& [name, bytes] : {std::pair{"/.ready", QByteArray(ocr::runtimeComponentId)},
             std::pair{"/ocr/PP-OCRv6_det_tiny.onnx", QByteArray("not a model")}}) {
        QFile file(runtime + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    ocr::setComponentsDir(components.path());

    CaptureOcr ocr;
    std::optional<RedactScan> scan;
    std::optional<QString> pinError;
    ocr.scanForRedaction(textPicture("x"), QRect(0, 0, 100, 50), 1.0, [&](const RedactScan& s) { scan = s; });
    ocr.scanPin(
        textPicture("x"), 1.0, [&](const QList<RedactLine>&, const QString& e) { pinError = e; },
        std::make_shared<std::atomic_bool>(false));
    // Waits for both answers, so the test does not depend on which scan is served first.
    ASSERT_TRUE(waitFor([&] { return scan.has_value() && pinError.has_value(); }));
    EXPECT_FALSE(scan->error.isEmpty());
    EXPECT_TRUE(scan->lines.isEmpty());
    EXPECT_FALSE(pinError->isEmpty());
    EXPECT_EQ(log().filter("Screen capture: scan for redaction failed:").size(), 1);
    EXPECT_EQ(log().filter("Screen capture: pin text scan failed:").size(), 1);
}

} // namespace
} // namespace qx::capture
