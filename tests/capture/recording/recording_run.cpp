/*
 * Drives the plug-in through a recording with real pointer and key input and waits for each step
 * to become visible before taking the next. Starting writes the settings file and launches the
 * plug-in; opening the panel drags a region; recording adds Enter, and stopping sends Escape and
 * waits for the file. The panel and its tips are looked up twice, in the probe's view from inside
 * the process and among the windows on the screen, and the two are matched by title or by size.
 * Progress of a take is read from the recordings folder that all steps share, which is expected to
 * hold just one take at a time.
 */
#include "recording_run.h"

#include "qx/platform/files.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"

#include <QFileInfo>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace qx::testhost {

namespace {

// A shown window of the process other than the panel with words in it: a tip.
std::optional<qx::testsupport::ProbeWindow> tipWindow(const std::vector<qx::testsupport::ProbeWindow>& windows)
{
    for (const auto& w : windows) {
        if (w.is(QStringLiteral("RecordingPanel")))
            continue;
        if (std::any_of(
                w.items.begin(), w.items.end(), [](const auto& item) { return item.isText && !item.text.isEmpty(); }))
            return w;
    }
    return std::nullopt;
}

} // namespace

std::optional<PluginWindow> shownPanel(const qx::testsupport::WindowProbe& probe, pid_t pid)
{
    for (const auto& w : probe.windows()) {
        // An empty title has to be skipped: it is a prefix of every title, so the comparison below
        // would accept whichever window came first.
        if (!w.is(QStringLiteral("RecordingPanel")) || w.title.isEmpty())
            continue;
        // The window manager's title adds the program's name.
        for (const PluginWindow& window : shownPluginWindows(pid)) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // "starts with" test. A panel titled "Record" is found as "Record - Program".
            if (window.title.rfind(w.title.toStdString(), 0) == 0)
                return window;
        }
    }
    return std::nullopt;
}

std::optional<ShownTip> hoverForTip(const qx::testsupport::WindowProbe& probe, pid_t pid,
    const qx::testsupport::ProbeWindow& panel, const PluginWindow& onScreen, double scale, const QString& control)
{
    const auto* item = panel.find(control);
    if (!item)
        return std::nullopt;
    // The probe gives units of the plug-in, the pointer needs screen pixels. At scale 1.5 a centre
    // of (40, 20) becomes (60, 30), counted from the panel's corner on the screen.
    const QPointF centre = item->rect.center() * scale;
    movePointer(onScreen.x + int(centre.x()), onScreen.y + int(centre.y()));
    std::optional<ShownTip> tip;
    // The outcome of the wait is not looked at, because the tip is set only on success and stays
    // empty otherwise.
    eventually([&] {
        const auto shown = tipWindow(probe.windows());
        if (!shown)
            return false;
        // Its window on the screen: of the tip's size, in pixels.
        const QSize size = (QSizeF(shown->geometry.size()) * scale).toSize();
        for (const PluginWindow& w : shownPluginWindows(pid)) {
            // Size is the only link between the two views, so two pixels of rounding are allowed.
            // A tip of 101 x 31 at scale 1.5 is rounded to 152 x 47, and widths from 150 to 154
            // are accepted. The panel itself is excluded by its id.
            if (w.id != onScreen.id && std::abs(w.width - size.width()) <= 2
                && std::abs(w.height - size.height()) <= 2) {
                tip = ShownTip{*shown, w};
                return true;
            }
        }
        return false;
    });
    return tip;
}

bool tipsGone(const qx::testsupport::WindowProbe& probe, QPoint away)
{
    // The place is in screen pixels and should be clear of controls that have tips, or a new tip
    // could keep the wait from ending well.
    movePointer(away.x(), away.y());
    return eventually([&] { return !tipWindow(probe.windows()); });
}

