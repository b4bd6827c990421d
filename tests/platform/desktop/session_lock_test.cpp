#include "qx/platform/session_lock.h"
#include "tests/platform/desktop/mock_lock_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using qx::platform::SessionLockWatch;
using qx::testhost::MockActiveScreenSaver;
using qx::testhost::MockLogind;
using qx::testhost::StalledBus;

namespace {

constexpr char unreachable[] = "unix:path=/nonexistent/quillet-bus";
constexpr char freedesktop[] = "org.freedesktop.ScreenSaver";
constexpr char gnome[] = "org.gnome.ScreenSaver";

// How the process's session is found: the one XDG_SESSION_ID names, the one
// GetSessionByPID gives for this process, or none of the two.
enum class Lookup { environment, pid, none };

struct Logind {
    bool locked;
    Lookup lookup;
    bool stalls; // GetSessionByPID answers only after the call's time is up
};

struct ScreenSaver {
    const char* service;
    bool active;
    bool stalls;
};

struct Case {
    const char* name;
    std::optional<Logind> logind;
    std::optional<ScreenSaver> saver;
    std::optional<std::string> lockedBy;
};

} // namespace

// Each source alone, sources that fail, give no answer or are missing, and
// one that says locked after another that did not answer in time.
TEST(SessionLock, TheFirstSourceThatSaysLockedIsNamedAndNoAnswerSaysNothing)
{
    const Case cases[] = {
        {"no bus at all", std::nullopt, std::nullopt, std::nullopt},
        {"logind without a session for the process", Logind{true, Lookup::none, false}, std::nullopt, std::nullopt},
        {"the session its environment names locked", Logind{true, Lookup::environment, false}, std::nullopt, "logind"},
        {"this process's session locked", Logind{true, Lookup::pid, false}, std::nullopt, "logind"},
        {"the session unlocked, the saver inactive", Logind{false, Lookup::pid, false},
            ScreenSaver{freedesktop, false, false}, std::nullopt},
        {"the freedesktop saver active", std::nullopt, ScreenSaver{freedesktop, true, false}, freedesktop},
        {"the GNOME saver active", Logind{false, Lookup::environment, false}, ScreenSaver{gnome, true, false}, gnome},
        {"the saver stalls", std::nullopt, ScreenSaver{freedesktop, true, true}, std::nullopt},
        {"logind stalls, the saver active", Logind{true, Lookup::pid, true}, ScreenSaver{freedesktop, true, false},
            freedesktop},
    };
    ::unsetenv("DISPLAY"); // the X screen saver says nothing here
    SessionLockWatch watch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MockLogind> logind;
        std::unique_ptr<MockActiveScreenSaver> saver;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", unreachable, 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", unreachable, 1);
        ::unsetenv("XDG_SESSION_ID");
        if (c.logind) {
            logind = std::make_unique<MockLogind>();
            if (!logind->running())
                GTEST_SKIP() << "no dbus-daemon or python3-dbusmock";
            // Another session of the user's, in the other state, is never the one asked.
            ASSERT_TRUE(addLogindSession(*logind, "c2", !c.logind->locked));
            ASSERT_TRUE(addLogindSession(*logind, "c7", c.logind->locked));
            if (c.logind->lookup == Lookup::environment)
                ::setenv("XDG_SESSION_ID", "c7", 1);
            if (c.logind->lookup == Lookup::pid) {
                ASSERT_TRUE(answerSessionByPid(*logind, "c7", ::getpid(), c.logind->stalls ? 3 : 0));
            }
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", logind->address().c_str(), 1);
        }
        if (c.saver) {
            std::string path = std::string("/") + c.saver->service;
            std::replace(path.begin(), path.end(), '.', '/');
            saver = std::make_unique<MockActiveScreenSaver>(
                c.saver->service, path, c.saver->active, c.saver->stalls ? 3 : 0);
            ASSERT_TRUE(saver->running());
            ::setenv("DBUS_SESSION_BUS_ADDRESS", saver->address().c_str(), 1);
        }
        EXPECT_EQ(watch.lockedSince(0, 250ms), c.lockedBy);
    }
    ::unsetenv("XDG_SESSION_ID");
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// A session named in the environment that logind no longer knows (a login
// that ended) leaves the process's own session to tell.
TEST(SessionLock, ASessionTheEnvironmentNamesThatIsGoneLeavesItToTheProcesssOwn)
{
    MockLogind logind;
    if (!logind.running())
        GTEST_SKIP() << "no dbus-daemon or python3-dbusmock";
    ASSERT_TRUE(addLogindSession(logind, "c7", true));
    ASSERT_TRUE(answerSessionByPid(logind, "c7", ::getpid()));
    ::unsetenv("DISPLAY");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", logind.address().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", unreachable, 1);
    ::setenv("XDG_SESSION_ID", "c404", 1);
    SessionLockWatch watch;
    EXPECT_EQ(watch.lockedSince(0, 250ms), "logind");
    ::unsetenv("XDG_SESSION_ID");
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

// Buses whose daemons took the connection and froze: the question gets no
// answer in its time and says nothing, instead of waiting out the library's
// own limits (90 s for the greeting).
TEST(SessionLock, BusesThatTakeTheConnectionAndNeverAnswerSayNothingInTheCallsTime)
{
    StalledBus system, session;
    ASSERT_TRUE(system.listening() && session.listening());
    ::unsetenv("DISPLAY");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
    SessionLockWatch watch;
    auto answer = std::async(std::launch::async, [&watch] { return watch.lockedSince(0, 250ms); });
    // Far above the calls' times, far below what the library waits by itself.
    ASSERT_EQ(answer.wait_for(20s), std::future_status::ready) << "the question waits on a bus that never answers";
    EXPECT_EQ(answer.get(), std::nullopt);
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
