/*
 * Opens a RegistryWatch on one key and writes to that key and to others, to see which writes count
 * as changes. The descriptor becomes readable for more than the watched key, so a wake-up alone
 * proves nothing: takeChange decides whether the key's own values differ. The helpers pair the two
 * steps, waiting on the descriptor first and taking the change after.
 */
#include "qx/platform/registry_watch.h"
#include "tests/platform/platform_root_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <poll.h>

using namespace qx::platform;
using namespace std::chrono_literals;

namespace {

constexpr char watchedKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";
constexpr char otherKey[] = "Control Panel\\Keyboard";

class RegistryWatchTest : public PlatformRootTest {
protected:
    RegistryWatchTest()
        : PlatformRootTest("qx-registry-watch")
    {
    }
    // ASSERT_EQ leaves only this helper when it fails; the calling test is marked as failed but
    // runs on.
    static void write(const char* key, const char* name, std::uint32_t value)
    {
        ASSERT_EQ(writeRegistryValue(RegistryHive::CurrentUser, key, name, RegistryValue::dword(value)), 0u);
    }
    // Waits (bounded) until the descriptor is readable, then takes the change.
    static bool changedAfterWrite(RegistryWatch& watch)
    {
        // Takes one change only, so false means that the wake-up concerned something else. Call it
        // after a write: with nothing pending, the poll runs out after ten seconds and the check
        // fails.
        pollfd fd{watch.descriptor(), POLLIN, 0};
        EXPECT_EQ(::poll(&fd, 1, 10000), 1);
        return watch.takeChange();
    }
    // Takes changes until one concerns the key or `limit` passes.
    static bool changedWithin(RegistryWatch& watch, std::chrono::milliseconds limit)
    {
        // The end time is fixed once, so wake-ups for other keys cannot stretch the limit; each
        // poll gets just the time that is left.
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{watch.descriptor(), POLLIN, 0};
            if (left.count() <= 0 || ::poll(&fd, 1, static_cast<int>(left.count())) != 1)
                return false;
            if (watch.takeChange())
                return true;
        }
    }
};

} // namespace

TEST_F(RegistryWatchTest, AKeyThatDoesNotExistYetIsWatchedUntilItAppears)
{
    // Missing: the key in its hive, the hive's folder, and folders above it.
    const std::filesystem::path fresh = root_ / "fresh" / "profile";
    // Three starting points: a hive that holds another key, a root without the registry folder,
    // and a root that is itself missing along with its parent. The folder is cleared each round so
    // that nothing from the round before remains.
    for (const auto& [root, otherFirst] : {std::pair{root_, true}, std::pair{root_, false}, std::pair{fresh, false}}) {
        std::filesystem::remove_all(root_ / "registry");
        ::setenv("QX_PLATFORM_ROOT", root.c_str(), 1);
        if (otherFirst)
            write(otherKey, "PrintScreenKeyForSnippingEnabled", 1);
        ErrorCode error = 1;
        auto watch = RegistryWatch::open(RegistryHive::CurrentUser, watchedKey, &error);
        ASSERT_NE(watch, nullptr) << root << otherFirst;
        EXPECT_EQ(error, 0u);
        write(otherKey, "PrintScreenKeyForSnippingEnabled", 0);
        // In the last two rounds this write also creates the folders and the hive, yet the watched
        // key is still absent, so no change may be reported.
        EXPECT_FALSE(changedAfterWrite(*watch)) << root << otherFirst;
        write(watchedKey, "Hidden", 1);
        // Earlier writes may have left wake-ups behind, so this loops past them where a single
        // take could return false.
        EXPECT_TRUE(changedWithin(*watch, 10s)) << root << otherFirst;
        write(watchedKey, "Hidden", 2);
        EXPECT_TRUE(changedWithin(*watch, 10s)) << root << otherFirst;
    }
}

TEST_F(RegistryWatchTest, ReportsChangesOfItsOwnValuesOnly)
{
    write(watchedKey, "Hidden", 2);
    ErrorCode error = 1;
    auto watch = RegistryWatch::open(RegistryHive::CurrentUser, watchedKey, &error);
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(watch->takeChange());

    write(watchedKey, "Hidden", 1);
    EXPECT_TRUE(changedAfterWrite(*watch));
    write(otherKey, "PrintScreenKeyForSnippingEnabled", 0); // another key of the same hive
    EXPECT_FALSE(changedAfterWrite(*watch));
    // The hive is still expected to wake the descriptor, but the value equals the one last seen
    // and does not count.
    write(watchedKey, "Hidden", 1); // the same value again
    EXPECT_FALSE(changedAfterWrite(*watch));
    write(watchedKey, "ShowSuperHidden", 0); // a new value, unrelated to any switch
    EXPECT_TRUE(changedAfterWrite(*watch));
    ASSERT_EQ(deleteRegistryValue(RegistryHive::CurrentUser, watchedKey, "ShowSuperHidden"), 0u);
    EXPECT_TRUE(changedAfterWrite(*watch));
    EXPECT_FALSE(watch->takeChange());
}

TEST_F(RegistryWatchTest, AKeyWithOnlySubkeysCanBeWatched)
{
    write("Software\\Quillet\\Child", "x", 1);
    // This key holds no value of its own and exists only as the parent of Child.
    auto watch = RegistryWatch::open(RegistryHive::CurrentUser, "Software\\Quillet");
    ASSERT_NE(watch, nullptr);
    write("Software\\Quillet", "y", 1);
    EXPECT_TRUE(changedAfterWrite(*watch));
}

TEST_F(RegistryWatchTest, GoesQuietWhenTheHiveFolderIsRemoved)
{
    write(watchedKey, "Hidden", 2);
    auto watch = RegistryWatch::open(RegistryHive::CurrentUser, watchedKey);
    ASSERT_NE(watch, nullptr);
    std::filesystem::remove_all(root_ / "registry");
    pollfd fd{watch->descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&fd, 1, 10000), 1);
    ErrorCode error = 0;
    watch->takeChange(&error);
    // Removing the folder may cause several wake-ups, and the first need not carry the error yet.
    // Changes are taken until an error appears, for at most 100 rounds, or until the descriptor
    // stays quiet for 100 ms.
    for (int i = 0; i < 100 && error == 0 && ::poll(&fd, 1, 100) == 1; ++i)
        watch->takeChange(&error);
    EXPECT_EQ(error, error::fileNotFound);
}
