// A selection's text scan through the real launcher and library under the
// stand-in host: it runs in a worker process that ends with the scan and
// reads the selection's codes too, the plug-in never maps the recognition
// runtime for it, and Shift+B hides the
// addresses the worker found. A worker killed or stopped mid-scan leaves a
// failed scan, as a failed recognition does, and the plug-in serving.
#include "person_run.h"
#include "serving_wait.h"
#include "x_keys.h"

#include "capture/annotation/annotation_package.h"
#include "capture/annotation/item_shapes.h"
#include "qx/platform/process.h"

#include <QtCore/QFile>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>

#include <csignal>
#include <fstream>

using namespace qx::testhost;

namespace {

// Another program's window showing lines with addresses, and where their ink lies on the screen.
class PageWindow : public QRasterWindow {
public:
    // The page is painted once into an image, and the same font metrics that place the text also
    // give the address rectangles, so the pixels and the expected places cannot drift apart.
    explicit PageWindow(QRect where)
        : picture_(where.size(), QImage::Format_RGB32)
    {
        // Without a frame or a window manager's placement, the window's geometry is where its
        // pixels are. The secrets and the selections are both computed from it.
        setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        setGeometry(where);
        picture_.fill(Qt::white);
        QPainter painter(&picture_);
        QFont font(QStringLiteral("Noto Sans CJK SC"));
        font.setPixelSize(28);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QFontMetrics metrics(font);
        // Four lines with one address each: the tests expect \"4 lines\" and \"hid 4 places\" in
        // the log, so a change here must be carried there.
        const std::pair<QString, QString> lines[] = {{"Contact ", "alice@example.com"}, {"Call ", "13912345678"},
            {"Backup ", "bob.lee@corp.example.net"}, {"Billing ", "15087654321"}};
        int baseline = 60;
        for (const auto& [words, secret] : lines) {
            painter.drawText(QPoint(30, baseline), words + secret);
            const int x = 30 + metrics.horizontalAdvance(words);
            // boundingRect is relative to the text's origin on the baseline, so it moves first to
            // where the address starts in the picture, then by the window's corner. For the first
            // line in a window at 300,200 the baseline 60 becomes 260 on the screen.
            secrets.append(metrics.boundingRect(secret).translated(x, baseline).translated(where.topLeft()));
            baseline += 80;
        }
    }

    QList<QRect> secrets;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, picture_); }

private:
    QImage picture_;
};

// Both tests start the plug-in over the page, select most of it and follow the scan through three
// outside signs: the log, the child processes and the memory maps.
class ScanWorkerRun : public PersonRun {
protected:
    static std::vector<qx::platform::ProcessId> childrenOf(pid_t pid)
    {
        std::vector<qx::platform::ProcessId> children;
        for (const qx::platform::ProcessInfo& p : qx::platform::listProcesses()) {
            // Direct children only; a process started by a worker would not be listed.
            if (p.parentId == qx::platform::ProcessId(pid))
                children.push_back(p.id);
        }
        return children;
    }

    static bool mapsRuntime(pid_t pid)
    {
        // A process that has gone has no readable maps, which also gives false, so the answer
        // means something only while the process lives.
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        for (std::string line; std::getline(maps, line);) {
            if (line.find("onnxruntime") != std::string::npos)
                return true;
        }
        return false;
    }

    static std::size_t count(const std::string& log, const std::string& what)
    {
        std::size_t n = 0;
        // The search resumes one character after each match. The log only grows, so callers
        // compare the count with a running total.
        for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    }

