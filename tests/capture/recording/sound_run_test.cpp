// Recordings with sound through the real plug-in and its worker, against a
// sound server whose output plays a 440 Hz tone and whose default input is a
// 1 kHz sine: the sound is whole from the first picture to the last.
#include "recording_run.h"

#include "mp4_probe.h"
#include "tests/capture/shell/x_pointer.h"
#include "tests/support/sound_server.h"

#include <QFile>

using namespace qx::testhost;

namespace {

class SoundRun : public RecordingRun {
protected:
    void SetUp() override
    {
        RecordingRun::SetUp();
        ASSERT_TRUE(server.running()) << "no PulseAudio server";
    }

    // Clicks the panel's pause button and waits until it reads `then`.
    void clickPause(const char* then)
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

    SoundServer server{{440, 1000}};
};

} // namespace

TEST_F(SoundRun, SoundIsWholeFromTheFirstPictureToTheLast)
{
    struct Case {
        const char* name;
        std::string setting;
        std::chrono::milliseconds length;
        std::chrono::milliseconds pause; // half-way; 0: none
    };
    const Case cases[] = {
        {"system sound, 6 s", "RecordingSystemAudio=true\n", 6000ms, 0ms},
        {"microphone on the sine input, 6 s", "RecordingMicrophone=true\n", 6000ms, 0ms},
        {"system sound, 0.7 s", "RecordingSystemAudio=true\n", 700ms, 0ms},
        // The pause's sound is left out, and nothing around it.
        {"microphone, 4 s around a pause of 1.5 s", "RecordingMicrophone=true\n", 4000ms, 1500ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The plug-in and its worker reach the server the way a desktop points them to it.
        auto host = start(c.setting, {{"PULSE_SERVER", server.address()}});
        startRecording(*host);
        if (c.pause > 0ms) {
            recordFor(c.length / 2);
            clickPause("继续");
            recordFor(c.pause);
            clickPause("暂停");
            recordFor(c.length / 2);
        } else {
            recordFor(c.length);
        }
        const QString path = stopRecording(*host);
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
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
