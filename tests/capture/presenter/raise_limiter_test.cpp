/*
 * Checks how RaiseLimiter counts raises in a sliding window, pauses when there are too many and
 * starts afresh. Times are passed in as milliseconds, so no test has to wait.
 */
#include "capture/presenter/raise_limiter.h"

#include <gtest/gtest.h>

using qx::capture::RaiseLimiter;

TEST(RaiseLimiterTest, SixtyFourRaisesInTwoSecondsThenAPauseOfFive)
{
    RaiseLimiter limiter;
    for (int i = 0; i < RaiseLimiter::maxRaises; ++i)
        ASSERT_TRUE(limiter.allow(1000 + i * 10)) << "raise " << i;
    // The 64 raises fall at 1000 to 1630, so this one is at 1640; the pause covers 6639 and is
    // over at 6640.
    const qint64 now = 1000 + RaiseLimiter::maxRaises * 10;
    EXPECT_FALSE(limiter.allow(now)) << "the 65th raise within 2 s";
    EXPECT_TRUE(limiter.paused(now));
    EXPECT_TRUE(limiter.paused(now + 4999));
    EXPECT_FALSE(limiter.paused(now + 5000));
    EXPECT_TRUE(limiter.allow(now + 5000)) << "the count starts again after the pause";
}

TEST(RaiseLimiterTest, RaisesOlderThanTwoSecondsNoLongerCount)
{
    struct Case {
        qint64 spacing; // ms between raises
        bool limited; // 65 raises in a row hit the limit
    };
    // The 65th raise comes 64 spacings after the first: 31 ms gives 1984, still inside the window,
    // and 32 ms gives 2048, when the first has dropped out.
    for (const Case& c : {Case{10, true}, Case{31, true}, Case{32, false}, Case{100, false}}) {
        RaiseLimiter limiter;
        bool refused = false;
        for (int i = 0; i <= RaiseLimiter::maxRaises; ++i)
            refused |= !limiter.allow(i * c.spacing);
        EXPECT_EQ(refused, c.limited) << "spacing " << c.spacing;
    }
}

TEST(RaiseLimiterTest, ResetEndsThePause)
{
    RaiseLimiter limiter;
    for (int i = 0; i <= RaiseLimiter::maxRaises; ++i)
        limiter.allow(0);
    ASSERT_TRUE(limiter.paused(0));
    limiter.reset();
    EXPECT_FALSE(limiter.paused(0));
    EXPECT_TRUE(limiter.allow(0));
}
