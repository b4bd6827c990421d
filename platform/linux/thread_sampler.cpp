#include "qx/platform/thread_sampler.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <mutex>

namespace qx::platform {

namespace {

std::mutex namesMutex;

std::map<ThreadId, std::string>& names()
{
    static auto* map = new std::map<ThreadId, std::string>; // outlives every thread
    return *map;
}

} // namespace

ThreadId currentThreadId()
{
    return static_cast<ThreadId>(::syscall(SYS_gettid));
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
    // A thread id is reused after its thread ends: the full name counts only
    // while the kernel's name is still its first 15 bytes.
    if (it != names().end() && !kernelName.empty() && it->second.substr(0, 15) == kernelName)
        return it->second;
    return kernelName;
}

} // namespace qx::platform
