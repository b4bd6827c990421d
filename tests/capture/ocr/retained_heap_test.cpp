#include "capture/ocr/retained_heap.h"

#include <malloc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace qx::capture::ocr {
namespace {

constexpr std::size_t largeBlock = std::size_t(64) << 20;

void* volatile lastBlock = nullptr;

// Allocates, touches and frees a block the optimiser cannot leave out.
void useAndFree(std::size_t size)
{
    lastBlock = std::malloc(size);
    ASSERT_NE(lastBlock, nullptr);
    std::memset(lastBlock, 1, size);
    std::free(lastBlock);
}

// Checked in a fresh process: the large free chunks that earlier tests leave
// in this process's heap would serve the block whatever the thresholds say.
void largeFreedBlocksStayWhileHeldAndGoBackAfterTheLastHold()
{
    std::size_t heapWhileHeld = 0;
    {
        const RetainedHeap outer;
        {
            const RetainedHeap inner;
        }
        EXPECT_TRUE(RetainedHeap::held());
        const struct mallinfo2 before = mallinfo2();
        useAndFree(largeBlock);
        const struct mallinfo2 after = mallinfo2();
        // Served from the heap rather than a mapping of its own, and kept there free.
        EXPECT_EQ(after.hblks, before.hblks);
        EXPECT_GE(after.fordblks, before.fordblks + largeBlock);
        heapWhileHeld = after.arena;
    }
    EXPECT_FALSE(RetainedHeap::held());
    EXPECT_LE(mallinfo2().arena + largeBlock / 2, heapWhileHeld);

    // Large blocks are mapped on their own again.
    const std::size_t mapped = mallinfo2().hblks;
    lastBlock = std::malloc(largeBlock);
    ASSERT_NE(lastBlock, nullptr);
    EXPECT_EQ(mallinfo2().hblks, mapped + 1);
    std::free(lastBlock);
}

TEST(RetainedHeapDeathTest, LargeFreedBlocksStayWhileHeldAndGoBackAfterTheLastHold)
{
    // "threadsafe" runs the check in a newly started copy of this program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            largeFreedBlocksStayWhileHeldAndGoBackAfterTheLastHold();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace qx::capture::ocr
