/*
 * Exercises the private folder that runtime files live in and the paths built inside it. The
 * folder appears on first request with mode 0700, later requests return it again, and a wrong
 * mode, a link or a bad name yields an empty string plus an error code.
 */
#include "qx/platform/runtime.h"
#include "tests/platform/platform_root_test.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

using namespace qx::platform;
using namespace std::string_view_literals;
namespace fs = std::filesystem;

namespace {

class RuntimeFolder : public PlatformRootTest {
protected:
    RuntimeFolder()
        : PlatformRootTest("qx-runtime-test")
    {
    }
};

} // namespace

TEST_F(RuntimeFolder, IsCreatedPrivateAndReused)
{
    ErrorCode code = 1;
    const std::string folder = runtimeFolder(&code);
    EXPECT_EQ(code, error::success);
    EXPECT_EQ(folder, (root_ / "runtime").string());
    struct stat st { };
    ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(runtimeFolder(), folder);
    EXPECT_EQ(runtimePath("Quillet.Instance.mutex"), folder + "/Quillet.Instance.mutex");
}

TEST_F(RuntimeFolder, RefusesAFolderItCannotTrust)
{
    const fs::path folder = root_ / "runtime";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    ErrorCode code = 0;
    EXPECT_EQ(runtimeFolder(&code), "");
    EXPECT_EQ(code, error::accessDenied);

    fs::remove(folder);
    fs::create_directory(root_ / "elsewhere");
    ::chmod((root_ / "elsewhere").c_str(), 0700);
    // The link leads to a 0700 folder, so the refusal can come from the link alone.
    fs::create_directory_symlink(root_ / "elsewhere", folder);
    EXPECT_EQ(runtimeFolder(&code), "");
    EXPECT_EQ(code, error::accessDenied);
}

TEST_F(RuntimeFolder, RefusesNamesThatLeaveIt)
{
    // The sv suffix keeps the zero byte: "a\0b"sv has three characters, where a plain C string
    // would end at "a". "x..y" is refused although it is no parent step.
    for (std::string_view name : {""sv, "."sv, "a/b"sv, ".."sv, "x..y"sv, "a\0b"sv}) {
        ErrorCode code = 0;
        EXPECT_EQ(runtimePath(name, &code), "") << name;
        EXPECT_EQ(code, error::invalidName) << name;
    }
}
