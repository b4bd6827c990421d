#include "bench/overlay/side_by_side.h"

#include "tests/capture/shell/x_keys.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int rounds = 11;
constexpr auto holdFor = 120ms; // the letter's time down, as a person presses
constexpr auto between = 2000ms; // a person's captures are seconds apart
constexpr xcb_keysym_t controlL = XKeys::controlL, altL = XKeys::altL, escape = 0xff1b;

// The bench's own client of the X server: presses keys through XTest and
// reads thin strips of the screen to see when anything on it changes.
class Screen : public XKeys {
public:
    Screen()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        width_ = screen->width_in_pixels;
        height_ = screen->height_in_pixels;
    }

    // A desktop of one colour, the pointer in its middle.
    void paint(std::uint32_t pixel)
    {
        xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXEL, &pixel);
        xcb_clear_area(c_, 0, root_, 0, 0, 0, 0);
        xcb_warp_pointer(c_, XCB_NONE, root_, 0, 0, 0, 0, std::int16_t(width_ / 2), std::int16_t(height_ / 2));
        sync();
    }

    // The screen's edges and its middle row and column.
    std::vector<std::uint8_t> sample()
    {
        const int w = width_, h = height_;
        const int strips[][4]
            = {{0, 0, w, 1}, {0, h / 2, w, 1}, {0, h - 1, w, 1}, {0, 0, 1, h}, {w / 2, 0, 1, h}, {w - 1, 0, 1, h}};
        std::vector<xcb_get_image_cookie_t> cookies;
        for (const auto& s : strips)
            cookies.push_back(xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, std::int16_t(s[0]),
                std::int16_t(s[1]), std::uint16_t(s[2]), std::uint16_t(s[3]), ~0u));
        std::vector<std::uint8_t> pixels;
        for (xcb_get_image_cookie_t cookie : cookies) {
            xcb_get_image_reply_t* reply = xcb_get_image_reply(c_, cookie, nullptr);
            if (!reply)
                continue;
            const std::uint8_t* data = xcb_get_image_data(reply);
            pixels.insert(pixels.end(), data, data + xcb_get_image_data_length(reply));
            std::free(reply);
        }
        return pixels;
    }

    void key(xcb_keysym_t keysym, bool down) { send(down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keysym); }

    // Holds Ctrl+Alt+letter for this client, as a hotkey daemon does.
    bool grabCtrlAlt(xcb_keysym_t letter) { return grab(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1, letter); }

    // Waits for a press of a key this client grabbed.
    bool pressed(std::chrono::milliseconds within)
    {
        const auto deadline = Clock::now() + within;
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                const bool press = (event->response_type & 0x7f) == XCB_KEY_PRESS;
                std::free(event);
                if (press)
                    return true;
            }
            std::this_thread::sleep_for(1ms); // polls the connection
        }
        return false;
    }

private:
    int width_ = 0, height_ = 0;
};

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Ctrl+Alt+letter pressed as a person presses it; the time from the
// letter's press to the first changed pixel, empty when nothing changed.
// `onPress` runs right after the press (a hotkey daemon's part).
std::optional<double> timePress(Screen& screen, xcb_keysym_t letter, const std::function<void()>& onPress)
{
    const std::vector<std::uint8_t> before = screen.sample();
    screen.key(controlL, true);
    screen.key(altL, true);
    const Clock::time_point pressedAt = Clock::now();
    screen.key(letter, true);
    if (onPress)
        onPress();
    bool released = false;
    const auto release = [&] {
        screen.key(letter, false);
        screen.key(altL, false);
        screen.key(controlL, false);
        released = true;
    };
    std::optional<double> ms;
    while (Clock::now() - pressedAt < 10s) {
        if (!released && Clock::now() - pressedAt >= holdFor)
            release();
        if (screen.sample() != before) {
            ms = msBetween(pressedAt, Clock::now());
            break;
        }
        std::this_thread::sleep_for(1ms); // polls the screen
    }
    if (!released) {
        std::this_thread::sleep_until(pressedAt + holdFor);
        release();
    }
    return ms;
}

// Escape until the screen shows what it showed before.
bool closeWithEscape(Screen& screen, const std::vector<std::uint8_t>& desktop)
{
    for (int tries = 0; tries < 5; ++tries) {
        std::this_thread::sleep_for(300ms); // the capture takes the keyboard
        screen.type({escape});
        const auto deadline = Clock::now() + 1s;
        while (Clock::now() < deadline) {
            if (screen.sample() == desktop)
                return true;
            std::this_thread::sleep_for(5ms); // polls the screen
        }
    }
    return false;
}

struct Figures {
    std::vector<double> ms;
    double median() const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
    }
};

// A program that captures on Ctrl+Alt+letter, ready to be pressed.
struct Contestant {
    const char* name;
    xcb_keysym_t letter;
    std::function<void()> onPress; // runs right after the press: a hotkey daemon's part
    Figures figures;
};

