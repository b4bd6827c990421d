#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

// The memory the runtime's sessions take their tensors from: large mapped
// regions (huge pages asked for) in which freed blocks are reused, split and
// joined. A thread takes the best fit of the blocks it freed itself first:
// a thread writing where another core has just written waits for that core's
// cache at every line, and reading on four threads took up to twice as long
// on memory that hopped between them. Failing that, it takes memory no thread
// has used yet (mapping a region when none fits) while the arena has handed
// out at most twice the most it had in use at once; beyond that the best fit
// of the blocks other threads freed, so that the memory stays bounded.
// Everything goes back with the arena. Any thread.
namespace qx::capture::ocr {

class TensorArena {
public:
    // Blocks start on and are sized in steps of this many bytes.
    static constexpr size_t alignment = 64;

    TensorArena() = default;
    // Every block must have been given back by then.
    ~TensorArena();
    TensorArena(const TensorArena&) = delete;
    TensorArena& operator=(const TensorArena&) = delete;

    // Null when the system has no more memory to map.
    void* allocate(size_t bytes);
    // A pointer allocate returned; null does nothing.
    void release(void* block);

    // Gives the system back the pages of the free blocks the calling thread
    // freed last, which then count as memory no thread has used: a thread
    // done with its share of the work (detection, at the end of a read)
    // leaves room for another (a reader) without the resident peak growing.
    void releaseOwnFree();

    // What the regions map and what the blocks in use hold, in bytes.
    size_t mappedBytes() const;
    size_t usedBytes() const;

private:
    struct Region {
        uintptr_t start = 0;
        size_t size = 0;
        size_t reached = 0; // bytes from its start that blocks have held
    };
    // The owner of memory no thread has used yet.
    static constexpr uint64_t unused = 0;

    struct FreeBlock {
        size_t size = 0;
        uint64_t owner = unused; // the thread that freed it last
        size_t region = 0;
    };
    struct UsedBlock {
        size_t size = 0;
        size_t region = 0;
    };

    // The calling thread's number, from 1 up.
    static uint64_t thread();
    // The best fit among `owner`'s free blocks; among all that were used, for none.
    std::optional<uintptr_t> bestFit(std::optional<uint64_t> owner, size_t bytes) const;
    uintptr_t take(uintptr_t start, size_t bytes);
    void addFree(uintptr_t start, const FreeBlock& block);
    void removeFree(std::map<uintptr_t, FreeBlock>::iterator at);
    bool mapRegion(size_t bytes);

    mutable std::mutex mutex_;
    std::vector<Region> regions_;
    std::map<uintptr_t, FreeBlock> free_; // by address, for joining neighbours
    std::set<std::tuple<uint64_t, size_t, uintptr_t>> byOwner_; // (owner, size, start)
    std::set<std::pair<size_t, uintptr_t>> bySize_; // (size, start)
    std::unordered_map<uintptr_t, UsedBlock> used_;
    size_t usedBytes_ = 0;
    size_t peakUsed_ = 0; // the most in use at once
    size_t touched_ = 0; // what the regions' blocks have reached, together
};

} // namespace qx::capture::ocr
