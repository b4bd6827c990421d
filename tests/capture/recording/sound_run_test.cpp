// Recordings with sound through the real plug-in and its worker, against a
// sound server whose output plays a 440 Hz tone and whose default input is a
// 1 kHz sine: the sound is whole from the first picture to the last. And
// against one with nothing playing, as desktops mostly are: a recording with
// system sound starts when the person asks.
#include "recording_run.h"

#include "mp4_probe.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/capture/shell/x_pointer.h"
#include "tests/support/sound_server.h"

#include <QFile>

#include <iostream>
#include <thread>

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
        const std::vector<Silence> silent = silences(path);
        EXPECT_TRUE(silent.empty()) << describe(silent);
        QFile::remove(path);
    }
}

namespace {

// A sound server with nothing playing: its output idles and is suspended
// after a while, as desktops have it, and wakes only some time after a
// capture of it begins.
class QuietSoundRun : public RecordingRun {
protected:
    void SetUp() override
    {
        RecordingRun::SetUp();
        ASSERT_TRUE(server.running()) << "no PulseAudio server";
    }

    SoundServer server{{0, 0, true}};
};

} // namespace

// Started as a person starts one, looking the panel over first: with system
// sound on it starts as soon as without, and a sound that begins playing
// during it is in it from that moment to the end.
TEST_F(QuietSoundRun, WithNothingPlayingARecordingWithSystemSoundStartsAtOnce)
{
    constexpr auto lookingItOver = 3s; // from the panel's coming to Enter
    double withoutSound = 0;
    for (const bool sound : {false, true}) {
        SCOPED_TRACE(sound ? "with system sound" : "without sound");
        auto host = start(sound ? "RecordingSystemAudio=true\n" : "", {{"PULSE_SERVER", server.address()}});
        ASSERT_NO_FATAL_FAILURE(openPanel(*host));
        recordFor(lookingItOver);
        const auto pressed = Clock::now();
        XKeys().type({0xff0d}); // Enter starts
        // The panel offers to pause once the first picture is recorded.
        ASSERT_TRUE(probe.waitWindow("RecordingPanel", 30s, [](const qx::testsupport::ProbeWindow& panel) {
            return panel.find(QStringLiteral("recordingPause")) != nullptr;
        })) << host->process().log();
        const auto running = Clock::now();
        const double start = std::chrono::duration<double>(running - pressed).count();
        std::cout << (sound ? "with" : "without") << " system sound the recording ran " << start << " s after Enter\n";
        if (!sound) {
            withoutSound = start;
        } else {
            EXPECT_LE(start, withoutSound + 0.3) << "without sound it ran " << withoutSound << " s after Enter";
            recordFor(1s);
            ASSERT_TRUE(server.playTone(440));
        }
        const double toneAt = std::chrono::duration<double>(Clock::now() - running).count();
        recordFor(2s);
        const QString path = stopRecording(*host);
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
        ASSERT_FALSE(path.isEmpty());
        if (!sound) {
            QFile::remove(path);
            continue;
        }
        const Mp4Facts facts = probeMp4(path);
        ASSERT_EQ(facts.audioCodec, "aac");
        EXPECT_NEAR(soundSeconds(path), facts.videoSeconds, 0.05) << "pictures " << facts.videoSeconds << " s";
        // Silent until the tone began (the panel tells of the first picture
        // up to a progress report late), then the tone to the end.
        const std::vector<Silence> silent = silences(path);
        std::cout << "silent " << describe(silent) << "; the tone began " << toneAt << " s after the first picture\n";
        ASSERT_EQ(silent.size(), 1u) << describe(silent);
        EXPECT_EQ(silent[0].start, 0) << describe(silent);
        EXPECT_GE(silent[0].end, toneAt - 0.1) << describe(silent);
        EXPECT_LE(silent[0].end, toneAt + 0.5) << describe(silent);
        QFile::remove(path);
    }
}
