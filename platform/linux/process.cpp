/*
 * Reads process data from /proc and controls single processes through pidfds. readStat parses one
 * stat file into StatFields, on which the listing, name, session and start time functions build.
 * They read afresh on each call, so a process may vanish between two calls and then gives an empty
 * or zero result. Ids are reused, so id and start time together name one process: a Process holds
 * a descriptor for it, and openChecked compares the start time. Waiting and signalling use that
 * descriptor, apart from terminateGroup, which goes by id.
 */
#include "qx/platform/process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

namespace qx::platform {

namespace {

// Straight system calls: this C library's pidfd header lacks C linkage.
int pidfdOpen(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

int pidfdSendSignal(int fd, int signalNumber)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, fd, signalNumber, nullptr, 0));
}

constexpr std::uint64_t ticksPerSecond = 10'000'000; // FILETIME units
constexpr std::uint64_t secondsFrom1601To1970 = 11'644'473'600;
constexpr unsigned kernelThreadFlag = 0x00200000; // PF_KTHREAD

// Reads to the end instead of asking for the size first, because /proc files report a size of 0. A
// file that cannot be opened looks the same to the caller as an empty one.
std::string readSmallFile(const char* path)
{
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// Seconds since 1970 at boot, read once so every start time of a run agrees
// even when the clock is stepped meanwhile.
std::uint64_t bootTime()
{
    static const std::uint64_t value = [] {
        std::string stat = readSmallFile("/proc/stat");
        auto at = stat.find("\nbtime ");
        // The 7 skips the newline, the word btime and the blank. Without that line the boot counts
        // as 1970, and start times still differ by their ticks.
        return at == std::string::npos ? std::uint64_t{0} : std::strtoull(stat.c_str() + at + 7, nullptr, 10);
    }();
    return value;
}

// Turns clock ticks since boot into 100 ns units since 1601. With 100 ticks a second one tick is
// 100000 units, so tick 250 after a boot at 1700000000 gives 133444736000000000 + 25000000. The
// result 0 stands for unknown.
std::uint64_t toStartTime(std::uint64_t startTicks)
{
    static const long clockTicks = ::sysconf(_SC_CLK_TCK);
    if (clockTicks <= 0)
        return 0;
    return (bootTime() + secondsFrom1601To1970) * ticksPerSecond
        + startTicks * (ticksPerSecond / static_cast<std::uint64_t>(clockTicks));
}

struct StatFields {
    std::string shortName;
    char state = 0;
    ProcessId parentId = 0;
    ProcessId sessionId = 0;
    unsigned flags = 0;
    std::uint64_t startTicks = 0;
    std::uint64_t residentPages = 0;
};

// /proc/<pid>/stat: the short name sits in parentheses and may itself hold
// ")" or blanks, so the fields are counted from the last ")".
std::optional<StatFields> readStat(ProcessId id)
{
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u/stat", id);
    std::string text = readSmallFile(path);
    auto open = text.find('(');
    auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return std::nullopt;
    StatFields fields;
    // For "42 (a) b) S 1 ..." the name is "a) b"; rest[0] is then "S" and rest[1], field 4, the
    // parent id 1.
    fields.shortName = text.substr(open + 1, close - open - 1);
    // Field 3 onwards; fields[k] is field k + 3.
    std::vector<std::string_view> rest;
    std::string_view tail(text.c_str() + close + 1);
    while (!tail.empty()) {
        auto start = tail.find_first_not_of(" \n");
        if (start == std::string_view::npos)
            break;
        tail.remove_prefix(start);
        auto end = tail.find_first_of(" \n");
        rest.push_back(tail.substr(0, end));
        if (end == std::string_view::npos)
            break;
        tail.remove_prefix(end);
    }
    // Field 24 is the highest one read below and sits at rest[21], so at least 22 entries are
    // needed.
    if (rest.size() < 22)
        return std::nullopt;
    auto number = [&](size_t field) { return std::strtoull(std::string(rest[field - 3]).c_str(), nullptr, 10); };
    fields.state = rest[0].empty() ? 0 : rest[0][0];
    fields.parentId = static_cast<ProcessId>(number(4));
    fields.sessionId = static_cast<ProcessId>(number(6));
    fields.flags = static_cast<unsigned>(number(9));
    fields.startTicks = number(22);
    fields.residentPages = number(24);
    return fields;
}

std::string executableName(ProcessId id)
{
    std::string path = processImagePath(id);
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isKernelThread(const StatFields& stat)
{
    return (stat.flags & kernelThreadFlag) != 0;
}

// Prefers the file name, because the kernel cuts a program's short name to 15 characters. Kernel
// threads have no executable, and the link of another user's process may be unreadable; both fall
// back to the short name.
std::string nameOf(ProcessId id, const StatFields& stat)
{
    std::string name = isKernelThread(stat) ? std::string() : executableName(id);
    return name.empty() ? stat.shortName : name;
}

// Inodes of the listening Unix sockets bound to one of `addresses`.
std::unordered_map<std::uint64_t, std::string> listeningSockets(const std::vector<std::string>& addresses)
{
    // "Num RefCount Protocol Flags Type St Inode Path"; the path, which may
    // hold blanks, is the rest of the line.
    constexpr unsigned long acceptsConnections = 0x10000; // __SO_ACCEPTCON
    std::unordered_map<std::uint64_t, std::string> sockets;
    const std::string table = readSmallFile("/proc/net/unix");
    std::size_t at = table.find('\n');
    while (at != std::string::npos && at + 1 < table.size()) {
        const std::size_t end = table.find('\n', at + 1);
        const std::string line = table.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end;
        char path[4096] = {};
        unsigned long flags = 0;
        unsigned type = 0, state = 0;
        unsigned long long inode = 0;
        // A socket without a path yields only 4 values and is skipped. The flag test leaves out
        // accepted connections, which show the listener's path as well. The width 4095 keeps room
        // for the closing zero.
        if (std::sscanf(line.c_str(), "%*s %*s %*s %lx %x %x %llu %4095[^\n]", &flags, &type, &state, &inode, path) != 5
            || !(flags & acceptsConnections))
            continue;
        if (std::find(addresses.begin(), addresses.end(), path) != addresses.end())
            sockets.emplace(inode, path);
    }
    return sockets;
}

} // namespace

std::vector<ProcessInfo> listProcesses()
{
    std::vector<ProcessInfo> list;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return list;
    static const std::uint64_t pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        unsigned long id = std::strtoul(entry->d_name, &end, 10);
        // strtoul also takes a leading blank or sign, so the first character must be a digit.
        // Entries such as "self" fail because end stops before the closing zero.
        if (*end != 0 || entry->d_name[0] < '0' || entry->d_name[0] > '9' || id > UINT32_MAX)
            continue;
        auto stat = readStat(static_cast<ProcessId>(id));
        // No stat means that the process went away after readdir returned it; Z and X mark
        // processes that have already ended.
        if (!stat || stat->state == 'Z' || stat->state == 'X')
            continue;
        ProcessInfo info;
        info.id = static_cast<ProcessId>(id);
        info.parentId = stat->parentId;
        info.sessionId = stat->sessionId;
        info.kernelThread = isKernelThread(*stat);
        info.name = nameOf(info.id, *stat);
        info.workingSet = stat->residentPages * pageSize;
        info.startTime = toStartTime(stat->startTicks);
        struct stat owner { };
        if (::fstatat(::dirfd(proc), entry->d_name, &owner, 0) == 0)
            info.userId = owner.st_uid;
        list.push_back(std::move(info));
    }
    ::closedir(proc);
    std::sort(list.begin(), list.end(), [](const ProcessInfo& a, const ProcessInfo& b) { return a.id < b.id; });
    return list;
}

