/*
 * Runs flameshot for the comparison: a private session bus first, then the daemon on it, then one
 * client for each press seen on the ScreenWatch connection. The pieces find each other through
 * environment variables set in this process, so the bus address must be in place before anything
 * that needs it is spawned. Peer owns all the processes and ends them in reverse order.
 */
#include "bench/overlay/peer.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qx::bench {

using namespace std::chrono_literals;

// Takes the arguments by value because argv needs writable strings that live until the spawn
// returns. The program is looked up on PATH.
pid_t spawn(std::vector<std::string> args, int outputTo)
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
    // Lets callers pass the 0 of a failed spawn; kill with pid 0 would signal this whole process
    // group.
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

namespace {

// A session bus of its own: `flameshot gui` reaches its daemon over it.
pid_t startBus()
{
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    const pid_t pid = spawn({"dbus-daemon", "--session", "--nofork", "--print-address=1"}, fds[1]);
    // Only the bus may hold the write end now, so the read below ends if it exits without printing
    // an address.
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
    // Inherited by everything spawned from here on, the daemon and each `flameshot gui` included.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    return pid;
}

} // namespace

Peer::Peer(ScreenWatch& screen)
    : screen_(screen)
{
    setenv("HOME", home_.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    bus_ = startBus();
    daemon_ = bus_ ? spawn({"flameshot"}) : 0;
    if (!daemon_)
        std::fprintf(stderr, "flameshot's daemon did not start\n");
    else if (!screen.grabCtrlAlt('f'))
        std::fprintf(stderr, "Ctrl+Alt+F is taken\n");
    else
        ready_ = true;
    std::this_thread::sleep_for(1s); // the daemon takes its name on the bus
}

Peer::~Peer()
{
    // Clients before the daemon and the daemon before the bus, so none loses what it talks to
    // while it is still running.
    for (pid_t client : clients_)
        end(client);
    end(daemon_);
    end(bus_);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void Peer::onPress()
{
    // When no press arrives within 5 s nothing is started, and the caller's timing finds no
    // change.
    if (screen_.pressed(5s))
        clients_.push_back(spawn({"flameshot", "gui"}));
}

} // namespace qx::bench
