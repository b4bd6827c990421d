#include "capture/screen/display_pulse.h"

#include "tests/capture/screen/display_pulse_polling.h"
#include "tests/capture/screen/x_display.h"

#include <gtest/gtest.h>

using namespace qx::capture;
using screen_test::sampleUntil;

namespace {

[[maybe_unused]] const auto* server = ::testing::AddGlobalTestEnvironment(new screen_test::PrivateServer(true));

bool bothGivenUp(const DisplayPulse::Sample& s)
{
    return s.vblankGapMs == -1 && s.dwmGapMs == -1;
}

} // namespace

// The server goes away while the pulse measures: both sources give up, the
// vertical blanks after their retries, with the failure's status.
TEST(DisplayPulse, LostDisplayGivesUpUntilTheNextStart)
{
    DisplayPulse pulse;
    pulse.start(QStringLiteral("screen"));
    ASSERT_TRUE(screen_test::framesCome(pulse));
    screen_test::PrivateServer::end();
    const DisplayPulse::Sample lost = sampleUntil(pulse, bothGivenUp);
    EXPECT_TRUE(bothGivenUp(lost));
    EXPECT_EQ(lost.error, QStringLiteral("0xc00002b6"));

    // A new start tries again from the first failure on: measuring until
    // the tries are used up once more.
    pulse.start(QStringLiteral("screen"));
    EXPECT_GE(pulse.take().vblankGapMs, 0);
    EXPECT_TRUE(bothGivenUp(sampleUntil(pulse, bothGivenUp)));
}
