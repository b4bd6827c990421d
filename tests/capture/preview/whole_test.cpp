#include "tests/capture/preview/overlay_check_run.h"

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace overlay_check;
using qx::testhost::HostFolder;
using qx::testhost::TempFolder;

namespace {

// The root names a window manager's check window and that window exists.
bool managerRuns()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr);
    bool runs = false;
    if (atom && atom->atom != XCB_ATOM_NONE) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_get_property_reply_t* property
            = xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        if (property && xcb_get_property_value_length(property) == 4) {
            // The property outlives a manager that ended: its window must still be there.
            const xcb_window_t check = *static_cast<const xcb_window_t*>(xcb_get_property_value(property));
            xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, check), nullptr);
            runs = geometry != nullptr;
            std::free(geometry);
        }
        std::free(property);
    }
    std::free(atom);
    xcb_disconnect(c);
    return runs;
}

// A window manager on the test's X server for as long as it lives.
class WindowManager {
public:
    WindowManager()
    {
        char name[] = "openbox";
        char* argv[] = {name, nullptr};
        if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, argv, environ) != 0)
            pid_ = 0;
    }
    ~WindowManager()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool waitUp() const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (pid_ > 0 && !managerRuns() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return pid_ > 0 && managerRuns();
    }

private:
    pid_t pid_ = 0;
};

const std::vector<std::string> screenLines = {"PASS: current screen: copied at once, the capture closed",
    "PASS: current screen: the whole monitor under the pointer, 1920x1080 of 1920x1080"};
const std::vector<std::string> annotateLines = {
    "PASS: stay to annotate: the capture is open with its selection, nothing copied",
    "PASS: stay to annotate: the monitor is selected", "PASS: again while a capture is up: nothing", "PASS: closed"};

} // namespace

TEST(WholeCheck, OnAManagedDesktopCopiesTheScreenAndTheWindowAtOnceAndStaysOpenToAnnotate)
{
    WindowManager manager;
    ASSERT_TRUE(manager.waitUp());
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "whole", {"--whole"});
    EXPECT_EQ(run.code, 0) << run.log;
    std::vector<std::string> lines = screenLines;
    for (const char* line : {"PASS: current window: copied at once, the capture closed",
             "PASS: current window: the window in front, 640x400 of 640x400",
             "PASS: current window: its own picture (#2e7d32)"})
        lines.push_back(line);
    lines.insert(lines.end(), annotateLines.begin(), annotateLines.end());
    lines.push_back("whole captures: passed");
    expectInOrder(run, lines);
    EXPECT_FALSE(run.has("FAIL")) << run.log;
    EXPECT_FALSE(run.has("SKIP")) << run.log;
}

// Without a window manager nobody gives the fixture the focus back once the
// first overlay has closed: the window step is skipped, never failed.
TEST(WholeCheck, WithoutAWindowManagerSkipsTheWindowStep)
{
    ASSERT_FALSE(managerRuns());
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "whole", {"--whole"});
    EXPECT_EQ(run.code, 0) << run.log;
    std::vector<std::string> lines = screenLines;
    lines.push_back("SKIP: current window (our window is not in front: someone is using the PC)");
    lines.insert(lines.end(), annotateLines.begin(), annotateLines.end());
    lines.push_back("whole captures: passed");
    expectInOrder(run, lines);
}

TEST(WholeCheck, FailsWhenTheDriverExpectsAnotherMonitorSize)
{
    HostFolder host;
    TempFolder out;
    const CheckRun run = runCheck(host, out / "whole", {"--whole"}, "whole-monitor-size");
    EXPECT_EQ(run.code, 1) << run.log;
    EXPECT_TRUE(run.has("FAIL: current screen: the whole monitor under the pointer, 1920x1080 of 1921x1080"))
        << run.log;
    EXPECT_TRUE(run.has("FAIL: stay to annotate: the monitor is selected")) << run.log;
    EXPECT_TRUE(run.has("whole captures: failed")) << run.log;
}
