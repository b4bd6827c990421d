/*
 * Starts small system programs through spawn and judges the result by what they print, how they
 * exit and what /proc says about them. Most checks go through outputOf, which puts the child's
 * standard output on a pipe, reads it to the end and then collects the exit code. The cases cover
 * arguments, refused programs, descriptors, signals, environment, working folder, sessions and
 * groups.
 */
#include "qx/platform/spawn.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace qx::platform;

namespace {

// Runs the request with its standard output on a pipe; gives what it wrote.
std::string outputOf(SpawnRequest request, std::uint32_t* exitCodeOut = nullptr)
{
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    // Both pipe ends are close-on-exec, so the child should hold the write end as descriptor 1 and
    // nowhere else.
    request.descriptors.push_back({1, fds[1]});
    ErrorCode code = 1;
    Process child = spawn(request, &code);
    ::close(fds[1]);
    EXPECT_EQ(code, error::success);
    std::string text;
    char buffer[4096];
    ssize_t n;
    // End of file comes once no write end is open, which is why the parent closes its own copy
    // first. Reading before waiting keeps a child with much output from blocking on a full pipe.
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    EXPECT_TRUE(child.wait(5000));
    auto exitCode = child.exitCode();
    EXPECT_TRUE(exitCode.has_value());
    // Without an exit code the caller's variable keeps its old value.
    if (exitCodeOut && exitCode)
        *exitCodeOut = *exitCode;
    return text;
}

std::string statusLine(const std::string& status, const std::string& key)
{
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 matches at the start of the line and nowhere else. No match gives
        // an empty string.
        if (line.rfind(key, 0) == 0)
            return line;
    }
    return {};
}

} // namespace

TEST(Spawn, ArgumentsReachTheProgramVerbatimWithoutAShell)
{
    // echo joins its arguments with one space, so the two spaces in "a  b" survive just when it
    // arrives as a single argument.
    EXPECT_EQ(outputOf({"/bin/echo", {"$HOME;", "a  b", "`id`"}}), "$HOME; a  b `id`\n");
}

TEST(Spawn, RefusesRelativeOrMissingPrograms)
{
    // The last case exists but has no execute permission, which must be told apart from a missing
    // file.
    struct Case {
        const char* program;
        ErrorCode expected;
    } cases[] = {
        {"echo", error::invalidParameter},
        {"", error::invalidParameter},
        {"/nonexistent/program", error::fileNotFound},
        {"/proc/self/status", error::accessDenied},
    };
    for (const auto& c : cases) {
        ErrorCode code = 0;
        Process process = spawn({c.program}, &code);
        EXPECT_FALSE(process.isOpen()) << c.program;
        EXPECT_EQ(code, c.expected) << c.program;
    }
}

TEST(Spawn, ExitCodesOfChildren)
{
    std::uint32_t exitCode = 99;
    outputOf({"/bin/false"}, &exitCode);
    EXPECT_EQ(exitCode, 1u);
    outputOf({"/bin/true"}, &exitCode);
    EXPECT_EQ(exitCode, 0u);
}

TEST(Spawn, ChildGetsOnlyTheChosenDescriptors)
{
    char strayName[] = "/tmp/qx-spawn-stray-XXXXXX";
    // mkstemp sets no close-on-exec flag, so this descriptor would show up in the child unless
    // spawn shuts it out.
    int stray = ::mkstemp(strayName); // inheritable on purpose
    int passed = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(stray, 0);
    ASSERT_GE(passed, 0);
    SpawnRequest request("/bin/ls", {"-l", "/proc/self/fd"});
    request.descriptors = {{7, passed}};
    std::string listing = outputOf(request);
    ::close(stray);
    ::unlink(strayName);
    ::close(passed);
    // The leading space keeps a number such as 17 from matching.
    EXPECT_NE(listing.find(" 7 -> /dev/zero"), std::string::npos) << listing;
    EXPECT_EQ(listing.find(strayName), std::string::npos) << listing;
    // Nobody asked for descriptor 0, so it has to be on /dev/null.
    EXPECT_NE(listing.find(" 0 -> /dev/null"), std::string::npos) << listing;
}

