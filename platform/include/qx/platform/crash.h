#pragma once

#include <cstddef>
#include <cstdint>

// A process-wide crash filter: faults (bad memory access, illegal
// instruction, arithmetic fault, abort) are reported to a handler on the
// crashing thread before the process ends.
namespace qx::platform {

namespace exception {
inline constexpr std::uint32_t accessViolation = 0xC0000005;
inline constexpr std::uint32_t illegalInstruction = 0xC000001D;
inline constexpr std::uint32_t integerDivideByZero = 0xC0000094;
inline constexpr std::uint32_t stackBufferOverrun = 0xC0000409;
} // namespace exception

struct CrashReport {
    // The Win32 exception code of the fault.
    std::uint32_t exceptionCode = 0;
    // The faulting instruction's offset in its module (0 when none holds it).
    std::uint64_t moduleOffset = 0;
    // The module's file name without its folder; empty when none holds it.
    char moduleName[260] = {};
    std::size_t moduleNameLength = 0;
};

// Runs inside a signal handler: it may use async-signal-safe calls only.
using CrashHandler = void (*)(const CrashReport& report);

// Installs `handler` for the process and gives the calling thread its own
// signal stack, so a stack overflow is reported too. Each thread that may
// crash calls it once. After the handler returns the signal is raised again
// with its default action, which ends the process with that signal.
void installCrashHandler(CrashHandler handler);

} // namespace qx::platform