// The plug-in through its launcher under the stand-in host, with its own hotkey.
class Ours {
public:
    Ours()
    {
        using namespace qx::testhost;
        std::ofstream(data_ / "capture.ini") << "[Capture]\nHotkey=Ctrl+Alt+A\n";
        auto options = StandInHost::launcher("QuilletCapture", hostFolder_.path());
        options.environment["HOME"] = home_.path();
        host_ = std::make_unique<StandInHost>(std::move(options));
        host_->answerTool("register_hotkeys", ToolAnswer::ok(json::Object{}));
        ready_ = host_->initialize({{"dataDir", data_.path()}, {"locale", "zh"},
                     {"capabilities", json::Object{{"hostHotkeys", false}}}})
            && host_->waitNotification("quillet/hotkeys", 30s) && host_->process().waitForLog("warmed in", 30s);
        if (!ready_)
            std::fprintf(stderr, "side by side: the plug-in did not start\n%s\n", log().c_str());
    }
    ~Ours()
    {
        host_->process().closeInput();
        host_->process().waitExit(10s);
    }
    bool ready() const { return ready_; }
    std::string log() const { return host_->process().fullLog(1s); }

private:
    qx::testhost::HostFolder hostFolder_;
    qx::testhost::TempFolder home_, data_;
    std::unique_ptr<qx::testhost::StandInHost> host_;
    bool ready_ = false;
};

pid_t spawn(std::vector<std::string> args, int outputTo = -1)
{
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outputTo >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputTo, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : 0;
}

void end(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

bool peerInstalled()
{
    const pid_t pid = spawn({"flameshot", "--version"});
    int status = 1;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A session bus of its own: `flameshot gui` reaches its daemon over it.
pid_t startBus()
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    const pid_t pid = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, fds[1]);
    close(fds[1]);
    std::string address;
    char ch = 0;
    while (pid > 0 && read(fds[0], &ch, 1) == 1 && ch != '\n')
        address += ch;
    close(fds[0]);
    if (address.empty()) {
        end(pid);
        return 0;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    return pid;
}

// flameshot's daemon on a session bus of its own, and `flameshot gui` started
// at each press of Ctrl+Alt+F, which the bench holds as a hotkey daemon does.
class Peer {
public:
    explicit Peer(Screen& screen)
        : screen_(screen)
    {
        setenv("HOME", home_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        bus_ = startBus();
        daemon_ = bus_ ? spawn({"flameshot"}) : 0;
        if (!daemon_)
            std::fprintf(stderr, "side by side: flameshot's daemon did not start\n");
        else if (!screen.grabCtrlAlt('f'))
            std::fprintf(stderr, "side by side: Ctrl+Alt+F is taken\n");
        else
            ready_ = true;
        std::this_thread::sleep_for(1s); // the daemon takes its name on the bus
    }
    ~Peer()
    {
        for (pid_t client : clients_)
            end(client);
        end(daemon_);
        end(bus_);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    bool ready() const { return ready_; }
    void onPress()
    {
        if (screen_.pressed(5s))
            clients_.push_back(spawn({"flameshot", "gui"}));
    }

private:
    Screen& screen_;
    qx::testhost::TempFolder home_;
    pid_t bus_ = 0;
    pid_t daemon_ = 0;
    std::vector<pid_t> clients_;
    bool ready_ = false;
};

// One untimed press each (the first after start-up), then `rounds` timed
// ones, taking turns.
bool measure(Screen& screen, const std::vector<Contestant*>& contestants)
{
    const std::vector<std::uint8_t> desktop = screen.sample();
    for (int i = 0; i <= rounds; ++i) {
        for (Contestant* c : contestants) {
            const std::optional<double> ms = timePress(screen, c->letter, c->onPress);
            if (!ms) {
                std::fprintf(stderr, "side by side: nothing showed after %s's key\n", c->name);
                return false;
            }
            if (i > 0)
                c->figures.ms.push_back(*ms);
            if (!closeWithEscape(screen, desktop)) {
                std::fprintf(stderr, "side by side: Escape did not close %s's capture\n", c->name);
                return false;
            }
            std::this_thread::sleep_for(between);
        }
    }
    return true;
}

void print(const char* name, const Figures& f)
{
    const auto [low, high] = std::minmax_element(f.ms.begin(), f.ms.end());
    std::printf("  %-10s %6.0f ms  (min %.0f, max %.0f)\n", name, f.median(), *low, *high);
}

} // namespace

int runSideBySide()
{
    Screen screen;
    screen.paint(0x5a7fa6);
    std::printf("side by side, Ctrl+Alt+key to the first changed pixel, median of %d warm presses each:\n", rounds);
    // One after the other, each alone on the machine: neither's idle work
    // falls into the other's presses.
    Contestant plugin{"ours", 'a', {}, {}};
    {
        Ours ours;
        if (!ours.ready())
            return 1;
        if (!measure(screen, {&plugin})) {
            std::fprintf(stderr, "%s\n", ours.log().c_str());
            return 1;
        }
    }
    print(plugin.name, plugin.figures);
    if (!peerInstalled()) {
        std::printf("  flameshot is not installed (Debian's flameshot); no ratio\n");
        return 0;
    }
    Peer peer(screen);
    Contestant flameshot{"flameshot", 'f', [&] { peer.onPress(); }, {}};
    if (!peer.ready() || !measure(screen, {&flameshot}))
        return 1;
    print(flameshot.name, flameshot.figures);
    std::printf("  ratio      %6.2f  (ours / flameshot)\n", plugin.figures.median() / flameshot.figures.median());
    return 0;
}
