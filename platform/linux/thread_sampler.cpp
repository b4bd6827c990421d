/*
 * Inspects the threads of the running process: lists and names them, reads CPU times and captures
 * the call stacks of other threads. sampleStack puts a target in slot, sends it a signal and waits
 * on a semaphore; onSampleSignal, running on the target, records the frames and posts. sampleMutex
 * lets one sampler in at a time because there is a single slot, while namesMutex guards the table
 * of full names. The addresses sampleStack returns can be passed to symbolize for readable text.
 */
#include "qx/platform/thread_sampler.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace qx::platform {

namespace {

std::mutex namesMutex;

std::map<ThreadId, std::string>& names()
{
    static auto* map = new std::map<ThreadId, std::string>; // outlives every thread
    return *map;
}

// One sample at a time: the handler fills these and posts `done`.
constexpr int bufferFrames = 128;
// target is 0 when no answer is awaited. The handler writes frames and count before it posts done,
// and the sampler reads them after its wait has ended.
struct Slot {
    std::atomic<ThreadId> target{0};
    void* frames[bufferFrames];
    int count = 0;
    sem_t done;
};
Slot slot;
std::mutex sampleMutex;

// SIGRTMIN is a library call in glibc, so the number cannot be a compile-time constant; installing
// and sending both ask here and so agree.
int sampleSignal()
{
    return SIGRTMIN + 3;
}

void onSampleSignal(int, siginfo_t*, void*)
{
    // The signal can land in the middle of the target's own work, whose errno must not change
    // under it.
    const int savedErrno = errno;
    if (slot.target.load() == static_cast<ThreadId>(::syscall(SYS_gettid))) {
        slot.count = ::backtrace(slot.frames, bufferFrames);
        // Cleared after the frames are stored and before the post: a sampler whose wait ran out
        // and who finds 0 here knows that the post is coming and waits for it.
        slot.target.store(0);
        ::sem_post(&slot.done);
    }
    errno = savedErrno;
}

bool installHandler()
{
    ::sem_init(&slot.done, 0, 0);
    // backtrace loads its unwinder on first use; that must not happen inside the handler.
    void* warmUp[4];
    ::backtrace(warmUp, 4);
    struct sigaction action { };
    action.sa_sigaction = onSampleSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    return ::sigaction(sampleSignal(), &action, nullptr) == 0;
}

std::int64_t ticksToMs(unsigned long long ticks)
{
    // With 100 ticks per second, 250 ticks give 2500 ms.
    static const long perSecond = ::sysconf(_SC_CLK_TCK);
    return perSecond > 0 ? static_cast<std::int64_t>(ticks * 1000 / static_cast<unsigned long long>(perSecond)) : 0;
}

bool isSystemLibrary(const char* path)
{
    return std::strncmp(path, "/usr/lib", 8) == 0 || std::strncmp(path, "/lib", 4) == 0;
}

std::string ownExecutable()
{
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminating null, so the length comes from its result.
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

} // namespace

ThreadId currentThreadId()
{
    return static_cast<ThreadId>(::syscall(SYS_gettid));
}

std::vector<ThreadId> threadIds()
{
    std::vector<ThreadId> ids;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return ids;
    while (const dirent* entry = ::readdir(tasks)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        // Leaves out the . and .. entries, which hold no number.
        if (end != entry->d_name && *end == '\0' && id > 0)
            ids.push_back(static_cast<ThreadId>(id));
    }
    ::closedir(tasks);
    return ids;
}

void setCurrentThreadName(const std::string& name)
{
    {
        std::lock_guard lock(namesMutex);
        names()[currentThreadId()] = name;
    }
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

std::string threadName(ThreadId thread)
{
    std::string kernelName;
    std::getline(std::ifstream("/proc/self/task/" + std::to_string(thread) + "/comm"), kernelName);
    std::lock_guard lock(namesMutex);
    const auto it = names().find(thread);
    // Thread ids are reused: the full name counts while the kernel's is still its first 15 bytes.
    if (it != names().end() && !kernelName.empty() && it->second.substr(0, 15) == kernelName)
        return it->second;
    return kernelName;
}

std::int64_t threadCpuMs(ThreadId thread)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name, which ends with the last ")": state is field 3, utime 14, stime 15.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Skips the bracket and the space after it. In 12 (a b) S 1 the first field read is S, at
    // index 3; splitting from the start would miscount because of the blank in the name.
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            utime = std::strtoull(field.c_str(), nullptr, 10);
        else if (index == 15)
            stime = std::strtoull(field.c_str(), nullptr, 10);
    }
    return ticksToMs(utime + stime);
}

std::int64_t processCpuMs()
{
    timespec now{};
    if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now) != 0)
        return 0;
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::vector<std::uintptr_t> sampleStack(ThreadId thread, int maxFrames, int timeoutMs)
{
    // Runs once; a failure is remembered, and later calls then return an empty list.
    static const bool installed = installHandler();
    std::vector<std::uintptr_t> frames;
    if (!installed || thread == currentThreadId())
        return frames;
    std::lock_guard lock(sampleMutex);
    // Drops posts left from earlier samples, which would end the wait below too early.
    while (::sem_trywait(&slot.done) == 0) { }
    slot.count = 0;
    slot.target.store(thread);
    if (::syscall(SYS_tgkill, ::getpid(), thread, sampleSignal()) != 0) {
        slot.target.store(0);
        return frames;
    }
    // sem_timedwait takes an absolute CLOCK_REALTIME time with nanoseconds below one billion. For
    // 1500 ms asked at .7 s, 700 + 500 million makes 1200 million, so the seconds grow by 1 + 1
    // and 200 million remain.
    timespec deadline{};
    ::clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_nsec += static_cast<long>(timeoutMs % 1000) * 1000000;
    deadline.tv_sec += timeoutMs / 1000 + deadline.tv_nsec / 1000000000;
    deadline.tv_nsec %= 1000000000;
    int rc;
    do {
        rc = ::sem_timedwait(&slot.done, &deadline);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // A late answer finds no target and leaves the buffer alone.
        ThreadId expected = thread;
        if (slot.target.compare_exchange_strong(expected, 0))
            return frames;
        ::sem_wait(&slot.done);
    }
    // The handler's own frame and the signal return trampoline come first.
    for (int i = 2; i < slot.count && static_cast<int>(frames.size()) < maxFrames; ++i)
        frames.push_back(reinterpret_cast<std::uintptr_t>(slot.frames[i]));
    return frames;
}

std::string symbolize(std::uintptr_t address)
{
    char text[512];
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(address), &info) == 0 || !info.dli_fbase) {
        std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(address));
        return text;
    }
    std::string path = info.dli_fname && info.dli_fname[0] ? info.dli_fname : ownExecutable();
    const std::string module = path.substr(path.find_last_of('/') + 1);
    const auto offset = static_cast<unsigned long long>(address - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
    const std::uintptr_t symbol = reinterpret_cast<std::uintptr_t>(info.dli_saddr);
    // dladdr gives the nearest exported symbol at or below the address, which may belong to an
    // earlier function. Beyond 4096 bytes, or outside the system folders, just the module offset
    // is printed: with base 0x7000, address 0x7123 in app gives app+123.
    if (isSystemLibrary(path.c_str()) && info.dli_sname && symbol && address >= symbol && address - symbol <= 4096) {
        std::snprintf(text, sizeof text, "%s+%llx %.95s+%lx", module.c_str(), offset, info.dli_sname,
            static_cast<unsigned long>(address - symbol));
    } else {
        std::snprintf(text, sizeof text, "%s+%llx", module.c_str(), offset);
    }
    return text;
}

} // namespace qx::platform
