// The capture key pressed as a person presses it, through XTest, under
// openbox, with another program's window in focus: the real launcher and
// library under the stand-in host, which holds the key itself when the
// plug-in leaves its hotkeys to the host. The key's grab, the plug-in's or
// the host's, holds the keyboard while the key is down; it is no pop-up, so
// the overlay comes up at once, with no Escape sent and no search for where
// a Start menu was.
#include "tests/capture/screen/focused_window.h"
#include "tests/capture/shell/controller_run.h"
#include "tests/capture/shell/x_keys.h"
#include "tests/host/host_hotkeys.h"

#include "qx/platform/input_grab.h"
#include "qx/platform/synthetic_input.h"
#include "tests/support/compositor.h"
#include "tests/support/window_manager.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

using namespace qx::testhost;

namespace {

constexpr xcb_keysym_t escape = 0xff1b;

// Keys held and let go one by one, as fingers do.
class Fingers : public XKeys {
public:
    void down(xcb_keysym_t key) { send(XCB_KEY_PRESS, key); }
    void up(xcb_keysym_t key) { send(XCB_KEY_RELEASE, key); }
};

struct Press {
    const char* name;
    bool lettersLast; // the modifiers are let go first and the letter held on
    std::chrono::milliseconds hold;
};

std::vector<std::string> linesWith(const std::string& log, const std::string& part)
{
    std::vector<std::string> found;
    std::size_t at = 0;
    while ((at = log.find(part, at)) != std::string::npos) {
        const std::size_t start = log.rfind('\n', at);
        const std::size_t end = log.find('\n', at);
        found.push_back(log.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1)));
        at = end;
    }
    return found;
}

struct Desktop {
    const char* name;
    bool hostHotkeys; // the host holds the capture key and passes its presses on
    bool compositor;
};

void PrintTo(const Desktop& desktop, std::ostream* out)
{
    *out << desktop.name;
}

class CaptureKeyRun : public ControllerRun, public ::testing::WithParamInterface<Desktop> {
protected:
    // The plug-in under the host; the host's hotkeys answer from the first
    // "register_hotkeys" on.
    std::unique_ptr<StandInHost> startPlugin(std::optional<HostHotkeys>& hostKeys)
    {
        auto options = StandInHost::launcher("QuilletCapture", hostFolder.path());
        options.environment["HOME"] = home.path();
        auto host = std::make_unique<StandInHost>(std::move(options));
        if (GetParam().hostHotkeys)
            hostKeys.emplace(*host);
        else
            host->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
        EXPECT_TRUE(host->initialize({{"dataDir", data.path()}, {"locale", "zh"},
            {"capabilities", json::Object{{"hostHotkeys", GetParam().hostHotkeys}}}}));
        return host;
    }

    // openbox, and xcompmgr where the desktop has one.
    void bringUpDesktop()
    {
        manager.emplace();
        ASSERT_TRUE(manager->manages()) << manager->failure();
        if (GetParam().compositor) {
            compositor.emplace();
            ASSERT_TRUE(compositor->up());
        }
    }

    std::optional<qx::testsupport::WindowManager> manager;
    std::optional<qx::testsupport::Compositor> compositor;
};

} // namespace

