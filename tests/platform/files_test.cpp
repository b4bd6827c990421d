#include "qx/platform/files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace qx::platform;
namespace fs = std::filesystem;

namespace {

class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("qx-files-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string path(const char* name) const { return (root_ / name).string(); }
    static std::string read(const std::string& file)
    {
        std::ostringstream out;
        out << std::ifstream(file).rdbuf();
        return out.str();
    }
    fs::path root_;
};

} // namespace

TEST_F(Files, ReplaceAndNoReplaceMoves)
{
    std::ofstream(path("a")) << "new";
    std::ofstream(path("b")) << "old";
    EXPECT_EQ(moveFileNoReplace(path("a"), path("b")), error::alreadyExists);
    EXPECT_EQ(read(path("b")), "old");
    EXPECT_EQ(replaceFile(path("a"), path("b"), true), error::success);
    EXPECT_EQ(read(path("b")), "new");
    EXPECT_FALSE(fs::exists(path("a")));
    EXPECT_EQ(moveFileNoReplace(path("b"), path("c"), true), error::success);
    EXPECT_EQ(read(path("c")), "new");
    EXPECT_EQ(replaceFile(path("missing"), path("c")), error::fileNotFound);
    EXPECT_EQ(moveFileNoReplace(path("c"), path("nofolder/c")), error::fileNotFound);
}

TEST_F(Files, AtomicWriteLeavesOnlyTheTarget)
{
    EXPECT_EQ(writeFileAtomically(path("f"), "one", true), error::success);
    EXPECT_EQ(writeFileAtomically(path("f"), "two"), error::success);
    EXPECT_EQ(read(path("f")), "two");
    struct stat st { };
    ASSERT_EQ(::stat(path("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    fs::create_directory(path("taken"));
    EXPECT_NE(writeFileAtomically(path("taken"), "x"), error::success);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2);
}

TEST_F(Files, RemoveTreeNeverFollowsSymlinks)
{
    fs::create_directories(root_ / "outside");
    std::ofstream(root_ / "outside" / "keep") << "k";
    fs::create_directories(root_ / "tree" / "a" / "b");
    std::ofstream(root_ / "tree" / "a" / "b" / "f") << "f";
    fs::create_directory_symlink(root_ / "outside", root_ / "tree" / "a" / "link");
    fs::create_symlink(root_ / "outside" / "keep", root_ / "tree" / "filelink");

    EXPECT_EQ(removeTree(path("tree") + "/"), error::success);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "tree")));
    EXPECT_TRUE(fs::exists(root_ / "outside" / "keep"));

    fs::create_directory_symlink(root_ / "outside", root_ / "dirlink");
    EXPECT_EQ(removeTree(path("dirlink")), error::success);
    EXPECT_TRUE(fs::exists(root_ / "outside" / "keep"));

    EXPECT_EQ(removeTree(path("tree")), error::fileNotFound);
    EXPECT_EQ(removeTree("/"), error::invalidParameter);
}

TEST_F(Files, AttributesAndHolders)
{
    std::ofstream(path("f")) << "12345";
    const FileAttributes file = fileAttributes(path("f"));
    EXPECT_TRUE(file.exists);
    EXPECT_FALSE(file.directory);
    EXPECT_EQ(file.size, 5u);
    fs::create_symlink(path("f"), path("l"));
    EXPECT_TRUE(fileAttributes(path("l")).symlink);
    ErrorCode code = 0;
    EXPECT_FALSE(fileAttributes(path("none"), &code).exists);
    EXPECT_EQ(code, error::fileNotFound);

    EXPECT_TRUE(fileHolders(path("f")).empty());
    std::ifstream open(path("f"));
    const std::vector<FileHolder> holders = fileHolders(path("f"));
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].pid, static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(holders[0].name, "platform_test");
}
