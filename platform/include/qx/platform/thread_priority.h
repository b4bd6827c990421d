#pragma once

#include "qx/platform/errors.h"

// Scheduling priority of the calling thread, in the Windows priority classes
// the callers speak (THREAD_PRIORITY_*). A thread is never raised above the
// priority it already has.
namespace qx::platform {

enum class ThreadPriority {
    Lowest, // THREAD_PRIORITY_LOWEST
    BelowNormal, // THREAD_PRIORITY_BELOW_NORMAL
    Normal, // THREAD_PRIORITY_NORMAL
};

// Lowers the calling thread to `priority`. Errors: accessDenied when the
// system refuses.
ErrorCode setCurrentThreadPriority(ThreadPriority priority);

} // namespace qx::platform
