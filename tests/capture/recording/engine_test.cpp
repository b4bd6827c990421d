/*
 * Runs recordSynthetic for real stretches of time and checks each recording twice: by the Result
 * it returns, and for most finished recordings by the MP4 itself, read back through probeMp4 or
 * decodeFrames. The fixture gives each test its own directory, so a listing of it shows just what
 * the runs left behind. A Control is the test's hold on a recording: its stop, discard and paused
 * fields are set before the call, from the progress callback or from a second thread. The call
 * blocks until the recording is over, so a helper thread has to start before it and be joined
 * after it.
 */
#include "capture/recording/key_caps.h"
#include "capture/recording/recording_engine.h"

#include "mp4_probe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace qx::capture::recording;

namespace {

class RecordingEngine : public ::testing::Test {
protected:
    QTemporaryDir dir;

    // Only the region and path are set; the rest keeps the defaults of Options until a test
    // changes it. No file is made here, which matters because a path that already exists is
    // refused.
    Options options(QSize size, const char* name = "out.mp4")
    {
        Options o;
        o.region = QRect(QPoint(0, 0), size);
        o.path = dir.filePath(QString::fromLatin1(name));
        return o;
    }

    // Hidden files are not listed, as QDir leaves them out unless QDir::Hidden is given.
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
};

} // namespace

TEST_F(RecordingEngine, SyntheticRecordingGivesAnH264HighMp4)
{
    Control control;
    std::vector<QString> stages;
    const Options o = options(QSize(320, 240));
    // Progress repeats a stage many times, so only changes are kept. A stage returned to later
    // would be listed again and fail the comparison below, which checks the order too.
    const Result r = recordSynthetic(o, 1000, control, [&](const Progress& p) {
        if (stages.empty() || stages.back() != p.stage)
            stages.push_back(p.stage);
    });
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.path, o.path);
    EXPECT_EQ(files(), QStringList{"out.mp4"}); // the temporary file was moved
    EXPECT_EQ(fileMode(r.path), 0600);
    EXPECT_EQ(r.stage, "finalize MP4");
    EXPECT_EQ(r.rate, "quality 80, QP 22");
    EXPECT_EQ(r.scale, 1);
    EXPECT_EQ(r.percent, -1);
    EXPECT_GE(r.elapsed, 1000);
    EXPECT_EQ(r.bytes, QFile(o.path).size());
    EXPECT_TRUE(r.timing.startsWith("read ")) << r.timing.toStdString();
    const std::vector<QString> expected{"media startup", "graphics device", "encoder startup", "audio startup",
        "screen capture startup", "encoding", "capture shutdown", "finalize MP4"};
    EXPECT_EQ(stages, expected);

    const Mp4Facts facts = probeMp4(r.path);
    ASSERT_TRUE(facts.opened);
    EXPECT_EQ(facts.videoCodec, "h264");
    // 100 is the number H.264 gives its High profile.
    EXPECT_EQ(facts.profile, 100);
    EXPECT_EQ(facts.width, 320);
    EXPECT_EQ(facts.height, 240);
    EXPECT_EQ(facts.videoPackets, r.frames);
    EXPECT_GE(r.frames, 10); // a busy machine may skip frame times, never add any
    EXPECT_LE(r.frames, 31);
    EXPECT_TRUE(facts.audioCodec.isEmpty());
}

TEST_F(RecordingEngine, SoundAddsAnAacStream)
{
    Control control;
    Options o = options(QSize(64, 48));
    o.systemAudio = true; // a synthetic recording's sound is the test tone
    const Result r = recordSynthetic(o, 500, control, {});
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    const Mp4Facts facts = probeMp4(r.path);
    EXPECT_EQ(facts.audioCodec, "aac");
    EXPECT_EQ(facts.audioRate, 48000);
    EXPECT_EQ(facts.audioChannels, 2);
}

TEST_F(RecordingEngine, OddSizesAreRoundedUpAndDoublingDoubles)
{
    Control control;
    Result r = recordSynthetic(options(QSize(323, 241), "odd.mp4"), 200, control, {});
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    Mp4Facts facts = probeMp4(r.path);
    EXPECT_EQ(facts.width, 324);
    EXPECT_EQ(facts.height, 242);

    // Doubling comes before rounding: 161 x 121 becomes 322 x 242, already even. Rounding first
    // would give 162 x 122 and then 324 x 244.
    Options doubled = options(QSize(161, 121), "double.mp4");
    doubled.scale = 2;
    r = recordSynthetic(doubled, 200, control, {});
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_EQ(r.scale, 2);
    facts = probeMp4(r.path);
    EXPECT_EQ(facts.width, 322);
    EXPECT_EQ(facts.height, 242);
}

