#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <vector>

// The memory the runtime's sessions take their tensors from: large mapped
// regions (huge pages asked for) in which freed blocks are reused, split and
// joined. A freed block stays the freeing thread's: a thread writing where
// another core has just written waits for that core's cache at every line,
// and reading on four threads took up to twice as long on memory that hopped
// between them. A thread takes the best fit of its own blocks, else of the
// blocks no living thread owns (never used, or left by a thread that ended),
// else a new region; the memory stays bounded by what each thread needed at
// once. Everything goes back with the arena. Any thread.
namespace qx::capture::ocr {

class TensorArena {
public:
    // Blocks start on and are sized in steps of this many bytes.
    static constexpr size_t alignment = 64;

    TensorArena();
    // Every block must have been given back by then.
    ~TensorArena();
    TensorArena(const TensorArena&) = delete;
    TensorArena& operator=(const TensorArena&) = delete;

    // Null when the system has no more memory to map.
    void* allocate(size_t bytes);
    // A pointer allocate returned; null does nothing.
    void release(void* block);

    // What the regions map and what the blocks in use hold, in bytes.
    size_t mappedBytes() const;
    size_t usedBytes() const;

private:
    // The calling thread's number and the arenas it freed blocks into; at
    // its end, its free blocks there go to no one.
    struct Owner;
    static Owner& owner();
    void orphan(uint64_t owner);

    struct Region {
        uintptr_t start = 0;
        size_t size = 0;
    };
    // The owner of blocks no living thread freed.
    static constexpr uint64_t nobody = 0;

    struct FreeBlock {
        size_t size = 0;
        uint64_t owner = nobody; // the thread that freed it last
        size_t region = 0;
    };
    struct UsedBlock {
        size_t size = 0;
        size_t region = 0;
    };

    // The best fit among `owner`'s free blocks, if any.
    std::optional<uintptr_t> bestFit(uint64_t owner, size_t bytes) const;
    uintptr_t take(uintptr_t start, size_t bytes);
    void addFree(uintptr_t start, const FreeBlock& block);
    void removeFree(std::map<uintptr_t, FreeBlock>::iterator at);
    bool mapRegion(size_t bytes);

    mutable std::mutex mutex_;
    std::vector<Region> regions_;
    std::map<uintptr_t, FreeBlock> free_; // by address, for joining neighbours
    std::set<std::tuple<uint64_t, size_t, uintptr_t>> byOwner_; // (owner, size, start)
    std::unordered_map<uintptr_t, UsedBlock> used_;
    size_t usedBytes_ = 0;
};

} // namespace qx::capture::ocr
