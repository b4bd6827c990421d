#include "qx/platform/memory.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <cstring>

using namespace qx::platform;

TEST(Memory, ResidencyFollowsUseAndPageOut)
{
    const std::size_t length = 16 * pageSize;
    void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    const auto start = reinterpret_cast<std::uint64_t>(block);
    const auto residentIn = [&] {
        std::uint64_t bytes = 0;
        for (const MemoryRange& range : residentRanges()) {
            const std::uint64_t from = std::max(range.start, start);
            const std::uint64_t to = std::min(range.start + range.length, start + length);
            if (from < to)
                bytes += to - from;
        }
        return bytes;
    };
    EXPECT_EQ(residentIn(), 0u);
    std::memset(block, 1, 4 * pageSize);
    EXPECT_EQ(residentIn(), 4 * pageSize);
    EXPECT_EQ(committedRanges({start, length}).size(), 1u);

    EXPECT_EQ(lockRange({start, pageSize}), error::success);
    EXPECT_EQ(unlockRange({start, pageSize}), error::success);
    EXPECT_EQ(pageOut({start, length}), error::success); // the data stays: paged out or kept, never dropped
    EXPECT_EQ(static_cast<unsigned char*>(block)[0], 1);

    ::mprotect(block, length, PROT_NONE);
    EXPECT_TRUE(committedRanges({start, length}).empty());
    ::munmap(block, length);
}

TEST(Memory, SystemAndProcessReadings)
{
    const SystemMemory system = systemMemory();
    EXPECT_GT(system.total, 0u);
    EXPECT_GE(system.load, 0);
    EXPECT_LE(system.load, 100);
    const ProcessMemory process = processMemory();
    EXPECT_GT(process.bytes, 0u);
    EXPECT_NE(process.bytes, ~std::uint64_t(0));
}
