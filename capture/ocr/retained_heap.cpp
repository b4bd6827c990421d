#include "capture/ocr/retained_heap.h"

#include <malloc.h>

#include <mutex>

namespace qx::capture::ocr {

namespace {

// glibc's defaults (64-bit): at most 65536 mapped blocks, the heap's top
// trimmed above 128 KiB.
constexpr int defaultMappedBlocks = 65536;
constexpr int defaultTrimThreshold = 128 * 1024;
// Larger than any heap top: the top is never trimmed while held.
constexpr int heldTrimThreshold = 0x7fffffff;

std::mutex holdersMutex;
int holders = 0;

} // namespace

RetainedHeap::RetainedHeap()
{
    const std::lock_guard lock(holdersMutex);
    if (holders++ == 0) {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, heldTrimThreshold);
    }
}

RetainedHeap::~RetainedHeap()
{
    const std::lock_guard lock(holdersMutex);
    if (--holders == 0) {
        mallopt(M_MMAP_MAX, defaultMappedBlocks);
        mallopt(M_TRIM_THRESHOLD, defaultTrimThreshold);
        malloc_trim(0);
    }
}

void RetainedHeap::trim()
{
    malloc_trim(0);
}

bool RetainedHeap::held()
{
    const std::lock_guard lock(holdersMutex);
    return holders > 0;
}

} // namespace qx::capture::ocr
