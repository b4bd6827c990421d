// A shown capture watches itself: a blocked GUI thread is reported as a
// stall, the pointer over another program's window is reported, and the
// "capture" events of the first and the second capture carry what was seen.

#include "capture/screen/capture_diagnostics.h"
#include "capture/settings/event_log.h"
#include "tests/capture/screen/capture_driver.h"
#include "tests/capture/screen/log_lines.h"
#include "tests/capture/screen/x_display.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <thread>

using namespace capture_test;
using qx::platform::movePointer;
using screen_test::XDisplay;

namespace {

// The details of every event of the name written so far into the folder's log.
QList<QJsonObject> eventsIn(const QString& folder, const QString& name)
{
    // The flush comes first so that events still on their way reach the file. A failed flush or a
    // file that can't be opened gives an empty list, the same as no events, so a polling caller
    // simply tries again.
    QList<QJsonObject> found;
    if (!qx::diagnostics::flush(5000))
        return found;
    QFile log(QDir(folder).filePath(QStringLiteral("diagnostics/events.jsonl")));
    if (!log.open(QIODevice::ReadOnly))
        return found;
    // The piece after the last newline is empty and parses to an empty object, whose event name
    // matches no name asked for, so it needs no check of its own.
    for (const QByteArray& line : log.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (event.value(QStringLiteral("event")).toString() == name)
            found.append(event.value(QStringLiteral("details")).toObject());
    }
    return found;
}

// Gives each test its own log folder, a capture driver and an X connection for foreign windows.
// TearDown takes the log off the folder before the members are destroyed. Since data_ is declared
// first it is destroyed last, so the folder outlives the driver that reports into it.
class CaptureWatchTest : public ::testing::Test {
protected:
    void SetUp() override { qx::diagnostics::open(data_.path()); }
    void TearDown() override { qx::diagnostics::open(QString()); }

    QList<QJsonObject> events(const QString& name) { return eventsIn(data_.path(), name); }

    // Reads the whole log again on each poll and accepts more events than asked for, because a
    // slow machine can add its own.
    bool waitForEvents(const QString& name, int count)
    {
        return driver_.waitFor([&] { return events(name).size() >= count; });
    }

    // Holds the GUI thread as a slow frame would.
    static void blockGuiThread() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