std::unique_ptr<StandInHost> RecordingRun::start(
    const std::string& settings, const std::map<std::string, std::string>& environment)
{
    // The caller's lines land in the [Capture] section, so they need no header of their own. The
    // stream is a temporary that closes at the end of this statement, so the file is complete
    // before the plug-in starts.
    std::ofstream(data / "capture.ini") << "[Capture]\nRecordingCountdown=false\nRecordingCursor=false\n"
                                           "RecordingQuality=0\nRecordingFolder="
                                        << recordings.path().toStdString() << "\n"
                                        << settings;
    auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
    options.environment["HOME"] = home.path();
    // Applied after HOME, so a test can replace even that.
    for (const auto& [name, value] : environment)
        options.environment[name] = value;
    probe.addTo(options.environment);
    auto host = std::make_unique<StandInHost>(std::move(options));
    // The answer is in place before initialization, which announces host hotkeys, so a request
    // made during the start finds it.
    host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
    // A fatal assertion cannot be used in a function that returns a value, so a failed start is
    // recorded and the host is returned all the same.
    EXPECT_TRUE(host->initialize(
        {{"dataDir", data.path()}, {"locale", locale}, {"capabilities", json::Object{{"hostHotkeys", true}}}}));
    return host;
}

void RecordingRun::openPanel(StandInHost& host)
{
    const pid_t pid = host.process().pid();
    movePointer(50, 50);
    host.notify("menu", {{"id", "record"}});
    // A drag begun before the overlay takes the pointer would go to whatever lies beneath it.
    ASSERT_TRUE(eventually([&] { return overlayTakesThePointer(pid); })) << host.process().log();
    // From (200, 150) to (520, 380), with a stop on the way: a span of 320 x 230 pixels.
    dragLeft({{200, 150}, {350, 260}, {520, 380}});
    // Typed once the panel has the keyboard, as a person sees it come.
    ASSERT_TRUE(eventually([&] {
        const auto panel = shownPanel(probe, pid);
        return panel && inputFocus() == panel->id;
    })) << host.process().log();
}

void RecordingRun::startRecording(StandInHost& host)
{
    // A fatal failure inside openPanel returns only from that function. Without this wrapper Enter
    // would still be typed, into whatever window has the keyboard.
    ASSERT_NO_FATAL_FAILURE(openPanel(host));
    XKeys().type({0xff0d}); // Enter starts
    // The panel offers to pause once the first picture is recorded.
    ASSERT_TRUE(probe.waitWindow("RecordingPanel", 30s, [](const qx::testsupport::ProbeWindow& panel) {
        return panel.find(QStringLiteral("recordingPause")) != nullptr;
    })) << host.process().log();
}

QString RecordingRun::stopRecording(StandInHost& host)
{
    XKeys().type({0xff1b}); // Escape stops and saves
    QStringList saved;
    EXPECT_TRUE(eventually(
        [&] {
            // The pattern also matches "*.partial.mp4", so one file is not enough: it must have
            // lost its temporary name. A second recording in the folder would make this wait fail.
            saved = files("*.mp4");
            return saved.size() == 1 && !saved.first().endsWith(".partial.mp4");
        },
        30s))
        << host.process().log();
    return saved.size() == 1 ? recordings.filePath(saved.first()) : QString();
}

void RecordingRun::interruptRecording(bool workerToo)
{
    auto host = start("");
    ASSERT_NO_FATAL_FAILURE(startRecording(*host));
    ASSERT_TRUE(eventually([&] {
        const QStringList partial = files("*.partial.mp4");
        // The size and the further second below make sure that pictures are in the file before
        // anything is killed.
        return partial.size() == 1 && QFileInfo(recordings.filePath(partial.first())).size() > 4096;
    })) << host->process().log();
    recordFor(1000ms);
    const QString take = recordings.filePath(files("*.partial.mp4").first());
    // The worker's pid is known only through the file it holds open, so it is looked up while the
    // take is still being written.
    const auto holders = qx::platform::fileHolders(QFile::encodeName(take).toStdString());
    ASSERT_EQ(holders.size(), 1u) << "the worker writes the take";
    // SIGKILL cannot be handled, so the plug-in gets no chance to end the recording itself.
    host->process().kill(SIGKILL);
    if (workerToo)
        ::kill(static_cast<pid_t>(holders.front().pid), SIGKILL);
}

void RecordingRun::recordFor(std::chrono::milliseconds time)
{
    const auto began = Clock::now();
    while (Clock::now() - began < time)
        std::this_thread::sleep_for(10ms); // the person keeps recording
}

} // namespace qx::testhost
