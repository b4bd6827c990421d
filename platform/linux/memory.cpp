/*
 * Measures the process's memory and gives parts of it back to the kernel, through /proc and
 * madvise. The page functions start from the list of accessible mappings and read the pagemap
 * entries of a mapping to learn which pages are present, then join neighbouring pages into ranges.
 * Releasing file pages does this under the loader's lock and passes over ranges the caller wants
 * kept. Those ranges and the ones looked up among the mappings must come in rising address order,
 * because the walks never step back. System and process totals are parsed from the text of /proc
 * files.
 */
#include "qx/platform/memory.h"

#include "platform/linux/read_only_segments.h"

#include <fcntl.h>
#include <link.h>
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

// Covers the addresses from start up to, but not including, end.
struct Mapping {
    std::uint64_t start;
    std::uint64_t end;
    bool writable = false;
    std::string path; // empty for anonymous mappings; "[heap]" and the like for the kernel's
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
        int pathAt = 0;
        // %n is not counted in the result, so a full line gives 3. It stores where the path
        // begins: "1000-3000 r-xp 0 08:01 42 /lib/a.so" gives 0x1000, 0x3000 and the text from the
        // slash on. With no path it points at the line's end and the substring is empty.
        if (std::sscanf(line.c_str(), "%llx-%llx %4s %*s %*s %*s %n", &start, &end, perms, &pathAt) != 3)
            continue;
        // Reserved address space and guard pages have no access at all and hold nothing to count.
        if (perms[0] == '-' && perms[1] == '-' && perms[2] == '-')
            continue;
        // The vsyscall page cannot be queried.
        if (line.find("[vsyscall]") != std::string::npos)
            continue;
        mappings.push_back(
            {start, end, perms[1] == 'w', pathAt > 0 ? line.substr(std::size_t(pathAt)) : std::string()});
    }
    return mappings;
}

// The entries of /proc/self/pagemap: one 64-bit word a page.
class PageMap {
public:
    static constexpr std::uint64_t present = 1ull << 63;
    static constexpr std::uint64_t filePage = 1ull << 61; // the file's own page (or shared memory)
    static constexpr std::uint64_t exclusive = 1ull << 56; // mapped by this process alone

    PageMap()
        : fd_(::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC))
    {
    }
    ~PageMap()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor a second time.
    PageMap(const PageMap&) = delete;
    PageMap& operator=(const PageMap&) = delete;

    // The entries of the pages from `start` to `end`; empty when they cannot be read.
    const std::vector<std::uint64_t>& read(std::uint64_t start, std::uint64_t end)
    {
        // One entry a page: with 4096-byte pages, 0x1000 to 0x4000 gives 3 entries, 24 bytes read
        // from file offset 8. The buffer is reused, so a returned reference shows the new entries
        // after the next read.
        entries_.assign((end - start) / pageSize, 0);
        const std::size_t bytes = entries_.size() * sizeof(std::uint64_t);
        std::size_t got = 0;
        // A read may return less than asked, so it goes on from where it stopped. Without a
        // descriptor nothing is read and the result ends up empty.
        while (fd_ >= 0 && got < bytes) {
            const ssize_t n = ::pread(fd_, reinterpret_cast<char*>(entries_.data()) + got, bytes - got,
                off_t(start / pageSize * sizeof(std::uint64_t) + got));
            if (n <= 0)
                break;
            got += std::size_t(n);
        }
        // A partial answer counts as none, so callers that loop over the entries skip the whole
        // mapping instead of taking zeros for absent pages.
        if (got < bytes)
            entries_.clear();
        return entries_;
    }

private:
    int fd_;
    std::vector<std::uint64_t> entries_;
};

ErrorCode lockError(int e)
{
    // mlock reports ENOMEM for going over the lock limit, but also for a range that is not wholly
    // mapped.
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
        // The key must open the line and include its colon, so "Swap:" does not match "SwapPss:".
        // "MemTotal:   2 kB" gives 2048: strtoull skips the blanks and stops before the unit.
        if (line.rfind(key, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10) * 1024;
    }
    return std::nullopt;
}

