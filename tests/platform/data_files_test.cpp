/*
 * Checks how data files are read and in which folders they are looked for. The first test builds a
 * folder of regular files, links, a fifo and a directory and reads each by name; the second
 * changes the environment and compares the folder list.
 */
#include "qx/platform/data_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using namespace qx::platform;
namespace fs = std::filesystem;

TEST(DataFiles, ReadThroughLinksButOnlyFromRegularFilesWithinTheLimit)
{
    char folder[] = "/tmp/quillet-data-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const fs::path root = folder;
    std::ofstream(root / "entry") << "[Desktop Entry]\n";
    fs::create_symlink(root / "entry", root / "link");
    fs::create_symlink(root / "link", root / "link to link");
    fs::create_symlink("/dev/zero", root / "zero");
    fs::create_symlink(root / "missing", root / "dangling");
    // Nobody writes to this fifo, so an ordinary blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    fs::create_symlink(root / "fifo", root / "link to fifo");
    fs::create_directory(root / "folder");
    // The entry is 16 bytes with its line break, so a limit of 15 gives no value rather than a
    // shortened text.
    const struct {
        const char* name;
        std::uint64_t limit;
        std::optional<std::string> bytes;
    } cases[] = {
        {"entry", 1024, "[Desktop Entry]\n"},
        {"link", 1024, "[Desktop Entry]\n"},
        {"link to link", 1024, "[Desktop Entry]\n"},
        {"entry", 15, std::nullopt},
        {"zero", 1024, std::nullopt},
        {"dangling", 1024, std::nullopt},
        {"fifo", 1024, std::nullopt},
        {"link to fifo", 1024, std::nullopt},
        {"folder", 1024, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readDataFile((root / c.name).string(), c.limit), c.bytes) << c.name;
    fs::remove_all(root);
}

TEST(DataFiles, TheUsersFolderComesFirst)
{
    // Put back as they were for the tests that run after this one.
    struct Kept {
        const char* name;
        std::optional<std::string> value;
        // A variable that was not set is removed again instead of being left empty.
        ~Kept() { value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name); }
    };
    const auto keep = [](const char* name) {
        const char* value = std::getenv(name);
        return Kept{name, value ? std::optional<std::string>(value) : std::nullopt};
    };
    const Kept kept[] = {keep("HOME"), keep("XDG_DATA_HOME"), keep("XDG_DATA_DIRS")};
    ::setenv("XDG_DATA_HOME", "/u/share", 1);
    ::setenv("XDG_DATA_DIRS", "/a::/b", 1);
    // The empty entry between the two colons is skipped.
    EXPECT_EQ(dataFolders(), (std::vector<std::string>{"/u/share", "/a", "/b"}));
    ::unsetenv("XDG_DATA_DIRS");
    ::setenv("XDG_DATA_HOME", "", 1);
    ::setenv("HOME", "/home/someone", 1);
    // An empty XDG_DATA_HOME counts as unset, so the folder comes from HOME, and the missing
    // XDG_DATA_DIRS gives the two system folders.
    EXPECT_EQ(
        dataFolders(), (std::vector<std::string>{"/home/someone/.local/share", "/usr/local/share", "/usr/share"}));
    ::unsetenv("XDG_DATA_HOME");
}