    // The redaction rectangles of the selection's copy, on the screen.
    static QList<QRect> copiedRedactions(StandInHost& host, std::size_t copies, QPoint origin)
    {
        // The calls are counted from the start of the host, so the newest copy is the last one. A
        // wrong number of calls gives an empty list, and the caller then reports every address as
        // showing.
        const auto copied = host.waitToolCalls("clipboard_add_image", copies, patience);
        if (copied.size() != copies)
            return {};
        QFile project(QString::fromStdString(copied.back().get("project").asString()));
        if (!project.open(QIODevice::ReadOnly))
            return {};
        const auto package = qx::capture::annot::unpack(project.readAll());
        QList<QRect> hidden;
        for (const qx::capture::annot::Item& item :
            package ? package->document.items : decltype(package->document.items){}) {
            // Items are placed relative to the selection's top-left corner; adding the origin
            // makes them comparable with the page's secrets.
            if (item.kind == qx::capture::annot::Kind::Redact)
                hidden.append(qx::capture::annot::itemRect(item).translated(origin));
        }
        return hidden;
    }

    // The notice the overlay shows now, once it is `text`.
    bool noticeShows(const QString& text) const
    {
        return bool(probe.waitWindow("CaptureOverlay", patience,
            [&](const qx::testsupport::ProbeWindow& w) { return w.findText(text) != nullptr; }));
    }

    // The plug-in started, copies answered, and the page shown.
    bool startOverThePage()
    {
        host = startWith("zh", "[Capture]\nScreenAction=none\n");
        host->answerTool("clipboard_add_image", ToolAnswer::ok(json::Object{}));
        pid = host->process().pid();
        window.show();
        // The page belongs to this process, so its events must be served for it to be painted
        // before a selection is made over it.
        return waitServing([&] { return window.isExposed(); }, patience);
    }

    // The plug-in still without the runtime, ending when its input does.
    void endThePlugin()
    {
        // Asked before the input closes, since an ended process would pass without proving
        // anything.
        EXPECT_FALSE(mapsRuntime(pid));
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(patience), 0);
    }

    std::unique_ptr<StandInHost> host;
    pid_t pid = 0;
    PageWindow window{QRect(300, 200, 760, 360)};

    static constexpr char scanned[] = "Screen capture: scan for redaction read";
    static constexpr char failed[] = "Screen capture: scan for redaction failed:";
    static constexpr char codesRead[] = "Screen capture: code scan read in";
};

TEST_F(ScanWorkerRun, ASelectionsScanRunsInAWorkerThatEndsAndShiftBHidesWhatItFound)
{
    ASSERT_TRUE(startOverThePage());
    std::size_t copies = 0;
    // The second selection scans in a plug-in that has scanned before.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("selection " + std::to_string(round));
        // The right edge moves in with the round: 740 pixels wide first, then 730, from the same
        // corner.
        const QRect selection = window.geometry().adjusted(10, 10, -10 * round, -10);
        ASSERT_TRUE(captureArea(*host, selection.topLeft(), selection.bottomRight())) << host->process().fullLog();
        ASSERT_TRUE(waitServing([&] { return count(host->process().log(), scanned) == std::size_t(round); }, patience))
            << host->process().fullLog();
        const std::string log = host->process().log();
        // Cuts out the newest scan line alone, so the text looked for next cannot come from an
        // earlier round.
        const std::string line
            = log.substr(log.rfind(scanned), log.find('\n', log.rfind(scanned)) - log.rfind(scanned));
        EXPECT_NE(line.find(", 4 lines, in a worker process"), std::string::npos) << line;
        // The selection's code scan asked the same worker.
        ASSERT_TRUE(
            waitServing([&] { return count(host->process().log(), codesRead) == std::size_t(round); }, patience))
            << host->process().fullLog();
        EXPECT_EQ(count(host->process().log(), ", 0 codes, in the text scan's worker process"), std::size_t(round))
            << host->process().fullLog();
        EXPECT_FALSE(mapsRuntime(pid)) << "the plug-in mapped the recognition runtime";
        // The log line can come before the process has gone, so the end is waited for.
        EXPECT_TRUE(waitServing([&] { return childrenOf(pid).empty(); }, patience)) << "the worker outlived its scan";

        XKeys user;
        user.chord({0xffe1}, 'b'); // Shift+B
        ASSERT_TRUE(waitServing(
            [&] {
                return count(host->process().log(), "Screen capture: smart redaction hid 4 places")
                    == std::size_t(round);
            },
            patience))
            << host->process().fullLog();
        user.chord({XKeys::controlL}, 'c');
        const QList<QRect> hidden = copiedRedactions(*host, ++copies, selection.topLeft());
        // A redaction counts when it covers the address's centre, which leaves room for small
        // differences between the recognised box and the font's metrics.
        for (const QRect& secret : window.secrets) {
            EXPECT_TRUE(
                std::any_of(hidden.begin(), hidden.end(), [&](const QRect& r) { return r.contains(secret.center()); }))
                << "the address at " << secret.x() << "," << secret.y() << " shows";
        }
        // The next round selects again, so this capture has to be gone first.
        ASSERT_TRUE(captureClosed(*host));
    }
    endThePlugin();
}

