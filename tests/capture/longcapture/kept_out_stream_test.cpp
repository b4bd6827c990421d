// Screen pictures of the region with the program's own windows left out, on a
// scripted screen, scripted window places and a clock the test turns.
#include "capture/longcapture/kept_out_stream.h"

#include <gtest/gtest.h>

#include <deque>

namespace qx::capture::scroll {
namespace {

const QRect region(100, 100, 200, 100);

// A white screen that gives a new frame each time it is asked.
class WhiteScreen final : public FrameStream {
public:
    Frame next(std::uint64_t, int) override
    {
        QImage picture(region.size(), QImage::Format_RGB32);
        picture.fill(Qt::white);
        return {picture, ++sequence_};
    }
    bool isHdr() const override { return false; }

private:
    std::uint64_t sequence_ = 0;
};

// Answers each sample with the next place list of its script; the last one stays.
class ScriptedPlaces final : public OwnWindowPlaces {
public:
    explicit ScriptedPlaces(std::deque<std::vector<OwnPlace>>& script)
        : script_(script)
    {
    }
    std::vector<OwnPlace> sample() override
    {
        std::vector<OwnPlace> places = script_.front();
        if (script_.size() > 1)
            script_.pop_front();
        return places;
    }

private:
    std::deque<std::vector<OwnPlace>>& script_;
};

struct Scripted {
    std::deque<std::vector<OwnPlace>> places;
    std::int64_t now = 0;
    KeptOutStream stream{
        std::make_unique<WhiteScreen>(), std::make_unique<ScriptedPlaces>(places), region, [this] { return now; }};
    std::uint64_t seen = 0;

    // One frame with the places before and after it.
    std::vector<QRect> frame(std::vector<OwnPlace> before, std::vector<OwnPlace> after, QImage* picture = nullptr)
    {
        places = {std::move(before), std::move(after)};
        const FrameStream::Frame f = stream.next(seen, 0);
        seen = f.sequence;
        if (picture)
            *picture = f.picture;
        return stream.unknown();
    }
};

TEST(KeptOutStream, LeavesOutWhereTheWindowsWereAroundEachFrame)
{
    const OwnPlace beside{0, QRect(320, 100, 80, 60)};
    const OwnPlace over{0, QRect(250, 150, 80, 60)};
    const OwnPlace movedOn{0, QRect(150, 120, 80, 60)};
    Scripted s;
    EXPECT_TRUE(s.frame({beside}, {beside}).empty());
    // Moved onto the region while the frame was taken: both places, and what
    // lies between them, cut to the region, in frame pixels.
    s.now += 200;
    EXPECT_EQ(s.frame({beside}, {over}), std::vector<QRect>{QRect(150, 0, 50, 100)});
    s.now += 200;
    EXPECT_EQ(s.frame({over}, {over}), std::vector<QRect>{QRect(150, 50, 50, 50)});
    s.now += 10;
    EXPECT_EQ(s.frame({over}, {movedOn}), std::vector<QRect>{QRect(50, 20, 150, 80)});
}

TEST(KeptOutStream, AWindowThatWentStaysLeftOutForAWhile)
{
    const OwnPlace over{0, QRect(150, 120, 80, 60)};
    Scripted s;
    s.frame({over}, {over});
    s.now += 10;
    // Its picture stays on the screen until the program below draws again.
    EXPECT_EQ(s.frame({}, {}), std::vector<QRect>{QRect(50, 20, 80, 60)});
    s.now += KeptOutStream::trailMs - 20;
    EXPECT_EQ(s.frame({}, {}), std::vector<QRect>{QRect(50, 20, 80, 60)});
    s.now += 30;
    EXPECT_TRUE(s.frame({}, {}).empty());
}

TEST(KeptOutStream, AWindowToShowBlackIsPaintedBlackNotLeftOut)
{
    const OwnPlace black{1, QRect(250, 150, 80, 60), true};
    Scripted s;
    QImage picture;
    EXPECT_TRUE(s.frame({black}, {black}, &picture).empty());
    EXPECT_EQ(picture.pixel(150, 50), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(199, 99), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(149, 50), qRgb(255, 255, 255));
    EXPECT_EQ(picture.pixel(150, 49), qRgb(255, 255, 255));
}

} // namespace
} // namespace qx::capture::scroll
