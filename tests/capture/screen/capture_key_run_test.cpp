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
#include "tests/capture/shell/x_pointer.h"
#include "tests/host/host_hotkeys.h"
#include "tests/platform/desktop/mock_lock_sources.h"

#include "qx/platform/input_grab.h"
#include "qx/platform/shell_popup.h"
#include "qx/platform/synthetic_input.h"
#include "tests/support/compositor.h"
#include "tests/support/window_manager.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

using namespace qx::testhost;

namespace {

constexpr xcb_keysym_t escape = 0xff1b;

// Keys held and let go one by one, as fingers do.
class Fingers : public XKeys {
public:
    void down(xcb_keysym_t key) { send(XCB_KEY_PRESS, key); }
    void up(xcb_keysym_t key) { send(XCB_KEY_RELEASE, key); }
    // Ctrl+Alt+A, the letter let go first.
    void pressCaptureKey()
    {
        down(XKeys::controlL);
        down(XKeys::altL);
        down('a');
        up('a');
        up(XKeys::altL);
        up(XKeys::controlL);
    }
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
        for (const auto& [name, value] : pluginEnvironment)
            options.environment[name] = value;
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

    // The desktop, then the plug-in with Ctrl+Alt+A as its capture key, warmed up.
    void startOnDesktop(std::optional<HostHotkeys>& hostKeys, std::unique_ptr<StandInHost>& host)
    {
        bringUpDesktop();
        ASSERT_FALSE(HasFatalFailure());
        writeSettings("Hotkey=Ctrl+Alt+A\n");
        host = startPlugin(hostKeys);
        ASSERT_TRUE(host->waitNotification("quillet/hotkeys"));
        ASSERT_TRUE(host->process().waitForLog("warmed in")) << host->process().fullLog();
    }

    std::optional<qx::testsupport::WindowManager> manager;
    std::optional<qx::testsupport::Compositor> compositor;
    std::map<std::string, std::string> pluginEnvironment; // on top of the test's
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

// The mapped children of the root, each with its process id (0 when it names none).
std::vector<std::pair<xcb_window_t, std::uint32_t>> shownTopLevels()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> pid(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr), &std::free);
    std::vector<std::pair<xcb_window_t, std::uint32_t>> found;
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr), &std::free);
    for (int i = 0; tree && pid && i < xcb_query_tree_children_length(tree.get()); ++i) {
        const xcb_window_t w = xcb_query_tree_children(tree.get())[i];
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr), &std::free);
        if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE)
            continue;
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> p(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, pid->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr),
            &std::free);
        const bool named = p && xcb_get_property_value_length(p.get()) == 4;
        found.emplace_back(w, named ? *static_cast<const std::uint32_t*>(xcb_get_property_value(p.get())) : 0u);
    }
    xcb_disconnect(c);
    return found;
}

class MenuKeyRun : public CaptureKeyRun {
protected:
    // Presses the capture key and answers the log line of the overlay it
    // brought up; empty when none came.
    static std::string overlayAfterPress(Fingers& fingers, StandInHost& host)
    {
        const std::size_t before = linesWith(host.process().fullLog(0ms), "overlay up ").size();
        fingers.pressCaptureKey();
        if (!eventually([&] { return linesWith(host.process().fullLog(0ms), "overlay up ").size() > before; }))
            return {};
        return linesWith(host.process().fullLog(0ms), "overlay up ").back();
    }

    // Escape closes the overlay, which holds the keyboard.
    static bool closedWithEscape(Fingers& fingers, pid_t plugin)
    {
        if (!eventually([] { return qx::platform::keyboardGrabbedElsewhere(); }))
            return false;
        fingers.type({escape});
        return eventually([&] { return !showsWindow(plugin); });
    }
};

} // namespace

