// The session bus asked whether it stalls: only a bus that took the
// connection and gave no answer does; one that answers, refuses or is not
// there does not. The stalled buses are tried end to end by the capture
// plug-in's run.
#include "qx/platform/session_bus_probe.h"

#include "tests/platform/desktop/dbus_mock.h"
#include "tests/platform/desktop/stalled_bus.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace qx::testhost;
using namespace std::chrono_literals;

namespace {

// Sets or unsets a variable for the test's time, putting back what was there.
class Variable {
public:
    Variable(const char* name, const std::optional<std::string>& value)
        : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~Variable()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(SessionBusProbe, OnlyABusThatTookTheConnectionAndGaveNoAnswerStalls)
{
    PrivateBus answering("quillet-probe-bus");
    ASSERT_TRUE(answering.listening());
    StalledBus stalled;
    ASSERT_TRUE(stalled.listening());
    TempFolder empty("quillet-probe-runtime");
    struct Case {
        const char* name;
        std::optional<std::string> address, runtimeFolder;
        bool stalls;
    };
    const Case cases[] = {
        {"answering", answering.address(), std::nullopt, false},
        {"stalled", stalled.address(), std::nullopt, true},
        {"stalled user bus", std::nullopt, stalled.folder(), true},
        {"refusing", "unix:path=" + empty / "bus", std::nullopt, false},
        {"no user bus", std::nullopt, empty.path(), false},
        {"no address", std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        Variable address("DBUS_SESSION_BUS_ADDRESS", c.address);
        Variable runtime("XDG_RUNTIME_DIR", c.runtimeFolder);
        EXPECT_EQ(qx::platform::sessionBusStalls(250ms), c.stalls) << c.name;
    }
}

// A frozen bus whose queue of connections is full refuses the next one at
// once (EAGAIN), but libdbus's blocking connect would wait on it for good.
TEST(SessionBusProbe, ABusWhoseQueueIsFullStalls)
{
    StalledBus stalled;
    ASSERT_TRUE(stalled.fillQueue());
    Variable address("DBUS_SESSION_BUS_ADDRESS", stalled.address());
    EXPECT_TRUE(qx::platform::sessionBusStalls(250ms));
}

// Diverted, the stalled bus is not asked again: the address fails at once.
TEST(SessionBusProbe, ADivertedBusIsNotStalled)
{
    StalledBus stalled;
    ASSERT_TRUE(stalled.listening());
    Variable address("DBUS_SESSION_BUS_ADDRESS", stalled.address());
    ASSERT_TRUE(qx::platform::sessionBusStalls(250ms));
    qx::platform::divertSessionBus();
    EXPECT_STRNE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), stalled.address().c_str());
    EXPECT_FALSE(qx::platform::sessionBusStalls(250ms));
}