std::uint64_t processStartTime(ProcessId id)
{
    auto stat = readStat(id);
    return stat ? toStartTime(stat->startTicks) : 0;
}

// Empty when the link cannot be read, as for kernel threads, processes that are gone or those the
// caller may not inspect.
std::string processImagePath(ProcessId id)
{
    char link[32];
    std::snprintf(link, sizeof link, "/proc/%u/exe", id);
    std::string path(256, '\0');
    for (;;) {
        ssize_t n = ::readlink(link, path.data(), path.size());
        if (n < 0)
            return {};
        // readlink cuts without notice and adds no zero, so only a result shorter than the buffer
        // is known to be whole. Exactly 256 bytes lead to another try with 1024.
        if (static_cast<size_t>(n) < path.size()) {
            path.resize(static_cast<size_t>(n));
            break;
        }
        path.resize(path.size() * 4);
    }
    // The kernel adds this to the link once the file has been removed or replaced while the
    // program still runs.
    constexpr std::string_view deleted = " (deleted)";
    if (path.size() > deleted.size() && path.ends_with(deleted))
        path.resize(path.size() - deleted.size());
    return path;
}

std::string processName(ProcessId id)
{
    auto stat = readStat(id);
    return stat ? nameOf(id, *stat) : std::string();
}

ProcessId processSession(ProcessId id)
{
    auto stat = readStat(id);
    return stat ? stat->sessionId : 0;
}