// openbox's root menu, opened by a right click on the desktop, holds the
// keyboard and the pointer, so no key grab can fire: the capture key still
// brings the overlay, once a press, and the menu is gone when it is up. The
// time it takes is reported (the benchmark's figure), not asserted.
TEST_P(MenuKeyRun, TheCaptureKeyOverAnOpenRootMenuBringsTheOverlayAndClosesTheMenu)
{
    std::optional<HostHotkeys> hostKeys; // ends before the host
    std::unique_ptr<StandInHost> host;
    startOnDesktop(hostKeys, host);
    ASSERT_FALSE(HasFatalFailure());
    const pid_t plugin = host->process().pid();
    // Windows of other programs shown now that were not at the start: the menu.
    const std::vector<std::pair<xcb_window_t, std::uint32_t>> atStart = shownTopLevels();
    const auto menuWindows = [&] {
        std::vector<xcb_window_t> menus;
        for (const auto& shown : shownTopLevels())
            if (shown.second != std::uint32_t(plugin)
                && std::find(atStart.begin(), atStart.end(), shown) == atStart.end())
                menus.push_back(shown.first);
        return menus;
    };
    Fingers fingers;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // A right click on the desktop, away from every window.
        ASSERT_EQ(qx::platform::movePointer({1500, 800}), qx::platform::error::success);
        xpointer::send(XCB_BUTTON_PRESS, 3);
        xpointer::send(XCB_BUTTON_RELEASE, 3);
        ASSERT_TRUE(eventually([&] { return !menuWindows().empty() && qx::platform::keyboardGrabbedElsewhere(); }))
            << "the root menu did not open";
        const std::size_t before = linesWith(host->process().fullLog(0ms), "overlay up ").size();
        const auto pressed = Clock::now();
        fingers.pressCaptureKey();
        ASSERT_TRUE(eventually([&] { return linesWith(host->process().fullLog(0ms), "overlay up ").size() > before; }))
            << host->process().fullLog();
        const auto seen = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed);
        const std::string up = linesWith(host->process().fullLog(0ms), "overlay up ").back();
        std::printf("overlay seen %lld ms after the press: %s\n", static_cast<long long>(seen.count()), up.c_str());
        EXPECT_NE(up.find("for the Start menu to close"), std::string::npos) << up;
        EXPECT_EQ(menuWindows(), std::vector<xcb_window_t>{}) << "the menu is still open under the overlay";

        ASSERT_TRUE(eventually([] { return qx::platform::keyboardGrabbedElsewhere(); }));
        fingers.type({escape});
        ASSERT_TRUE(eventually([&] { return !showsWindow(plugin); })) << host->process().fullLog();
        ASSERT_TRUE(eventually([] { return !qx::platform::keyboardGrabbedElsewhere(); }));
        EXPECT_EQ(linesWith(host->process().fullLog(0ms), "overlay up ").size(), before + 1)
            << "one press brought more than one capture";
    }
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// A program that holds the keyboard for a window the manager manages, as a
// virtual machine's viewer does while it has the keys, keeps the capture key:
// no capture starts and no Escape reaches it. Once it lets the keyboard go,
// the key captures again.
TEST_P(MenuKeyRun, AProgramHoldingTheKeyboardForItsOwnWindowKeepsTheCaptureKey)
{
    std::optional<HostHotkeys> hostKeys; // ends before the host
    std::unique_ptr<StandInHost> host;
    startOnDesktop(hostKeys, host);
    ASSERT_FALSE(HasFatalFailure());
    const pid_t plugin = host->process().pid();
    FocusedWindow viewer(200, 150, 640, 400);
    ASSERT_TRUE(viewer.focus());
    ASSERT_TRUE(viewer.grabKeyboard());
    ASSERT_TRUE(eventually([] { return qx::platform::keyboardGrabbedElsewhere(); }));
    Fingers fingers;
    fingers.pressCaptureKey();
    ASSERT_TRUE(host->process().waitForLog("was left to it: no pop-up is in front")) << host->process().fullLog();
    EXPECT_TRUE(linesWith(host->process().fullLog(0ms), "overlay up ").empty()) << host->process().fullLog();
    EXPECT_FALSE(showsWindow(plugin)) << "a capture started over the program that holds the keyboard";
    EXPECT_EQ(viewer.escapes(), 0) << "an Escape reached the program that holds the keyboard";
    EXPECT_TRUE(qx::platform::keyboardGrabbedElsewhere()) << "the program lost its hold of the keyboard";

    viewer.ungrabKeyboard();
    ASSERT_TRUE(eventually([] { return !qx::platform::keyboardGrabbedElsewhere(); }));
    const std::string up = overlayAfterPress(fingers, *host);
    ASSERT_FALSE(up.empty()) << host->process().fullLog();
    EXPECT_EQ(up.find("for the Start menu to close"), std::string::npos) << up;
    ASSERT_TRUE(closedWithEscape(fingers, plugin)) << host->process().fullLog();
    EXPECT_EQ(viewer.escapes(), 0);
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

// Another program's own menu (override-redirect) that holds the keyboard and
// the pointer is closed as the root menu is.
TEST_P(MenuKeyRun, TheCaptureKeyOverAProgramsOpenMenuBringsTheOverlayAndClosesTheMenu)
{
    std::optional<HostHotkeys> hostKeys; // ends before the host
    std::unique_ptr<StandInHost> host;
    startOnDesktop(hostKeys, host);
    ASSERT_FALSE(HasFatalFailure());
    const pid_t plugin = host->process().pid();
    qx::platform::ErrorCode error = qx::platform::error::success;
    const auto menu
        = qx::platform::ShellPopup::open(qx::platform::ShellPopup::Kind::Menu, {300, 200, 240, 320}, &error);
    ASSERT_TRUE(menu) << error;
    ASSERT_TRUE(eventually([] { return qx::platform::keyboardGrabbedElsewhere(); }));
    Fingers fingers;
    const std::string up = overlayAfterPress(fingers, *host);
    ASSERT_FALSE(up.empty()) << host->process().fullLog();
    EXPECT_NE(up.find("for the Start menu to close"), std::string::npos) << up;
    EXPECT_FALSE(menu->shown()) << "the menu is still open under the overlay";
    ASSERT_TRUE(closedWithEscape(fingers, plugin)) << host->process().fullLog();
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, MenuKeyRun,
    ::testing::Values(Desktop{"WithoutCompositor", false, false}, Desktop{"WithXcompmgr", false, true}),
    [](const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; });

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// What another program sees while the plug-in warms up, read again and again
// on one connection: rows of screen pixels across the focused window and the
// desktop, the plug-in's windows that would be drawn (mapped with a bounding
// shape, and not made fully transparent under a compositor) or would take the
// pointer, and the focus. Each thing seen is noted once.
class WarmUpWatch {
public:
    explicit WarmUpWatch(bool compositing)
        : c_(xcb_connect(nullptr, nullptr))
        , compositing_(compositing)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        root_ = screen->root;
        width_ = screen->width_in_pixels;
        pidAtom_ = atom("_NET_WM_PID");
        opacityAtom_ = atom("_NET_WM_WINDOW_OPACITY");
    }
    ~WarmUpWatch() { xcb_disconnect(c_); }
    WarmUpWatch(const WarmUpWatch&) = delete;
    WarmUpWatch& operator=(const WarmUpWatch&) = delete;

    // The desktop as it stands, once `colour` shows at `at`: a compositor
    // draws a window a moment after it is mapped and focused.
    bool takeDesktop(int x, int y, std::uint32_t colour)
    {
        if (!eventually([&] { return row(y)[size_t(x)] == colour; }))
            return false;
        for (int y : rows)
            desktop_.push_back(row(y));
        focus_ = focus();
        return true;
    }

    // One look, with the server held so that what is read fits together;
    // returns how many of the plug-in's windows are mapped.
    int look(pid_t plugin)
    {
        xcb_grab_server(c_);
        const int mapped = lookHeld(plugin);
        xcb_ungrab_server(c_);
        xcb_flush(c_);
        return mapped;
    }

    const std::vector<std::string>& seen() const { return seen_; }

private:
    static constexpr int rows[] = {5, 350, 800};

    int lookHeld(pid_t plugin)
    {
        for (size_t i = 0; i < std::size(rows); ++i) {
            const std::vector<std::uint32_t> now = row(rows[i]);
            for (size_t x = 0; x < now.size(); ++x) {
                if (now[x] != desktop_[i][x]) {
                    char text[80];
                    std::snprintf(text, sizeof text, "the screen changed at %zu,%d from %06x to %06x", x, rows[i],
                        desktop_[i][x], now[x]);
                    note(text);
                    break;
                }
            }
        }
        if (focus() != focus_)
            note("the focus moved");
        const std::vector<xcb_window_t> mapped = windowsOf(plugin);
        for (xcb_window_t w : mapped) {
            const std::string name = "window " + std::to_string(w);
            if (!shapeEmpty(w, XCB_SHAPE_SK_BOUNDING) && !(compositing_ && transparent(w)))
                note(name + " is drawn");
            if (!shapeEmpty(w, XCB_SHAPE_SK_INPUT))
                note(name + " takes the pointer");
        }
        return int(mapped.size());
    }

    xcb_atom_t atom(const char* name)
    {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    std::vector<std::uint32_t> row(int y)
    {
        std::vector<std::uint32_t> pixels(width_);
        Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(c_,
                xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, std::int16_t(y), std::uint16_t(width_), 1, ~0u),
                nullptr),
            &std::free);
        if (image && size_t(xcb_get_image_data_length(image.get())) >= pixels.size() * 4)
            std::memcpy(pixels.data(), xcb_get_image_data(image.get()), pixels.size() * 4);
        for (std::uint32_t& p : pixels)
            p &= 0xFFFFFFu;
        return pixels;
    }

    xcb_window_t focus()
    {
        Reply<xcb_get_input_focus_reply_t> reply(
            xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr), &std::free);
        return reply ? reply->focus : 0;
    }

    // The process's mapped top-level windows, asked for all at once.
    std::vector<xcb_window_t> windowsOf(pid_t pid)
    {
        Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr), &std::free);
        if (!tree)
            return {};
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        std::vector<xcb_get_window_attributes_cookie_t> attributes;
        std::vector<xcb_get_property_cookie_t> pids;
        for (int i = 0; i < count; ++i) {
            attributes.push_back(xcb_get_window_attributes(c_, children[i]));
            pids.push_back(xcb_get_property(c_, 0, children[i], pidAtom_, XCB_ATOM_CARDINAL, 0, 1));
        }
        std::vector<xcb_window_t> found;
        for (int i = 0; i < count; ++i) {
            Reply<xcb_get_window_attributes_reply_t> a(
                xcb_get_window_attributes_reply(c_, attributes[size_t(i)], nullptr), &std::free);
            Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(c_, pids[size_t(i)], nullptr), &std::free);
            if (!a || a->map_state != XCB_MAP_STATE_VIEWABLE || !p || xcb_get_property_value_length(p.get()) != 4)
                continue;
            if (*static_cast<const std::uint32_t*>(xcb_get_property_value(p.get())) == std::uint32_t(pid))
                found.push_back(children[i]);
        }
        return found;
    }

    bool shapeEmpty(xcb_window_t w, xcb_shape_kind_t kind)
    {
        Reply<xcb_shape_get_rectangles_reply_t> shape(
            xcb_shape_get_rectangles_reply(c_, xcb_shape_get_rectangles(c_, w, kind), nullptr), &std::free);
        return shape && xcb_shape_get_rectangles_rectangles_length(shape.get()) == 0;
    }

    bool transparent(xcb_window_t w)
    {
        Reply<xcb_get_property_reply_t> p(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, w, opacityAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr),
            &std::free);
        return p && xcb_get_property_value_length(p.get()) == 4
            && *static_cast<const std::uint32_t*>(xcb_get_property_value(p.get())) == 0;
    }

    void note(const std::string& what)
    {
        if (std::find(seen_.begin(), seen_.end(), what) == seen_.end())
            seen_.push_back(what);
    }

    xcb_connection_t* c_;
    bool compositing_;
    xcb_window_t root_ = 0;
    int width_ = 0;
    xcb_atom_t pidAtom_ = XCB_ATOM_NONE;
    xcb_atom_t opacityAtom_ = XCB_ATOM_NONE;
    std::vector<std::vector<std::uint32_t>> desktop_;
    xcb_window_t focus_ = 0;
    std::vector<std::string> seen_;
};

