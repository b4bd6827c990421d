/*
 * Turns the text of a process's /proc files into byte counts, for one process or summed over it
 * and its descendants. Totals come from smaps_rollup, and a second pass over smaps attributes
 * bytes to mapping kinds and paths; the two are read one after the other, so their sums can differ
 * slightly while the process runs. The tree reading recurses through the children lists, and the
 * settling loop samples either reading until its resident size holds still.
 */
#include "bench/memory/process_memory.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace qx::bench {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// "Key:   123 kB" in bytes, when the line starts with `key`.
bool field(const std::string& line, const char* key, std::uint64_t* bytes)
{
    const std::size_t length = std::strlen(key);
    // The key must begin at column 0 and include its colon, so "Pss:" does not match "Pss_Dirty:".
    // strtoull then skips the padding and stops at " kB": 123 gives 125952.
    if (line.compare(0, length, key) != 0)
        return false;
    *bytes = std::strtoull(line.c_str() + length, nullptr, 10) * 1024;
    return true;
}

// A line of smaps that starts a mapping: "start-end perms offset dev inode [path]".
bool mappingHeader(const std::string& line, std::string* path, bool* executable)
{
    const std::size_t dash = line.find('-');
    // The first character that is not a lower-case hex digit must be the dash, which tells
    // "7f12-7f34 r-xp ..." from a "Rss:" line.
    if (dash == std::string::npos || dash == 0 || line.find_first_not_of("0123456789abcdef") != dash)
        return false;
    std::size_t at = 0;
    // Five hops over a column and its spaces lead from the address range to the path. Without a
    // path, `at` becomes npos and ends the loop; a path containing spaces stays whole.
    for (int column = 0; column < 5 && at != std::string::npos; ++column)
        at = line.find_first_not_of(' ', line.find(' ', at));
    *path = at == std::string::npos ? std::string() : line.substr(at);
    const std::size_t perms = line.find(' ', dash);
    *executable = perms != std::string::npos && line.compare(perms + 1, 4, "r-xp") == 0;
    return true;
}

MappingKind kindOf(const std::string& path)
{
    // Bracketed names such as [heap] and [stack] count with the unnamed mappings. The order of the
    // tests matters: an .so file under /dev/shm is Shared, not Libraries.
    if (path.empty() || path[0] == '[')
        return MappingKind::Anonymous;
    if (path.rfind("/memfd:", 0) == 0 || path.rfind("/dev/shm/", 0) == 0 || path.rfind("/SYSV", 0) == 0)
        return MappingKind::Shared;
    if (path.find(".so") != std::string::npos)
        return MappingKind::Libraries;
    return MappingKind::Files;
}

// The process's children, from each of its threads' list.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    // With the error code, a process that has already gone gives an empty range here instead of an
    // exception.
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream list(task.path() / "children");
        for (pid_t child = 0; list >> child;)
            children.push_back(child);
    }
    return children;
}

void add(ProcessMemory& sum, const ProcessMemory& part)
{
    sum.read = sum.read || part.read;
    sum.processes += part.processes;
    sum.rss += part.rss;
    sum.pss += part.pss;
    sum.privately += part.privately;
    for (std::size_t k = 0; k < mappingKinds; ++k) {
        sum.kinds[k].resident += part.kinds[k].resident;
        sum.kinds[k].privately += part.kinds[k].privately;
    }
    for (const auto& [path, bytes] : part.paths) {
        // operator[] starts a path new to the sum at zero, so paths found in just one process are
        // kept too.
        sum.paths[path].resident += bytes.resident;
        sum.paths[path].privately += bytes.privately;
    }
}

} // namespace

const char* kindName(MappingKind kind)
{
    switch (kind) {
    case MappingKind::Anonymous:
        return "heap and anonymous";
    case MappingKind::Shared:
        return "shared memory";
    case MappingKind::Libraries:
        return "libraries";
    case MappingKind::Files:
        return "other files";
    }
    return "";
}

ProcessMemory readMemory(pid_t pid)
{
    ProcessMemory memory;
    const std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream rollup(folder + "/smaps_rollup");
    std::string line;
    std::uint64_t value = 0;
    // If the file can't be opened, the loop never runs and `read` stays false with zero figures.
    // The two private lines add up: 100 kB clean and 20 kB dirty give 122880.
    while (std::getline(rollup, line)) {
        if (field(line, "Rss:", &value))
            memory.rss = value, memory.read = true, memory.processes = 1;
        else if (field(line, "Pss:", &value))
            memory.pss = value;
        else if (field(line, "Private_Clean:", &value) || field(line, "Private_Dirty:", &value))
            memory.privately += value;
    }
    std::ifstream smaps(folder + "/smaps");
    // Both point into `memory` at the mapping whose lines are being read, and stay null until the
    // first header. Map insertions don't move existing entries, so `file` remains valid; mappings
    // that share a key add to one entry.
    Bytes* kind = nullptr;
    Bytes* file = nullptr;
    std::string path;
    bool executable = false;
    while (std::getline(smaps, line)) {
        if (mappingHeader(line, &path, &executable)) {
            kind = &memory.kinds[std::size_t(kindOf(path))];
            // A file's code apart from its data: what a capture runs of a library.
            const bool code = executable && !path.empty() && path[0] == '/';
            file = &memory.paths[path.empty() ? std::string("[anonymous]") : code ? path + " (code)" : path];
        } else if (kind && field(line, "Rss:", &value)) {
            kind->resident += value;
            file->resident += value;
        } else if (kind && (field(line, "Private_Clean:", &value) || field(line, "Private_Dirty:", &value))) {
            kind->privately += value;
            file->privately += value;
        }
    }
    return memory;
}

ProcessMemory readTreeMemory(pid_t pid)
{
    ProcessMemory memory = readMemory(pid);
    // A child that exits before it is read adds zeros and no process count.
    for (const pid_t child : childrenOf(pid))
        add(memory, readTreeMemory(child));
    return memory;
}

ProcessMemory settledMemory(pid_t pid, bool tree)
{
    const auto read = [pid, tree] { return tree ? readTreeMemory(pid) : readMemory(pid); };
    constexpr std::uint64_t band = 1 << 20;
    constexpr std::chrono::milliseconds quiet = 2s, limit = 20s, every = 200ms;
    const Clock::time_point start = Clock::now();
    std::deque<std::pair<Clock::time_point, std::uint64_t>> recent;
    ProcessMemory last = read();
    while (last.read && Clock::now() - start < limit) {
        const Clock::time_point now = Clock::now();
        recent.emplace_back(now, last.rss);
        // The entry just added has age zero, so the deque can't run empty here.
        while (now - recent.front().first > quiet)
            recent.pop_front();
        std::uint64_t low = last.rss, high = last.rss;
        for (const auto& [at, rss] : recent)
            low = std::min(low, rss), high = std::max(high, rss);
        // Without the elapsed-time test the first pass would stop at once, since one sample has a
        // spread of zero. Samples of 50.0, 50.6 and 51.2 MiB spread over 1.2 MiB, so sampling goes
        // on until the 50.0 one leaves the window.
        if (now - start >= quiet && high - low <= band)
            break;
        std::this_thread::sleep_for(every); // samples the process
        // A failed reading ends the loop and is what the caller gets, so `read` must be checked.
        // The limit is tested before a pass, so the last sleep and reading may run past it.
        last = read();
    }
    return last;
}

} // namespace qx::bench
