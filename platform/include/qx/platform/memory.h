#pragma once

#include "qx/platform/errors.h"

#include <cstdint>
#include <vector>

// Pages of this process: which are mapped and resident, keeping them, and
// giving back what the heap no longer uses. Nothing here frees live data or
// pages it out.
namespace qx::platform {

inline constexpr std::uint64_t pageSize = 4096;

struct MemoryRange {
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};

// The parts of `ranges` (sorted, not overlapping) that accessible mappings
// (not PROT_NONE) of this process cover, in address order.
std::vector<MemoryRange> committedRanges(const std::vector<MemoryRange>& ranges);

// The pages of every accessible mapping that this process has mapped in
// (its working set, from /proc/self/pagemap), as ranges of whole pages in
// address order. A page of a file that is cached but not mapped in is not
// one of them.
std::vector<MemoryRange> residentRanges();

// Takes the mapped-in pages of files this process only reads (the code and
// constants of its libraries, fonts) out of its working set, except those in
// `keep` (sorted, not overlapping). They are the file's own pages, never one
// a write made private: a library's go back to the file cache, first in line
// to be reclaimed and mapped in again without reading the disk while they
// stay there; another file's are reclaimed where no other process maps them.
// The libraries' work is done under the dynamic loader's lock, so that no
// library is unloaded meanwhile. The bytes taken out.
std::uint64_t releaseFilePages(const std::vector<MemoryRange>& keep);

// Maps the pages in ahead of use, reading them from their files where
// needed (MADV_POPULATE_READ; MADV_WILLNEED where the system lacks it).
void prefetch(const std::vector<MemoryRange>& ranges);

// Gives the heap's free memory back to the system (malloc_trim).
void trimHeap();

// Has the threads share two heap arenas (M_ARENA_MAX) in place of up to
// eight a core, each keeping what its threads freed. Call it before the
// first thread starts.
void shareHeapArenas();

// mlock / munlock. Errors: notEnoughMemory (8) when the lock limit is
// reached, privilegeNotHeld (1314) when locking is not allowed.
ErrorCode lockRange(const MemoryRange& range);
ErrorCode unlockRange(const MemoryRange& range);

struct SystemMemory {
    int load = -1; // percent of physical memory in use
    std::uint64_t available = 0; // bytes
    std::uint64_t total = 0; // bytes
};
// From /proc/meminfo; {-1, 0, 0} when it cannot be read.
SystemMemory systemMemory();

struct ProcessMemory {
    std::uint64_t bytes = ~std::uint64_t(0);
    bool privateBytes = true; // the private commit, else the whole resident size
};
// The private commit: anonymous pages, resident or swapped out, from
// /proc/self/smaps_rollup. Pages of mapped files (libraries, fonts) are left
// out: the system drops and reads them again at will, and they count as
// private only while no other process maps the same file, so another
// program ending would move the figure. Else the resident set size; all bits
// set when neither can be read.
ProcessMemory processMemory();

} // namespace qx::platform