class WarmUpRun : public CaptureKeyRun { };

} // namespace

// The overlays draw their first frames, toolbar included, before the first
// press: all that while nothing of the plug-in is drawn on the screen or takes
// the pointer, the screen keeps its pixels and the focus stays with the window
// that had it; afterwards the plug-in shows no window.
TEST_P(WarmUpRun, WarmsWithoutShowingAWindowOrTakingTheFocus)
{
    bringUpDesktop();
    ASSERT_FALSE(HasFatalFailure());
    FocusedWindow focused(200, 150, 640, 400);
    ASSERT_TRUE(focused.focus());
    WarmUpWatch watch(GetParam().compositor);
    ASSERT_TRUE(watch.takeDesktop(520, 350, 0xF0F0F0)) << "the focused window was never drawn";
    writeSettings("Hotkey=Ctrl+Alt+A\n");
    std::optional<HostHotkeys> hostKeys;
    std::unique_ptr<StandInHost> host = startPlugin(hostKeys);
    const pid_t plugin = host->process().pid();
    // Watched until the warm-up has ended and left no window mapped.
    bool warmed = false;
    int mapped = 0;
    for (const auto deadline = Clock::now() + 90s; Clock::now() < deadline && !(warmed && mapped == 0);) {
        warmed = warmed || host->process().log().find("warmed in") != std::string::npos;
        mapped = watch.look(plugin);
        std::this_thread::sleep_for(5ms); // polls the screen
    }
    ASSERT_TRUE(warmed) << host->process().log();
    EXPECT_EQ(watch.seen(), std::vector<std::string>{});
    EXPECT_EQ(mapped, 0) << "a window stayed after the warm-up";
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, WarmUpRun,
    ::testing::Values(Desktop{"WithoutCompositor", false, false}, Desktop{"WithXcompmgr", false, true}),
    [](const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; });

