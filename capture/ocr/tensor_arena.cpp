/*
 * Hands out memory blocks from large mapped regions and keeps freed ones for reuse, preferably by
 * the thread that freed them. allocate picks a free block and take cuts the wanted size off its
 * front; release joins a block with its free neighbours, and releaseOwnFree gives a thread's free
 * pages back to the system. Free blocks are listed by address, by owner and by size, and addFree
 * and removeFree keep the three in step. The public calls lock mutex_; the private helpers rely on
 * the caller holding it.
 */
#include "capture/ocr/tensor_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>

namespace qx::capture::ocr {

namespace {

// Regions are mapped this large, or as large as a bigger block needs, on a
// huge-page boundary: only the pages blocks touch become resident.
constexpr size_t regionBytes = size_t(64) << 20;
constexpr size_t hugePage = size_t(2) << 20;
// A thread with no free block of its own that fits takes memory no thread has
// used while the arena has handed out at most this many times the most it had
// in use at once, then the best fit of the blocks other threads freed.
constexpr size_t freshWhileTouchedAtMost = 2;

// Rounds up to a multiple of step, which need not be a power of two: 65 by 64 gives 128.
size_t roundUp(size_t value, size_t step)
{
    return (value + step - 1) / step * step;
}

} // namespace

TensorArena::~TensorArena()
{
    // Blocks must all be back before the arena goes, as unmapping takes their memory away.
    assert(used_.empty());
    for (const Region& region : regions_)
        munmap(reinterpret_cast<void*>(region.start), region.size);
}

uint64_t TensorArena::thread()
{
    // Numbers threads from unused + 1 upwards, so that no thread shares the mark of untouched
    // memory.
    static std::atomic<uint64_t> last{unused};
    thread_local const uint64_t own = ++last;
    return own;
}

void* TensorArena::allocate(size_t bytes)
{
    // A request for 0 bytes still gets a block of its own. Sizes are multiples of the alignment,
    // so what is left after a cut starts aligned too.
    const size_t size = roundUp(std::max<size_t>(bytes, 1), alignment);
    const uint64_t self = thread();
    const std::lock_guard lock(mutex_);
    // Memory no thread has used, in a region mapped for it when none fits.
    const auto fresh = [&]() -> std::optional<uintptr_t> {
        if (const std::optional<uintptr_t> found = bestFit(unused, size))
            return found;
        return mapRegion(size) ? bestFit(unused, size) : std::nullopt;
    };
    std::optional<uintptr_t> start = bestFit(self, size);
    // With 80 MiB touched and a peak of 50, a request for 10 may take new memory, since 90 is
    // within 100. With 95 touched it looks among other threads' freed blocks first.
    if (!start && touched_ + size <= freshWhileTouchedAtMost * std::max(peakUsed_, usedBytes_ + size))
        start = fresh();
    if (!start)
        start = bestFit(std::nullopt, size);
    // Nothing freed fits, so new memory is taken past the limit. What remains after this is a
    // failed mapping, answered with null.
    if (!start)
        start = fresh();
    if (!start)
        return nullptr;
    return reinterpret_cast<void*>(take(*start, size));
}

void TensorArena::release(void* block)
{
    if (!block)
        return;
    const uint64_t self = thread();
    const std::lock_guard lock(mutex_);
    const auto at = used_.find(reinterpret_cast<uintptr_t>(block));
    assert(at != used_.end());
    if (at == used_.end())
        return;
    uintptr_t start = at->first;
    // The block goes to the thread releasing it, whichever thread allocated it.
    FreeBlock joined{at->second.size, self, at->second.region};
    usedBytes_ -= joined.size;
    used_.erase(at);
    const auto joins = [&](const FreeBlock& neighbour) {
        // Neighbours join whoever owns them, but not across regions, which may happen to touch in
        // memory and must each keep their own reached mark.
        return neighbour.region == joined.region;
    };
    auto next = free_.lower_bound(start);
    if (next != free_.begin()) {
        const auto previous = std::prev(next);
        if (joins(previous->second) && previous->first + previous->second.size == start) {
            start = previous->first;
            joined.size += previous->second.size;
            removeFree(previous);
        }
    }
    // The end is the same whether or not the previous block joined: 100 + 50 alone, or 60 + 90
    // with 40 bytes from before, both end at 150.
    next = free_.lower_bound(start + joined.size);
    if (next != free_.end() && joins(next->second) && next->first == start + joined.size) {
        joined.size += next->second.size;
        removeFree(next);
    }
    addFree(start, joined);
}

void TensorArena::releaseOwnFree()
{
    static const auto page = size_t(sysconf(_SC_PAGESIZE));
    const uint64_t self = thread();
    const std::lock_guard lock(mutex_);
    // Collected first, because changing the owner below alters the index being walked.
    std::vector<uintptr_t> starts;
    for (auto at = byOwner_.lower_bound({self, 0, 0}); at != byOwner_.end() && std::get<0>(*at) == self; ++at)
        starts.push_back(std::get<2>(*at));
    for (const uintptr_t start : starts) {
        const auto at = free_.find(start);
        FreeBlock block = at->second;
        // Rounded inwards to whole pages, as a page at either end may hold part of a used block.
        // With pages of 4096, a block from 1000 to 13000 gives back 4096 to 12288.
        const uintptr_t from = roundUp(start, page);
        const uintptr_t to = (start + block.size) / page * page;
        if (to > from)
            madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        removeFree(at);
        block.owner = unused;
        addFree(start, block);
    }
}

size_t TensorArena::mappedBytes() const
{
    const std::lock_guard lock(mutex_);
    size_t total = 0;
    for (const Region& region : regions_)
        total += region.size;
    return total;
}

size_t TensorArena::usedBytes() const
{
    const std::lock_guard lock(mutex_);
    return usedBytes_;
}

std::optional<uintptr_t> TensorArena::bestFit(std::optional<uint64_t> owner, size_t bytes) const
{
    if (owner) {
        // Sorted by owner, size and address, so the first entry from here on is the owner's
        // smallest block that fits.
        const auto at = byOwner_.lower_bound({*owner, bytes, 0});
        if (at == byOwner_.end() || std::get<0>(*at) != *owner)
            return std::nullopt;
        return std::get<2>(*at);
    }
    for (auto at = bySize_.lower_bound({bytes, 0}); at != bySize_.end(); ++at) {
        // Without an owner, a block freed by any thread will do; untouched memory is passed over
        // and has to be asked for as unused.
        if (free_.at(at->second).owner != unused)
            return at->second;
    }
    return std::nullopt;
}

uintptr_t TensorArena::take(uintptr_t start, size_t bytes)
{
    const auto at = free_.find(start);
    assert(at != free_.end() && at->second.size >= bytes);
    // A copy, since removeFree erases the entry it comes from.
    const FreeBlock block = at->second;
    Region& region = regions_[block.region];
    const size_t reach = start + bytes - region.start;
    // Only memory past the region's furthest point so far counts as newly touched: with 10 MiB
    // reached, a block ending at 12 adds 2.
    if (reach > region.reached) {
        touched_ += reach - region.reached;
        region.reached = reach;
    }
    removeFree(at);
    // The rest stays free and keeps its owner.
    if (block.size > bytes)
        addFree(start + bytes, {block.size - bytes, block.owner, block.region});
    used_.emplace(start, UsedBlock{bytes, block.region});
    usedBytes_ += bytes;
    peakUsed_ = std::max(peakUsed_, usedBytes_);
    return start;
}

void TensorArena::addFree(uintptr_t start, const FreeBlock& block)
{
    free_.emplace(start, block);
    // Owner and size are part of these keys, so a free block is changed by removing it and adding
    // it again.
    byOwner_.emplace(block.owner, block.size, start);
    bySize_.emplace(block.size, start);
}

void TensorArena::removeFree(std::map<uintptr_t, FreeBlock>::iterator at)
{
    byOwner_.erase({at->second.owner, at->second.size, at->first});
    bySize_.erase({at->second.size, at->first});
    // Erased last, as the other two keys are read from this entry.
    free_.erase(at);
}

bool TensorArena::mapRegion(size_t bytes)
{
    // A block of 1 MiB maps 64 MiB, one of 65 maps 66.
    const size_t size = roundUp(std::max(bytes, regionBytes), hugePage);
    // One huge page more, to start on a huge-page boundary.
    void* mapped
        = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return false;
    const auto base = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = roundUp(base, hugePage);
    // Cuts off what lies before and after the aligned part. If the mapping starts at 3 MiB and 64
    // are wanted, the region runs from 4 to 68, and 1 MiB goes back at either end.
    if (start > base)
        munmap(mapped, start - base);
    const uintptr_t end = base + size + hugePage;
    if (start + size < end)
        munmap(reinterpret_cast<void*>(start + size), end - start - size);
    madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
    regions_.push_back({start, size});
    // Blocks name their region by index, which stays valid when the list of regions grows.
    addFree(start, {size, unused, regions_.size() - 1});
    return true;
}

} // namespace qx::capture::ocr
