/*
 * Checks how library names are turned into files, loaded and searched for symbols, and which error
 * code each failure gives. The lookup tests build throwaway folders with the process id in their
 * names, where the files hold only a byte since they are never loaded. The loading tests use the
 * real fixture library from the folder in QX_TEST_MODULE_DIR. One test reads /proc/self/smaps
 * before and after dropping pages, so the order of its calls and measurements matters.
 */
#include "qx/platform/module.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace qx::platform;
namespace fs = std::filesystem;

namespace {

std::string moduleDir()
{
    const char* dir = std::getenv("QX_TEST_MODULE_DIR");
    // getenv gives null for an unset variable, and a std::string must not be built from null.
    return dir ? dir : "";
}

} // namespace

TEST(Module, WindowsNamesMapToSharedObjects)
{
    EXPECT_EQ(nativeModuleName("onnxruntime.dll"), "libonnxruntime.so");
    // The ending is matched in any case, while the rest of the name keeps its own.
    EXPECT_EQ(nativeModuleName("QuilletCaptureApp.DLL"), "libQuilletCaptureApp.so");
    // A name without the .dll ending passes through unchanged, with no second "lib" in front.
    EXPECT_EQ(nativeModuleName("libz.so.1"), "libz.so.1");
    EXPECT_EQ(nativeModuleName(".dll"), "lib.so");
}

TEST(Module, FindsTheUnversionedOrHighestVersionedFile)
{
    const fs::path dir = fs::temp_directory_path() / ("qx-module-test-" + std::to_string(::getpid()));
    // Process ids are used again, so an earlier run may have left a folder of this name.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Versions compare as numbers: 1.10 beats 1.9, though as text it would sort lower. An ending
    // that is no number, as in libx.so.bad, does not count.
    for (const char* name : {"libx.so.1", "libx.so.1.9", "libx.so.1.10", "libx.so.bad", "liby.so.3"})
        std::ofstream(dir / name) << "x";
    fs::create_directory(dir / "libz.so.9");

    EXPECT_EQ(findModule(dir.string(), "x.dll"), (dir / "libx.so.1.10").string());
    EXPECT_EQ(findModule(dir.string(), "y.dll"), (dir / "liby.so.3").string());
    EXPECT_EQ(findModule(dir.string(), "z.dll"), ""); // a folder is no module
    // Once the plain name exists it wins over every versioned one.
    std::ofstream(dir / "libx.so") << "x";
    EXPECT_EQ(findModule(dir.string(), "x.dll"), (dir / "libx.so").string());
    EXPECT_EQ(findModule((dir / "missing").string(), "x.dll"), "");
    fs::remove_all(dir);
}

TEST(Module, LoadsAndResolvesSymbols)
{
    const std::string path = findModule(moduleDir(), "fixture.dll");
    ASSERT_FALSE(path.empty());
    // Starts at a value that is not success, so the check below proves that load() wrote the code.
    ErrorCode code = 99;
    Module module = Module::load(path, &code);
    ASSERT_TRUE(module.isLoaded()) << module.loaderMessage();
    EXPECT_EQ(code, error::success);

    auto answer = module.function<int (*)()>("fixtureAnswer", &code);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(module.symbol("noSuchSymbol", &code), nullptr);
    EXPECT_EQ(code, error::procNotFound);

    Module moved = std::move(module);
    EXPECT_FALSE(module.isLoaded());
    EXPECT_TRUE(moved.isLoaded());
    // The moved-from module has no library, so the lookup fails with invalidHandle and not with
    // procNotFound, though the symbol exists.
    EXPECT_EQ(module.symbol("fixtureAnswer", &code), nullptr);
    EXPECT_EQ(code, error::invalidHandle);
}

// The resident bytes of this process's mappings of the code in `path`.
static std::uint64_t codeResidentBytes(const std::string& path)
{
    std::ifstream smaps("/proc/self/smaps");
    std::uint64_t bytes = 0;
    bool counting = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long long start = 0, end = 0;
        char perms[5] = {};
        // A mapping's header, such as "7f00-7f10 r-xp ...", yields all three fields. Detail lines
        // such as "Rss: 8 kB" do not, and they belong to the last header seen.
        if (std::sscanf(line.c_str(), "%llx-%llx %4s", &start, &end, perms) == 3) {
            // Execute is the third permission letter. The path is compared with the end of the
            // line, where smaps puts it.
            counting = perms[2] == 'x' && line.size() >= path.size()
                && line.compare(line.size() - path.size(), path.size(), path) == 0;
            continue;
        }
        // The figure is in kB and strtoull skips the blanks before it: "Rss: 8 kB" adds 8192.
        if (counting && line.rfind("Rss:", 0) == 0)
            bytes += std::strtoull(line.c_str() + 4, nullptr, 10) * 1024;
    }
    return bytes;
}

