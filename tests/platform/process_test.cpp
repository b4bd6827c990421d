/*
 * Checks what the platform layer tells about processes, mostly against facts this test can get by
 * itself: its own ids, sockets it bound and sleeping children it started. The list tests compare
 * single lookups with the full list, and the Process tests follow a child through running, ended
 * but unreaped, and reaped. Those three states give different answers, so the order of terminate,
 * wait and exitCode matters in them.
 */
#include "qx/platform/process.h"
#include "qx/platform/spawn.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <unistd.h>

using namespace qx::platform;

namespace {

// Thirty seconds outlasts the waits in these tests, so a child that ends early was ended by the
// test. The code starts at 1 so that success has to be written by spawn and cannot be left over.
Process startSleep(const char* seconds = "30")
{
    ErrorCode code = 1;
    Process child = spawn({"/bin/sleep", {seconds}}, &code);
    EXPECT_EQ(code, error::success);
    return child;
}

} // namespace

TEST(ProcessList, ShowsThisProcessWithItsFacts)
{
    auto list = listProcesses();
    auto self = std::find_if(list.begin(), list.end(), [](const ProcessInfo& p) { return p.id == currentProcessId(); });
    ASSERT_NE(self, list.end());
    EXPECT_EQ(self->name, "platform_test");
    EXPECT_EQ(self->parentId, static_cast<ProcessId>(::getppid()));
    // The working set is compared in bytes: more than 1 MiB.
    EXPECT_GT(self->workingSet, 1024u * 1024u);
    EXPECT_NE(self->startTime, 0u);
    // The list and the single lookup must give exactly the same number, since openChecked tells
    // processes apart by it.
    EXPECT_EQ(self->startTime, processStartTime(currentProcessId()));
    EXPECT_EQ(self->userId, ::getuid());
    EXPECT_FALSE(self->kernelThread);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), [](auto& a, auto& b) { return a.id < b.id; }));
}

TEST(ProcessList, StartTimesAreFileTimesAndOrderChildrenAfterParents)
{
    Process child = startSleep();
    std::uint64_t parent = processStartTime(currentProcessId());
    // FILETIME of a date after 2020 and not in the future.
    auto now = std::chrono::system_clock::now().time_since_epoch();
    // A FILETIME counts 100 ns steps from 1601. The Unix time gets the 11,644,473,600 seconds
    // between 1601 and 1970 added, then is multiplied by 10,000,000 steps a second.
    std::uint64_t nowFileTime
        = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count() + 11'644'473'600)
        * 10'000'000;
    // 2020-01-01 is Unix time 1,577,836,800; with the offset that is 13,222,310,400 seconds, or
    // 132,223,104,000,000,000 steps.
    EXPECT_GT(parent, 132'223'104'000'000'000u);
    // The current time was cut to whole seconds, so a child just started may seem to lie ahead of
    // it; 20,000,000 steps allow two seconds.
    EXPECT_LE(child.startTime(), nowFileTime + 20'000'000);
    EXPECT_GE(child.startTime(), parent);
    // Started as /bin/sleep but reported under /usr/bin: the path is that of the file behind the
    // links, which holds where /bin leads to /usr/bin.
    EXPECT_EQ(processImagePath(child.id()), "/usr/bin/sleep");
    child.terminate();
    child.wait(5000);
}

TEST(ProcessList, InitIsCriticalAndKernelThreadsAreKnown)
{
    EXPECT_TRUE(isCriticalProcess(1));
    EXPECT_FALSE(isCriticalProcess(currentProcessId()));
    EXPECT_FALSE(isKernelThread(currentProcessId()));
    auto list = listProcesses();
    for (const auto& p : list) {
        // Where the list shows no kernel threads, as in many containers, this loop checks nothing
        // and the test still passes.
        if (p.kernelThread) {
            EXPECT_TRUE(isKernelThread(p.id)) << p.id;
            EXPECT_TRUE(processImagePath(p.id).empty());
            EXPECT_FALSE(p.name.empty());
        }
    }
}

TEST(ProcessList, NameAndSessionOfOneProcess)
{
    EXPECT_EQ(processName(currentProcessId()), "platform_test");
    EXPECT_EQ(processSession(currentProcessId()), static_cast<ProcessId>(::getsid(0)));
    // Four billion fits the 32-bit id but is far above the highest pid Linux gives out, so it
    // names no process.
    EXPECT_EQ(processName(4'000'000'000u), "");
    EXPECT_EQ(processSession(4'000'000'000u), 0u);
}

TEST(ProcessList, HoldersOfListeningUnixSocketsByPathOrAbstractName)
{
    char folder[] = "/tmp/quillet-sockets-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/listening";
    const std::string idle = std::string(folder) + "/bound only";
    const std::string abstract = "quillet-test-" + std::to_string(::getpid());
    // Binds a Unix socket and returns its descriptor, which the caller closes. An abstract name
    // starts after a zero byte, hence the shift by one. The length passed is exact because each
    // byte within it, zeros too, counts as part of an abstract name.
    const auto bound = [](const std::string& name, bool isAbstract, bool listening) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + (isAbstract ? 1 : 0), name.data(), name.size());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + name.size() + (isAbstract ? 1 : 0));
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), length), 0) << name;
        if (listening) {
            EXPECT_EQ(::listen(fd, 1), 0);
        }
        return fd;
    };
    // Two sockets listen and the third is only bound, so of the four addresses asked for below
    // just two have a holder.
    const int sockets[] = {bound(path, false, true), bound(abstract, true, true), bound(idle, false, false)};

    auto holders = listeningSocketHolders({path, "@" + abstract, idle, "/no/such/socket"});
    // Sorting makes the order known: '/' comes before '@', so the path is first and the abstract
    // name second.
    std::sort(holders.begin(), holders.end(), [](auto& a, auto& b) { return a.address < b.address; });
    ASSERT_EQ(holders.size(), 2u);
    EXPECT_EQ(holders[0].address, path);
    EXPECT_EQ(holders[0].id, currentProcessId());
    EXPECT_EQ(holders[1].address, "@" + abstract);
    EXPECT_EQ(holders[1].id, currentProcessId());
    EXPECT_TRUE(listeningSocketHolders({}).empty());
    for (int fd : sockets)
        ::close(fd);
    EXPECT_TRUE(listeningSocketHolders({path}).empty()) << "closed, though its file stays";
    ::unlink(path.c_str());
    ::unlink(idle.c_str());
    ::rmdir(folder);
}

