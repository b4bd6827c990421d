/*
 * Takes the pulse through start, pause, stop, a frozen server and an unknown monitor. A gap of -1
 * means that a source isn't measuring, either because the pulse isn't running or because the
 * source gave up; zero or more is a real reading. The tests poll take() through sampleUntil and
 * framesCome, and all share one private server.
 */
#include "capture/screen/display_pulse.h"

#include "tests/capture/screen/display_pulse_polling.h"
#include "tests/capture/screen/x_display.h"

#include <gtest/gtest.h>

using namespace qx::capture;
using screen_test::framesCome;
using screen_test::sampleUntil;

namespace {

[[maybe_unused]] const auto* server = ::testing::AddGlobalTestEnvironment(new screen_test::PrivateServer);

} // namespace

TEST(DisplayPulse, MeasuresWhileStartedAndNothingWhilePaused)
{
    DisplayPulse pulse;
    const DisplayPulse::Sample idle = pulse.take();
    EXPECT_EQ(idle.vblankGapMs, -1);
    EXPECT_EQ(idle.dwmGapMs, -1);

    pulse.start(QStringLiteral("screen"));
    // At once: the time since the start.
    const DisplayPulse::Sample first = pulse.take();
    EXPECT_GE(first.vblankGapMs, 0);
    EXPECT_GE(first.dwmGapMs, 0);
    EXPECT_TRUE(first.error.isEmpty());
    // Then the server's frames (Xvfb presents 60 a second), each reading
    // giving the gaps since the one before.
    EXPECT_TRUE(framesCome(pulse));

    pulse.pause();
    const DisplayPulse::Sample paused = pulse.take();
    EXPECT_EQ(paused.vblankGapMs, -1);
    EXPECT_EQ(paused.dwmGapMs, -1);
    EXPECT_TRUE(paused.error.isEmpty());
    // A later start measures afresh.
    pulse.start(QStringLiteral("screen"));
    // framesCome accepts a reading only 400 ms or more after its call, with gaps under 250 ms. The
    // time since this start would be too long by then, so only new frames can pass.
    EXPECT_TRUE(framesCome(pulse));
    pulse.stop();
    EXPECT_EQ(pulse.take().vblankGapMs, -1);
}

TEST(DisplayPulse, DisplayThatStopsPresentingShowsAGrowingGap)
{
    DisplayPulse pulse;
    pulse.start(QStringLiteral("screen"));
    // Frames must come first, or the long gap below could be just the time since the start.
    ASSERT_TRUE(framesCome(pulse));
    screen_test::PrivateServer::freeze(true);
    // The polls are 20 ms apart, so a gap reaches 500 ms only by growing across readings, not by
    // starting over at each one.
    const DisplayPulse::Sample stalled
        = sampleUntil(pulse, [](const DisplayPulse::Sample& s) { return s.vblankGapMs >= 500 && s.dwmGapMs >= 500; });
    // Thawed before the checks, as the last one needs new frames and later tests use the same
    // server.
    screen_test::PrivateServer::freeze(false);
    EXPECT_GE(stalled.vblankGapMs, 500);
    EXPECT_GE(stalled.dwmGapMs, 500);
    EXPECT_TRUE(stalled.error.isEmpty()); // waiting is no failure
    EXPECT_TRUE(framesCome(pulse));
}

TEST(DisplayPulse, UnknownMonitorGivesUpAndTheNextStartTriesAgain)
{
    DisplayPulse pulse;
    pulse.start(QStringLiteral("no such monitor"));
    const DisplayPulse::Sample given
        = sampleUntil(pulse, [](const DisplayPulse::Sample& s) { return s.vblankGapMs == -1; });
    // Checked again because sampleUntil also returns its last sample when the 30 s run out.
    EXPECT_EQ(given.vblankGapMs, -1);
    EXPECT_EQ(given.error, QStringLiteral("0xc000000d"));
    EXPECT_GE(given.dwmGapMs, 0); // the whole screen still presents
    EXPECT_EQ(pulse.take().error, QStringLiteral("0xc000000d")); // the text stays

    pulse.start(QStringLiteral("screen"));
    // The start itself clears the old error, before any frame has to arrive.
    EXPECT_TRUE(pulse.take().error.isEmpty());
    EXPECT_TRUE(framesCome(pulse));
}
