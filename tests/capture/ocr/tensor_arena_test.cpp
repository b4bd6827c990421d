#include "capture/ocr/tensor_arena.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace qx::capture::ocr {
namespace {

uintptr_t address(const void* block)
{
    return reinterpret_cast<uintptr_t>(block);
}

// A thread that runs the steps it is handed, one at a time, and stays alive
// between them: a reading thread that frees a block and goes on working.
class Worker {
public:
    Worker()
        : thread_([this] { loop(); })
    {
    }
    ~Worker()
    {
        {
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void run(std::function<void()> step)
    {
        std::unique_lock lock(mutex_);
        step_ = std::move(step);
        wake_.notify_all();
        wake_.wait(lock, [&] { return !step_; });
    }

private:
    void loop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || step_; });
            if (stop_)
                return;
            step_();
            step_ = nullptr;
            wake_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> step_;
    bool stop_ = false;
    std::thread thread_;
};

TEST(TensorArena, BlocksAreAlignedApartAndJoinWhenFreed)
{
    TensorArena arena;
    EXPECT_EQ(arena.mappedBytes(), 0u);
    void* empty = arena.allocate(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(address(empty) % TensorArena::alignment, 0u);

    // Three blocks side by side, written end to end.
    std::vector<void*> blocks;
    for (size_t size : {size_t(1000), size_t(4096), size_t(100)}) {
        void* block = arena.allocate(size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(address(block) % TensorArena::alignment, 0u);
        std::memset(block, 0x5a, size);
        blocks.push_back(block);
    }
    EXPECT_GE(address(blocks[1]), address(blocks[0]) + 1000);
    EXPECT_GE(address(blocks[2]), address(blocks[1]) + 4096);
    EXPECT_EQ(arena.usedBytes(), 64u + 1024u + 4096u + 128u);
    const size_t mapped = arena.mappedBytes();

    // Freed, the three are one block again: a block of all three fits where the first was.
    for (void* block : blocks)
        arena.release(block);
    void* joined = arena.allocate(1024 + 4096 + 128);
    EXPECT_EQ(joined, blocks[0]);
    EXPECT_EQ(arena.mappedBytes(), mapped);
    arena.release(joined);
    arena.release(empty);
    arena.release(nullptr);
    EXPECT_EQ(arena.usedBytes(), 0u);
}

// How many of the pages of [block, block + size) are resident.
size_t residentPages(const void* block, size_t size)
{
    const auto page = size_t(sysconf(_SC_PAGESIZE));
    const uintptr_t from = address(block) / page * page;
    const size_t pages = (address(block) + size - from + page - 1) / page;
    std::vector<unsigned char> resident(pages);
    if (mincore(reinterpret_cast<void*>(from), pages * page, resident.data()) != 0)
        return 0;
    return size_t(std::count_if(resident.begin(), resident.end(), [](unsigned char c) { return c & 1; }));
}

// A thread gives back the pages of the blocks it freed itself, and only
// those; they are memory no thread has used again, the first a thread
// without blocks of its own takes, written anew.
TEST(TensorArena, AThreadGivesBackThePagesOfTheBlocksItFreed)
{
    TensorArena arena;
    const size_t size = size_t(8) << 20;
    auto* mine = static_cast<unsigned char*>(arena.allocate(size));
    void* between = arena.allocate(64);
    unsigned char* theirs = nullptr;
    Worker reader;
    reader.run([&] {
        theirs = static_cast<unsigned char*>(arena.allocate(1 << 20));
        std::memset(theirs, 1, 1 << 20);
        arena.release(theirs);
    });
    std::memset(mine, 2, size);
    arena.release(mine);
    const size_t pages = residentPages(mine, size);
    const size_t theirPages = residentPages(theirs, 1 << 20);
    ASSERT_GT(pages, 0u);
    ASSERT_GT(theirPages, 0u);

    arena.releaseOwnFree();
    EXPECT_LT(residentPages(mine, size), pages / 100);
    EXPECT_EQ(residentPages(theirs, 1 << 20), theirPages);

    Worker other;
    unsigned char* taken = nullptr;
    other.run([&] {
        taken = static_cast<unsigned char*>(arena.allocate(size / 2));
        EXPECT_TRUE(std::all_of(taken, taken + size / 2, [](unsigned char c) { return c == 0; }));
        arena.release(taken);
    });
    EXPECT_EQ(taken, mine);
    // The reader's block was not given back: it takes it again.
    void* again = nullptr;
    reader.run([&] { again = arena.allocate(1 << 20); });
    EXPECT_EQ(again, theirs);
    reader.run([&] { arena.release(again); });
    arena.release(between);
    EXPECT_EQ(arena.usedBytes(), 0u);
}

TEST(TensorArena, ABlockLargerThanARegionGetsARegionOfItsOwn)
{
    TensorArena arena;
    void* small = arena.allocate(1 << 20);
    const size_t first = arena.mappedBytes();
    const size_t large = first + (size_t(3) << 20);
    void* big = arena.allocate(large);
    ASSERT_NE(big, nullptr);
    EXPECT_GE(arena.mappedBytes(), first + large);
    // Its last byte is there to write.
    static_cast<char*>(big)[large - 1] = 1;
    arena.release(big);
    arena.release(small);
}

// A thread takes the blocks it freed itself first; a thread with none takes
// memory no thread has used while the arena has handed out at most twice the
// most it had in use at once, and blocks other threads freed beyond that.
TEST(TensorArena, AFreedBlockGoesBackToTheThreadThatFreedItFirst)
{
    TensorArena arena;
    const size_t size = 1 << 20;
    // Two blocks apart, a block in use between them so that they do not join.
    void* mine = arena.allocate(size);
    void* between = arena.allocate(64);
    void* theirs = nullptr;
    Worker reader;
    reader.run([&] { theirs = arena.allocate(size); });
    void* after = arena.allocate(64);
    arena.release(mine);
    reader.run([&] { arena.release(theirs); });

    // Each gets its own back, though the other's fits as well.
    void* again = nullptr;
    reader.run([&] { again = arena.allocate(size); });
    EXPECT_EQ(again, theirs);
    EXPECT_EQ(arena.allocate(size), mine);
    reader.run([&] { arena.release(again); });

    // Threads with no block of their own: the first two take new memory (the
    // arena has handed out twice the 2 MB it held at once by then), the third
    // a block another thread freed.
    std::vector<void*> taken;
    for (int i = 0; i < 3; ++i) {
        Worker other;
        other.run([&] {
            taken.push_back(arena.allocate(size));
            arena.release(taken.back());
        });
    }
    const std::vector<void*> freedByOthers{theirs, taken[0], taken[1]};
    EXPECT_NE(taken[0], theirs);
    EXPECT_NE(taken[1], theirs);
    EXPECT_NE(taken[1], taken[0]);
    EXPECT_NE(std::find(freedByOthers.begin(), freedByOthers.end(), taken[2]), freedByOthers.end());

    arena.release(mine);
    arena.release(between);
    arena.release(after);
    EXPECT_EQ(arena.usedBytes(), 0u);
}

// Threads allocating, writing and freeing side by side never get overlapping
// blocks, and everything comes back.
TEST(TensorArena, ThreadsSideBySideGetBlocksApart)
{
    TensorArena arena;
    const int threads = 4;
    std::vector<std::thread> running;
    std::vector<int> failures(threads, 0);
    for (int t = 0; t < threads; ++t) {
        running.emplace_back([&, t] {
            std::mt19937 random(unsigned(t + 1));
            std::uniform_int_distribution<size_t> sizes(1, 3 << 20);
            struct Held {
                unsigned char* block;
                size_t size;
                unsigned char mark;
            };
            std::vector<Held> held;
            for (int step = 0; step < 400; ++step) {
                if (held.size() < 8 && (held.empty() || random() % 3 != 0)) {
                    const size_t size = sizes(random) >> (random() % 12);
                    auto* block = static_cast<unsigned char*>(arena.allocate(size));
                    if (!block) {
                        ++failures[t];
                        continue;
                    }
                    const auto mark = static_cast<unsigned char>(t * 16 + step % 16);
                    std::memset(block, mark, size);
                    held.push_back({block, size, mark});
                } else {
                    const size_t k = random() % held.size();
                    const auto [block, size, mark] = held[k];
                    if (std::any_of(block, block + size, [&](unsigned char c) { return c != mark; }))
                        ++failures[t];
                    arena.release(block);
                    held.erase(held.begin() + long(k));
                }
            }
            for (const Held& h : held)
                arena.release(h.block);
        });
    }
    for (std::thread& thread : running)
        thread.join();
    for (int t = 0; t < threads; ++t)
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    EXPECT_EQ(arena.usedBytes(), 0u);
}

} // namespace
} // namespace qx::capture::ocr