std::string fileText(const char* path)
{
    // Files in /proc report a size of zero, so the text is read to its end and not by size. A file
    // that cannot be opened gives an empty string, in which no key is found.
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

// Cuts the given ranges down to their mapped parts. A range at 0x1000 of length 0x4000, over
// mappings 0x0-0x2000 and 0x3000-0x8000, gives 0x1000 of length 0x1000 and 0x3000 of length
// 0x2000.
std::vector<MemoryRange> committedRanges(const std::vector<MemoryRange>& ranges)
{
    std::vector<MemoryRange> result;
    const std::vector<Mapping> mappings = accessibleMappings();
    std::size_t first = 0;
    for (const MemoryRange& range : ranges) {
        const std::uint64_t end = range.start + range.length;
        // Mappings that end before this range are passed for good, which is right only while the
        // ranges rise. The inner loop uses its own index, since one mapping may serve several
        // ranges.
        while (first < mappings.size() && mappings[first].end <= range.start)
            ++first;
        for (std::size_t m = first; m < mappings.size() && mappings[m].start < end; ++m) {
            const std::uint64_t from = std::max(mappings[m].start, range.start);
            const std::uint64_t to = std::min(mappings[m].end, end);
            if (from < to)
                result.push_back({from, to - from});
        }
    }
    return result;
}

// The result is sorted and free of overlaps, as RangeCursor needs it. Mappings whose entries
// cannot be read add nothing.
std::vector<MemoryRange> residentRanges()
{
    std::vector<MemoryRange> result;
    PageMap pageMap;
    for (const Mapping& mapping : accessibleMappings()) {
        const std::vector<std::uint64_t>& entries = pageMap.read(mapping.start, mapping.end);
        for (std::size_t page = 0; page < entries.size(); ++page) {
            if (!(entries[page] & PageMap::present))
                continue;
            const std::uint64_t start = mapping.start + page * pageSize;
            // Touching pages are joined even across the border of two mappings.
            if (!result.empty() && result.back().start + result.back().length == start)
                result.back().length += pageSize;
            else
                result.push_back({start, pageSize});
        }
    }
    return result;
}

namespace {

// The pages of the loaded objects' read-only segments, less those a writable
// segment or the part made read-only after relocation shares; call it under
// the loader's lock.
std::vector<MemoryRange> libraryCode()
{
    std::vector<MemoryRange> ranges;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* ranges = static_cast<std::vector<MemoryRange>*>(data);
            for (const MemoryRange& range : readOnlySegmentPages(*info))
                ranges->push_back(range);
            return 0;
        },
        &ranges);
    // The loader lists objects in its own order, not by address, and RangeCursor needs them
    // sorted.
    std::sort(
        ranges.begin(), ranges.end(), [](const MemoryRange& a, const MemoryRange& b) { return a.start < b.start; });
    return ranges;
}

// Whether a path names a file on a disk, not shared memory or a device.
bool diskFile(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    // Shared memory also shows up as a path: memfd files under "/memfd:" and System V segments
    // under "/SYSV".
    for (const char* prefix : {"/memfd:", "/dev/", "/SYSV", "/proc/", "/sys/"}) {
        if (path.rfind(prefix, 0) == 0)
            return false;
    }
    // The kernel adds this mark once the mapped file has been unlinked.
    return path.find(" (deleted)") == std::string::npos;
}

// Walks sorted, non-overlapping ranges along rising addresses.
class RangeCursor {
public:
    explicit RangeCursor(const std::vector<MemoryRange>& ranges)
        : ranges_(ranges)
    {
    }
    // Ask with rising addresses only. With ranges 0x1000-0x3000 and 0x5000-0x6000, asking for
    // 0x3000 moves on to the second range, and 0x2000 would no longer be found.
    bool contains(std::uint64_t address)
    {
        while (at_ < ranges_.size() && ranges_[at_].start + ranges_[at_].length <= address)
            ++at_;
        return at_ < ranges_.size() && ranges_[at_].start <= address;
    }

private:
    // Held by reference: the vector must outlive the cursor and stay unchanged.
    const std::vector<MemoryRange>& ranges_;
    std::size_t at_ = 0;
};

// Carries the argument in and the total out through the loader callback's single pointer.
struct FileRelease {
    const std::vector<MemoryRange>& keep;
    std::uint64_t released = 0;
};

