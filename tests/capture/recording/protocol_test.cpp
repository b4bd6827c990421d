/*
 * Checks the parts of a recording that need no screen or worker process: output limits, request
 * and progress JSON, encoder choice, and the click and key streams. Most inputs sit right at a
 * boundary, so an expected value changes when a limit moves by one. Requests are looked at from
 * two sides: optionsFromRequest turns JSON into Options and falls back to defaults, while
 * refusedRequestKey names the key whose value does not fit. The stream tests rely on a snapshot
 * also emptying the stream.
 */
#include "capture/recording/click_stream.h"
#include "capture/recording/key_stream.h"
#include "capture/recording/mp4_writer.h"
#include "capture/recording/worker_protocol.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace qx::capture::recording;

namespace {
// Text that does not parse gives an empty object, not an error, so a typo in a literal shows up as
// a request in which every key is absent.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}
} // namespace

// The limit applies to the doubled picture: 2048x1152 becomes 4096x2304, which passes at 30 fps
// but not at 60. The 2049x100 case has few pixels and still stays at 1, so the width counts by
// itself.
TEST(RecordingProtocol, AllowedOutputScaleFollowsTheLevelLimits)
{
    struct Case {
        int width, height, fps, scale;
    };
    const Case cases[] = {
        {1920, 1080, 30, 2},
        {1920, 1080, 60, 2},
        {2048, 1152, 30, 2},
        {2048, 1152, 60, 1},
        {2560, 1440, 30, 1},
        {2049, 100, 30, 1},
        {16, 16, 60, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(allowedOutputScale(QSize(c.width, c.height), c.fps), c.scale) << c.width << "x" << c.height;
}

// The arguments are frames, milliseconds and the requested rate. 0 means there is no lower rate to
// report; 100 frames in 5000 ms are 20 fps, well short of 30, so 20 comes back.
TEST(RecordingProtocol, AchievedFrameRateOnlyWhenClearlyShort)
{
    EXPECT_EQ(achievedFrameRate(100, 1999, 30), 0); // too short to judge
    EXPECT_EQ(achievedFrameRate(0, 5000, 0), 0);
    EXPECT_EQ(achievedFrameRate(135, 5000, 30), 0); // 27 fps is 90 %
    EXPECT_EQ(achievedFrameRate(100, 5000, 30), 20);
    EXPECT_EQ(achievedFrameRate(1, 10000, 30), 1); // never below 1
    EXPECT_EQ(achievedFrameRate(113, 5000, 30), 23); // 22.6 rounds up
}

TEST(RecordingProtocol, RequestKeysWithTheirDefaults)
{
    const Options o = optionsFromRequest(json(R"({"operation":"record","path":"/tmp/a.mp4","region":[10,20,300,200],
        "fps":60,"quality":90,"scale":2,"cursor":true,"systemAudio":true,"keysPlace":"top-center",
        "hotkeys":[[3,65],7,[1]],"words":["a","b","c","d","e","f"],"keys":258,"font":"Noto Sans,13,-1,5,50,0,0,0,0,0",
        "keptOut":4194311})"));
    EXPECT_EQ(o.region, QRect(10, 20, 300, 200));
    EXPECT_EQ(o.fps, 60);
    EXPECT_EQ(o.quality, 90);
    EXPECT_EQ(o.scale, 2);
    EXPECT_TRUE(o.cursor);
    EXPECT_TRUE(o.systemAudio);
    EXPECT_FALSE(o.microphone);
    EXPECT_EQ(o.keysPlace, 4);
    // The bare 7 and the one-number list [1] are dropped without failing the request; just the
    // pair [3,65] is left.
    ASSERT_EQ(o.hotkeys.size(), 1u);
    EXPECT_EQ(o.hotkeys[0], (qx::capture::keycaps::Hotkey{3, 65}));
    EXPECT_EQ(o.words[5], "f");
    EXPECT_EQ(o.keys, 2); // low 8 bits
    EXPECT_EQ(o.font.family(), "Noto Sans");
    EXPECT_EQ(o.keptOut, 4194311u);

    // Values of the wrong shape count as absent: a region of three numbers is empty, an unknown
    // place name gives 0, and a word list of one entry leaves the default words in place.
    const Options d = optionsFromRequest(json(R"({"region":[10,20,300],"keysPlace":"middle","words":["a"],
        "fps":"60","cursor":1})"));
    EXPECT_TRUE(d.region.isEmpty());
    EXPECT_EQ(d.keysPlace, 0);
    EXPECT_EQ(d.words[0], "Space");
    EXPECT_EQ(d.fps, 30);
    EXPECT_FALSE(d.cursor); // absent or of another type: false in a request
    EXPECT_EQ(d.doubleTap, 5'000'000);
    EXPECT_EQ(d.pointerScale, 1.0);
    EXPECT_EQ(d.keptOut, 0u);
}

TEST(RecordingProtocol, ProgressLinesRoundTripWithReadingDefaults)
{
    Progress p;
    p.elapsed = 1234;
    p.bytes = 99;
    p.frames = 37;
    p.encoder = "x264";
    p.stage = "encoding";
    p.scale = 2;
    p.percent = 40;
    const Progress back = progressFromJson(progressToJson(p));
    EXPECT_EQ(back.elapsed, 1234);
    EXPECT_EQ(back.frames, 37);
    EXPECT_EQ(back.encoder, "x264");
    EXPECT_EQ(back.stage, "encoding");
    EXPECT_EQ(back.scale, 2);
    EXPECT_EQ(back.percent, 40);
    // The writer puts out all 12 members, also those this test never set, so a new member has to
    // change this number.
    EXPECT_EQ(progressToJson(p).size(), 12);

    const Progress odd = progressFromJson(json(R"({"frames":-3})"));
    EXPECT_EQ(odd.frames, 0);
    EXPECT_EQ(odd.percent, -1);
    EXPECT_EQ(odd.scale, 1);
}

// At quality 80, 1080p30 gets 0.3 bits per pixel: 1920 x 1080 x 30 x 0.3 = 18,662,400. Going to 60
// fps multiplies that by 1.6 instead of 2, and 10 fps by the square root of 1/3. The last two rows
// land on the upper and lower bounds.
TEST(RecordingEncoder, BitrateAndQuantizerTable)
{
    struct Case {
        int width, height, fps, quality;
        std::int64_t bitrate;
        int qp;
    };
    const Case cases[] = {
        {1920, 1080, 30, 80, 18'662'400, 22},
        {1920, 1080, 60, 80, 29'859'840, 22},
        {1920, 1080, 10, 80, 10'774'741, 22},
        {1280, 720, 30, 50, 1'036'800, 31},
        {3840, 2160, 60, 100, 100'000'000, 16},
        {200, 100, 30, 0, 500'000, 46},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(targetBitrate(QSize(c.width, c.height), c.fps, c.quality), c.bitrate) << c.width << "@" << c.fps;
        EXPECT_EQ(quantizer(c.quality), c.qp);
    }
    // The quantizer follows 46 - 0.3 x quality and does not clamp the quality first: 120 gives 10,
    // and -5 gives 47.5, rounded to 48. The bitrate does clamp, so 120 equals 100 there.
    EXPECT_EQ(quantizer(120), 10);
    EXPECT_EQ(quantizer(-5), 48);
    EXPECT_EQ(targetBitrate(QSize(1920, 1080), 30, 120), targetBitrate(QSize(1920, 1080), 30, 100));
}

// The list is in order of preference, hardware at double scale first. The software encoder at
// scale 1 closes it as the last fallback.
TEST(RecordingEncoder, CandidatesEndWithSoftwareAtScaleOne)
{
    Options o;
    o.region = QRect(0, 0, 1920, 1080);
    o.scale = 2;
    auto list = encoderCandidates(o, true, true);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(list[0].hardware);
    EXPECT_EQ(list[0].scale, 2);
    EXPECT_FALSE(list[3].hardware);
    EXPECT_EQ(list[3].scale, 1);

    list = encoderCandidates(o, true, false); // no hardware encoders
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].scale, 2);

    list = encoderCandidates(o, false, true); // doubling and hardware input need video support
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].hardware);
    EXPECT_EQ(list[0].scale, 1);

    o.software = true;
    o.region = QRect(0, 0, 2000, 1100); // above the software doubling limit
    list = encoderCandidates(o, true, true);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_FALSE(list[0].hardware);
}

