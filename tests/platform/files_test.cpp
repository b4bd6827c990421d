/*
 * Runs the file operations on real files, FIFOs, links and folders in a scratch folder that each
 * test gets empty. A test checks the returned code and then what is left on the disk, since a
 * refused call must also leave its files as they were. FIFOs are there to catch a call that would
 * wait on open, links to catch one that reaches through to the target, and counts of the folder's
 * entries to catch temporary files left behind.
 */
#include "qx/platform/files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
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
        // The process id keeps test programs that run at the same time out of each other's folder.
        // An earlier process with the same id may have died before TearDown, so the folder is
        // cleared first.
        root_ = fs::temp_directory_path() / ("qx-files-test-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string path(const char* name) const { return (root_ / name).string(); }
    // A missing file reads as "", just like an empty one; whether a file is there has to be asked
    // with fs::exists.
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
    // The unnamed stream closes at the end of the statement, so the text is in the file before the
    // next line looks at it.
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
    // A rename gives ENOENT for a missing target folder as well as for a missing source, hence
    // fileNotFound here too and not pathNotFound.
    EXPECT_EQ(moveFileNoReplace(path("c"), path("nofolder/c")), error::fileNotFound);

    // Flushed on the way without being opened through: a FIFO nobody writes, a dangling link.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_symlink(path("missing"), path("dangling"));
    // Each name is moved away by one call and back by the other, so both are tried on it and the
    // checks below find it under its first name.
    for (const char* name : {"fifo", "dangling"}) {
        EXPECT_EQ(moveFileNoReplace(path(name), path(name) + ".moved", true), error::success) << name;
        EXPECT_EQ(replaceFile(path(name) + ".moved", path(name), true), error::success) << name;
    }
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_TRUE(fs::is_symlink(path("dangling")));
    // Opening a FIFO to read would wait for a writer, so a plain open and fsync would hang here.
    EXPECT_EQ(syncPath(path("fifo")), error::success);
}

TEST_F(Files, AtomicWriteLeavesOnlyTheTarget)
{
    EXPECT_EQ(writeFileAtomically(path("f"), "one", true), error::success);
    EXPECT_EQ(writeFileAtomically(path("f"), "two"), error::success);
    EXPECT_EQ(read(path("f")), "two");
    struct stat st { };
    ASSERT_EQ(::stat(path("f").c_str(), &st), 0);
    // The file is its owner's alone, also after the second write put a new one in its place.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A folder in the target's place makes the write fail at its last step, when a temporary file
    // may already exist. The two entries counted are "f" and "taken"; a leftover would make three.
    fs::create_directory(path("taken"));
    EXPECT_NE(writeFileAtomically(path("taken"), "x"), error::success);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2);
}

TEST_F(Files, RemoveTreeNeverFollowsSymlinks)
{
    // "outside" lies beside the tree and is reached from it by a link to the folder and a link to
    // the file, so following either would cost "keep".
    fs::create_directories(root_ / "outside");
    std::ofstream(root_ / "outside" / "keep") << "k";
    fs::create_directories(root_ / "tree" / "a" / "b");
    std::ofstream(root_ / "tree" / "a" / "b" / "f") << "f";
    fs::create_directory_symlink(root_ / "outside", root_ / "tree" / "a" / "link");
    fs::create_symlink(root_ / "outside" / "keep", root_ / "tree" / "filelink");

    EXPECT_EQ(removeTree(path("tree") + "/"), error::success);
    // symlink_status looks at the name itself, so even a link left in its place would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "tree")));
    EXPECT_TRUE(fs::exists(root_ / "outside" / "keep"));

    // When the path given is itself a link, the link goes and the folder behind it stays.
    fs::create_directory_symlink(root_ / "outside", root_ / "dirlink");
    EXPECT_EQ(removeTree(path("dirlink")), error::success);
    EXPECT_TRUE(fs::exists(root_ / "outside" / "keep"));

    EXPECT_EQ(removeTree(path("tree")), error::fileNotFound);
    // The call is real: the refusal alone keeps the test from starting to remove the whole system.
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
    // The link is described, not the file it leads to.
    EXPECT_TRUE(fileAttributes(path("l")).symlink);
    ErrorCode code = 0;
    EXPECT_FALSE(fileAttributes(path("none"), &code).exists);
    EXPECT_EQ(code, error::fileNotFound);

    EXPECT_TRUE(fileHolders(path("f")).empty());
    // This stream has to stay open across the next call, as it is what makes the process a holder.
    std::ifstream open(path("f"));
    const std::vector<FileHolder> holders = fileHolders(path("f"));
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].pid, static_cast<std::uint32_t>(::getpid()));
    // The name is that of the test program, so renaming the program means changing this line.
    EXPECT_EQ(holders[0].name, "platform_test");
}