namespace {

// Another client that holds the keyboard, as a screen locker or a menu does,
// over a window of its own; it counts the Escapes that reach it and, like a
// menu, lets the keyboard go at the first.
class KeyboardHolder {
public:
    KeyboardHolder()
        : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t values[] = {0x202020u, 1, XCB_EVENT_MASK_KEY_PRESS};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 400, 300, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
            XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(c_, window_);
        escapeCode_ = XKeys().codeOf(escape);
    }
    ~KeyboardHolder() { xcb_disconnect(c_); }
    KeyboardHolder(const KeyboardHolder&) = delete;
    KeyboardHolder& operator=(const KeyboardHolder&) = delete;

    bool grab()
    {
        Reply<xcb_grab_keyboard_reply_t> reply(
            xcb_grab_keyboard_reply(c_,
                xcb_grab_keyboard(c_, 0, window_, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr),
            &std::free);
        return reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    }

    // The Escape presses that came so far.
    int escapes()
    {
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS
                && reinterpret_cast<xcb_key_press_event_t*>(event)->detail == escapeCode_ && ++escapes_ == 1) {
                xcb_ungrab_keyboard(c_, XCB_CURRENT_TIME);
                xcb_unmap_window(c_, window_);
                xcb_flush(c_);
            }
            std::free(event);
        }
        return escapes_;
    }