// The time to the overlay is the benchmark's (bench/overlay): a loaded machine
// can stretch any time, so the test asserts what the old fault left behind
// instead (the wait for a pop-up that was the key's own grab, the search for
// its area, an Escape), which no load brings about.
TEST_P(CaptureKeyRun, TheCaptureKeyAsAPersonPressesItBringsTheOverlayWithoutClosingAnyPopUp)
{
    // With a compositor the overlay hides under an empty shape until it has drawn.
    bringUpDesktop();
    ASSERT_FALSE(HasFatalFailure());
    FocusedWindow focused(200, 150, 640, 400);
    ASSERT_EQ(qx::platform::movePointer({900, 500}), qx::platform::error::success);
    writeSettings("Hotkey=Ctrl+Alt+A\n");
    std::unique_ptr<StandInHost> host;
    std::optional<HostHotkeys> hostKeys; // ends before the host
    host = startPlugin(hostKeys);
    ASSERT_TRUE(host->waitNotification("quillet/hotkeys"));
    if (hostKeys) {
        ASSERT_TRUE(hostKeys->waitHeld("Ctrl+Alt+A"));
    }
    ASSERT_TRUE(host->process().waitForLog("warmed in")) << host->process().fullLog();

    // The last press outlasts the overlay's second of keyboard tries: a grab
    // of the host's holds the keyboard until the letter goes up.
    const Press presses[] = {{"letter up, then the modifiers", false, 120ms},
        {"modifiers up, the letter held on", true, 800ms}, {"letter up, then the modifiers", false, 120ms},
        {"modifiers up, the letter held on", true, 800ms}, {"modifiers up, the letter held on long", true, 1500ms}};
    Fingers fingers;
    const pid_t plugin = host->process().pid();
    for (const Press& press : presses) {
        SCOPED_TRACE(press.name);
        // The overlay took the focus last time; the window gets it back.
        ASSERT_TRUE(focused.focus());
        const std::size_t before = linesWith(host->process().fullLog(0ms), "overlay up ").size();
        fingers.down(XKeys::controlL);
        fingers.down(XKeys::altL);
        fingers.down('a');
        if (press.lettersLast) {
            fingers.up(XKeys::altL);
            fingers.up(XKeys::controlL);
            std::this_thread::sleep_for(press.hold); // the person's finger on the key
            fingers.up('a');
        } else {
            std::this_thread::sleep_for(press.hold); // the person's finger on the key
            fingers.up('a');
            fingers.up(XKeys::altL);
            fingers.up(XKeys::controlL);
        }
        ASSERT_TRUE(eventually([&] { return linesWith(host->process().fullLog(0ms), "overlay up ").size() > before; }))
            << host->process().fullLog();
        const std::string up = linesWith(host->process().fullLog(0ms), "overlay up ").back();
        EXPECT_EQ(up.find("for the Start menu to close"), std::string::npos) << up;
        EXPECT_EQ(qx::platform::queryPointer()->position, (qx::platform::ScreenPoint{900, 500}))
            << "the held letter's repeats reached the overlay";

        // The overlay holds the keyboard; Escape closes it.
        ASSERT_TRUE(eventually([] { return qx::platform::keyboardGrabbedElsewhere(); }));
        fingers.type({escape});
        ASSERT_TRUE(eventually([&] { return !showsWindow(plugin); })) << host->process().fullLog();
        ASSERT_TRUE(eventually([] { return !qx::platform::keyboardGrabbedElsewhere(); }));
    }
    if (hostKeys) {
        EXPECT_EQ(hostKeys->sent(), std::vector<std::string>(std::size(presses), "Ctrl+Alt+A"))
            << "the presses did not come through the host";
    }
    const std::string log = host->process().fullLog(0ms);
    EXPECT_TRUE(linesWith(log, "the Start menu was at").empty()) << log;
    EXPECT_TRUE(linesWith(log, "the keyboard could not be grabbed").empty()) << log;
    EXPECT_EQ(focused.escapes(), 0) << "an Escape reached the focused window";
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, CaptureKeyRun,
    ::testing::Values(Desktop{"WithoutCompositor", false, false}, Desktop{"WithXcompmgr", false, true},
        Desktop{"HostsKeyWithoutCompositor", true, false}, Desktop{"HostsKeyWithXcompmgr", true, true}),
    [](const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; });

namespace {

// The screen's pixel at a point, as another program reads it.
std::uint32_t screenPixel(int x, int y)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, std::int16_t(x), std::int16_t(y), 1, 1, ~0u), nullptr);
    std::uint32_t pixel = 0;
    if (reply && xcb_get_image_data_length(reply) >= 4)
        std::memcpy(&pixel, xcb_get_image_data(reply), 4);
    std::free(reply);
    xcb_disconnect(c);
    return pixel & 0xFFFFFFu;
}

class WarmUpRun : public CaptureKeyRun {};

} // namespace

// The overlays draw their first frames, toolbar included, before the first
// press: all that while no window of the plug-in shows or takes the pointer,
// the screen keeps its pixels and the focus stays with the window that had
// it; afterwards the plug-in shows no window.
TEST_P(WarmUpRun, WarmsWithoutShowingAWindowOrTakingTheFocus)
{
    bringUpDesktop();
    ASSERT_FALSE(HasFatalFailure());
    FocusedWindow focused(200, 150, 640, 400);
    ASSERT_TRUE(focused.focus());
    const std::uint32_t focus = inputFocus();
    const std::pair<int, int> points[] = {{520, 350}, {1500, 800}, {5, 5}};
    std::vector<std::uint32_t> pixels;
    for (const auto& [x, y] : points)
        pixels.push_back(screenPixel(x, y));
    writeSettings("Hotkey=Ctrl+Alt+A\n");
    std::optional<HostHotkeys> hostKeys;
    std::unique_ptr<StandInHost> host = startPlugin(hostKeys);
    const pid_t plugin = host->process().pid();
    std::vector<std::string> seen;
    const auto note = [&seen](const std::string& what) {
        if (std::find(seen.begin(), seen.end(), what) == seen.end())
            seen.push_back(what);
    };
    const bool warmed = eventually(
        [&] {
            for (const PluginWindow& w : pluginWindows(plugin)) {
                if (w.takesInput)
                    note("a window that takes the pointer: " + w.className);
            }
            if (inputFocus() != focus)
                note("the focus moved");
            for (size_t i = 0; i < std::size(points); ++i) {
                const auto [x, y] = points[i];
                if (screenPixel(x, y) != pixels[i])
                    note("the screen changed at " + std::to_string(x) + "," + std::to_string(y));
            }
            return host->process().fullLog(0ms).find("warmed in") != std::string::npos;
        },
        30s);
    ASSERT_TRUE(warmed) << host->process().fullLog();
    EXPECT_EQ(seen, std::vector<std::string>{});
    ASSERT_TRUE(eventually([&] { return !showsWindow(plugin); })) << "a window stayed after the warm-up";
    EXPECT_EQ(inputFocus(), focus);
    for (size_t i = 0; i < std::size(points); ++i)
        EXPECT_EQ(screenPixel(points[i].first, points[i].second), pixels[i]) << i;
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WarmUpRun,
    ::testing::Values(Desktop{"WithoutCompositor", false, false}, Desktop{"WithXcompmgr", false, true}),
    [](const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; });
