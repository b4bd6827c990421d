// Recordings with sound through the real plug-in and its worker, against a
// sound server whose output plays a 440 Hz tone and whose default input is a
// 1 kHz sine: the sound is whole from the first picture to the last.
#include "tests/capture/shell/controller_run.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"

#include "mp4_probe.h"
#include "tests/support/sound_server.h"
#include "tests/support/window_probe.h"

#include <QDir>
#include <QFileInfo>

#include <fstream>

using namespace qx::testhost;

namespace {

class SoundRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.running()) << "no PulseAudio server";
        ASSERT_TRUE(QDir().mkpath(recordings.path()));
    }

    // Records a region with the given sound setting for `length` from when
    // the panel shows the recording running, paused for `pause` half-way
    // when that is not 0; the recording's path.
    QString record(const std::string& sound, std::chrono::milliseconds length, std::chrono::milliseconds pause);
    // Clicks the panel's pause button and waits until it reads `then`.
    void clickPause(const char* then);

    SoundServer server{{440, 1000}};
    qx::testsupport::WindowProbe probe;
    HostFolder hostFolder;
    TempFolder home, data;
    QDir recordings{QString::fromStdString(data / "recordings")};
};

void SoundRun::clickPause(const char* then)
{
    const auto panel = probe.waitWindow("RecordingPanel");
    ASSERT_TRUE(panel);
    const QPoint at = panel->screenCenter(QStringLiteral("recordingPause"));
    movePointer(at.x(), at.y());
    pressLeft(true);
    pressLeft(false);
    EXPECT_TRUE(probe.waitWindow("RecordingPanel", 10s,
        [then](const qx::testsupport::ProbeWindow& w) { return w.findText(QString::fromUtf8(then)) != nullptr; }));
}

QString SoundRun::record(const std::string& sound, std::chrono::milliseconds length, std::chrono::milliseconds pause)
{
    std::ofstream(data / "capture.ini") << "[Capture]\nRecordingCountdown=false\nRecordingCursor=false\n"
                                           "RecordingQuality=0\n"
                                        << sound << "=true\nRecordingFolder=" << recordings.path().toStdString()
                                        << "\n";
    auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
    options.environment["HOME"] = home.path();
    // The plug-in and its worker reach the server the way a desktop points them to it.
    options.environment["PULSE_SERVER"] = server.address();
    probe.addTo(options.environment);
    auto host = std::make_unique<StandInHost>(std::move(options));
    host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
    EXPECT_TRUE(host->initialize(
        {{"dataDir", data.path()}, {"locale", "zh"}, {"capabilities", json::Object{{"hostHotkeys", true}}}}));
    const pid_t pid = host->process().pid();
    movePointer(50, 50);
    host->notify("menu", {{"id", "record"}});
    EXPECT_TRUE(eventually([&] { return overlayTakesThePointer(pid); })) << host->process().log();
    dragLeft({{200, 150}, {350, 260}, {520, 380}});
    EXPECT_TRUE(eventually([&] {
        for (const PluginWindow& window : shownPluginWindows(pid)) {
            if (window.title.rfind("录屏", 0) == 0 && inputFocus() == window.id)
                return true;
        }
        return false;
    })) << host->process().log();
    XKeys keys;
    keys.type({0xff0d}); // Enter starts
    // The panel offers to pause once the first picture is recorded: from then on the person records.
    EXPECT_TRUE(probe.waitWindow("RecordingPanel", 30s, [](const qx::testsupport::ProbeWindow& panel) {
        return panel.find(QStringLiteral("recordingPause")) != nullptr;
    })) << host->process().log();
    const auto recordFor = [](std::chrono::milliseconds time) {
        const auto began = Clock::now();
        while (Clock::now() - began < time)
            std::this_thread::sleep_for(10ms);
    };
    if (pause > 0ms) {
        recordFor(length / 2);
        clickPause("继续");
        recordFor(pause);
        clickPause("暂停");
        recordFor(length / 2);
    } else {
        recordFor(length);
    }
    keys.type({0xff1b}); // Escape stops and saves
    QStringList saved;
    EXPECT_TRUE(eventually(
        [&] {
            saved = recordings.entryList({"*.mp4"}, QDir::Files);
            return saved.size() == 1 && !saved.first().endsWith(".partial.mp4");
        },
        30s))
        << host->process().log();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
    return saved.isEmpty() ? QString() : recordings.filePath(saved.first());
}

} // namespace

TEST_F(SoundRun, SoundIsWholeFromTheFirstPictureToTheLast)
{
    struct Case {
        const char* name;
        std::string setting;
        std::chrono::milliseconds length;
        std::chrono::milliseconds pause;
    };
    const Case cases[] = {
        {"system sound, 6 s", "RecordingSystemAudio", 6000ms, 0ms},
        {"microphone on the sine input, 6 s", "RecordingMicrophone", 6000ms, 0ms},
        {"system sound, 0.7 s", "RecordingSystemAudio", 700ms, 0ms},
        // The pause's sound is left out, and nothing around it.
        {"microphone, 4 s around a pause of 1.5 s", "RecordingMicrophone", 4000ms, 1500ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = record(c.setting, c.length, c.pause);
        ASSERT_FALSE(path.isEmpty());
        const Mp4Facts facts = probeMp4(path);
        ASSERT_EQ(facts.audioCodec, "aac");
        const double sound = soundSeconds(path);
        EXPECT_NEAR(sound, facts.videoSeconds, 0.05) << "pictures " << facts.videoSeconds << " s";
        EXPECT_GE(sound, 0.6);
        const QStringList silent = silences(path);
        EXPECT_TRUE(silent.isEmpty()) << silent.join(QLatin1Char('\n')).toStdString();
        QFile::remove(path);
    }
}