// Gathers neighbouring pages of the same kind into runs, so that madvise is called once a run and
// not once a page.
void releaseFilePagesLocked(FileRelease& work)
{
    const std::vector<MemoryRange> code = libraryCode();
    RangeCursor inCode(code);
    RangeCursor kept(work.keep);
    PageMap pageMap;
    for (const Mapping& mapping : accessibleMappings()) {
        if (mapping.writable || !diskFile(mapping.path))
            continue;
        const std::vector<std::uint64_t>& entries = pageMap.read(mapping.start, mapping.end);
        std::uint64_t runStart = 0;
        std::uint64_t runEnd = 0;
        bool runIsCode = false;
        const auto flush = [&] {
            if (runEnd <= runStart)
                return;
            // MADV_COLD only makes the pages first in line for reclaim, so its failure is ignored.
            // Library pages are then merely unmapped here and can come back from the file cache;
            // others are paged out. The total counts bytes for which the second call succeeded,
            // not pages proven to be gone.
            void* at = address(runStart);
            ::madvise(at, runEnd - runStart, MADV_COLD);
            if (::madvise(at, runEnd - runStart, runIsCode ? MADV_DONTNEED : MADV_PAGEOUT) == 0)
                work.released += runEnd - runStart;
            runStart = runEnd = 0;
        };
        for (std::size_t page = 0; page < entries.size(); ++page) {
            const std::uint64_t start = mapping.start + page * pageSize;
            const bool isCode = inCode.contains(start);
            // Another file's page is reclaimed only where this process alone maps it.
            const std::uint64_t wanted = PageMap::present | PageMap::filePage | (isCode ? 0 : PageMap::exclusive);
            // A page written to and so copied loses its file bit and is left alone: dropping it
            // would bring back the file's bytes without the changes.
            const bool release = (entries[page] & wanted) == wanted && !kept.contains(start);
            // A run ends at a page to be left, at a change of kind or at a gap. If pages 0 and 1
            // go, 2 stays and 3 goes, page 2 flushes the first run and page 3 starts another.
            if (!release || isCode != runIsCode || start != runEnd)
                flush();
            if (!release)
                continue;
            // flush resets the end to zero, which marks that no run is open.
            if (runEnd == 0) {
                runStart = start;
                runIsCode = isCode;
            }
            runEnd = start + pageSize;
        }
        // A run that reaches the mapping's end has no later page to flush it.
        flush();
    }
}

} // namespace

// `keep` must be sorted and free of overlaps, since a RangeCursor walks it. Returns bytes.
std::uint64_t releaseFilePages(const std::vector<MemoryRange>& keep)
{
    FileRelease work{keep};
    // The loader holds its lock through the whole iteration, and takes it
    // again for the nested one: no library comes or goes while its pages go.
    ::dl_iterate_phdr(
        [](dl_phdr_info*, std::size_t, void* data) {
            releaseFilePagesLocked(*static_cast<FileRelease*>(data));
            // Nonzero ends the walk after one object, as it serves only to hold the lock.
            return 1;
        },
        &work);
    return work.released;
}

// Only a hint: failures are not reported, and a page not brought in now is faulted in when
// touched. madvise wants each start on a page boundary.
void prefetch(const std::vector<MemoryRange>& ranges)
{
    for (const MemoryRange& range : ranges) {
        // Mapped in from the file cache (read from the disk where it went),
        // else, before Linux 5.14, read ahead into the cache only.
        if (::madvise(address(range.start), range.length, MADV_POPULATE_READ) != 0 && errno == EINVAL)
            ::madvise(address(range.start), range.length, MADV_WILLNEED);
    }
}

void trimHeap()
{
    ::malloc_trim(0);
}

// The limit stops glibc from adding arenas but does not merge existing ones, so it works best
// before threads start to allocate. Threads then contend more for the shared arenas.
void shareHeapArenas()
{
    ::mallopt(M_ARENA_MAX, 2);
}

// Locks cover whole pages and do not nest: a single unlock frees a page however often it was
// locked.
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
    // Covers an unreadable file too, and keeps the division below from dividing by zero.
    if (memory.total == 0)
        return {};
    // With 16 GB in total and 4 GB available, 25 percent is free and the load is 75. The cap keeps
    // the load from falling below 0.
    memory.load = static_cast<int>(100 - std::min<std::uint64_t>(memory.available * 100 / memory.total, 100));
    return memory;
}

ProcessMemory processMemory()
{
    const std::string rollup = fileText("/proc/self/smaps_rollup");
    const std::optional<std::uint64_t> anonymous = kilobytes(rollup, "Anonymous:");
    // Anonymous pages that were swapped out leave the first figure, so swap is added back. The
    // flag tells this figure from the fallback's.
    if (anonymous)
        return {*anonymous + kilobytes(rollup, "Swap:").value_or(0), true};
    std::ifstream statm("/proc/self/statm");
    unsigned long long size = 0;
    unsigned long long resident = 0;
    // The second number of statm is the resident size in pages. It includes file pages, so it is a
    // coarser figure and is returned with false.
    if (statm >> size >> resident)
        return {resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)), false};
    return {};
}

} // namespace qx::platform
