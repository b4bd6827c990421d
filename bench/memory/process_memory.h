#pragma once

// What a process holds in memory, from /proc: resident (RSS), proportional
// (PSS) and private (Private_Clean + Private_Dirty) bytes from smaps_rollup,
// and its resident and private bytes by the kind of mapping they are in.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>

namespace qx::bench {

enum class MappingKind {
    Anonymous, // the heap, anonymous mappings, thread stacks
    Shared, // shared memory: MIT-SHM segments, memfd and /dev/shm files
    Libraries, // shared objects
    Files, // other mapped files: fonts, caches, locale data
};
inline constexpr std::size_t mappingKinds = 4;
const char* kindName(MappingKind kind);

struct Bytes {
    std::uint64_t resident = 0;
    std::uint64_t privately = 0;
};

struct ProcessMemory {
    bool read = false;
    int processes = 0; // how many processes the figures sum
    std::uint64_t rss = 0;
    std::uint64_t pss = 0;
    std::uint64_t privately = 0;
    std::array<Bytes, mappingKinds> kinds{};
    // By the mapped file's path; "[anonymous]" for mappings without one.
    std::map<std::string, Bytes> paths;
};

ProcessMemory readMemory(pid_t pid);
// The process and every process under it, summed.
ProcessMemory readTreeMemory(pid_t pid);

// Reads until the resident size has stayed within 1 MiB for 2 s, at most
// 20 s; the last reading. With `tree`, of the process and those under it.
ProcessMemory settledMemory(pid_t pid, bool tree = false);

} // namespace qx::bench
