#include "qx/platform/memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace qx::platform {

namespace {

struct Mapping {
    std::uint64_t start;
    std::uint64_t end;
};

// Accessible mappings from /proc/self/maps, in address order.
std::vector<Mapping> accessibleMappings()
{
    std::vector<Mapping> mappings;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long long start = 0;
        unsigned long long end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%llx-%llx %4s", &start, &end, perms) != 3)
            continue;
        if (perms[0] == '-' && perms[1] == '-' && perms[2] == '-')
            continue;
        // The vsyscall page cannot be queried.
        if (line.find("[vsyscall]") != std::string::npos)
            continue;
        mappings.push_back({start, end});
    }
    return mappings;
}

ErrorCode lockError(int e)
{
    if (e == ENOMEM || e == EAGAIN)
        return error::notEnoughMemory;
    if (e == EPERM)
        return error::privilegeNotHeld;
    return fromErrno(e);
}

void* address(std::uint64_t value)
{
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(value));
}

// The value of the "Key:   123 kB" line that starts with `key`, in bytes.
std::optional<std::uint64_t> kilobytes(const std::string& text, const char* key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10) * 1024;
    }
    return std::nullopt;
}

std::string fileText(const char* path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

std::vector<MemoryRange> committedRanges(const MemoryRange& range)
{
    std::vector<MemoryRange> result;
    const std::uint64_t end = range.start + range.length;
    for (const Mapping& mapping : accessibleMappings()) {
        const std::uint64_t from = std::max(mapping.start, range.start);
        const std::uint64_t to = std::min(mapping.end, end);
        if (from < to)
            result.push_back({from, to - from});
    }
    return result;
}

std::vector<MemoryRange> residentRanges()
{
    std::vector<MemoryRange> result;
    std::vector<unsigned char> residency;
    for (const Mapping& mapping : accessibleMappings()) {
        const std::uint64_t pages = (mapping.end - mapping.start) / pageSize;
        residency.assign(pages, 0);
        if (::mincore(address(mapping.start), mapping.end - mapping.start, residency.data()) != 0)
            continue;
        for (std::uint64_t page = 0; page < pages; ++page) {
            if (!(residency[page] & 1))
                continue;
            const std::uint64_t start = mapping.start + page * pageSize;
            if (!result.empty() && result.back().start + result.back().length == start)
                result.back().length += pageSize;
            else
                result.push_back({start, pageSize});
        }
    }
    return result;
}

void prefetch(const std::vector<MemoryRange>& ranges)
{
    for (const MemoryRange& range : ranges)
        ::madvise(address(range.start), range.length, MADV_WILLNEED);
}

void trimHeap()
{
    ::malloc_trim(0);
}

void shareHeapArenas()
{
    ::mallopt(M_ARENA_MAX, 2);
}

ErrorCode lockRange(const MemoryRange& range)
{
    return ::mlock(address(range.start), range.length) == 0 ? error::success : lockError(errno);
}

ErrorCode unlockRange(const MemoryRange& range)
{
    return ::munlock(address(range.start), range.length) == 0 ? error::success : lastError();
}

SystemMemory systemMemory()
{
    const std::string info = fileText("/proc/meminfo");
    SystemMemory memory;
    memory.total = kilobytes(info, "MemTotal:").value_or(0);
    memory.available = kilobytes(info, "MemAvailable:").value_or(0);
    if (memory.total == 0)
        return {};
    memory.load = static_cast<int>(100 - std::min<std::uint64_t>(memory.available * 100 / memory.total, 100));
    return memory;
}

ProcessMemory processMemory()
{
    const std::string rollup = fileText("/proc/self/smaps_rollup");
    const std::optional<std::uint64_t> anonymous = kilobytes(rollup, "Anonymous:");
    if (anonymous)
        return {*anonymous + kilobytes(rollup, "Swap:").value_or(0), true};
    std::ifstream statm("/proc/self/statm");
    unsigned long long size = 0;
    unsigned long long resident = 0;
    if (statm >> size >> resident)
        return {resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)), false};
    return {};
}

} // namespace qx::platform
