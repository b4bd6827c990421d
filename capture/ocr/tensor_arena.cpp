#include "capture/ocr/tensor_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <unordered_set>

namespace qx::capture::ocr {

namespace {

// Regions are mapped this large, or as large as a bigger block needs, on a
// huge-page boundary: only the pages blocks touch become resident.
constexpr size_t regionBytes = size_t(64) << 20;
constexpr size_t hugePage = size_t(2) << 20;

size_t roundUp(size_t value, size_t step)
{
    return (value + step - 1) / step * step;
}

// The arenas alive, for the threads that end after an arena went.
std::mutex& liveMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unordered_set<TensorArena*>& liveArenas()
{
    static std::unordered_set<TensorArena*> arenas;
    return arenas;
}

} // namespace

struct TensorArena::Owner {
    uint64_t number = 0;
    std::vector<TensorArena*> arenas;

    Owner()
    {
        static std::atomic<uint64_t> last{nobody};
        number = ++last;
    }

    ~Owner()
    {
        const std::lock_guard lock(liveMutex());
        for (TensorArena* arena : arenas) {
            if (liveArenas().count(arena))
                arena->orphan(number);
        }
    }
};

TensorArena::Owner& TensorArena::owner()
{
    thread_local Owner own;
    return own;
}

TensorArena::TensorArena()
{
    const std::lock_guard lock(liveMutex());
    liveArenas().insert(this);
}

TensorArena::~TensorArena()
{
    {
        const std::lock_guard lock(liveMutex());
        liveArenas().erase(this);
    }
    assert(used_.empty());
    for (const Region& region : regions_)
        munmap(reinterpret_cast<void*>(region.start), region.size);
}

void* TensorArena::allocate(size_t bytes)
{
    const size_t size = roundUp(std::max<size_t>(bytes, 1), alignment);
    const uint64_t self = owner().number;
    const std::lock_guard lock(mutex_);
    std::optional<uintptr_t> start = bestFit(self, size);
    if (!start)
        start = bestFit(nobody, size);
    if (!start) {
        if (!mapRegion(size))
            return nullptr;
        start = bestFit(nobody, size);
    }
    return reinterpret_cast<void*>(take(*start, size));
}

void TensorArena::release(void* block)
{
    if (!block)
        return;
    Owner& self = owner();
    if (std::find(self.arenas.begin(), self.arenas.end(), this) == self.arenas.end())
        self.arenas.push_back(this);
    const std::lock_guard lock(mutex_);
    const auto at = used_.find(reinterpret_cast<uintptr_t>(block));
    assert(at != used_.end());
    if (at == used_.end())
        return;
    uintptr_t start = at->first;
    FreeBlock joined{at->second.size, self.number, at->second.region};
    usedBytes_ -= joined.size;
    used_.erase(at);
    // Join the free neighbours in the same region.
    auto next = free_.lower_bound(start);
    if (next != free_.begin()) {
        const auto previous = std::prev(next);
        if (previous->second.region == joined.region && previous->first + previous->second.size == start) {
            start = previous->first;
            joined.size += previous->second.size;
            removeFree(previous);
        }
    }
    next = free_.lower_bound(start + joined.size);
    if (next != free_.end() && next->second.region == joined.region && next->first == start + joined.size) {
        joined.size += next->second.size;
        removeFree(next);
    }
    addFree(start, joined);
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

void TensorArena::orphan(uint64_t number)
{
    const std::lock_guard lock(mutex_);
    auto at = byOwner_.lower_bound({number, 0, 0});
    while (at != byOwner_.end() && std::get<0>(*at) == number) {
        const auto [who, size, start] = *at;
        at = byOwner_.erase(at);
        free_.at(start).owner = nobody;
        byOwner_.emplace(nobody, size, start);
    }
}

std::optional<uintptr_t> TensorArena::bestFit(uint64_t number, size_t bytes) const
{
    const auto at = byOwner_.lower_bound({number, bytes, 0});
    if (at == byOwner_.end() || std::get<0>(*at) != number)
        return std::nullopt;
    return std::get<2>(*at);
}

uintptr_t TensorArena::take(uintptr_t start, size_t bytes)
{
    const auto at = free_.find(start);
    assert(at != free_.end() && at->second.size >= bytes);
    const FreeBlock block = at->second;
    removeFree(at);
    // The rest stays free and keeps its owner.
    if (block.size > bytes)
        addFree(start + bytes, {block.size - bytes, block.owner, block.region});
    used_.emplace(start, UsedBlock{bytes, block.region});
    usedBytes_ += bytes;
    return start;
}

void TensorArena::addFree(uintptr_t start, const FreeBlock& block)
{
    free_.emplace(start, block);
    byOwner_.emplace(block.owner, block.size, start);
}

void TensorArena::removeFree(std::map<uintptr_t, FreeBlock>::iterator at)
{
    byOwner_.erase({at->second.owner, at->second.size, at->first});
    free_.erase(at);
}

bool TensorArena::mapRegion(size_t bytes)
{
    const size_t size = roundUp(std::max(bytes, regionBytes), hugePage);
    // One huge page more, to start on a huge-page boundary.
    void* mapped
        = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return false;
    const auto base = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = roundUp(base, hugePage);
    if (start > base)
        munmap(mapped, start - base);
    const uintptr_t end = base + size + hugePage;
    if (start + size < end)
        munmap(reinterpret_cast<void*>(start + size), end - start - size);
    madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
    regions_.push_back({start, size});
    addFree(start, {size, nobody, regions_.size() - 1});
    return true;
}

} // namespace qx::capture::ocr
