#include "recording_run.h"

#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"

#include <fstream>
#include <thread>

namespace qx::testhost {

std::unique_ptr<StandInHost> RecordingRun::start(
    const std::string& settings, const std::map<std::string, std::string>& environment)
{
    std::ofstream(data / "capture.ini") << "[Capture]\nRecordingCountdown=false\nRecordingCursor=false\n"
                                           "RecordingQuality=0\nRecordingFolder="
                                        << recordings.path().toStdString() << "\n"
                                        << settings;
    auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
    options.environment["HOME"] = home.path();
    for (const auto& [name, value] : environment)
        options.environment[name] = value;
    probe.addTo(options.environment);
    auto host = std::make_unique<StandInHost>(std::move(options));
    host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
    EXPECT_TRUE(host->initialize(
        {{"dataDir", data.path()}, {"locale", "zh"}, {"capabilities", json::Object{{"hostHotkeys", true}}}}));
    return host;
}

void RecordingRun::openPanel(StandInHost& host)
{
    const pid_t pid = host.process().pid();
    movePointer(50, 50);
    host.notify("menu", {{"id", "record"}});
    ASSERT_TRUE(eventually([&] { return overlayTakesThePointer(pid); })) << host.process().log();
    dragLeft({{200, 150}, {350, 260}, {520, 380}});
    // Typed once the panel has the keyboard, as a person sees it come.
    ASSERT_TRUE(eventually([&] {
        for (const PluginWindow& window : shownPluginWindows(pid)) {
            if (window.title.rfind("录屏", 0) == 0 && inputFocus() == window.id)
                return true;
        }
        return false;
    })) << host.process().log();
}

void RecordingRun::startRecording(StandInHost& host)
{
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
            saved = files("*.mp4");
            return saved.size() == 1 && !saved.first().endsWith(".partial.mp4");
        },
        30s))
        << host.process().log();
    return saved.size() == 1 ? recordings.filePath(saved.first()) : QString();
}

void RecordingRun::recordFor(std::chrono::milliseconds time)
{
    const auto began = Clock::now();
    while (Clock::now() - began < time)
        std::this_thread::sleep_for(10ms); // the person keeps recording
}

} // namespace qx::testhost