TEST_F(Files, ReplaceKeepingModeTakesTheOldModeAndRefusesReadOnly)
{
    // The mask takes in the setuid, setgid and sticky bits as well. A file that cannot be looked
    // at gives 0, which matches none of the modes expected.
    const auto modeOf = [](const std::string& file) {
        struct stat st { };
        return ::stat(file.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    std::ofstream(path("old")) << "old";
    std::ofstream(path("new")) << "new";
    // Set by chmod, as the mode a new file gets depends on the umask. The two differ so that a
    // plain rename, which would leave 0600 on the target, fails the check for 0644.
    ASSERT_EQ(::chmod(path("old").c_str(), 0644), 0);
    ASSERT_EQ(::chmod(path("new").c_str(), 0600), 0);
    EXPECT_EQ(replaceFileKeepingMode(path("new"), path("old"), true), error::success);
    EXPECT_EQ(read(path("old")), "new");
    EXPECT_EQ(modeOf(path("old")), 0644u);

    std::ofstream(path("new")) << "newer";
    // A rename asks for write permission on the folder only and would replace a read-only file, so
    // the refusal has to come from the target's own mode. Both files keep their text.
    ASSERT_EQ(::chmod(path("old").c_str(), 0444), 0);
    EXPECT_EQ(replaceFileKeepingMode(path("new"), path("old")), error::accessDenied);
    EXPECT_EQ(read(path("old")), "new");
    EXPECT_EQ(read(path("new")), "newer");
    // Without an old file there is no mode to keep, and the new one is not moved into place.
    EXPECT_EQ(replaceFileKeepingMode(path("new"), path("missing")), error::fileNotFound);
}

TEST_F(Files, MakeFoldersGivesEveryNewLevelItsMode)
{
    EXPECT_EQ(makeFolders(path("a/b/c"), 0700), error::success);
    // The levels in between are checked as well as the last, because a mode given only to the
    // final folder would leave "a" and "a/b" at the default.
    for (const char* level : {"a", "a/b", "a/b/c"}) {
        struct stat st { };
        ASSERT_EQ(::stat(path(level).c_str(), &st), 0) << level;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << level;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << level;
    }
    // Folders that are there already are a success, a slash at the end included. A file in the way
    // is pathNotFound, whether it is the last level or one above.
    EXPECT_EQ(makeFolders(path("a/b/c/")), error::success);
    std::ofstream(path("file")) << "x";
    EXPECT_EQ(makeFolders(path("file")), error::pathNotFound);
    EXPECT_EQ(makeFolders(path("file/sub")), error::pathNotFound);
}

TEST_F(Files, RemoveFileInDeletesOnlyRegularFilesOfTheFolder)
{
    fs::create_directories(root_ / "dir" / "sub");
    std::ofstream(path("dir/a.png")) << "a";
    std::ofstream(path("outside.png")) << "o";
    fs::create_symlink(path("outside.png"), path("dir/link.png"));
    fs::create_directory_symlink(path("dir"), path("dirlink"));
    // Judged by the entry itself: a link is refused though it leads to a regular file, and neither
    // the link nor its target is touched.
    EXPECT_EQ(removeFileIn(path("dir"), "link.png"), error::accessDenied);
    EXPECT_EQ(removeFileIn(path("dir"), "sub"), error::accessDenied);
    // The name has to be a single entry of the folder; one that climbs out is refused as a
    // parameter, though the file it leads to exists.
    EXPECT_EQ(removeFileIn(path("dir"), "../outside.png"), error::invalidParameter);
    EXPECT_EQ(removeFileIn(path("dir"), ".."), error::invalidParameter);
    // The folder may not be a link either, even one to a folder that holds the file.
    EXPECT_EQ(removeFileIn(path("dirlink"), "a.png"), error::pathNotFound);
    EXPECT_EQ(removeFileIn(path("dir"), "missing.png"), error::fileNotFound);
    EXPECT_TRUE(fs::exists(path("outside.png")));
    EXPECT_TRUE(fs::is_symlink(path("dir/link.png")));
    EXPECT_EQ(removeFileIn(path("dir"), "a.png"), error::success);
    EXPECT_FALSE(fs::exists(path("dir/a.png")));
}

TEST_F(Files, OpenRegularFileTakesOnlyARegularFileWithinItsLimitAndNeverWaits)
{
    std::ofstream(path("plain")) << "twelve bytes";
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    fs::create_symlink(path("plain"), path("link"));
    fs::create_directory(path("folder"));
    struct Case {
        std::string path;
        std::uint64_t limit;
        ErrorCode error;
    } cases[] = {
        {path("plain"), 12, error::success},
        {path("plain"), 11, error::fileTooLarge},
        {path("fifo"), 1 << 20, error::accessDenied},
        {path("link"), 1 << 20, error::accessDenied},
        {path("folder"), 1 << 20, error::accessDenied},
        {"/dev/zero", 1 << 20, error::accessDenied},
        {path("missing"), 1 << 20, error::fileNotFound},
    };
    for (const Case& c : cases) {
        std::uint64_t size = 0;
        // A value no case expects, so that a call which leaves the code unset on success is
        // noticed.
        ErrorCode code = 12345;
        const FileHandle file = openRegularFile(c.path, c.limit, &size, &code);
        EXPECT_EQ(code, c.error) << c.path;
        EXPECT_EQ(file.isValid(), c.error == error::success) << c.path;
        if (file.isValid()) {
            EXPECT_EQ(size, 12u);
            // Larger than the file, so the read has to stop at the file's end and report 12, not
            // wait for 20.
            std::string bytes(20, '\0');
            std::uint64_t read = 0;
            EXPECT_EQ(readUpTo(file.get(), bytes.data(), bytes.size(), &read, std::chrono::seconds(1)), error::success);
            EXPECT_EQ(bytes.substr(0, read), "twelve bytes");
            // With no time given the answer is waitTimeout, even though a regular file at its end
            // makes no reader wait.
            EXPECT_EQ(readUpTo(file.get(), bytes.data(), 4, &read, std::chrono::milliseconds(0)), error::waitTimeout);
        }
    }
}

TEST_F(Files, AppendWritesOnlyARegularFileAndNeverWaits)
{
    std::ofstream(path("plain")) << "one\n";
    std::ofstream(path("own")) << "the test's own";
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(path("read fifo").c_str(), 0600), 0);
    // A FIFO somebody reads opens at once; it still is no file to append to.
    const FileHandle reader(::open(path("read fifo").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_TRUE(reader.isValid());
    fs::create_symlink(path("own"), path("link"));
    fs::create_symlink("/dev/zero", path("zero"));
    fs::create_directory(path("folder"));
    // A missing file is created but a missing folder is not. A folder gives directoryInvalid here,
    // where openRegularFile says accessDenied.
    const std::pair<std::string, ErrorCode> cases[] = {
        {path("plain"), error::success},
        {path("new"), error::success},
        {path("fifo"), error::accessDenied},
        {path("read fifo"), error::accessDenied},
        {path("link"), error::accessDenied},
        {path("zero"), error::accessDenied},
        {"/dev/null", error::accessDenied},
        {path("folder"), error::directoryInvalid},
        {path("missing/file"), error::fileNotFound},
    };
    for (const auto& [file, code] : cases)
        EXPECT_EQ(appendToRegularFile(file, "two\n"), code) << file;
    EXPECT_EQ(read(path("plain")), "one\ntwo\n");
    EXPECT_EQ(read(path("new")), "two\n");
    // A file the append creates is readable and writable by its owner only.
    EXPECT_EQ(fs::status(path("new")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read(path("own")), "the test's own");
    char byte;
    // 0 means no writer has the FIFO open and -1 that there is nothing to read yet; 1 would be a
    // byte of the refused append.
    EXPECT_LE(::read(reader.get(), &byte, 1), 0); // nothing came through
}

TEST_F(Files, AtomicWriteTargetNamesWhatATemporaryFileWasFor)
{
    // The form is a dot, the target's name, a dot, three numbers joined by hyphens and ".tmp". The
    // target may hold hyphens, digits and dots itself: taking the numbers from the end leaves
    // "pin-3-7.png" whole. The others lack the first dot, have a letter in a number, have too few
    // numbers or leave an empty target.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {".pin-3-7.png.4242-1-987654.tmp", "pin-3-7.png"},
        {".index.json.17-22-0.tmp", "index.json"},
        {"pin-3-7.png.4242-1-987654.tmp", std::nullopt},
        {".pin-3-7.png.4242-1-98x.tmp", std::nullopt},
        {".pin-3-7.png.4242-1.tmp", std::nullopt},
        {"..1-2-3.tmp", std::nullopt},
        {".notes.tmp", std::nullopt},
    };
    for (const auto& [name, target] : cases)
        EXPECT_EQ(atomicWriteTarget(name), target) << name;
}

// An unnamed file is in the folder only once it is linked, and never over a
// file that is there: a file given up before leaves nothing behind.
TEST_F(Files, AnUnnamedFileAppearsOnlyWhenLinkedAndNeverReplaces)
{
    ErrorCode code = error::genFailure;
    {
        // The inner block closes this handle, and with it goes the only hold on a file that has no
        // name.
        const FileHandle abandoned = createUnnamedFile(root_.string(), &code);
        if (code == error::notSupported)
            GTEST_SKIP() << "the temporary folder's file system has no unnamed files";
        ASSERT_EQ(code, error::success);
        ASSERT_EQ(::write(abandoned.get(), "half", 4), 4);
    }
    EXPECT_TRUE(fs::is_empty(root_));

    const FileHandle file = createUnnamedFile(root_.string(), &code);
    ASSERT_TRUE(file.isValid());
    ASSERT_EQ(::write(file.get(), "whole", 5), 5);
    std::ofstream(path("taken")) << "kept";
    // A refused link does not use the file up: the same handle is linked under a free name next.
    EXPECT_EQ(linkUnnamedFile(file.get(), path("taken")), error::alreadyExists);
    EXPECT_EQ(read(path("taken")), "kept");
    EXPECT_EQ(linkUnnamedFile(file.get(), path("done.gif")), error::success);
    EXPECT_EQ(read(path("done.gif")), "whole");
    EXPECT_EQ(
        fs::status(path("done.gif")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // Just "taken" and "done.gif": linking went through no temporary name that stayed.
    EXPECT_EQ(std::distance(fs::directory_iterator(root_), fs::directory_iterator()), 2);
}
