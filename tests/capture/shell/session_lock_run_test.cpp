// The capture key over a menu that holds the keyboard, while the session is
// locked and once it is not: the real launcher and library under the
// stand-in host, under openbox, the key pressed through XTest. The lock is
// told by logind's mock on a private system bus, found the way a desktop
// session finds it, or by the X server's own screen saver.
#include "tests/capture/shell/controller_run.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/platform/desktop/mock_lock_sources.h"

#include "qx/platform/input_grab.h"
#include "qx/platform/shell_popup.h"
#include "tests/support/window_manager.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>

using namespace qx::testhost;

namespace {

constexpr xcb_keysym_t escape = 0xff1b;
constexpr char unreachable[] = "unix:path=/nonexistent/quillet-bus";

std::size_t countOf(const std::string& log, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + part.size()))
        ++count;
    return count;
}

class SessionLockRun : public ControllerRun {
protected:
    // openbox, then the plug-in with Ctrl+Alt+A as its capture key, warmed
    // up, with `environment` on top of the test's.
    void startOnDesktop(const std::map<std::string, std::string>& environment, const std::vector<std::string>& unset)
    {
        manager.emplace();
        ASSERT_TRUE(manager->manages()) << manager->failure();
        writeSettings("Hotkey=Ctrl+Alt+A\n");
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment["HOME"] = home.path();
        for (const auto& [name, value] : environment)
            options.environment[name] = value;
        options.unset = unset;
        host = std::make_unique<StandInHost>(std::move(options));
        host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
        ASSERT_TRUE(host->initialize(
            {{"dataDir", data.path()}, {"locale", "zh"}, {"capabilities", json::Object{{"hostHotkeys", false}}}}));
        ASSERT_TRUE(host->waitNotification("quillet/hotkeys"));
        ASSERT_TRUE(host->process().waitForLog("warmed in")) << host->process().fullLog();
    }

    // A program's menu, up and holding the keyboard: the capture key reaches
    // the plug-in only through the raw key events.
    void openMenu()
    {
        qx::platform::ErrorCode error = qx::platform::error::success;
        menu = qx::platform::ShellPopup::open(qx::platform::ShellPopup::Kind::Menu, {300, 200, 240, 320}, &error);
        ASSERT_TRUE(menu) << error;
        ASSERT_TRUE(eventually([] { return qx::platform::keyboardGrabbedElsewhere(); }));
    }

    std::size_t inLog(const std::string& part) { return countOf(host->process().fullLog(0ms), part); }

    // Presses the capture key twice while `lockedBy` says locked: each press
    // is logged as ignored, and no overlay comes over the menu, which keeps
    // the keyboard, no Escape having reached it.
    void expectPressesIgnored(const std::string& lockedBy)
    {
        const std::string ignored = "the session is locked (" + lockedBy + ")";
        for (std::size_t press = 1; press <= 2; ++press) {
            SCOPED_TRACE(press);
            beforePress();
            keys.chord({XKeys::controlL, XKeys::altL}, 'a');
            // Heard and ignored, or the capture's first steps.
            ASSERT_TRUE(eventually([&] {
                return inLog(ignored) == press || inLog("overlay up ") > 0 || !menu->shown();
            })) << host->process().fullLog();
            EXPECT_EQ(inLog("overlay up "), 0u) << "the overlay came over the lock";
            EXPECT_TRUE(menu->shown()) << "an Escape closed what held the keyboard";
            EXPECT_EQ(inLog(ignored), press) << host->process().fullLog();
        }
        EXPECT_FALSE(showsWindow(host->process().pid())) << "a window of the plug-in came over the lock";
    }

    // Unlocked, one press brings one overlay, the menu closed first; Escape
    // ends the capture.
    void expectPressCaptures()
    {
        beforePress();
        keys.chord({XKeys::controlL, XKeys::altL}, 'a');
        ASSERT_TRUE(eventually([&] { return inLog("overlay up ") > 0; })) << host->process().fullLog();
        const std::string log = host->process().fullLog(0ms);
        const std::size_t at = log.find("overlay up ");
        const std::string up = log.substr(at, log.find('\n', at) - at);
        EXPECT_NE(up.find("for the Start menu to close"), std::string::npos) << up;
        EXPECT_FALSE(menu->shown()) << "the menu is still open under the overlay";
        ASSERT_TRUE(eventually([] { return qx::platform::keyboardGrabbedElsewhere(); }));
        keys.type({escape});
        ASSERT_TRUE(eventually([&] { return !showsWindow(host->process().pid()); })) << host->process().fullLog();
        EXPECT_EQ(inLog("overlay up "), 1u);
        host->process().closeInput();
        EXPECT_EQ(host->process().waitExit(), 0);
    }

