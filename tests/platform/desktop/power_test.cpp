/*
 * Checks power requests, lid actions and lid switch detection against made-up input folders,
 * logind's mock or a bus that never answers. The fixture starts a mock for each test and points
 * DBUS_SYSTEM_BUS_ADDRESS at it before a power call is made; the tests then set logind's
 * properties, make calls and compare the locks the mock holds. That variable belongs to the whole
 * process, so it is unset again after each test. New locks are checked at once, while released
 * ones are waited for.
 */
#include "platform/linux/desktop/lid_switch.h"
#include "qx/platform/power.h"
#include "tests/host/temp_folder.h"
#include "tests/platform/desktop/mock_logind.h"
#include "tests/platform/desktop/stalled_bus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <future>

using namespace qx::platform;
using namespace std::chrono_literals;
using qx::testhost::MockLogind;
using qx::testhost::TempFolder;
using qx::testhost::writeFile;

namespace {

constexpr char scheme[] = "381b4222-f694-41f0-9685-ff5bb260df2e";
constexpr char reason[] = "Quillet：保持唤醒";

// The power calls of this process go to the mock's bus.
class LogindPower : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here keeps the test's body from running; TearDown is still called.
        if (!logind.running())
            GTEST_SKIP() << "no dbus-daemon or python3-dbusmock";
        ::unsetenv("QX_PLATFORM_ROOT");
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", logind.address().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS"); }

    static std::uint32_t lidAction(PowerSource source, ErrorCode expected = error::success)
    {
        // 99 is no lid action, so a call that reports success without writing a value is noticed.
        std::uint32_t action = 99;
        EXPECT_EQ(powerReadLidAction(scheme, source, &action), expected);
        return action;
    }

    MockLogind logind;
};

} // namespace

TEST(LidSwitch, IsTheLowestBitOfAnInputDevicesSwitchBitmap)
{
    // The bitmap is written in hexadecimal words, the highest first, and the lid is bit 0 of the
    // last. So "3" has it, "20" has only bit 5, "1 0" has a bit in the higher word only, and "0 1"
    // has the lid. Text that is no number, or none, counts as no lid.
    struct Case {
        const char* bitmap;
        bool lid;
    } cases[] = {{"0\n", false}, {"1\n", true}, {"3\n", true}, {"20\n", false}, {"1 0\n", false}, {"0 1\n", true},
        {"zz\n", false}, {"", false}};
    for (const Case& c : cases) {
        TempFolder input;
        // A first device without switches makes the search go on to the next one.
        writeFile(input / "input0/capabilities/sw", "0\n");
        writeFile(input / "input3/capabilities/sw", c.bitmap);
        writeFile(input / "event3/dev", "13:67\n"); // no capabilities
        EXPECT_EQ(detail::inputHasLidSwitch(input.path()), c.lid) << c.bitmap;
    }
    EXPECT_FALSE(detail::inputHasLidSwitch("/nonexistent/input"));
}

TEST_F(LogindPower, APowerRequestIsOneSleepAndIdleLockHeldUntilItGoes)
{
    // Starts as 1 so that the 0 checked below must come from create. The block after it ends the
    // request's life before the last line looks for its lock.
    ErrorCode error = 1;
    {
        PowerRequest request = PowerRequest::create(reason, &error);
        ASSERT_TRUE(request.isValid());
        EXPECT_EQ(error, 0u);
        EXPECT_EQ(request.set(PowerRequestType::SystemRequired), 0u);
        EXPECT_EQ(request.set(PowerRequestType::DisplayRequired), 0u);
        // Two kinds of request were set, but logind holds one lock that covers both.
        const auto locks = logind.inhibitors();
        ASSERT_EQ(locks.size(), 1u);
        EXPECT_EQ(locks[0].what, "sleep:idle");
        EXPECT_EQ(locks[0].who, "Quillet");
        EXPECT_EQ(locks[0].why, reason);
        EXPECT_EQ(locks[0].mode, "block");

        // Moving the request moves the lock, it does not end it.
        PowerRequest moved = std::move(request);
        // Looks at the request after the move on purpose: it must have become invalid, or both
        // would own the one lock.
        EXPECT_FALSE(request.isValid());
        EXPECT_TRUE(moved.isValid());
        EXPECT_EQ(logind.inhibitors().size(), 1u);
    }
    EXPECT_TRUE(logind.waitInhibitors(0));
}