// Finds the inodes of the listeners first, then looks through the descriptors of each process for
// them. An address can have several holders, since a forked child inherits the socket. Processes
// whose fd folder cannot be opened are passed over, so an empty result does not prove that nobody
// listens.
std::vector<SocketHolder> listeningSocketHolders(const std::vector<std::string>& addresses)
{
    std::vector<SocketHolder> holders;
    const auto sockets = listeningSockets(addresses);
    if (sockets.empty())
        return holders;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return holders;
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const unsigned long id = std::strtoul(entry->d_name, &end, 10);
        if (*end != 0 || entry->d_name[0] < '0' || entry->d_name[0] > '9' || id > UINT32_MAX)
            continue;
        const std::string folder = std::string("/proc/") + entry->d_name + "/fd";
        DIR* descriptors = ::opendir(folder.c_str());
        if (!descriptors)
            continue;
        // Points into sockets, which stays unchanged here. Comparing the pointers lists a process
        // once for a socket that it holds through several descriptors.
        std::vector<const std::string*> held;
        while (dirent* fd = ::readdir(descriptors)) {
            char target[64];
            const ssize_t n = ::readlinkat(::dirfd(descriptors), fd->d_name, target, sizeof target - 1);
            unsigned long long inode = 0;
            if (n <= 0)
                continue;
            target[n] = 0;
            // A socket's link reads like "socket:[48213]", where the number is the inode from the
            // table; files and pipes do not match.
            if (std::sscanf(target, "socket:[%llu]", &inode) != 1)
                continue;
            auto found = sockets.find(inode);
            if (found != sockets.end() && std::find(held.begin(), held.end(), &found->second) == held.end())
                held.push_back(&found->second);
        }
        ::closedir(descriptors);
        for (const std::string* address : held)
            holders.push_back({*address, static_cast<ProcessId>(id)});
    }
    ::closedir(proc);
    return holders;
}

bool isCriticalProcess(ProcessId id)
{
    return id == 1;
}

bool isKernelThread(ProcessId id)
{
    auto stat = readStat(id);
    return stat && isKernelThread(*stat);
}

ErrorCode signalPermission(ProcessId id)
{
    // For kill, 0 means the caller's own group, and an id above INT32_MAX turns negative as pid_t
    // and means a group or, for 4294967295, every process the caller may signal.
    if (id == 0 || id > static_cast<ProcessId>(INT32_MAX))
        return error::invalidParameter;
    // Signal 0 makes the kernel check existence and permission without sending anything.
    return ::kill(static_cast<pid_t>(id), 0) == 0 ? error::success : lastError();
}

bool callerIsPrivileged()
{
    return ::geteuid() == 0;
}

ProcessId currentProcessId()
{
    return static_cast<ProcessId>(::getpid());
}

Process::~Process()
{
    close();
}

Process::Process(Process&& other) noexcept
    : fd_(std::exchange(other.fd_, -1))
    , id_(other.id_)
    , startTime_(other.startTime_)
    , exitCode_(std::move(other.exitCode_))
{
}