private:
    xcb_connection_t* c_;
    xcb_window_t window_ = 0;
    xcb_keycode_t escapeCode_ = 0;
    int escapes_ = 0;
};

class LockedKeyRun : public CaptureKeyRun { };

} // namespace

// A screen locker holds the keyboard as a menu does. While the session's
// screen saver says it is active, the capture key heard past that grab
// brings nothing: no overlay over the lock and no Escape to the locker.
// Once it says inactive, the same hold is a pop-up: the key brings the
// overlay and the Escape that closes it.
TEST_P(LockedKeyRun, TheCaptureKeyPastAnotherClientsGrabBringsNothingWhileTheScreenSaverIsActive)
{
    qx::testhost::MockActiveScreenSaver saver("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", true);
    if (!saver.running())
        GTEST_SKIP() << "no dbus-daemon or python3-dbusmock";
    pluginEnvironment["DBUS_SESSION_BUS_ADDRESS"] = saver.address();
    pluginEnvironment["DBUS_SYSTEM_BUS_ADDRESS"] = "unix:path=/nonexistent/quillet-system-bus"; // logind says nothing
    std::optional<HostHotkeys> hostKeys; // ends before the host
    std::unique_ptr<StandInHost> host;
    startOnDesktop(hostKeys, host);
    ASSERT_FALSE(HasFatalFailure());
    const pid_t plugin = host->process().pid();
    const auto overlaysUp = [&] { return linesWith(host->process().fullLog(0ms), "overlay up ").size(); };
    Fingers fingers;

    KeyboardHolder locker;
    ASSERT_TRUE(eventually([&] { return locker.grab(); })) << "the locker could not take the keyboard";
    ASSERT_TRUE(qx::platform::keyboardGrabbedElsewhere());
    const auto ignored = [&] {
        return linesWith(host->process().fullLog(0ms), "the session is locked (org.freedesktop.ScreenSaver)").size();
    };
    for (std::size_t press = 1; press <= 2; ++press) {
        SCOPED_TRACE(press);
        fingers.pressCaptureKey();
        // Heard and ignored, or the capture's first steps.
        ASSERT_TRUE(eventually([&] { return ignored() == press || overlaysUp() > 0 || locker.escapes() > 0; }))
            << host->process().fullLog();
        EXPECT_EQ(locker.escapes(), 0) << "an Escape reached the locker";
        EXPECT_EQ(overlaysUp(), 0u) << "the overlay came over the lock";
        EXPECT_EQ(ignored(), press) << host->process().fullLog();
    }
    EXPECT_FALSE(showsWindow(plugin)) << "a window of the plug-in came over the lock";
    EXPECT_TRUE(qx::platform::keyboardGrabbedElsewhere());

    // Unlocked, the hold is a pop-up's: one press, one overlay, the pop-up closed first.
    ASSERT_TRUE(saver.setActive(false));
    fingers.pressCaptureKey();
    ASSERT_TRUE(eventually([&] {
        locker.escapes();
        return overlaysUp() > 0;
    })) << host->process().fullLog();
    EXPECT_EQ(locker.escapes(), 1);
    const std::string up = linesWith(host->process().fullLog(0ms), "overlay up ").back();
    EXPECT_NE(up.find("for the Start menu to close"), std::string::npos) << up;
    ASSERT_TRUE(eventually([] { return qx::platform::keyboardGrabbedElsewhere(); }));
    fingers.type({escape});
    ASSERT_TRUE(eventually([&] { return !showsWindow(plugin); })) << host->process().fullLog();
    EXPECT_EQ(overlaysUp(), 1u) << "a press over the lock brought a capture";
    host->process().closeInput();
    EXPECT_EQ(host->process().waitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Desktops, LockedKeyRun,
    ::testing::Values(Desktop{"WithoutCompositor", false, false}, Desktop{"WithXcompmgr", false, true}),
    [](const ::testing::TestParamInfo<Desktop>& info) { return info.param.name; });
