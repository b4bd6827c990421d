#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Threads of this process: their names and samples of their call stacks.
namespace qx::platform {

using ThreadId = std::int32_t;

ThreadId currentThreadId();

// Names the calling thread. The kernel keeps 15 bytes; the full name is kept
// here for threadName.
void setCurrentThreadName(const std::string& name);

// The full name given through setCurrentThreadName, else the kernel's; empty
// when the thread has none or is gone.
std::string threadName(ThreadId thread);

} // namespace qx::platform
