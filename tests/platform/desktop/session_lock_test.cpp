#include "qx/platform/session_lock.h"
#include "tests/platform/desktop/mock_lock_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using qx::platform::sessionLockedBy;
using qx::testhost::addLogindSession;
using qx::testhost::MockActiveScreenSaver;
using qx::testhost::MockLogind;

namespace {

constexpr char unreachable[] = "unix:path=/nonexistent/quillet-bus";
constexpr char freedesktop[] = "org.freedesktop.ScreenSaver";
constexpr char gnome[] = "org.gnome.ScreenSaver";

struct Logind {
    bool locked;
    bool byPid;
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
        {"logind without a session for the process", Logind{false, false, false}, std::nullopt, std::nullopt},
        {"this process's session locked", Logind{true, true, false}, std::nullopt, "logind"},
        {"the session at auto locked", Logind{true, false, false}, std::nullopt, "logind"},
        {"the session unlocked, the saver inactive", Logind{false, true, false}, ScreenSaver{freedesktop, false, false},
            std::nullopt},
        {"the freedesktop saver active", std::nullopt, ScreenSaver{freedesktop, true, false}, freedesktop},
        {"the GNOME saver active", Logind{false, true, false}, ScreenSaver{gnome, true, false}, gnome},
        {"the saver stalls", std::nullopt, ScreenSaver{freedesktop, true, true}, std::nullopt},
        {"logind stalls, the saver active", Logind{true, true, true}, ScreenSaver{freedesktop, true, false},
            freedesktop},
    };
    ::unsetenv("DISPLAY"); // the X screen saver says nothing here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<MockLogind> logind;
        std::unique_ptr<MockActiveScreenSaver> saver;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", unreachable, 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", unreachable, 1);
        if (c.logind) {
            logind = std::make_unique<MockLogind>();
            if (!logind->running())
                GTEST_SKIP() << "no dbus-daemon or python3-dbusmock";
            const bool made = (!c.logind->byPid && !c.logind->locked)
                || addLogindSession(*logind, c.logind->locked, c.logind->byPid, c.logind->stalls ? 3 : 0);
            ASSERT_TRUE(made);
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
        EXPECT_EQ(sessionLockedBy(250ms), c.lockedBy);
    }
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}