Process& Process::operator=(Process&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        id_ = other.id_;
        startTime_ = other.startTime_;
        exitCode_ = std::move(other.exitCode_);
    }
    return *this;
}

void Process::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

Process Process::open(ProcessId id, ErrorCode* errorOut)
{
    Process process;
    ErrorCode code = error::success;
    if (id == 0 || id > static_cast<ProcessId>(INT32_MAX)) {
        code = error::invalidParameter;
    } else {
        int fd = pidfdOpen(static_cast<pid_t>(id));
        if (fd < 0) {
            code = lastError();
        } else {
            process.fd_ = fd;
            process.id_ = id;
            // The descriptor holds the pid now; a stat read after it belongs to
            // this process unless the process had already ended.
            std::uint64_t started = processStartTime(id);
            // 0 marks a start time that could not be tied to this process, and openChecked refuses
            // it.
            process.startTime_ = process.hasExited() ? 0 : started;
        }
    }
    if (errorOut)
        *errorOut = code;
    return process;
}

// Opens id only while it is still the process seen earlier. If that one ended and the id went to
// another, the start times differ, and the caller gets a closed Process with invalidParameter. An
// expected value of 0 is refused too.
Process Process::openChecked(ProcessId id, std::uint64_t expectedStartTime, ErrorCode* errorOut)
{
    ErrorCode code = error::success;
    Process process = open(id, &code);
    if (process.isOpen() && (process.startTime_ == 0 || process.startTime_ != expectedStartTime)) {
        process = Process();
        code = error::invalidParameter;
    }
    if (errorOut)
        *errorOut = code;
    return process;
}

// A pidfd turns readable when its process ends, child or not, and nothing is reaped here. A closed
// object or a failing poll counts as ended; a negative time waits without limit.
bool Process::wait(int timeoutMs) const
{
    if (fd_ < 0)
        return true;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int remaining = -1;
        if (timeoutMs >= 0) {
            // Rounded up, so 0.4 ms left become a poll of 1 ms and the wait does not end early.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            remaining = left > 0 ? static_cast<int>(left) : 0;
        }
        pollfd entry{fd_, POLLIN, 0};
        int ready = ::poll(&entry, 1, remaining);
        if (ready > 0)
            return true;
        if (ready == 0)
            return false;
        if (errno != EINTR)
            return true;
    }
}

// Reaps the process, which works once and only for a child of the caller, so the value is kept in
// exitCode_ for later calls. A child still running and a process that is no child give no value.
std::optional<std::uint32_t> Process::exitCode()
{
    if (exitCode_ || fd_ < 0)
        return exitCode_;
    siginfo_t info{};
    // With WNOHANG the call also succeeds for a running child; si_pid then stays 0 and tells the
    // two cases apart.
    if (::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(fd_), &info, WEXITED | WNOHANG) != 0
        || info.si_pid == 0)
        return std::nullopt;
    // An end by signal is reported the way shells do it: SIGKILL is 9 and gives 137.
    if (info.si_code == CLD_EXITED)
        exitCode_ = static_cast<std::uint32_t>(info.si_status);
    else
        exitCode_ = 128u + static_cast<std::uint32_t>(info.si_status);
    return exitCode_;
}

ErrorCode Process::sendSignal(int signalNumber) const
{
    if (fd_ < 0)
        return error::invalidHandle;
    // Goes through the pidfd, so it cannot hit another process that has taken over the id.
    return pidfdSendSignal(fd_, signalNumber) == 0 ? error::success : lastError();
}

ErrorCode Process::terminate() const
{
    return sendSignal(SIGKILL);
}

ErrorCode Process::requestEnd() const
{
    return sendSignal(SIGTERM);
}

// Kills the group that carries this process's id, so the process must have been started as a group
// leader. Once exitCode has collected the result this refuses, and a caller that wants the whole
// group gone must call it before that.
ErrorCode Process::terminateGroup() const
{
    // An unreaped child keeps its id, and so its group's, from being reused.
    if (fd_ < 0 || exitCode_)
        return error::invalidHandle;
    return ::kill(-static_cast<pid_t>(id_), SIGKILL) == 0 ? error::success : lastError();
}

} // namespace qx::platform
