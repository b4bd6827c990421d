#include "bench/overlay/side_by_side.h"

#include "bench/overlay/our_plugin.h"
#include "bench/overlay/screen_watch.h"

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
using namespace qx::bench;

constexpr int rounds = 11;
constexpr Fingers person{"a person's press", false, 120ms};
constexpr auto between = 2000ms; // a person's captures are seconds apart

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
    double first = 0; // the first press after start-up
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
    explicit Peer(ScreenWatch& screen)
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
    ScreenWatch& screen_;
    qx::testhost::TempFolder home_;
    pid_t bus_ = 0;
    pid_t daemon_ = 0;
    std::vector<pid_t> clients_;
    bool ready_ = false;
};

// The first press after start-up, kept apart, then `rounds` warm ones,
// taking turns.
bool measure(ScreenWatch& screen, const std::vector<Contestant*>& contestants)
{
    const std::vector<std::uint8_t> desktop = screen.sample();
    for (int i = 0; i <= rounds; ++i) {
        for (Contestant* c : contestants) {
            const std::optional<double> ms = screen.timePress(c->letter, person, c->onPress);
            if (!ms) {
                std::fprintf(stderr, "side by side: nothing showed after %s's key\n", c->name);
                return false;
            }
            if (i > 0)
                c->figures.ms.push_back(*ms);
            else
                c->first = *ms;
            if (!screen.closeWithEscape(desktop)) {
                std::fprintf(stderr, "side by side: Escape did not close %s's capture\n", c->name);
                return false;
            }
            std::this_thread::sleep_for(between);
        }
    }
    return true;
}

void print(const Contestant& c)
{
    const Figures& f = c.figures;
    const auto [low, high] = std::minmax_element(f.ms.begin(), f.ms.end());
    std::printf("  %-10s %6.0f ms  (min %.0f, max %.0f; each:", c.name, f.median(), *low, *high);
    for (double ms : f.ms)
        std::printf(" %.0f", ms);
    std::printf(")\n  %-10s %6.0f ms  the first press after start-up\n", "", c.first);
}

} // namespace

int runSideBySide()
{
    ScreenWatch screen;
    screen.paint(0x5a7fa6);
    std::printf("side by side, Ctrl+Alt+key to the first changed pixel, median of %d warm presses each and the first:\n", rounds);
    // One after the other, each alone on the machine: neither's idle work
    // falls into the other's presses.
    Contestant plugin{"ours", 'a', {}, {}};
    {
        OurPlugin ours;
        if (!ours.ready())
            return 1;
        if (!measure(screen, {&plugin})) {
            std::fprintf(stderr, "%s\n", ours.log().c_str());
            return 1;
        }
    }
    print(plugin);
    if (!peerInstalled()) {
        std::printf("  flameshot is not installed (Debian's flameshot); no ratio\n");
        return 0;
    }
    Peer peer(screen);
    Contestant flameshot{"flameshot", 'f', [&] { peer.onPress(); }, {}};
    if (!peer.ready() || !measure(screen, {&flameshot}))
        return 1;
    print(flameshot);
    std::printf("  ratio      %6.2f  (ours / flameshot)\n", plugin.figures.median() / flameshot.figures.median());
    std::printf("  first      %6.2f  (ours / flameshot, the first press after start-up)\n",
        flameshot.first > 0 ? plugin.first / flameshot.first : 0.0);
    return 0;
}