    QTemporaryDir data_;
    CaptureDriver driver_;
    XDisplay display_;
};

TEST_F(CaptureWatchTest, TheFirstAndTheSecondCaptureReportWhatTheyWatched)
{
    movePointer({200, 200});
    ASSERT_TRUE(driver_.startAndWait());
    // Each block is waited for before the next one starts. Back to back, the two sleeps would hold
    // the thread for 800 ms without a break and could count as one stall.
    blockGuiThread();
    ASSERT_TRUE(waitForEvents(QStringLiteral("capture-stall"), 1));
    blockGuiThread();
    ASSERT_TRUE(waitForEvents(QStringLiteral("capture-stall"), 2));
    driver_.key(XK_Escape);
    ASSERT_TRUE(driver_.waitIdle());

    // The capture's start may add stalls of its own, long or short on a loaded
    // machine, and may swallow the first block: a block is the shortest stall of
    // at least its length.
    const QList<QJsonObject> reported = events(QStringLiteral("capture-stall"));
    ASSERT_FALSE(reported.isEmpty());
    QJsonObject stall = reported.front();
    const auto ms = [](const QJsonObject& s) { return s.value(QStringLiteral("stall_ms")).toInt(); };
    // Stalls of 120, 900, 410 and 405 ms show the choice: 120 is the starting value, 900 replaces
    // it because 120 is under 350, then 410 and 405 win as shorter ones still long enough. If none
    // reaches 350, the first stays.
    for (const QJsonObject& s : reported) {
        if (ms(s) >= 350 && (ms(stall) < 350 || ms(s) < ms(stall)))
            stall = s;
    }
    EXPECT_EQ(stall.value(QStringLiteral("phase")).toString(), QStringLiteral("hover"));
    EXPECT_EQ(stall.value(QStringLiteral("selection")).toString(), QString());
    // Just the presence of these keys is checked, because their values depend on the machine and
    // its display.
    for (const char* key : {"ms_since_overlay_up", "ms_since_show", "ms_since_release", "prescan_running",
             "first_since_start", "graphics_lost", "vblank_gap_ms", "dwm_gap_ms"})
        EXPECT_TRUE(stall.contains(QLatin1String(key))) << key;
    EXPECT_GE(stall.value(QStringLiteral("ms_since_overlay_up")).toInt(), 0);

    // A second capture with nothing done in it, so that the fields about the first capture and the
    // time since the last one can be compared between the two events.
    ASSERT_TRUE(driver_.startAndWait());
    driver_.key(XK_Escape);
    ASSERT_TRUE(driver_.waitIdle());

    const QList<QJsonObject> captures = events(QStringLiteral("capture"));
    ASSERT_EQ(captures.size(), 2);
    const QStringList keys{"overlay_up_ms", "grab_ms", "begun_ms", "shown_ms", "page_faults", "refresh_hz", "graphics",
        "presented", "monitors", "dpr", "overlays_made", "graphics_made", "wgc", "hdr", "magnifier", "windows_only",
        "copy_on_select", "smart_prescan", "first_since_start", "seconds_since_start", "seconds_since_last_capture",
        "session_ms", "outcome", "selection", "stalls", "pointer", "cursor_shown", "vblank_gap_max_ms",
        "dwm_gap_max_ms"};
    for (const QJsonObject& capture : captures) {
        for (const QString& key : keys)
            EXPECT_TRUE(capture.contains(key)) << key.toStdString();
    }
    const QJsonObject& first = captures[0];
    const QJsonObject& second = captures[1];
    EXPECT_TRUE(first.value(QStringLiteral("first_since_start")).toBool());
    // -1 stands for no earlier capture, which keeps it apart from 0, a capture less than a second
    // ago.
    EXPECT_EQ(first.value(QStringLiteral("seconds_since_last_capture")).toInt(), -1);
    EXPECT_FALSE(second.value(QStringLiteral("first_since_start")).toBool());
    // The default of -1 makes a missing or non-numeric value fail. With the plain toInt() it would
    // read as 0 and pass.
    EXPECT_GE(second.value(QStringLiteral("seconds_since_last_capture")).toInt(-1), 0);
    EXPECT_GE(first.value(QStringLiteral("seconds_since_start")).toInt(-1), 0);

    const QJsonObject stalls = first.value(QStringLiteral("stalls")).toObject();
    // The count covers the stalls that were not reported one by one as well, so both blocks show
    // up here even when the start used up the reports.
    EXPECT_GE(stalls.value(QStringLiteral("count")).toInt(), 2);
    EXPECT_GE(stalls.value(QStringLiteral("longest_ms")).toInt(), 350);
    // Only the first stalls of a capture are reported: a start slowed by a loaded
    // machine can use them all up before the blocks come.
    if (stalls.value(QStringLiteral("count")).toInt() <= qx::capture::StallStats::reportedStalls) {
        EXPECT_GE(ms(stall), 350);
        EXPECT_LT(ms(stall), 2000);
    }
    for (const char* key : {"longest_at_ms", "longest_phase", "pointer_ticks", "hidden_ticks", "covered_ticks"})
        EXPECT_TRUE(stalls.contains(QLatin1String(key))) << key;
    EXPECT_GE(stalls.value(QStringLiteral("pointer_ticks")).toInt(), 2);
    const QJsonObject pointer = first.value(QStringLiteral("pointer")).toObject();
    EXPECT_EQ(pointer.value(QStringLiteral("cursor_base_size")).toInt(), 32);
    EXPECT_TRUE(pointer.contains(QStringLiteral("scheme")));
    const QJsonObject cursor = first.value(QStringLiteral("cursor_shown")).toObject();
    EXPECT_TRUE(cursor.contains(QStringLiteral("flags")));
    EXPECT_TRUE(cursor.contains(QStringLiteral("kind")));
}

TEST_F(CaptureWatchTest, APointerOverAnotherProgramsWindowIsReported)
{
    // The point lies inside the window mapped below, which covers 50 to 349 across and 50 to 249
    // down, so the pointer is covered without moving again.
    movePointer({120, 120});
    ASSERT_TRUE(driver_.startAndWait());
    // Mapped after the overlay, so above it: another program's window under the pointer.
    const xcb_window_t other = display_.window(QRect(50, 50, 300, 200), 0, std::string("other\0Other\0", 12));
    // Gives the window a process id other than the test's own, so that it counts as another
    // program's.
    display_.setProperty(other, "_NET_WM_PID", XCB_ATOM_CARDINAL, {1});
    ASSERT_TRUE(waitForEvents(QStringLiteral("capture-pointer-covered"), 1));
    const QJsonObject covered = events(QStringLiteral("capture-pointer-covered")).value(0);
    EXPECT_EQ(covered.value(QStringLiteral("window_class")).toString(), QStringLiteral("Other"));
    EXPECT_FALSE(covered.value(QStringLiteral("topmost")).toBool());
    for (const char* key : {"program", "no_cursor", "flags", "ms_since_overlay_up", "phase"})
        EXPECT_TRUE(covered.contains(QLatin1String(key))) << key;
    display_.destroy(other);
    driver_.key(XK_Escape);
    ASSERT_TRUE(driver_.waitIdle());
    // The same window is reported once, every tick over it counted.
    EXPECT_EQ(events(QStringLiteral("capture-pointer-covered")).size(), 1);
    const QJsonObject stalls = events(QStringLiteral("capture")).value(0).value(QStringLiteral("stalls")).toObject();
    EXPECT_GE(stalls.value(QStringLiteral("covered_ticks")).toInt(), 1);
}

TEST_F(CaptureWatchTest, AnAnnotationGestureIsTimedFrameByFrame)
{
    using qx::platform::PointerButton;
    movePointer({1500, 900});
    ASSERT_TRUE(driver_.startAndWait());
    CaptureSession& session = driver_.capture->session();
    // The selection has to exist before a tool can be picked, and it has to contain the whole
    // gesture below, which runs from (300, 250) to (540, 370).
    ASSERT_EQ(qx::platform::drag({200, 150}, {1000, 700}), qx::platform::error::success);
    ASSERT_TRUE(driver_.waitFor([&] { return session.phase() == qx::capture::CapturePhase::Selected; }));
    driver_.key(XK_1);
    ASSERT_TRUE(driver_.waitFor([&] { return session.annotation()->tool() == 0; }));

    QQuickWindow* overlay = CaptureDriver::overlays().value(0);
    ASSERT_TRUE(overlay);
    int frames = 0;
    // frameSwapped can be emitted on the render thread. The queued connection runs the counter on
    // the overlay's own thread, where the test reads it, so the plain int needs no lock.
    QObject::connect(
        overlay, &QQuickWindow::frameSwapped, overlay, [&] { ++frames; }, Qt::QueuedConnection);
    LogLines log(QStringLiteral("Screen capture: gesture"));
    movePointer({300, 250});
    ASSERT_EQ(qx::platform::pressButton(PointerButton::Left, true), qx::platform::error::success);
    // Each step waits for the frame that draws it.
    for (int step = 1; step <= 12; ++step) {
        // Read before the pointer moves; read afterwards, it could already include the frame being
        // waited for, and the step would wait for another one that may not come.
        const int before = frames;
        movePointer({300 + step * 20, 250 + step * 10});
        ASSERT_TRUE(driver_.waitFor([&] { return frames > before; }));
    }
    ASSERT_EQ(qx::platform::pressButton(PointerButton::Left, false), qx::platform::error::success);
    ASSERT_TRUE(driver_.waitFor([&] { return !log.lines().isEmpty(); }));
    const QRegularExpression line(QStringLiteral(
        R"(^Screen capture: gesture of (\d+) frames, between them p50 \d+\.\d ms, p95 \d+\.\d ms, max \d+\.\d ms \(\d+ items\)$)"));
    const QRegularExpressionMatch match = line.match(log.lines().first());
    ASSERT_TRUE(match.hasMatch()) << log.lines().first().toStdString();
    const int intervals = match.captured(1).toInt();
    // Twelve steps, each with a frame of its own, would give about eleven intervals. The lower
    // limit leaves room for frames that the gesture's timing doesn't count.
    EXPECT_GE(intervals, 8);

    session.act(CaptureSession::Cancel);
    ASSERT_TRUE(driver_.waitIdle());
    const QJsonObject stats
        = events(QStringLiteral("capture")).value(0).value(QStringLiteral("gesture_frames")).toObject();
    // The log line and the event must tell the same number, since both describe this one gesture.
    EXPECT_EQ(stats.value(QStringLiteral("count")).toInt(), intervals);
    EXPECT_GE(stats.value(QStringLiteral("max_ms")).toDouble(), stats.value(QStringLiteral("p95_ms")).toDouble());
}

// The shell's scan answers when the test says so; the capture times it.
TEST(CaptureWatchScan, ThePrescanIsTimedAndAStallSaysItRunsAndWhenThePointerWasReleased)
{
    // The folder, the stored answer and the counter are declared before the driver, so they
    // outlive it: its callbacks hold references to the last two.
    QTemporaryDir data;
    qx::diagnostics::open(data.path());
    std::function<void(qx::capture::RedactScan)> answer;
    int scans = 0;
    CaptureDriver driver([&](Capture::Callbacks& c) {
        // Keeps the completion callback instead of calling it, so the scan counts as running until
        // the test calls answer. That makes it certain that the block below falls within the scan.
        c.smart.scan = [&](const QImage&, const QRect&, double, std::function<void(qx::capture::RedactScan)> done) {
            ++scans;
            answer = std::move(done);
        };
        // Lets the scan start by itself once the drag has made a selection; the test never asks
        // for one.
        c.smart.autoScan = [] { return true; };
    });
    const auto events = [&](const QString& name) { return eventsIn(data.path(), name); };
    movePointer({1500, 900});
    ASSERT_TRUE(driver.startAndWait());
    ASSERT_EQ(qx::platform::drag({200, 150}, {900, 600}), qx::platform::error::success);
    ASSERT_TRUE(driver.waitFor([&] { return scans == 1; }));
    // Started after the scan was seen to begin and read before it is answered, so the measured
    // time can't be longer than the scan's. That is why prescan_ms may be compared with it as a
    // lower bound.
    QElapsedTimer pending;
    pending.start();
    // The first stall after a GUI-thread block is the block's.
    const qsizetype before = events(QStringLiteral("capture-stall")).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // a GUI-thread block while the scan runs
    ASSERT_TRUE(driver.waitFor([&] { return events(QStringLiteral("capture-stall")).size() > before; }));
    // The list is in log order, so the old size is the index of the first new event: with 2 stalls
    // before the block, value(2) is the one wanted.
    const QJsonObject stall = events(QStringLiteral("capture-stall")).value(before);
    EXPECT_TRUE(stall.value(QStringLiteral("prescan_running")).toBool());
    // The drag's release came before the block, so at least the length of the block has passed
    // since then.
    EXPECT_GE(stall.value(QStringLiteral("ms_since_release")).toInt(), 350);
    const qint64 waited = pending.elapsed();
    answer({});
    driver.capture->session().act(CaptureSession::Cancel);
    ASSERT_TRUE(driver.waitIdle());

    const QJsonObject capture = events(QStringLiteral("capture")).value(0);
    ASSERT_TRUE(capture.contains(QStringLiteral("prescan_ms"))) << QJsonDocument(capture).toJson().toStdString();
    EXPECT_GE(capture.value(QStringLiteral("prescan_ms")).toInt(), waited);
    EXPECT_TRUE(capture.value(QStringLiteral("smart_prescan")).toBool());
    // The renderer that drew the overlay is named; the software renderer names none.
    const QJsonArray graphics = capture.value(QStringLiteral("graphics")).toArray();
    if (QQuickWindow::graphicsApi() == QSGRendererInterface::OpenGL) {
        EXPECT_FALSE(graphics.isEmpty());
    }

    // A capture without a scan reports no time, and a stall no release before one.
    ASSERT_TRUE(driver.startAndWait());
    const qsizetype stalls = events(QStringLiteral("capture-stall")).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(400)); // a GUI-thread block
    ASSERT_TRUE(driver.waitFor([&] { return events(QStringLiteral("capture-stall")).size() > stalls; }));
    const QJsonObject idle = events(QStringLiteral("capture-stall")).value(stalls);
    EXPECT_EQ(idle.value(QStringLiteral("ms_since_release")).toInt(), -1);
    EXPECT_FALSE(idle.value(QStringLiteral("prescan_running")).toBool());
    driver.capture->session().act(CaptureSession::Cancel);
    ASSERT_TRUE(driver.waitIdle());
    EXPECT_FALSE(events(QStringLiteral("capture")).value(1).contains(QStringLiteral("prescan_ms")));
    qx::diagnostics::open(QString());
}

} // namespace

int main(int argc, char** argv)
{
    return runCaptureTests(argc, argv);
}
