#include "qx/platform/memory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qx::platform;

TEST(Memory, ResidencyFollowsUse)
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
    EXPECT_EQ(committedRanges({{start, length}}).size(), 1u);

    EXPECT_EQ(lockRange({start, pageSize}), error::success);
    EXPECT_EQ(unlockRange({start, pageSize}), error::success);
    EXPECT_EQ(static_cast<unsigned char*>(block)[0], 1);

    ::mprotect(block, length, PROT_NONE);
    EXPECT_TRUE(committedRanges({{start, length}}).empty());
    ::munmap(block, length);
}

TEST(Memory, TrimmingTheHeapGivesItsFreeMemoryBackAndKeepsWhatLives)
{
    // 64 MiB of small blocks, freed below a block that stays, so free() alone keeps them.
    std::vector<char*> blocks;
    for (int i = 0; i < 1024; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(64 * 1024)));
        std::memset(blocks.back(), 1, 64 * 1024);
    }
    char* kept = static_cast<char*>(std::malloc(64));
    std::memset(kept, 7, 64);
    for (char* block : blocks)
        std::free(block);
    const std::uint64_t before = processMemory().bytes;
    trimHeap();
    const std::uint64_t after = processMemory().bytes;
    EXPECT_LT(after + 32 * 1024 * 1024, before) << before << " then " << after;
    EXPECT_EQ(kept[63], 7);
    std::free(kept);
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

// Pages of a mapped file are the system's to drop and read again, and count
// as private only while no other process maps the file: they are no commit.
// Written anonymous pages are, also while a child process shares them.
TEST(Memory, TheProcessCommitCountsAnonymousPagesAndNotThoseOfMappedFiles)
{
    constexpr std::size_t length = 16 << 20;
    constexpr std::uint64_t noise = 2 << 20;
    char path[] = "/tmp/qx-memory-test-XXXXXX";
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::unlink(path);
    const std::vector<char> chunk(1 << 20, 'q');
    for (std::size_t written = 0; written < length; written += chunk.size())
        ASSERT_EQ(::write(fd, chunk.data(), chunk.size()), ssize_t(chunk.size()));
    void* file = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(file, MAP_FAILED);
    const ProcessMemory before = processMemory();
    EXPECT_TRUE(before.privateBytes);
    unsigned sum = 0;
    for (std::size_t at = 0; at < length; at += pageSize)
        sum += static_cast<const volatile unsigned char*>(file)[at];
    EXPECT_EQ(sum, 'q' * (length / pageSize));
    const std::uint64_t withFile = processMemory().bytes;
    EXPECT_LT(withFile, before.bytes + noise) << before.bytes << " then " << withFile;
    ::munmap(file, length);

    void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    std::memset(block, 1, length);
    const std::uint64_t withBlock = processMemory().bytes;
    EXPECT_GT(withBlock + noise, withFile + length) << withFile << " then " << withBlock;
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte;
        ::close(pipeEnds[1]);
        [[maybe_unused]] const ssize_t got = ::read(pipeEnds[0], &byte, 1);
        ::_exit(0);
    }
    ::close(pipeEnds[0]);
    const std::uint64_t shared = processMemory().bytes;
    ::close(pipeEnds[1]);
    ::waitpid(child, nullptr, 0);
    EXPECT_GT(shared + noise, withBlock) << withBlock << " while shared " << shared;
    ::munmap(block, length);
}
