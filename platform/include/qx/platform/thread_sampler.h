#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Threads of this process: their names, CPU times and samples of their call
// stacks.
namespace qx::platform {

using ThreadId = std::int32_t;

ThreadId currentThreadId();

// The threads of this process, in the kernel's order.
std::vector<ThreadId> threadIds();

// Names the calling thread. The kernel keeps 15 bytes; the full name is kept
// here for threadName.
void setCurrentThreadName(const std::string& name);

// The full name given through setCurrentThreadName, else the kernel's; empty
// when the thread has none or is gone.
std::string threadName(ThreadId thread);

// User plus system CPU time in milliseconds; 0 when it cannot be read.
std::int64_t threadCpuMs(ThreadId thread);
std::int64_t processCpuMs();

// Up to `maxFrames` return addresses of a thread of this process, innermost
// first. The thread is interrupted by a real-time signal whose handler only
// unwinds into a buffer made beforehand; a thread that does not answer within
// `timeoutMs` (it blocks the signal, or is gone) gives an empty sample.
std::vector<std::uintptr_t> sampleStack(ThreadId thread, int maxFrames = 48, int timeoutMs = 100);

// A code address as text: "module+offset", with "export+distance" after it
// for a system library's exported function within 4096 bytes, or "0x..."
// outside every module. At most 511 bytes.
std::string symbolize(std::uintptr_t address);

} // namespace qx::platform