// The region covers x 100 to 739 and y 200 to 679, and stored positions are relative to its
// corner. Of the 20 clicks added later, the first four are pushed out, leaving times 104 to 119.
TEST(RecordingStreams, ClickStreamKeepsTheNewestSixteenInsideTheRegion)
{
    ClickStream stream(QRect(100, 200, 640, 480));
    stream.add(QPoint(100, 200), false, 5);
    stream.add(QPoint(740, 300), false, 6); // on the right edge line: outside
    stream.add(QPoint(300, 680), false, 7); // on the bottom edge line: outside
    ClickBatch batch = stream.snapshot();
    ASSERT_EQ(batch.count, 1);
    EXPECT_EQ(batch.items[0].x, 0);
    EXPECT_EQ(batch.items[0].y, 0);
    EXPECT_EQ(stream.snapshot().count, 0);

    for (int i = 0; i < 20; ++i)
        stream.add(QPoint(110 + i, 210), i % 2 == 1, 100 + i);
    batch = stream.snapshot();
    ASSERT_EQ(batch.count, 16);
    EXPECT_EQ(batch.items[0].time, 104);
    EXPECT_EQ(batch.items[15].time, 119);
    EXPECT_TRUE(batch.items[15].secondary);

    // After start(1000) an event stamped 999 is older than the recording and is ignored.
    stream.start(1000);
    stream.add(QPoint(150, 250), false, 999);
    EXPECT_EQ(stream.snapshot().count, 0);
}

