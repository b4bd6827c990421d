#include "qx/platform/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qx::platform {

namespace {

// Nice values for the priority levels: Windows' levels are two steps apart
// around normal, mapped onto the upper half of the nice range.
int niceFor(ThreadPriority priority)
{
    switch (priority) {
    case ThreadPriority::Lowest:
        return 10;
    case ThreadPriority::BelowNormal:
        return 5;
    case ThreadPriority::Normal:
        break;
    }
    return 0;
}

} // namespace

ErrorCode setCurrentThreadPriority(ThreadPriority priority)
{
    // On Linux a thread's nice value is its own: setpriority on the thread id.
    const id_t tid = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, tid);
    if (current == -1 && errno != 0)
        return lastError();
    const int wanted = std::max(current, niceFor(priority));
    if (wanted == current)
        return error::success;
    if (::setpriority(PRIO_PROCESS, tid, wanted) != 0)
        return lastError();
    return error::success;
}

} // namespace qx::platform
