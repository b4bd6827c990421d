/*
 * Asks the window queries about real X11 windows and checks program name, full-screen state,
 * desktop detection and reach. A test makes a window through TestWindows, gives it a process id,
 * activates it and then calls foregroundInfo(), which judges the window active at that moment. The
 * process id decides much of the answer, so it comes from a Sleeper child, from the test process
 * itself or is 1.
 */
#include "capture/settings/window_info.h"

#include "tests/platform/x11/test_windows.h"

#include <gtest/gtest.h>

#include <csignal>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qx::winfo;

namespace {

// A process of another program, for windows that belong to it.
class Sleeper {
public:
    Sleeper()
    {
        // posix_spawnp takes non-const argument strings, hence the writable arrays. The 60 seconds
        // end the child by itself should the destructor not run.
        char sleepName[] = "sleep", seconds[] = "60";
        char* argv[] = {sleepName, seconds, nullptr};
        posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ);
    }
    ~Sleeper()
    {
        // The kill spares waiting out the 60 seconds, and waitpid then reaps the child so that no
        // zombie is left.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::uint32_t pid() const { return std::uint32_t(pid_); }

private:
    pid_t pid_ = 0;
};

} // namespace

TEST(ForegroundInfo, JudgesTheActiveWindowOfAnotherProgram)
{
    TestWindows x;
    Sleeper other;
    const xcb_window_t full = x.make(0, 0, x.rootWidth(), x.rootHeight());
    x.pid(full, other.pid());
    x.activate(full);
    ForegroundInfo info = foregroundInfo();
    EXPECT_EQ(info.program.toStdString(), "sleep");
    EXPECT_TRUE(info.fullScreen);
    EXPECT_FALSE(info.exclusiveFullScreen);
    EXPECT_FALSE(info.mouseCaptured);
    EXPECT_FALSE(info.cursorClipped);

    // The same window turns exclusive through this hint alone. foregroundInfo() has to be called
    // again, as info is a snapshot.
    x.cardinal(full, "_NET_WM_BYPASS_COMPOSITOR", 1);
    EXPECT_TRUE(foregroundInfo().exclusiveFullScreen);

    // A maximised window never counts as full screen, even when it covers its monitor.
    x.atoms(full, "_NET_WM_STATE", {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
    info = foregroundInfo();
    EXPECT_EQ(info.program.toStdString(), "sleep");
    EXPECT_FALSE(info.fullScreen);

    const xcb_window_t small = x.make(10, 10, 300, 200);
    x.pid(small, other.pid());
    x.activate(small);
    EXPECT_FALSE(foregroundInfo().fullScreen);
    EXPECT_EQ(processNameOfWindow(small).toStdString(), "sleep");
}

TEST(ForegroundInfo, DesktopAndOwnWindowsAreNeverJudged)
{
    TestWindows x;
    Sleeper other;
    const xcb_window_t desktop = x.make(0, 0, x.rootWidth(), x.rootHeight());
    x.pid(desktop, other.pid());
    x.atoms(desktop, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DESKTOP"});
    const xcb_window_t own = x.make(0, 0, x.rootWidth(), x.rootHeight());
    x.pid(own, std::uint32_t(getpid()));

    // Each of the three covers the whole screen, so size alone would make it full screen.
    for (const xcb_window_t window : {desktop, own, xcb_window_t(x.root())}) {
        x.activate(window);
        const ForegroundInfo info = foregroundInfo();
        EXPECT_TRUE(info.program.isEmpty()) << window;
        EXPECT_FALSE(info.fullScreen || info.exclusiveFullScreen || info.cursorHidden || info.mouseCaptured);
    }
    EXPECT_TRUE(isDesktopWindow(desktop));
    EXPECT_TRUE(isDesktopWindow(x.root()));
    EXPECT_FALSE(isDesktopWindow(own));
    EXPECT_FALSE(isDesktopWindow(0));
}

TEST(WindowIntegrity, OnlyWindowsOfRaisedOrUnknownProcessesAreOutOfReach)
{
    TestWindows x;
    Sleeper other;
    const xcb_window_t peer = x.make(0, 0, 50, 50);
    x.pid(peer, other.pid());
    const xcb_window_t init = x.make(0, 0, 50, 50);
    x.pid(init, 1);
    const xcb_window_t anonymous = x.make(0, 0, 50, 50);
    // Run as root, the expectation for both windows below flips from true to false.
    const bool elevated = geteuid() == 0;
    // A plug-in running elevated reaches every window.
    EXPECT_FALSE(windowIntegrity(peer));
    EXPECT_EQ(windowIntegrity(init), !elevated);
    EXPECT_EQ(windowIntegrity(anonymous), !elevated);
    EXPECT_FALSE(windowIntegrity(0));
}
