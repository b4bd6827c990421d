/*
 * Checks the two records kept of a scrolling run, comparing their text literally. Diagnostics
 * collects run facts, scroll steps, frames and the end, each with a time in milliseconds, and
 * diagnosticsReport turns them into a readable summary followed by the latest events. ScrollDump,
 * once opened on a folder, writes each frame as a numbered picture and adds a line to steps.txt. A
 * change in either wording or number format has to be made in these expectations too.
 */
#include "capture/longcapture/scroll_diagnostics.h"
#include "capture/longcapture/scroll_dump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace qx::capture::scroll {
namespace {

// Program, elevation, HDR and auto-scroll stay at their defaults, which the report shows as "(none
// found)" and "none (manual)".
Diagnostics::Info info()
{
    Diagnostics::Info i;
    i.system = "Linux 6.1.0 (Debian GNU/Linux 12)";
    i.productVersion = "1.4.0";
    i.regionSize = {800, 600};
    i.scale = 1.25;
    i.margin = 16;
    return i;
}

TEST(ScrollDiagnostics, ReportOfARun)
{
    Diagnostics d(2000);
    Diagnostics::Info i = info();
    i.program = "viewer";
    i.elevated = true;
    i.hdr = true;
    i.autoScroll = true;
    d.setInfo(i);
    d.event(5, "dumping the frames");
    // The shift of the next appended frame is credited to the scroll method before it: 96 to the
    // post wheel, 50 to the send wheel, although that step is recorded as failed.
    d.scrollRecord(120, StepResult{PostWheel, Ok, 0}, 1.0);
    ScrollStitcher::Step step;
    step.status = ScrollStitcher::Appended;
    step.shift = 96;
    step.score = 0.98765;
    step.votes = 12;
    step.height = 696;
    step.fixedTop = 40;
    step.fixedBottom = 2;
    d.frameRecord(160, step, 7);
    d.scrollRecord(250, StepResult{SendWheel, Failed, 87}, 0.5);
    // Copies score, votes and bands from the first step, so both appended lines show 0.988, 12 and
    // 40/2.
    ScrollStitcher::Step guess = step;
    guess.status = ScrollStitcher::Appended;
    guess.shift = 50;
    guess.hinted = true;
    guess.height = 746;
    d.frameRecord(300, guess, 3);
    // A fresh step has no bands, so its event line says 0/0, while the result line keeps the 40
    // and 2 passed to endRecord.
    ScrollStitcher::Step same;
    same.status = ScrollStitcher::Unchanged;
    same.height = 746;
    d.frameRecord(320, same, 1);
    // 12345 ms is shown as 12.3 s in the summary but in full in the event list.
    d.endRecord(12345, "finished", 746, 40, 2, true);

    // The 400 is a limit on listed events; here there are seven: one message, two scrolls, three
    // frames and the end.
    EXPECT_EQ(diagnosticsReport(d, 400).toStdString(),
        "Quillet long screenshot diagnostics\n"
        "Quillet 1.4.0, Linux 6.1.0 (Debian GNU/Linux 12)\n"
        "program: viewer (runs as administrator)\n"
        "region: 800 x 600 px at 125 %, HDR; right 16 px left out of the comparing; auto-scroll on\n"
        "ended: finished after 12.3 s\n"
        "frames 3: appended 2, unchanged 1; 1 guessed\n"
        "result: 746 px high, fixed top 40 px, bottom 2 px, partly guessed\n"
        "scrolling: post wheel ok x1 (moved 96), send wheel failed x1 (moved 50)\n"
        "events (the last 7 of 7):\n"
        "       5 ms  dumping the frames\n"
        "     120 ms  scroll: post wheel by 1.00: ok\n"
        "     160 ms  frame 1: appended, dy 96, score 0.988, votes 12, 696 px high, bands 40/2, 7 ms\n"
        "     250 ms  scroll: send wheel by 0.50: failed (87)\n"
        "     300 ms  frame 2: appended, dy 50, score 0.988, votes 12, guessed, 746 px high, bands 40/2, 3 ms\n"
        "     320 ms  frame 3: unchanged, 746 px high, bands 0/0, 1 ms\n"
        "   12345 ms  end: finished, 746 px high, partly guessed\n");
}

TEST(ScrollDiagnostics, ManualRunSoFarAndBoundedEvents)
{
    // With room for 2000, the events 0 to 499 are dropped while the total still counts all 2500.
    Diagnostics d(2000);
    d.setInfo(info());
    for (int i = 0; i < 2500; ++i)
        d.event(i, QString::number(i));
    EXPECT_EQ(d.events().size(), 2000u);
    EXPECT_EQ(d.totalEvents(), 2500);
    const QString report = diagnosticsReport(d, 400);
    const QStringList lines = report.split('\n');
    // Without endRecord there is no "ended" line, so the lines from "frames" on stand one higher
    // than in a finished run's report.
    EXPECT_EQ(lines[2], "program: (none found)");
    EXPECT_EQ(lines[4], "frames 0: none");
    EXPECT_EQ(lines[5], "result so far: 0 px high, fixed top 0 px, bottom 0 px");
    EXPECT_EQ(lines[6], "scrolling: none (manual)");
    EXPECT_EQ(lines[7], "events (the last 400 of 2500):");
    EXPECT_EQ(lines[8], "    2100 ms  2100");
    EXPECT_EQ(lines[407], "    2499 ms  2499");
    EXPECT_EQ(lines.size(), 409); // the last line ends with a line break too
    // A negative limit counts as zero: the heading stays, with no events below it.
    EXPECT_TRUE(diagnosticsReport(d, -3).endsWith("events (the last 0 of 2500):\n"));

    d.setInfo(info()); // a new run starts empty
    EXPECT_EQ(d.totalEvents(), 0);
    EXPECT_TRUE(d.events().empty());
}

TEST(ScrollDump, WritesFramesAndStepsInAPrivateFolder)
{
    QTemporaryDir root;
    const QString folder = ScrollDump::runFolder(root.filePath("dumps"), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    EXPECT_EQ(QFileInfo(folder).fileName(), "20260304-050607");
    EXPECT_TRUE(ScrollDump::runFolder({}, QDateTime::currentDateTime()).isEmpty());

    ScrollDump dump;
    ASSERT_TRUE(dump.open(folder, {640, 480}, 16, 1.5));
    // Neither folder existed before, so open() makes both, and the parent must be as private as
    // the run's own folder.
    for (const QString& made : {root.filePath("dumps"), folder}) {
        // The word struct is needed because stat names a function as well; the variable hides the
        // info() helper inside this loop.
        struct stat info { };
        ASSERT_EQ(stat(QFile::encodeName(made).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << made.toStdString();
    }
    QImage frame(64, 48, QImage::Format_RGB32);
    frame.fill(Qt::blue);
    ScrollStitcher::Step step;
    step.status = ScrollStitcher::Appended;
    step.shift = 24;
    step.score = 0.5;
    step.votes = 3;
    step.hinted = true;
    step.height = 72;
    step.fixedTop = 4;
    dump.frame(frame, step, 25);
    // The 25 is written as "expect 25", and hinted adds the word "guessed".
    step.hinted = false;
    step.status = ScrollStitcher::Unchanged;
    // Only hinted and status change, so the second line repeats dy 24 and the score even though it
    // is unchanged. The rectangles are written as x,y and size without clipping, hence the -2.
    dump.frame(frame, step, 0, {QRect(3, 4, 20, 10), QRect(-2, 0, 5, 48)});
    EXPECT_TRUE(QFileInfo(folder + "/frame_0001.png").isFile());
    EXPECT_TRUE(QFileInfo(folder + "/frame_0002.png").isFile());
    QFile steps(folder + "/steps.txt");
    // The dump is still open here, so each line must reach the file as its frame is written, not
    // when the dump closes.
    ASSERT_TRUE(steps.open(QIODevice::ReadOnly));
    EXPECT_EQ(steps.readAll().toStdString(),
        "# region 640x480, ignore right 16 px, scale 1.5\n"
        "0001 appended dy 24 score 0.500 votes 3 guessed height 72 bands 4/0 expect 25\n"
        "0002 unchanged dy 24 score 0.500 votes 3 height 72 bands 4/0 expect 0 hidden 3,4 20x10 -2,0 5x48\n");
}

TEST(ScrollDump, AFolderThatCannotBeWrittenIsLoggedOnce)
{
    // The message handler is a plain function pointer, so its lambda cannot capture a local; a
    // static list is reachable without that. It keeps its contents if the test is repeated in one
    // process, hence the clear().
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { warnings << text; });
    QTemporaryDir root;
    const QString folder = root.filePath("run");
    ScrollDump dump;
    ASSERT_TRUE(dump.open(folder, {10, 10}, 0, 1));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // A file in the folder's place makes writes below it fail for root too, which taking away
    // permissions would not.
    QFile blocker(folder); // a file where the folder was
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QImage frame(8, 8, QImage::Format_RGB32);
    frame.fill(Qt::red);
    dump.frame(frame, {}, 0);
    dump.frame(frame, {}, 0);
    dump.windowPicture("panel.png", frame);
    // Put back before the checks, as a failing ASSERT leaves the test at once.
    qInstallMessageHandler(previous);
    // Two frames and a window picture failed to be written, yet only the first failure may warn.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Long screenshot: the scroll dump could not write"))
        << warnings[0].toStdString();

    ScrollDump refused;
    EXPECT_FALSE(refused.open(folder + "/below", {10, 10}, 0, 1)); // under a file
    EXPECT_FALSE(refused.isOpen());
}

// Compares with what Qt reports for the running machine, so the test holds on any distribution and
// kernel.
TEST(ScrollDiagnostics, SystemNameIsThisKernelAndDistribution)
{
    const QString name = systemName();
    EXPECT_TRUE(name.startsWith(QStringLiteral("Linux ") + QSysInfo::kernelVersion())) << name.toStdString();
    EXPECT_TRUE(name.contains(QSysInfo::prettyProductName())) << name.toStdString();
}

} // namespace
} // namespace qx::capture::scroll