// 70 events go into 64 places, so times 0 to 5 are lost and the batch begins at 6.
TEST(RecordingStreams, KeyStreamDropsTheOldestAndEarlyEvents)
{
    KeyStream stream;
    for (int i = 0; i < 70; ++i) {
        KeyEvent e;
        e.time = i;
        e.key = static_cast<std::uint16_t>(65 + i % 26);
        stream.add(e);
    }
    KeyBatch batch = stream.snapshot();
    ASSERT_EQ(batch.count, 64);
    EXPECT_EQ(batch.items[0].time, 6);
    stream.start(100);
    KeyEvent early;
    early.time = 99;
    stream.add(early);
    EXPECT_EQ(stream.snapshot().count, 0);
    EXPECT_EQ(qx::capture::keycaps::keyPlaceText(9), "bottom-right");
    EXPECT_EQ(qx::capture::keycaps::parseKeyPlace("top-right"), 5);
}

TEST(RecordingProtocol, NumbersOutOfRangeAndPathsWithANulAreRefused)
{
    struct Case {
        const char* json;
        const char* refused; // empty: taken
    };
    const Case cases[] = {
        {R"({"operation":"record","path":"/tmp/a.mp4","fps":30,"keys":2,"region":[0,0,64,64]})", ""},
        {R"({"fps":4294967326})", "fps"},
        {R"({"quality":-2147483649})", "quality"},
        {R"({"scale":3e10})", "scale"},
        {R"({"syntheticMs":2147483648})", "syntheticMs"},
        {R"({"keys":258})", "keys"},
        {R"({"keys":-1})", "keys"},
        {R"({"keptOut":-1})", "keptOut"},
        {R"({"keptOut":4294967296})", "keptOut"},
        {R"({"doubleTap":1e19})", "doubleTap"},
        {R"({"region":[0,0,4294967360,64]})", "region"},
        {R"({"hotkeys":[[256,65]]})", "hotkeys"},
        {R"({"hotkeys":[[2,65536]]})", "hotkeys"},
        {R"({"operation":"gif","longest":-3e12})", "longest"},
        {R"({"path":"/tmp/a\u0000.mp4"})", "path"},
        {R"({"temporary":"\u0000"})", "temporary"},
        {R"({"operation":"gif","input":"/tmp/in\u0000put.mp4"})", "input"},
        {R"({"operation":"gif","scratch":"/tmp\u0000"})", "scratch"},
    };
    for (const Case& c : cases) {
        const QJsonObject request = QJsonDocument::fromJson(c.json).object();
        // A null QString equals an empty one, so either counts as nothing refused.
        EXPECT_EQ(refusedRequestKey(request), QString::fromLatin1(c.refused)) << c.json;
    }
}