    std::function<void()> beforePress = [] {};
    std::optional<qx::testsupport::WindowManager> manager;
    std::unique_ptr<StandInHost> host;
    std::unique_ptr<qx::platform::ShellPopup> menu;
    XKeys keys;
};

// How the plug-in's session is known to logind: named in the environment the
// login left (XDG_SESSION_ID), or as the session the process runs in.
enum class Lookup { environment, process };

class LogindLockRun : public SessionLockRun, public ::testing::WithParamInterface<Lookup> { };

} // namespace

// Locked by logind's LockedHint, the capture key brings nothing; once the
// locker clears the hint, the same hold is a menu's and the key captures.
// Another session of the user's, in the other state each time, is never the
// one asked.
TEST_P(LogindLockRun, TheCaptureKeyOverAMenuBringsNothingWhileTheSessionIsLockedAndCapturesOnceUnlocked)
{
    MockLogind logind;
    if (!logind.running())
        GTEST_SKIP() << "no dbus-daemon or python3-dbusmock";
    ASSERT_TRUE(addLogindSession(logind, "c2", false));
    ASSERT_TRUE(addLogindSession(logind, "c7", true));
    std::map<std::string, std::string> environment{
        {"DBUS_SYSTEM_BUS_ADDRESS", logind.address()}, {"DBUS_SESSION_BUS_ADDRESS", unreachable}};
    if (GetParam() == Lookup::environment)
        environment["XDG_SESSION_ID"] = "c7";
    startOnDesktop(environment,
        GetParam() == Lookup::process ? std::vector<std::string>{"XDG_SESSION_ID"} : std::vector<std::string>{});
    ASSERT_FALSE(HasFatalFailure());
    if (GetParam() == Lookup::process) {
        ASSERT_TRUE(answerSessionByPid(logind, "c7", std::uint32_t(host->process().pid())));
    }
    openMenu();
    ASSERT_FALSE(HasFatalFailure());
    expectPressesIgnored("logind");
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(setLockedHint(logind, "c7", false));
    ASSERT_TRUE(setLockedHint(logind, "c2", true));
    expectPressCaptures();
}

INSTANTIATE_TEST_SUITE_P(Sessions, LogindLockRun, ::testing::Values(Lookup::environment, Lookup::process),
    [](const ::testing::TestParamInfo<Lookup>& info) {
        return info.param == Lookup::environment ? "NamedInTheEnvironment" : "OfTheProcess";
    });

namespace {

// The X server's screen saver, turned by the test's own connection as the
// server's timer or a locker turns it.
class XScreenSaver {
public:
    XScreenSaver()
        : c_(xcb_connect(nullptr, nullptr))
    {
    }
    ~XScreenSaver() { xcb_disconnect(c_); }
    XScreenSaver(const XScreenSaver&) = delete;
    XScreenSaver& operator=(const XScreenSaver&) = delete;

    void force(std::uint8_t mode)
    {
        xcb_force_screen_saver(c_, mode);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    bool on()
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        std::unique_ptr<xcb_screensaver_query_info_reply_t, decltype(&std::free)> info(
            xcb_screensaver_query_info_reply(c_, xcb_screensaver_query_info(c_, root), nullptr), &std::free);
        return info && info->state == XCB_SCREENSAVER_STATE_ON;
    }

private:
    xcb_connection_t* c_;
};

} // namespace

// With no bus at all, the X screen saver alone tells the lock. The press that
// finds it on wakes it, the server ending it before the plug-in hears of the
// press: that press brings nothing all the same. Reset, the key captures.
TEST_F(SessionLockRun, TheCaptureKeyOverAMenuBringsNothingWhileTheXScreenSaverIsOnAndCapturesOnceReset)
{
    startOnDesktop({{"DBUS_SYSTEM_BUS_ADDRESS", unreachable}, {"DBUS_SESSION_BUS_ADDRESS", unreachable}}, {});
    ASSERT_FALSE(HasFatalFailure());
    openMenu();
    ASSERT_FALSE(HasFatalFailure());
    XScreenSaver saver;
    beforePress = [&saver] {
        saver.force(XCB_SCREEN_SAVER_ACTIVE);
        ASSERT_TRUE(saver.on());
    };
    expectPressesIgnored("X screen saver");
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(saver.on()) << "the press did not wake the saver";

    beforePress = [&saver] {
        saver.force(XCB_SCREEN_SAVER_RESET);
        ASSERT_FALSE(saver.on());
    };
    expectPressCaptures();
}
