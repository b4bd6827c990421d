/*
 * Runs a program with a controlled environment, gathers its standard output and error until both
 * streams end or a deadline passes, and folds the way it ended into one number. Each stream is a
 * pipe or a pseudo-terminal, as the options ask. The parent closes its write ends right after the
 * spawn, since a write end left open would keep the end of the stream from arriving. A scratch
 * folder, removed by its destructor, gives tests a place for files.
 */
#include "tests/cli/qx_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace qx::test {

namespace {

struct Channel {
    int read = -1;
    int write = -1;
    bool terminal = false;
};

Channel openChannel(bool terminal)
{
    Channel channel;
    channel.terminal = terminal;
    int fds[2];
    if (terminal) {
        struct termios raw { };
        // Raw mode turns off output processing, which would otherwise put a carriage return before
        // each newline in the captured text.
        cfmakeraw(&raw);
        struct winsize size { };
        // A fixed size keeps output that depends on the terminal width the same on every machine.
        size.ws_col = 100;
        size.ws_row = 40;
        if (::openpty(&fds[0], &fds[1], nullptr, &raw, &size) != 0)
            throw std::runtime_error("openpty failed");
    } else if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    // pipe2 has already marked both ends close-on-exec, but openpty has not, so the read end is
    // marked below to keep it out of the child.
    channel.read = fds[0];
    channel.write = fds[1];
    ::fcntl(channel.read, F_SETFD, FD_CLOEXEC);
    return channel;
}

} // namespace

std::string qxPath()
{
    const char* bin = std::getenv("QUILLET_BIN_DIR");
    return std::string(bin ? bin : ".") + "/qx";
}

QxResult runProgram(const std::string& path, const std::vector<std::string>& args, const QxOptions& options)
{
    // Built from nothing, so other variables of the calling shell cannot change results. Later
    // steps win: inherited names, fixed values, options.env, and finally unset, which removes a
    // name even if options.env set it.
    std::map<std::string, std::string> env;
    for (const char* name : {"PATH", "QUILLET_BIN_DIR", "QUILLET_SOURCE_DIR", "XDG_RUNTIME_DIR"}) {
        if (const char* value = std::getenv(name))
            env[name] = value;
    }
    env["LANG"] = "C.UTF-8";
    env["HOME"] = "/nonexistent";
    env["QX_SETTINGS"] = "/nonexistent/Quillet.ini";
    env["QX_LANG"] = "en";
    for (const auto& [name, value] : options.env)
        env[name] = value;
    for (const std::string& name : options.unset)
        env.erase(name);
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : env)
        envStrings.push_back(name + "=" + value);
    // The pointers refer into envStrings, which must not grow from here on, because reallocation
    // could move the text.
    std::vector<char*> envp;
    for (std::string& entry : envStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{path};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argStrings)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    Channel out = openChannel(options.outTerminal);
    Channel err = openChannel(options.errTerminal);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // With an output file the channel is not attached to descriptor 1, so result.out stays empty.
    if (options.outFile.empty())
        posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, options.outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals survive exec. Clearing the mask and restoring SIGPIPE and SIGINT
    // stops the child from inheriting the test runner's choices.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGINT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out.write);
    ::close(err.write);
    // posix_spawn returns the error number instead of setting errno.
    if (spawned != 0)
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(spawned));
    // The child has not been reaped yet, so its pid is still valid for sending signals. Time spent
    // in this callback does not count towards the deadline, which is set afterwards.
    if (options.started)
        options.started(pid);

    QxResult result;
    struct pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
    bool killed = false;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            // A closed stream has descriptor -1, which poll ignores. POLLHUP has to count as
            // readable because a closed writer may raise nothing else.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            // On Linux a terminal whose other side has closed fails with EIO instead of returning
            // 0, so any error but EINTR also ends the stream.
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& fd : fds) {
        if (fd.fd >= 0)
            ::close(fd.fd);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Checked first, so that a timeout gives -2 and not the 137 (128 + 9) of a SIGKILL sent by
    // someone else.
    if (killed)
        result.exitCode = -2;
    else if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    else
        result.exitCode = 128 + WTERMSIG(status);
    return result;
}

QxResult runQx(const std::vector<std::string>& args, const QxOptions& options)
{
    return runProgram(qxPath(), args, options);
}

ScratchFolder::ScratchFolder()
{
    // mkdtemp replaces the X characters in place, so it needs a writable string, which then holds
    // the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "qx-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The overload with an error code reports failure without throwing, as a destructor must not
    // throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::write(const std::string& name, const std::string& bytes) const
{
    // The name may contain folders: for a/b.txt, a is created first.
    std::filesystem::create_directories(std::filesystem::path(file(name)).parent_path());
    std::ofstream(file(name), std::ios::binary) << bytes;
}

} // namespace qx::test