TEST_F(RecordingEngine, RefusesBadRequestsBeforeMakingAnyFile)
{
    // An empty file is enough to make the path count as taken.
    QFile existing(dir.filePath("taken.mp4"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    struct Case {
        QSize size;
        int fps;
        int scale;
        const char* name;
    };
    // Each row breaks one rule and is otherwise acceptable. 3840 x 2160 doubled is 7680 x 4320:
    // each side is one below the refused 7681 and 4321, and it must be refused all the same.
    const Case cases[] = {
        {{15, 100}, 30, 1, "a.mp4"},
        {{7681, 100}, 30, 1, "a.mp4"},
        {{100, 4321}, 30, 1, "a.mp4"},
        {{100, 100}, 0, 1, "a.mp4"},
        {{100, 100}, 61, 1, "a.mp4"},
        {{3840, 2160}, 30, 2, "a.mp4"},
        {{100, 100}, 30, 1, "taken.mp4"},
        {{100, 100}, 30, 0, "a.mp4"},
    };
    for (const Case& c : cases) {
        Control control;
        Options o = options(c.size, c.name);
        o.fps = c.fps;
        o.scale = c.scale;
        const Result r = recordSynthetic(o, 100, control, {});
        // One message serves every refusal: the path already exists, or the region or frame rate
        // cannot be used.
        EXPECT_EQ(r.error, QString::fromUtf8("录屏路径已存在，或录制区域 / 帧率不可用")) << c.size.width();
        EXPECT_TRUE(r.path.isEmpty());
    }
    Options noPath = options(QSize(100, 100));
    noPath.path.clear();
    Control control;
    EXPECT_FALSE(recordSynthetic(noPath, 100, control, {}).error.isEmpty());
    // The file that was there must survive, and no refused request may leave a temporary one.
    EXPECT_EQ(files(), QStringList{"taken.mp4"});
}

TEST_F(RecordingEngine, StopBeforeTheStartRecordsNothing)
{
    Control control;
    // Set before the call, so the run ends with no frame. That counts as neither a failure nor a
    // recording: error and path both stay empty.
    control.stop = 1;
    const Result r = recordSynthetic(options(QSize(100, 100)), 1000, control, {});
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_TRUE(r.path.isEmpty());
    EXPECT_EQ(r.frames, 0);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(RecordingEngine, DiscardLeavesNoFile)
{
    Control control;
    const Result r = recordSynthetic(options(QSize(100, 100)), 10000, control, [&](const Progress& p) {
        // The ten seconds are only an upper bound, as the first counted frame ends the run.
        // Discard is set before stop, so that a stop is never seen while the file still looks
        // wanted.
        if (p.frames > 0) {
            control.discard = 1;
            control.stop = 1;
        }
    });
    EXPECT_TRUE(r.path.isEmpty());
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_GT(r.frames, 0);
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(RecordingEngine, AFileThatAppearsAtThePathKeepsTheTemporaryOne)
{
    Control control;
    const Options o = options(QSize(100, 100));
    // The path must be free when the recording starts, or the request would be refused, and taken
    // when it ends. 200 ms into a 600 ms recording falls between the two.
    std::thread intruder([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        QFile file(o.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    });
    const Result r = recordSynthetic(o, 600, control, {});
    intruder.join();
    EXPECT_TRUE(r.path.endsWith(".partial.mp4")) << r.path.toStdString();
    // The message says that saving could not be completed and where the recording was kept.
    EXPECT_EQ(r.error, QString::fromUtf8("无法完成保存，录制文件保留在：%1").arg(r.path));
    EXPECT_TRUE(probeMp4(r.path).opened); // finalized and playable
}

TEST_F(RecordingEngine, APauseIsLeftOutOfTheRecording)
{
    Control control;
    // Paused from about 300 to 1300 ms, the 800 ms recording gets 300 ms before the pause and 500
    // ms after it, ending near 1800 ms. The 1700 ms checked below leaves some slack.
    std::thread pauser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        control.paused = 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        control.paused = 0;
    });
    const auto began = std::chrono::steady_clock::now();
    Options o = options(QSize(100, 100));
    o.fps = 20;
    const Result r = recordSynthetic(o, 800, control, {});
    const auto wall = std::chrono::steady_clock::now() - began;
    // Joined before the first ASSERT, which may return early: destroying a thread that is still
    // joinable ends the whole program.
    pauser.join();
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_GE(wall, std::chrono::milliseconds(1700));
    const Mp4Facts facts = probeMp4(r.path);
    // 0.8 s of recording time at 20 fps, frames on the grid without the pause.
    EXPECT_GE(r.frames, 1);
    // At 20 fps frame k falls at k x 50 ms, so 800 ms holds frames 0 to 16, 17 in all. With the
    // pause counted, the last would be near 36.
    EXPECT_LE(r.frames, 17);
    EXPECT_LE(facts.lastVideoPts, 16);
}

TEST_F(RecordingEngine, OverlaysShowTheKeyCapClickRingAndTrail)
{
    Control control;
    Options o = options(QSize(800, 480));
    o.fps = 20;
    o.keys = 1;
    o.clickHighlights = true;
    o.cursorTrail = true;
    const Result r = recordSynthetic(o, 1500, control, {});
    ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    std::vector<double> seconds;
    const std::vector<QImage> frames = decodeFrames(r.path, &seconds);
    ASSERT_GE(frames.size(), 5u);
    ASSERT_EQ(seconds.size(), frames.size());
    const QImage& first = frames.front();
    EXPECT_EQ(seconds.front(), 0);

    // The Ctrl+S cap, bottom right, from the synthetic key at 0.1 s on: a
    // point inside the "S" key's face, right of its letter.
    const int n = qx::capture::keycaps::capSize(o.region.size(), 1, 1);
    const std::vector<qx::capture::keycaps::Cap> caps{{{"Ctrl", "S"}, false, false, 1, 0, 0}};
    const QRect row = qx::capture::keycaps::renderKeyCap(caps, o.font, n).rows.at(0);
    const int margin = qx::capture::keycaps::capMargin(n);
    // Measured from the bottom right corner: 11 pixels in from the row's right edge and 13 down
    // from its top. The row's width is checked first, so that the point lies well within it.
    const QPoint face(800 - margin - 5 - 6, 480 - margin - n + 5 + 8);
    ASSERT_GT(row.width(), 60);
    // The frame at 0 s precedes the key, so the same point must still be bright; this shows that
    // the later darkness comes from the cap.
    EXPECT_GT(qGray(first.pixel(face)), 180);
    int shown = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (seconds[i] >= 0.6) {
            EXPECT_LT(qGray(frames[i].pixel(face)), 110) << seconds[i];
            ++shown;
        }
    }
    // Without this the loop could pass having looked at no frame.
    EXPECT_GE(shown, 3);

    // A click ring at (600, 120) made at the start, 10 pixels out.
    const QRgb ring = first.pixel(610, 120);
    EXPECT_GT(qRed(ring) - qBlue(ring), 60) << std::hex << ring;

    // The magenta trail follows the test path (y from 81 to 159) in the
    // early frames and shows nowhere else.
    const auto magenta = [](QRgb c) { return qGreen(c) < 110 && qRed(c) > 150 && qBlue(c) > 150; };
    int framesWithTrail = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        int along = 0;
        // Every second pixel each way is a quarter of them, so 20 hits stand for about 80 magenta
        // pixels.
        for (int y = 0; y < 480; y += 2) {
            for (int x = 0; x < 800; x += 2) {
                if (!magenta(frames[i].pixel(x, y)))
                    continue;
                EXPECT_TRUE(y >= 70 && y <= 170 && x >= 150 && x <= 650) << x << "," << y << " at " << seconds[i];
                ++along;
            }
        }
        if (i == 0) {
            EXPECT_EQ(along, 0);
        }
        if (along >= 20)
            ++framesWithTrail;
    }
    EXPECT_GE(framesWithTrail, 1);
}

// Hardware candidates come first, in order; where this machine has no such
// device each leaves its line in "refused" and the software encoder records.
TEST_F(RecordingEngine, HardwareCandidatesAreTriedFirstThenSoftwareRecords)
{
    struct Case {
        int scale;
        bool software;
        const char* refused; // the GPU lines on a machine without a hardware encoder
    };
    const Case cases[] = {
        {1, false, "GPU 1x: encoder GPU device 0x"},
        {2, false, "GPU 2x: encoder GPU device 0x*; GPU 1x: encoder GPU device 0x"},
        {1, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        // The cases share one directory, and a path already taken would be refused, so each needs
        // its own name.
        Options o = options(QSize(320, 240), c.software ? "software.mp4" : c.scale == 2 ? "double.mp4" : "single.mp4");
        o.scale = c.scale;
        o.software = c.software;
        Control control;
        const Result r = recordSynthetic(o, 300, control, {});
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        // The width holds whichever encoder recorded: a doubled recording that falls back to
        // software is still 640 wide.
        ASSERT_EQ(probeMp4(r.path).width, 320 * c.scale);
        if (r.hardware) {
            EXPECT_FALSE(c.software);
            continue; // this machine has a hardware encoder that took the recording
        }
        EXPECT_TRUE(r.encoder.startsWith("x264 ")) << r.encoder.toStdString();
        // Each refused candidate leaves a line ending in eight hex digits and "; ". The star
        // stands for the first code of a two-line case, and the digits of the last line are added
        // here, so the first case matches "GPU 1x: encoder GPU device 0x80004005; ". The pattern
        // is anchored, so for the software case, with nothing to add, refused must be empty.
        const QRegularExpression lines(QRegularExpression::anchoredPattern(
            QString::fromLatin1(c.refused).replace("*", "[0-9A-F]{8}").replace("0x", "0x")
            + (*c.refused ? "[0-9A-F]{8}; " : "")));
        EXPECT_TRUE(lines.match(r.refused).hasMatch()) << r.refused.toStdString();
    }
}