TEST(Spawn, SwappedDescriptorsLandWhereAsked)
{
    int toOut[2], toErr[2];
    ASSERT_EQ(::pipe2(toOut, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(toErr, O_CLOEXEC), 0);
    // The program's output goes to our "error" pipe and its errors to the other.
    SpawnRequest request("/bin/ls", {"/", "/nonexistent"});
    request.descriptors = {{1, toErr[1]}, {2, toOut[1]}};
    Process child = spawn(request);
    ::close(toOut[1]);
    ::close(toErr[1]);
    ASSERT_TRUE(child.isOpen());
    auto drain = [](int fd) {
        std::string text;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        ::close(fd);
        return text;
    };
    // The complaint about the missing folder arrives through toOut, the listing of / through
    // toErr. Draining one after the other relies on the listing fitting in the pipe's buffer.
    std::string errors = drain(toOut[0]);
    std::string output = drain(toErr[0]);
    EXPECT_NE(errors.find("nonexistent"), std::string::npos);
    EXPECT_NE(output.find("proc"), std::string::npos);
    child.wait(5000);
}

TEST(Spawn, ChildStartsWithDefaultSignals)
{
    // An ignored signal stays ignored across exec, so the child would inherit this unless spawn
    // resets it.
    std::signal(SIGPIPE, SIG_IGN);
    std::string status = outputOf({"/bin/cat", {"/proc/self/status"}});
    // The C library keeps two signals of its own out of reach; SIGPIPE is bit 12.
    std::string ignored = statusLine(status, "SigIgn:");
    ASSERT_FALSE(ignored.empty());
    // "SigIgn:" and its tab take 8 characters, and the rest is a hexadecimal mask where signal n
    // is bit n-1. The constant clears bits 31 and 32, signals 32 and 33; an ignored SIGPIPE would
    // leave 0x1000.
    EXPECT_EQ(std::stoull(ignored.substr(8), nullptr, 16) & ~0x180000000ull, 0u) << ignored;
    EXPECT_EQ(statusLine(status, "SigBlk:"), "SigBlk:\t0000000000000000");
}

TEST(Spawn, EnvironmentAndWorkingFolderAsGiven)
{
    SpawnRequest env("/usr/bin/env");
    env.environment = std::vector<std::string>{"A=1", "B=two"};
    EXPECT_EQ(outputOf(env), "A=1\nB=two\n");
    SpawnRequest pwd("/bin/pwd");
    pwd.workingFolder = "/tmp";
    EXPECT_EQ(outputOf(pwd), "/tmp\n");

    ::setenv("QX_SPAWN_TEST", "old", 1);
    env.environment = environmentWith({{"QX_SPAWN_TEST", "new"}, {"QX_SPAWN_ADDED", "x"}});
    std::string printed = outputOf(env);
    // The newlines on both sides demand a whole line, so the new value must stand there exactly.
    EXPECT_NE(printed.find("\nQX_SPAWN_TEST=new\n"), std::string::npos);
    EXPECT_EQ(printed.find("QX_SPAWN_TEST=old"), std::string::npos);
    EXPECT_NE(printed.find("QX_SPAWN_ADDED=x"), std::string::npos);
    ::unsetenv("QX_SPAWN_TEST");
}

TEST(Spawn, DetachedChildLeadsItsOwnSessionAndGroupChildItsGroup)
{
    auto sessionAndGroup = [](ProcessId id) {
        std::ifstream stat("/proc/" + std::to_string(id) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The program name in parentheses may itself hold spaces or parentheses, so the fields are
        // counted from the last ")".
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string state, parent, group, session;
        fields >> state >> parent >> group >> session;
        return std::make_pair(std::stoul(session), std::stoul(group));
    };
    SpawnRequest request("/bin/sleep", {"10"});
    request.detached = true;
    Process detached = spawn(request);
    request.detached = false;
    request.newProcessGroup = true;
    Process grouped = spawn(request);
    ASSERT_TRUE(detached.isOpen());
    ASSERT_TRUE(grouped.isOpen());
    auto detachedIds = sessionAndGroup(detached.id());
    // A session leader's session and group ids both equal its own process id.
    EXPECT_EQ(detachedIds.first, detached.id());
    EXPECT_EQ(detachedIds.second, detached.id());
    auto [session, group] = sessionAndGroup(grouped.id());
    EXPECT_EQ(group, grouped.id());
    EXPECT_EQ(session, static_cast<unsigned long>(::getsid(0)));
    for (Process* child : {&detached, &grouped}) {
        child->terminate();
        EXPECT_TRUE(child->wait(5000));
        // Death by a signal is reported as 128 plus its number: SIGKILL is 9, so 137.
        EXPECT_EQ(child->exitCode(), 128u + SIGKILL);
    }
}
