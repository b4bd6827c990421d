/*
 * Checks which frames of a stream a FrameSource hands on and how many it takes from the stream in
 * one call. A ScriptedStream plays prepared pictures into the source, which compares a new frame
 * with the one it handed out before. One test changes a single pixel, the size or the depth to
 * find where the compared area ends. The other counts the stream's calls to tell a call without
 * waiting from one with time to wait.
 */
#include "capture/longcapture/frame_source.h"

#include <gtest/gtest.h>

#include <deque>

namespace qx::capture::scroll {
namespace {

// Hands out its frames one by one, each with the next sequence number, and
// then nothing, without waiting.
class ScriptedStream : public FrameStream {
public:
    // The source takes ownership of the stream, so a test that wants the number of calls passes a
    // counter of its own, which must outlive the stream.
    explicit ScriptedStream(std::deque<QImage> frames, int* asked = nullptr)
        : frames_(std::move(frames))
        , asked_(asked)
    {
    }
    Frame next(std::uint64_t lastSeen, int) override
    {
        if (asked_)
            ++*asked_;
        if (frames_.empty())
            return {};
        // Numbered above both the caller's last frame and the stream's own: lastSeen 5 with
        // sequence_ 2 gives 6, so the frame always counts as new.
        Frame f{frames_.front(), std::max(lastSeen, sequence_) + 1};
        sequence_ = f.sequence;
        frames_.pop_front();
        return f;
    }
    bool isHdr() const override { return true; }

private:
    std::deque<QImage> frames_;
    std::uint64_t sequence_ = 0;
    int* asked_;
};

QImage page(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Takes the image by value; setting the pixel detaches the copy, so the base picture shared by the
// cases stays white.
QImage withPixel(QImage image, int x, int y, QColor colour)
{
    image.setPixelColor(x, y, colour);
    return image;
}

TEST(FrameSource, HandsOutOnlyFramesThatChangedOutsideTheMargin)
{
    const QImage base = page({100, 60}, Qt::white);
    // With 100 columns and a margin of 16, columns 0 to 83 are compared: 83 counts and 90 does
    // not. Sideways the margin is cut from the 60 rows instead, leaving 0 to 43. For 20 columns,
    // 20 - 16 = 4 is below the least width of 32, so all 20 count.
    const struct {
        const char* name;
        QImage frame;
        bool sideways;
        int margin;
        bool handedOut;
    } cases[] = {
        {"the same frame", base, false, 16, false},
        {"a change in the right margin (a moving scroll bar)", withPixel(base, 90, 30, Qt::black), false, 16, false},
        {"a change left of the margin", withPixel(base, 83, 30, Qt::black), false, 16, true},
        {"the bottom margin when sideways", withPixel(base, 50, 59, Qt::black), true, 16, false},
        {"the right columns count when sideways", withPixel(base, 99, 10, Qt::black), true, 16, true},
        {"another size", page({100, 61}, Qt::white), false, 16, true},
        {"another depth", base.convertToFormat(QImage::Format_RGB888), false, 16, true},
        {"a narrow region compares at least 32 columns", withPixel(page({20, 60}, Qt::white), 19, 0, Qt::black), false,
            16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The narrow case needs a first frame of its own size, or the change of size would hand
        // the second one out whatever its pixels.
        const QImage first = c.frame.width() == 20 ? page({20, 60}, Qt::white) : base;
        FrameSource source(std::make_unique<ScriptedStream>(std::deque<QImage>{first, c.frame}), {0, 0, 100, 60},
            c.margin, c.sideways);
        EXPECT_TRUE(source.isHdr());
        EXPECT_EQ(source.next(0).picture, first);
        EXPECT_EQ(source.lastFrameTime() >= 0, true);
        const RegionFrame second = source.next(0);
        EXPECT_EQ(!second.isNull(), c.handedOut);
        // A frame held back must not replace the last picture either.
        EXPECT_EQ(source.last().picture, c.handedOut ? c.frame : first);
    }
}

TEST(FrameSource, ANoWaitCallTakesAtMostOneWaitingFrame)
{
    int asked = 0;
    const QImage a = page({40, 40}, Qt::white);
    const QImage b = page({40, 40}, Qt::black);
    FrameSource source(
        std::make_unique<ScriptedStream>(std::deque<QImage>{a, a, a, b}, &asked), {0, 0, 40, 40}, 0, false);
    EXPECT_EQ(source.next(0).picture, a);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(source.next(0).isNull()); // one unchanged frame taken, then the deadline
    EXPECT_EQ(asked, 2);
    // Passes over the third white frame and returns the black one within the same call.
    EXPECT_EQ(source.next(1000).picture, b); // with time to wait it goes on past unchanged frames
    EXPECT_TRUE(source.next(1000).isNull()); // the stream has nothing newer
}

} // namespace
} // namespace qx::capture::scroll
