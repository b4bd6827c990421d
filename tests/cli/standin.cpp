#include "tests/cli/standin.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace qx::test {

std::string standinPath()
{
    const char* source = std::getenv("QX_STANDIN_HOST");
    return source ? source : "qx_standin_host";
}

bool waitForFile(const std::string& path, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ignored;
        // On failure file_size returns the largest unsigned value, which also passes the "> 0"
        // test, so the error code has to be checked too.
        if (std::filesystem::file_size(path, ignored) > 0 && !ignored)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

HostWorld::HostWorld()
{
    ::mkdir(folder_.file("root").c_str(), 0700);
    setSettings("[Mcp]\nEnabled=1\n");
}

void HostWorld::setSettings(const std::string& ini) const
{
    folder_.write("Quillet.ini", ini);
}

QxOptions HostWorld::options(std::map<std::string, std::string> extra) const
{
    QxOptions options;
    options.env = {{"QX_PLATFORM_ROOT", folder_.file("root")}, {"QX_SETTINGS", folder_.file("Quillet.ini")}};
    // Assignment lets `extra` replace a default: an entry for QX_SETTINGS wins over the world's
    // own settings file.
    for (auto& [name, value] : extra)
        options.env[name] = value;
    return options;
}

StandinHost::StandinHost(
    const HostWorld& world, const std::string& script, std::vector<std::string> flags, const std::string& program)
{
    // The pid and a running number keep the files of several hosts in one world apart, as in
    // "812-1" and "812-2".
    static int serial = 0;
    const std::string tag = std::to_string(::getpid()) + "-" + std::to_string(++serial);
    const std::string scriptPath = world.folder().file("script-" + tag + ".json");
    const std::string ready = world.folder().file("ready-" + tag);
    log_ = world.folder().file("received-" + tag + ".log");
    world.folder().write("script-" + tag + ".json", script);

    std::vector<std::string> args{program, "--script", scriptPath, "--log", log_, "--ready", ready};
    args.insert(args.end(), flags.begin(), flags.end());
    // These pointers borrow from `args`, so nothing may be added to `args` from here on.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings{"QX_PLATFORM_ROOT=" + world.folder().file("root"), "PATH=/usr/bin:/bin"};
    std::vector<char*> envp;
    for (std::string& entry : envStrings)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    if (posix_spawn(&pid_, args[0].c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start the stand-in host");
    if (!waitForFile(ready, 30000))
        throw std::runtime_error("the stand-in host did not come up");
}

StandinHost::~StandinHost()
{
    stop();
}

void StandinHost::stop()
{
    // The reset to -1 makes a second call, such as the destructor's after an explicit stop, do
    // nothing. It also matters because kill with -1 would signal all processes the user may
    // signal.
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::vector<std::string> StandinHost::received() const
{
    std::vector<std::string> lines;
    std::ifstream file(log_);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> StandinHost::waitReceived(std::size_t count, int timeoutMs) const
{
    // On timeout the shorter list is returned without an error, so callers check its size. The log
    // is read at least once, even with a timeout of 0.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto lines = received();
        if (lines.size() >= count || std::chrono::steady_clock::now() >= deadline)
            return lines;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

QuilletProcessLock::QuilletProcessLock()
{
    const std::string path = "/tmp/qx-test-quillet-process-" + std::to_string(::getuid()) + ".lock";
    // A flock belongs to the open file, which a spawned child would share; O_CLOEXEC stops a child
    // from holding the lock after this object is gone.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd_ < 0)
        throw std::runtime_error("cannot open " + path);
    while (::flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR)
            throw std::runtime_error("cannot lock " + path);
}

QuilletProcessLock::~QuilletProcessLock()
{
    ::close(fd_);
}

} // namespace qx::test