TEST_F(LogindPower, WithoutASystemBusNoRequestIsMade)
{
    // An empty folder gives a socket path at which nobody listens, so connecting fails at once.
    TempFolder nowhere;
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + nowhere / "no-bus").c_str(), 1);
    ErrorCode error = 0;
    PowerRequest request = PowerRequest::create(reason, &error);
    EXPECT_FALSE(request.isValid());
    EXPECT_NE(error, 0u);
    // A request that was never made refuses to be set, with an error instead of a crash.
    EXPECT_EQ(request.set(PowerRequestType::SystemRequired), error::invalidHandle);
}

TEST_F(LogindPower, ReadsTheLidActionLogindIsSetTo)
{
    struct Case {
        const char* name;
        std::uint32_t action;
    } cases[] = {{"ignore", 0}, {"lock", 0}, {"suspend", 1}, {"hibernate", 2}, {"hybrid-sleep", 2},
        {"suspend-then-hibernate", 2}, {"poweroff", 3}, {"halt", 3}};
    // Empty means that mains has no setting of its own, which is why both sources give the same
    // action in the loop.
    ASSERT_TRUE(logind.setProperty("HandleLidSwitchExternalPower", ""));
    for (const Case& c : cases) {
        ASSERT_TRUE(logind.setProperty("HandleLidSwitch", c.name));
        EXPECT_EQ(lidAction(PowerSource::Dc), c.action) << c.name;
        EXPECT_EQ(lidAction(PowerSource::Ac), c.action) << c.name; // mains follows the battery's
    }
    // Once mains has its own value, that one counts: it reads 0 although HandleLidSwitch is still
    // "halt", which would be 3.
    ASSERT_TRUE(logind.setProperty("HandleLidSwitchExternalPower", "ignore"));
    EXPECT_EQ(lidAction(PowerSource::Ac), 0u);
    // A value outside the table is reported as invalid data, not taken for one of the known
    // actions.
    ASSERT_TRUE(logind.setProperty("HandleLidSwitch", "factory-reset"));
    lidAction(PowerSource::Dc, error::invalidData);

    std::uint32_t action = 0;
    // Only the scheme that powerActiveScheme names exists here; another one is not found.
    EXPECT_EQ(
        powerReadLidAction("8c5e7fda-e8bf-4a96-9a85-a6e23a8c635c", PowerSource::Ac, &action), error::fileNotFound);
    EXPECT_EQ(powerActiveScheme(), scheme);
    EXPECT_FALSE(powerLidActionLocked());
    ErrorCode watchError = 0;
    EXPECT_EQ(PowerSchemeWatch::open(&watchError), nullptr);
    EXPECT_EQ(watchError, error::notSupported);
}