TEST_F(ScanWorkerRun, AWorkerKilledOrStoppedMidScanLeavesAFailedScanAndThePluginServing)
{
    ASSERT_TRUE(startOverThePage());
    const QRect selection = window.geometry().adjusted(10, 10, -10, -10);
    std::size_t failures = 0;
    // 137 is 128 plus 9, the number of SIGKILL. A stopped worker stays alive and silent, so only
    // the time limit can end its scan.
    const std::pair<int, const char*> faults[]
        = {{SIGKILL, "ended without an answer (137)"}, {SIGSTOP, "did not answer in time"}};
    for (const auto& [signal, reason] : faults) {
        SCOPED_TRACE(reason);
        ASSERT_TRUE(captureArea(*host, selection.topLeft(), selection.bottomRight())) << host->process().fullLog();
        std::vector<qx::platform::ProcessId> workers;
        // The assignment inside the condition keeps the very list that ended the wait, so the
        // signal goes to a worker that was just seen and not to a later listing.
        ASSERT_TRUE(waitServing([&] { return !(workers = childrenOf(pid)).empty(); }, patience))
            << "no worker started\n"
            << host->process().fullLog();
        ::kill(pid_t(workers.front()), signal);
        ASSERT_TRUE(waitServing([&] { return count(host->process().log(), failed) > failures; }, patience))
            << host->process().fullLog();
        // Reaches 2 after both faults, so the last wait below expects 3 read lines: one for each
        // failed scan and one for the good one.
        ++failures;
        const std::string log = host->process().log();
        const std::size_t at = log.rfind(failed);
        // The search stays within the newest failure line, so the first fault's reason cannot
        // stand in for the second's.
        EXPECT_NE(log.substr(at, log.find('\n', at) - at).find(reason), std::string::npos) << log.substr(at, 200);
        // Holds for the stopped worker too, which cannot exit by itself while it is stopped.
        EXPECT_TRUE(waitServing([&] { return childrenOf(pid).empty(); }, patience)) << "the worker was left behind";
        // Shift+B says what it says when recognition failed.
        XKeys user;
        user.chord({0xffe1}, 'b');
        // The notice says that nothing was found to redact.
        EXPECT_TRUE(noticeShows(QStringLiteral("没找到要打码的内容")));
        ASSERT_TRUE(cancelCapture(*host));
    }
    // The next selection scans as ever.
    ASSERT_TRUE(captureArea(*host, selection.topLeft(), selection.bottomRight())) << host->process().fullLog();
    // A failed scan logs its read line too.
    ASSERT_TRUE(waitServing([&] { return count(host->process().log(), scanned) == failures + 1; }, patience))
        << host->process().fullLog();
    XKeys user;
    user.chord({0xffe1}, 'b');
    // Neither failed scan had anything to hide, so this line comes from the last selection and
    // shows that a fresh worker did the whole job.
    EXPECT_TRUE(host->process().waitForLog("Screen capture: smart redaction hid 4 places", patience))
        << host->process().fullLog();
    ASSERT_TRUE(cancelCapture(*host));
    endThePlugin();
}

} // namespace