TEST(Module, DroppedReadOnlyPagesFaultBackAndWritableDataStays)
{
    const std::string found = findModule(moduleDir(), "fixture.dll");
    ASSERT_FALSE(found.empty());
    const std::string path = fs::canonical(found).string(); // as the mappings name it
    Module module = Module::load(path);
    ASSERT_TRUE(module.isLoaded()) << module.loaderMessage();
    const auto bump = module.function<int (*)()>("fixtureBump");
    const auto text = module.function<const char* (*)()>("fixtureText");
    ASSERT_TRUE(bump && text);
    EXPECT_EQ(bump(), 1);
    EXPECT_STREQ(text(), "text of the fixture");
    ASSERT_GT(codeResidentBytes(path), 0u);

    EXPECT_GT(module.dropReadOnlyPages(), 0u);
    // Measured before the next call into the library, because running its code maps pages in
    // again.
    EXPECT_EQ(codeResidentBytes(path), 0u);
    // 2 shows that the counter kept the 1 from before the drop; a data page read afresh from the
    // file would give 1 again.
    EXPECT_EQ(bump(), 2) << "the writable data stays";
    EXPECT_STREQ(text(), "text of the fixture");
    EXPECT_EQ(module.function<int (*)()>("fixtureAnswer")(), 42);
    // A module with nothing loaded drops nothing, and the call is still allowed.
    EXPECT_EQ(Module().dropReadOnlyPages(), 0u);
}

TEST(Module, LoadFailuresGiveWin32Errors)
{
    ErrorCode code = 0;
    EXPECT_FALSE(Module::load("/no/such/libmissing.so", &code).isLoaded());
    EXPECT_EQ(code, error::modNotFound);

    EXPECT_FALSE(Module::load("relative/libx.so", &code).isLoaded());
    EXPECT_EQ(code, error::invalidParameter);

    const fs::path junk = fs::temp_directory_path() / ("qx-junk-" + std::to_string(::getpid()) + ".so");
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // load() opens it.
    std::ofstream(junk) << "not a library";
    Module bad = Module::load(junk.string(), &code);
    EXPECT_FALSE(bad.isLoaded());
    EXPECT_EQ(code, error::badExeFormat);
    EXPECT_FALSE(bad.loaderMessage().empty());
    fs::remove(junk);
}

TEST(Module, TrustedModulesStayInsideAPrivateFolder)
{
    const fs::path dir = fs::temp_directory_path() / ("qx-trusted-test-" + std::to_string(::getpid()));
    const fs::path outside = fs::temp_directory_path() / ("qx-outside-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::remove_all(outside);
    fs::create_directories(dir);
    fs::create_directories(outside);
    // Sets the mode exactly, whatever the umask gave, so that group and others have no rights
    // before the first lookup.
    fs::permissions(dir, fs::perms::owner_all);
    std::ofstream(dir / "liba.so.1") << "x";
    std::ofstream(outside / "libb.so") << "x";
    fs::create_symlink(outside / "libb.so", dir / "libb.so");

    ErrorCode code = 0;
    // The answer is a resolved path, so the expected one is resolved too; the temporary folder may
    // itself be reached through a link.
    EXPECT_EQ(findTrustedModule(dir.string(), "a.dll", &code), (fs::canonical(dir) / "liba.so.1").string());
    EXPECT_EQ(code, error::success);
    EXPECT_EQ(findTrustedModule(dir.string(), "b.dll", &code), ""); // a link that leads outside
    EXPECT_EQ(code, error::accessDenied);
    // A missing file gives modNotFound, unlike the accessDenied of a file that is there but
    // refused.
    EXPECT_EQ(findTrustedModule(dir.string(), "c.dll", &code), "");
    EXPECT_EQ(code, error::modNotFound);

    // The lookup of a.dll that worked above now fails, and the folder's group write bit is all
    // that changed.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_write);
    EXPECT_EQ(findTrustedModule(dir.string(), "a.dll", &code), "");
    EXPECT_EQ(code, error::accessDenied);
    fs::remove_all(dir);
    fs::remove_all(outside);
}