TEST_F(LogindPower, DoingNothingOnLidCloseIsOneLidLockUntilBothSourcesAreGivenBack)
{
    ASSERT_TRUE(logind.setProperty("HandleLidSwitch", "suspend"));
    ASSERT_TRUE(logind.setProperty("HandleLidSwitchExternalPower", "ignore"));
    EXPECT_EQ(powerWriteLidAction(scheme, PowerSource::Ac, 0), 0u); // already nothing: no lock
    EXPECT_TRUE(logind.inhibitors().empty());

    // The battery is set to suspend, so doing nothing needs a lock. The read below then gives 0
    // although logind's property is unchanged: a held lock counts before the setting.
    EXPECT_EQ(powerWriteLidAction(scheme, PowerSource::Dc, 0), 0u);
    const auto locks = logind.inhibitors();
    ASSERT_EQ(locks.size(), 1u);
    EXPECT_EQ(locks[0].what, "handle-lid-switch");
    EXPECT_EQ(locks[0].mode, "block");
    EXPECT_EQ(lidAction(PowerSource::Dc), 0u);

    // Mains would now hibernate, so writing 0 for it needs the lock too, which the battery's write
    // already holds.
    ASSERT_TRUE(logind.setProperty("HandleLidSwitchExternalPower", "hibernate"));
    EXPECT_EQ(powerWriteLidAction(scheme, PowerSource::Ac, 0), 0u);
    EXPECT_EQ(logind.inhibitors().size(), 1u); // the same lock serves both
    // Writing 1, the suspend logind is set to, gives the battery back. The lock must stay, because
    // mains still relies on it and goes on reading 0.
    EXPECT_EQ(powerWriteLidAction(scheme, PowerSource::Dc, 1), 0u);
    EXPECT_EQ(lidAction(PowerSource::Dc), 1u);
    EXPECT_EQ(lidAction(PowerSource::Ac), 0u);
    EXPECT_EQ(logind.inhibitors().size(), 1u);
    // 2 is the hibernate set for mains. With that the last source is given back and the lock goes.
    EXPECT_EQ(powerWriteLidAction(scheme, PowerSource::Ac, 2), 0u);
    EXPECT_EQ(lidAction(PowerSource::Ac), 2u);
    EXPECT_TRUE(logind.waitInhibitors(0));

    // The actions go from 0 to 3, so 4 is refused.
    EXPECT_EQ(powerWriteLidAction(scheme, PowerSource::Ac, 4), error::invalidParameter);
}

// A system bus whose daemon took the connection and froze: each power call
// fails in a person's wait, as without a bus, instead of the library's own
// limits (90 s for the greeting).
TEST(StalledSystemBus, PowerCallsFailInTheirTime)
{
    qx::testhost::StalledBus bus;
    ASSERT_TRUE(bus.listening());
    ::unsetenv("QX_PLATFORM_ROOT");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(), 1);
    // The calls run on threads of their own, so the test can set a limit to each wait. This one
    // must give both an invalid request and an error code.
    auto request = std::async(std::launch::async, [] {
        ErrorCode error = 0;
        const bool valid = PowerRequest::create(reason, &error).isValid();
        return !valid && error != 0;
    });
    auto read = std::async(std::launch::async, [] {
        std::uint32_t action = 99;
        return powerReadLidAction(scheme, PowerSource::Dc, &action) != error::success;
    });
    auto write = std::async(
        std::launch::async, [] { return powerWriteLidAction(scheme, PowerSource::Ac, 0) != error::success; });
    // wait_for comes before get, since get alone would wait for as long as the call does.
    for (auto* call : {&request, &read, &write}) {
        // Far above a call's time, far below what the library waits by itself.
        ASSERT_EQ(call->wait_for(30s), std::future_status::ready) << "a call waits on a bus that never answers";
        EXPECT_TRUE(call->get());
    }
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// A display request on a session bus that froze keeps the system awake by
// logind's lock, and the screen as far as the X screen saver can.
TEST_F(LogindPower, ADisplayRequestOnAStalledSessionBusComesBackInItsTime)
{
    // Only the session bus is frozen; logind's mock still answers on the system bus, so the
    // request itself can be made.
    qx::testhost::StalledBus session;
    ASSERT_TRUE(session.listening());
    ::unsetenv("DISPLAY");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
    // Setting and clearing must both succeed without the screen saver's answer. The request ends
    // with the lambda, and so does its lock, which the last wait checks.
    auto held = std::async(std::launch::async, [] {
        ErrorCode error = 0;
        PowerRequest request = PowerRequest::create(reason, &error);
        return request.isValid() && request.set(PowerRequestType::DisplayRequired) == error::success
            && request.clear(PowerRequestType::DisplayRequired) == error::success;
    });
    ASSERT_EQ(held.wait_for(30s), std::future_status::ready) << "the screen saver's question waits on the bus";
    EXPECT_TRUE(held.get());
    EXPECT_TRUE(logind.waitInhibitors(0));
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
