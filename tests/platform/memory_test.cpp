#include "qx/platform/memory.h"
#include "qx/platform/module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qx::platform;

namespace {

// The bytes of residentRanges() within [start, start + length).
std::uint64_t residentWithin(std::uint64_t start, std::uint64_t length)
{
    std::uint64_t bytes = 0;
    for (const MemoryRange& range : residentRanges()) {
        const std::uint64_t from = std::max(range.start, start);
        const std::uint64_t to = std::min(range.start + range.length, start + length);
        if (from < to)
            bytes += to - from;
    }
    return bytes;
}

// The address ranges of this process's mappings of a file (only its
// writable ones), from /proc/self/maps.
std::vector<MemoryRange> mappingsOf(const std::string& path, bool writableOnly = false)
{
    std::vector<MemoryRange> ranges;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        unsigned long long start = 0, end = 0;
        char perms[5] = {};
        if (line.size() > path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0
            && std::sscanf(line.c_str(), "%llx-%llx %4s", &start, &end, perms) == 3
            && (!writableOnly || perms[1] == 'w'))
            ranges.push_back({start, end - start});
    }
    return ranges;
}

std::uint64_t residentIn(const std::vector<MemoryRange>& ranges)
{
    std::uint64_t bytes = 0;
    for (const MemoryRange& range : ranges)
        bytes += residentWithin(range.start, range.length);
    return bytes;
}

} // namespace

TEST(Memory, ResidencyFollowsUse)
{
    const std::size_t length = 16 * pageSize;
    void* block = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    const auto start = reinterpret_cast<std::uint64_t>(block);
    EXPECT_EQ(residentWithin(start, length), 0u);
    std::memset(block, 1, 4 * pageSize);
    EXPECT_EQ(residentWithin(start, length), 4 * pageSize);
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

// A library's code leaves the working set but for the pages kept, and still
// runs; its data stays, and so does a page of its constants that a write made
// private. The pages of another file this process alone maps leave too, and
// a page that is in the file cache but not mapped in is not resident.
TEST(Memory, FilePagesOutsideTheKeptOnesLeaveTheWorkingSetAndWrittenPagesStay)
{
    const char* dir = std::getenv("QX_TEST_MODULE_DIR");
    const std::string found = findModule(dir ? dir : "", "fixture.dll");
    ASSERT_FALSE(found.empty());
    const std::string path = std::filesystem::canonical(found).string();
    Module module = Module::load(path);
    ASSERT_TRUE(module.isLoaded()) << module.loaderMessage();
    const auto bump = module.function<int (*)()>("fixtureBump");
    const auto text = module.function<const char* (*)()>("fixtureText");
    const auto answer = module.function<int (*)()>("fixtureAnswer");
    ASSERT_TRUE(bump && text && answer);
    EXPECT_EQ(bump(), 1);
    // The constant text's page written, as a relocation or a debugger writes one.
    auto* written = const_cast<char*>(text());
    const auto textPage = reinterpret_cast<std::uint64_t>(written) / pageSize * pageSize;
    ASSERT_EQ(::mprotect(reinterpret_cast<void*>(textPage), pageSize, PROT_READ | PROT_WRITE), 0);
    written[0] = 'T';
    ASSERT_EQ(::mprotect(reinterpret_cast<void*>(textPage), pageSize, PROT_READ), 0);
    const auto codePage = reinterpret_cast<std::uint64_t>(reinterpret_cast<void*>(answer)) / pageSize * pageSize;
    const std::vector<MemoryRange> library = mappingsOf(path);
    ASSERT_FALSE(library.empty());
    ASSERT_GT(residentIn(library), 2 * pageSize);

    constexpr std::size_t length = 64 * pageSize;
    // A file on a disk, beside the fixture: in a memory file system the pages would be no file's to drop.
    std::string filePath = std::string(dir) + "/memory-pages-XXXXXX";
    const int fd = ::mkstemp(filePath.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, length), 0);
    const std::vector<char> bytes(length, 'f');
    ASSERT_EQ(::pwrite(fd, bytes.data(), length, 0), ssize_t(length));
    ASSERT_EQ(::fdatasync(fd), 0); // clean, as the files a program reads are
    void* file = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(file, MAP_FAILED);
    const auto fileStart = reinterpret_cast<std::uint64_t>(file);
    unsigned sum = 0;
    for (std::size_t at = 0; at < length; at += pageSize)
        sum += static_cast<const volatile unsigned char*>(file)[at];
    EXPECT_EQ(sum, 'f' * (length / pageSize));
    EXPECT_EQ(residentWithin(fileStart, length), length);

    EXPECT_GE(releaseFilePages({{codePage, pageSize}}), length);
    EXPECT_EQ(residentWithin(codePage, pageSize), pageSize) << "a kept page stays";
    EXPECT_EQ(residentIn(library),
        residentWithin(codePage, pageSize) + residentWithin(textPage, pageSize) + residentIn(mappingsOf(path, true)))
        << "only the kept page, the written one and the writable data stay";
    EXPECT_EQ(residentWithin(fileStart, length), 0u) << "cached but not mapped in is not resident";
    EXPECT_EQ(text()[0], 'T') << "a written page keeps what was written";
    EXPECT_STREQ(text() + 1, "ext of the fixture");
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(bump(), 2) << "the writable data stays";
    EXPECT_EQ(static_cast<const char*>(file)[length - 1], 'f');
    ::munmap(file, length);
    ::unlink(filePath.c_str());
}
