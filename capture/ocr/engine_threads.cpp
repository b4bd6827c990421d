#include "capture/ocr/engine_threads.h"

#include <sched.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

namespace qx::capture::ocr {

namespace {

constexpr int mostThreads = 4;

// The first processor of the core `cpu` belongs to; `cpu` itself when the
// system does not say.
int coreOf(int cpu)
{
    std::ifstream siblings("/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/thread_siblings_list");
    int first = -1;
    return siblings >> first && first >= 0 ? first : cpu;
}

} // namespace

int engineThreadCount()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0)
        return 1;
    std::set<int> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE && int(cores.size()) < mostThreads; ++cpu) {
        if (CPU_ISSET(cpu, &cpus))
            cores.insert(coreOf(cpu));
    }
    return std::clamp(int(cores.size()), 1, mostThreads);
}

} // namespace qx::capture::ocr