TEST(ProcessList, SignalPermission)
{
    EXPECT_EQ(signalPermission(currentProcessId()), error::success);
    EXPECT_EQ(signalPermission(0), error::invalidParameter);
    EXPECT_EQ(signalPermission(4'000'000'000u), error::invalidParameter);
    // Process 1 belongs to root, so the expected answer depends on who runs the test.
    EXPECT_EQ(signalPermission(1), callerIsPrivileged() ? error::success : error::accessDenied);
}

TEST(Process, OpenedProcessWaitsAndEnds)
{
    Process child = startSleep();
    ErrorCode code = 1;
    Process other = Process::open(child.id(), &code);
    ASSERT_EQ(code, error::success);
    EXPECT_EQ(other.startTime(), child.startTime());
    EXPECT_FALSE(other.hasExited());
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(other.wait(100));
    // A wait that times out must have lasted its full 100 ms, not returned early.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(100));
    EXPECT_FALSE(child.exitCode().has_value());
    EXPECT_EQ(other.terminate(), error::success);
    EXPECT_TRUE(other.wait(5000));
    EXPECT_TRUE(child.hasExited());
    // Only the parent reaps; a process that is not our child has no exit code here.
    EXPECT_EQ(child.exitCode(), 128u + 9u);
    // The first call reaped the child, so the second can only repeat a remembered code. 128 + 9
    // stands for an end by SIGKILL, which is signal 9.
    EXPECT_EQ(child.exitCode(), 128u + 9u);
    EXPECT_FALSE(Process::open(currentProcessId()).exitCode().has_value());
}

TEST(Process, OpenCheckedRefusesAnotherStartTimeOrAGoneProcess)
{
    Process child = startSleep();
    ErrorCode code = 1;
    EXPECT_TRUE(Process::openChecked(child.id(), child.startTime(), &code).isOpen());
    EXPECT_EQ(code, error::success);
    // A start time off by one step plays the part of a pid that now belongs to another process.
    EXPECT_FALSE(Process::openChecked(child.id(), child.startTime() + 1, &code).isOpen());
    EXPECT_EQ(code, error::invalidParameter);
    EXPECT_FALSE(child.hasExited());

    child.terminate();
    child.wait(5000);
    ProcessId gone = child.id();
    child.exitCode(); // reaped: the pid names nothing now
    EXPECT_FALSE(Process::open(gone, &code).isOpen());
    EXPECT_EQ(code, error::invalidParameter);
    EXPECT_FALSE(Process::open(0, &code).isOpen());
    EXPECT_EQ(code, error::invalidParameter);
}

TEST(Process, EndedButUnreapedChildCountsAsExited)
{
    Process child = startSleep();
    Process viewer = Process::open(child.id());
    child.terminate();
    // The wait goes through the viewer and child.exitCode() is not called in this test, so the
    // child stays a zombie for the checks below.
    EXPECT_TRUE(viewer.wait(5000));
    // A zombie is no live process: the list leaves it out and opening it sees no start.
    auto list = listProcesses();
    EXPECT_TRUE(std::none_of(list.begin(), list.end(), [&](const ProcessInfo& p) { return p.id == child.id(); }));
    Process late = Process::open(child.id());
    EXPECT_TRUE(late.hasExited());
    EXPECT_EQ(late.startTime(), 0u);
    EXPECT_EQ(late.terminate(), error::success); // a zombie still takes signals
}
