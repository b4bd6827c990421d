/*
 * Turns fatal signals into a CrashReport, hands it to the installed handler and then lets the
 * signal end the process in its default way. onCrash runs in a process that is already broken, so
 * the search for the module uses fixed stack buffers, its own parsing and plain open, read and
 * close instead of the heap or stdio. The handler and the signal actions hold for the whole
 * process, but the alternate stack belongs to one thread: installCrashHandler must run on each
 * thread that is to report a stack overflow.
 */
#include "qx/platform/crash.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace qx::platform {

namespace {

std::atomic<CrashHandler> installed{nullptr};
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr std::size_t signalStackSize = 64 * 1024;
thread_local bool hasSignalStack = false;

std::uint32_t exceptionCodeOf(int signal)
{
    switch (signal) {
    case SIGSEGV:
    case SIGBUS:
        return exception::accessViolation;
    case SIGILL:
        return exception::illegalInstruction;
    case SIGFPE:
        return exception::integerDivideByZero;
    default:
        // Of the signals in crashSignals, SIGABRT is the one that ends up here.
        return exception::stackBufferOverrun;
    }
}

// Leaves p on the first character that is not a digit and fails if there was none before it. Lower
// case is enough, as the kernel writes the maps that way.
bool parseHex(const char*& p, const char* end, std::uint64_t& value)
{
    value = 0;
    const char* start = p;
    for (; p < end; ++p) {
        char c = *p;
        int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            break;
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return p > start;
}

// Moves past `count` blank-separated fields and the blanks after them.
void skipFields(const char*& p, const char* end, int count)
{
    for (int field = 0; field < count; ++field) {
        while (p < end && *p == ' ')
            ++p;
        while (p < end && *p != ' ')
            ++p;
    }
    while (p < end && *p == ' ')
        ++p;
}

// One line of /proc/self/maps: "start-end perms offset dev inode path".
bool matchLine(const char* line, const char* end, std::uint64_t address, CrashReport& report)
{
    std::uint64_t start, stop, offset;
    const char* p = line;
    if (!parseHex(p, end, start) || p >= end || *p++ != '-' || !parseHex(p, end, stop))
        return false;
    // The end of a mapping is exclusive.
    if (address < start || address >= stop)
        return false;
    skipFields(p, end, 1);
    if (!parseHex(p, end, offset))
        return false;
    // Passes over dev and inode. Anonymous mappings have no path and names such as [stack] do not
    // begin with '/', so neither counts as a module.
    skipFields(p, end, 2);
    if (p >= end || *p != '/')
        return false;
    const char* name = p;
    for (const char* q = p; q < end; ++q)
        if (*q == '/')
            name = q + 1;
    std::size_t length = static_cast<std::size_t>(end - name);
    if (length > sizeof report.moduleName - 1)
        length = sizeof report.moduleName - 1;
    std::memcpy(report.moduleName, name, length);
    report.moduleName[length] = '\0';
    report.moduleNameLength = length;
    // start - offset is where the file's first byte would lie. For a mapping at 0x7000 with offset
    // 0x1000, address 0x7234 gives 0x7234 - 0x6000 = 0x1234.
    report.moduleOffset = address - (start - offset);
    return true;
}

// Finds the module holding `address` with open and read only.
void findModule(std::uint64_t address, CrashReport& report)
{
    int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[8192];
    std::size_t have = 0;
    for (;;) {
        ssize_t n = ::read(fd, buffer + have, sizeof buffer - have);
        if (n <= 0)
            break;
        have += static_cast<std::size_t>(n);
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < have; ++i) {
            if (buffer[i] != '\n')
                continue;
            if (matchLine(buffer + lineStart, buffer + i, address, report)) {
                ::close(fd);
                return;
            }
            lineStart = i + 1;
        }
        // The tail of a line cut off by the end of the read moves to the front, and the next read
        // completes it.
        std::memmove(buffer, buffer + lineStart, have - lineStart);
        have -= lineStart;
        // A line that fills the buffer alone is dropped. Otherwise the next read would have no
        // room, return 0 and look like the end of the file.
        if (have == sizeof buffer)
            have = 0;
    }
    ::close(fd);
}

void onCrash(int signal, siginfo_t* info, void* context)
{
    CrashReport report;
    report.exceptionCode = exceptionCodeOf(signal);
    std::uint64_t address = reinterpret_cast<std::uint64_t>(info ? info->si_addr : nullptr);
#if defined(__x86_64__)
    // The instruction pointer names the module whose code crashed, whereas si_addr can be the
    // memory it touched.
    if (context)
        address = static_cast<std::uint64_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
    (void)context;
#endif
    if (address)
        findModule(address, report);
    if (CrashHandler handler = installed.load())
        handler(report);
    // The signal is blocked while its handler runs, so the raised one arrives on return and meets
    // the default action. The process then ends with the original signal as its status.
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, nullptr);
    ::raise(signal);
}

} // namespace

void installCrashHandler(CrashHandler handler)
{
    installed.store(handler);
    // Later calls on the same thread keep the stack they have and just replace the handler.
    if (!hasSignalStack) {
        stack_t stack{};
        // Kept for the thread's life: the kernel uses it on every fault.
        stack.ss_sp = new unsigned char[signalStackSize];
        stack.ss_size = signalStackSize;
        hasSignalStack = ::sigaltstack(&stack, nullptr) == 0;
    }
    struct sigaction action { };
    action.sa_sigaction = onCrash;
    // SA_ONSTACK matters for a stack overflow, which leaves no room on the normal stack to run
    // onCrash.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : crashSignals)
        ::sigaction(signal, &action, nullptr);
}

} // namespace qx::platform
