/*
 * Checks what a process sets up for itself at start: standard descriptors that were closed end up
 * on /dev/null, a broken pipe gives an error, and the open file limit goes up. The first test
 * calls prepareProcess in forked children, the second starts the real programs through a shell
 * that closes their output. The last two act on the test process itself, so their effects outlast
 * them.
 */
#include "qx/platform/process.h"
#include "qx/platform/spawn.h"
#include "qx/platform/startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string linkTarget(const std::string& path)
{
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    // readlink writes no terminating zero, so its length marks the end. Failure gives an empty
    // string, which matches no expected target.
    return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

} // namespace

TEST(Startup, ClosedStandardDescriptorsAreOpenedOnDevNull)
{
    // Each combination of 0, 1 and 2 closed, in a child of its own.
    for (int closed = 1; closed < 8; ++closed) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int fd = 0; fd <= 2; ++fd) {
                // Bit n stands for descriptor n: mask 5 closes 0 and 2 and leaves 1 open.
                if (closed & (1 << fd))
                    ::close(fd);
            }
            qx::platform::prepareProcess();
            // The exit status carries the findings: bits 0 to 2 name descriptors not on /dev/null,
            // and 8 says a newly opened file landed on 0, 1 or 2. Zero means all is well.
            int wrong = 0;
            for (int fd = 0; fd <= 2; ++fd) {
                if ((closed & (1 << fd)) && linkTarget("/proc/self/fd/" + std::to_string(fd)) != "/dev/null")
                    wrong |= 1 << fd;
            }
            // The next file opened takes a number of its own.
            const int next = ::open("/proc/self/stat", O_RDONLY);
            ::_exit(wrong | (next > 2 ? 0 : 8));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "closed mask " << closed;
    }
}

TEST(Startup, EveryProgramStartedWithoutOutputAndErrorWritesToDevNull)
{
    const std::string bin = std::getenv("QUILLET_BIN_DIR");
    // Gives the updater a live process to watch while it is being checked.
    qx::platform::Process installer = qx::platform::spawn({"/bin/sleep", {"60"}});
    ASSERT_TRUE(installer.isOpen());
    const struct {
        const char* program;
        std::vector<std::string> arguments;
    } programs[] = {
        {"QuilletKill", {}},
        {"QuilletExtract", {"--pipe", "0"}},
        {"QuilletUpdate", {"--watch-setup", "--pid", std::to_string(installer.id()), "--start", "/bin/true"}},
    };
    for (const auto& program : programs) {
        // The extractor's pipe is a socket; the plug-in reads lines from it as from any input.
        int input[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input), 0);
        // A shell closes them, as `program >&- 2>&-` does.
        std::vector<std::string> arguments{"-c", "exec \"$0\" \"$@\" >&- 2>&-", bin + "/" + program.program};
        // With sh -c, the word after the script becomes $0 and the rest "$@". exec keeps the
        // process id, so started.id() goes on to name the program itself.
        arguments.insert(arguments.end(), program.arguments.begin(), program.arguments.end());
        qx::platform::SpawnRequest request("/bin/sh", arguments);
        request.descriptors = {{0, input[0]}};
        qx::platform::Process started = qx::platform::spawn(request);
        ::close(input[0]);
        ASSERT_TRUE(started.isOpen()) << program.program;
        char real[PATH_MAX];
        // /proc shows the resolved path of an executable, so links in the folder's path must be
        // resolved before comparing.
        ASSERT_TRUE(::realpath((bin + "/" + program.program).c_str(), real)) << program.program;
        // Once the shell has become the program, which then opens /dev/null on them.
        const std::string proc = "/proc/" + std::to_string(started.id());
        // Comparing exe first makes sure the descriptors seen belong to the program and not to the
        // shell before it.
        const auto onDevNull = [&] {
            return linkTarget(proc + "/exe") == real && linkTarget(proc + "/fd/1") == "/dev/null"
                && linkTarget(proc + "/fd/2") == "/dev/null";
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Polls until the state is reached, the program ends or ten seconds pass.
        while (!onDevNull() && !started.hasExited() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(onDevNull()) << program.program << ": " << linkTarget(proc + "/fd/1") << ", "
                                 << linkTarget(proc + "/fd/2");
        // input[1] is still open here, so the program has not met the end of its input and should
        // be running.
        EXPECT_FALSE(started.hasExited()) << program.program;
        started.terminate();
        started.wait(5000);
        ::close(input[1]);
    }
    installer.terminate();
    installer.wait(5000);
}

TEST(Startup, WritingToAClosedPipeIsAnErrorNotADeath)
{
    qx::platform::prepareProcess();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    errno = 0;
    // Under SIGPIPE's default action this write would kill the whole test program.
    EXPECT_EQ(::write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    ::close(fds[1]);
}

TEST(Startup, OpenFileLimitIsRaisedWithinTheHardLimitAndNeverLowered)
{
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    const unsigned long now = qx::platform::raiseOpenFileLimit(8192);
    rlimit after{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &after), 0);
    EXPECT_EQ(now, after.rlim_cur);
    EXPECT_GE(after.rlim_cur, before.rlim_cur);
    // With a hard limit of 4096 the goal of 8192 is out of reach, and the soft limit must then
    // equal 4096.
    EXPECT_TRUE(after.rlim_cur >= 8192 || after.rlim_cur == after.rlim_max);
    // A goal below the present limit changes nothing and returns the limit in force.
    EXPECT_EQ(qx::platform::raiseOpenFileLimit(16), now);
}
