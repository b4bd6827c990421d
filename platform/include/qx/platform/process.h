#pragma once

#include "qx/platform/errors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Processes: the system's process list and a process opened by id.
//
// A start time is a FILETIME-style count of 100 ns ticks since 1601-01-01
// UTC, taken from the process's start in clock ticks after boot and the boot
// time read once per run, so one process always shows the same value here.
namespace qx::platform {

using ProcessId = std::uint32_t;

struct ProcessInfo {
    ProcessId id = 0;
    ProcessId parentId = 0;
    // The executable's file name; the kernel's short name when the
    // executable cannot be read (kernel threads, other users' processes).
    std::string name;
    std::uint64_t workingSet = 0; // resident bytes
    std::uint64_t startTime = 0;
    std::uint32_t userId = 0;
    ProcessId sessionId = 0; // the id of its session's leader
    bool kernelThread = false;
};

// Every live process (zombies left out) in ascending id order; empty when
// /proc cannot be read.
std::vector<ProcessInfo> listProcesses();

// The start time of a process id, 0 when there is no such process.
std::uint64_t processStartTime(ProcessId id);

// The full path of the process's executable, empty when it cannot be read.
std::string processImagePath(ProcessId id);

// The process's name as listProcesses gives it; empty when there is no such process.
std::string processName(ProcessId id);

// The id of the leader of the process's session; 0 when there is no such process.
ProcessId processSession(ProcessId id);

// A process holding a listening Unix socket, and the address it is bound to.
struct SocketHolder {
    std::string address;
    ProcessId id = 0;
};

// The processes that hold a listening Unix socket bound to one of
// `addresses`: a path, or "@" and the name of an abstract socket, as
// /proc/net/unix shows them. Only processes whose descriptors this process
// may read are seen (its own user's, or all for root).
std::vector<SocketHolder> listeningSocketHolders(const std::vector<std::string>& addresses);

// True for processes whose end stops the system: the init process (pid 1).
bool isCriticalProcess(ProcessId id);

// True for kernel threads, which no signal ends.
bool isKernelThread(ProcessId id);

// Whether this process may send a signal to `id`: success, accessDenied, or
// invalidParameter when there is no such process.
ErrorCode signalPermission(ProcessId id);

// True when this process may end any other user's process (root).
bool callerIsPrivileged();

ProcessId currentProcessId();

// An owned process descriptor (pidfd): it keeps naming the one process it was
// opened for, so a pid that was reused in the meantime is never hit.
class Process {
public:
    Process() = default;
    ~Process();
    Process(Process&& other) noexcept;
    Process& operator=(Process&& other) noexcept;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Opens the process `id`. Errors: invalidParameter when there is no such
    // process (as the system reports a pid that is gone).
    static Process open(ProcessId id, ErrorCode* errorOut = nullptr);

    // Opens `id` only when it is still the process that started at
    // `expectedStartTime`; a different or ended process gives invalidParameter.
    static Process openChecked(ProcessId id, std::uint64_t expectedStartTime, ErrorCode* errorOut = nullptr);

    bool isOpen() const { return fd_ >= 0; }
    ProcessId id() const { return id_; }
    // Read when opened, while the descriptor already held the process; 0
    // when the process had ended by then.
    std::uint64_t startTime() const { return startTime_; }
    // The pidfd, readable once the process has ended (for poll with others).
    int descriptor() const { return fd_; }

    bool hasExited() const { return wait(0); }
    // Waits until the process ends or `timeoutMs` passes (negative: no
    // limit). True when it has ended.
    bool wait(int timeoutMs) const;

    // For a child of ours: reaps it once it has ended and gives its exit
    // status, 128 + the signal number for one ended by a signal. Empty while
    // it runs or when the process is not our child.
    std::optional<std::uint32_t> exitCode();

    // Ends the process at once (SIGKILL). Errors: accessDenied, or
    // invalidParameter when it has ended and been reaped.
    ErrorCode terminate() const;
    // Asks the process to end (SIGTERM).
    ErrorCode requestEnd() const;
    // For a child of ours that leads its own process group
    // (SpawnRequest::newProcessGroup): ends every process of the group at
    // once (SIGKILL), those it started included. Only until the child is
    // reaped, so that its group id cannot have passed to another group:
    // invalidHandle after exitCode gave a value.
    ErrorCode terminateGroup() const;

private:
    ErrorCode sendSignal(int signalNumber) const;
    void close();

    int fd_ = -1;
    ProcessId id_ = 0;
    std::uint64_t startTime_ = 0;
    std::optional<std::uint32_t> exitCode_;
};

} // namespace qx::platform
