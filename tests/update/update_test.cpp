/*
 * Checks the updater's building blocks one by one against real files and small real programs:
 * argument splitting, the log, folder listing and moves, the swap with its roll-back and journal,
 * the recovery of an interrupted swap, tree deletion and host starts. The tests that touch files
 * share a fixture that gives them a fresh scratch folder and collects messages through a callback,
 * so that they can compare the folders and the exact messages after a call. Tests of the log file
 * itself set its path with setLogPath instead and clear it before they end.
 */
#include "tests/update/scratch.h"
#include "update/arguments.h"
#include "update/host.h"
#include "update/interrupted_swap.h"
#include "update/portable_swap.h"
#include "update/swap_journal.h"
#include "update/update_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qx::update;
namespace platform = qx::platform;
using namespace qx::update::test;

namespace {

// GoogleTest builds a new fixture for each test, so the folder starts out empty and no collected
// line carries over from another test.
class UpdateScratch : public testing::Test {
protected:
    // The callback holds a pointer to the fixture, so whatever keeps it must not outlive the test;
    // the JournalFile that keeps one below is a local of the test body and goes first.
    LogCallback recorder()
    {
        return [this](const std::string& line) { lines_.push_back(line); };
    }

    ScratchFolder scratch_;
    // Must stay declared after scratch_: members are initialised in order of declaration, and this
    // reference is bound to the path inside it.
    const fs::path& root_ = scratch_.path();
    std::vector<std::string> lines_;
};

} // namespace

TEST(UpdateArguments, SplittingRule)
{
    // An option takes the next argument whatever it looks like, so {"--log", "--portable"} gives
    // the log "--portable" and no mode. The last mode and the last value of an option win, case
    // counts, an option at the end without a value stays empty, and stray words are passed over.
    struct Case {
        std::vector<std::string> arguments;
        std::string mode, log, app;
    } cases[] = {
        {{}, "", "", ""},
        {{"--portable", "--app", "/a"}, "--portable", "", "/a"},
        {{"--PORTABLE"}, "", "", ""},
        {{"--portable", "--watch-setup"}, "--watch-setup", "", ""},
        {{"--log", "a", "--log", "b"}, "", "b", ""},
        {{"--log"}, "", "", ""},
        {{"--log", "--portable"}, "", "--portable", ""},
        {{"stray", "--app", "--x", "-y", "z"}, "", "", "--x"},
    };
    for (const auto& c : cases) {
        Arguments parsed = parseArguments(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode);
        EXPECT_EQ(parsed.get("--log"), c.log);
        EXPECT_EQ(parsed.get("--app"), c.app);
    }
    // All trailing slashes go, yet the root folder keeps its only one, since an empty path would
    // mean something else.
    EXPECT_EQ(trimFolder("/opt/q///"), "/opt/q");
    EXPECT_EQ(trimFolder("/"), "/");
    EXPECT_EQ(trimFolder(""), "");
}

TEST_F(UpdateScratch, LogLinesAreAppendedPrivatelyAndNeverThroughALink)
{
    const fs::path file = root_ / "u.log";
    setLogPath(file);
    log("first 第一");
    log("second");
    std::string content = readFile(file);
    // Each line starts with a prefix of 20 characters, date, time and two spaces. The size counts
    // bytes: the two Chinese characters take six in UTF-8, so the texts with their CR LF make 14 +
    // 8 and the whole file 62.
    ASSERT_EQ(content.size(), 2 * 20 + std::string("first 第一\r\nsecond\r\n").size());
    const std::string first = "first 第一\r\n";
    EXPECT_EQ(content.substr(20, first.size()), first);
    EXPECT_EQ(content.substr(content.size() - 8), "second\r\n");
    struct stat st { };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type from st_mode and leaves the permissions: read and write for the
    // owner, nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // If the log followed the link, its line would be appended to this file, and the comparison
    // below would show it.
    writeFile(root_ / "target", "untouched");
    fs::create_symlink(root_ / "target", root_ / "link.log");
    setLogPath(root_ / "link.log");
    log("through a link");
    EXPECT_EQ(readFile(root_ / "target"), "untouched");
    // The log path is not part of the fixture; left set, it would still point into the folder that
    // is about to be removed.
    setLogPath("");
}

TEST_F(UpdateScratch, EntriesSortByBytesWithoutData)
{
    for (const char* name : {"b", "B", "a", "Data", "DATA.txt", ".hidden", "_x"})
        writeFile(root_ / name, "");
    fs::create_directory(root_ / "data");
    fs::remove(root_ / "Data");
    fs::create_directory(root_ / "Data");
    // In byte order "." comes before the capitals, "_" between capitals and small letters. The
    // folders "data" and "Data" are left out whatever their case, but "DATA.txt" stays, as only
    // the whole name counts.
    EXPECT_EQ(listEntries(root_), (std::vector<std::string>{".hidden", "B", "DATA.txt", "_x", "a", "b"}));
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(listEntries(root_ / "missing").empty());
}

TEST_F(UpdateScratch, MoveNeverReplacesAndGivesUpAtOnceOnOtherErrors)
{
    writeFile(root_ / "a", "a");
    writeFile(root_ / "b", "b");
    // An occupied target fails with code 183 and a single message. The source stays where it was
    // too, or the move to "c" below could not succeed.
    EXPECT_EQ(moveWithRetry(root_ / "a", root_ / "b", recorder()), platform::error::alreadyExists);
    EXPECT_EQ(readFile(root_ / "b"), "b");
    EXPECT_EQ(lines_,
        (std::vector<std::string>{"move failed (183): " + (root_ / "a").string() + " -> " + (root_ / "b").string()}));
    EXPECT_EQ(moveWithRetry(root_ / "a", root_ / "c", nullptr), platform::error::success);
    EXPECT_EQ(readFile(root_ / "c"), "a");
}

TEST_F(UpdateScratch, SwapRollsBackInReverseWhenTheBudgetRunsOut)
{
    // The backup folder is not created here: swapFolders makes it, which the is_empty check
    // further down relies on.
    const Paths paths{root_ / "app", root_ / "stage", root_ / "backup"};
    fs::create_directory(paths.app);
    fs::create_directory(paths.stage);
    for (const char* name : {"A", "b", "c"}) {
        writeFile(fs::path(paths.app) / name, std::string("old ") + name);
        writeFile(fs::path(paths.stage) / name, std::string("new ") + name);
    }
    // An entry without a new version takes no part in the swap: it is neither moved out nor
    // counted.
    writeFile(fs::path(paths.app) / "only-old", "stays");
    Journal journal;
    bool complete = false;
    // A out, A in, b out, then the move of b in fails.
    EXPECT_FALSE(swapFolders(paths, journal, recorder(), 3, &complete));
    // Tells the roll-back's result apart from the swap's: the swap failed, but everything it had
    // moved was put back.
    EXPECT_TRUE(complete);
    // After the roll-back the journal still lists the moves made before the failure. With a budget
    // of 3, "c" was never reached and so appears in neither list.
    EXPECT_EQ(journal.movedOut, (std::vector<std::string>{"A", "b"}));
    EXPECT_EQ(journal.movedIn, (std::vector<std::string>{"A"}));
    // "(test)" stands where a real failure has its error code, so a spent budget cannot be
    // mistaken for one.
    EXPECT_EQ(lines_, (std::vector<std::string>{"move failed (test): " + paths.stage + "/b", "rolled back"}));
    for (const char* name : {"A", "b", "c"}) {
        EXPECT_EQ(readFile(fs::path(paths.app) / name), std::string("old ") + name);
        EXPECT_EQ(readFile(fs::path(paths.stage) / name), std::string("new ") + name);
    }
    EXPECT_TRUE(fs::is_empty(paths.backup));

    lines_.clear();
    Journal full;
    // Removes the emptied backup folder so that the second swap starts from the same state as the
    // first. This works only because the roll-back left nothing in it.
    fs::remove(paths.backup);
    // A negative budget sets no limit: all six moves, three out and three in, go through.
    EXPECT_TRUE(swapFolders(paths, full, recorder(), -1));
    EXPECT_EQ(lines_, (std::vector<std::string>{"swapped in 3 entries, backed up 3"}));
    EXPECT_EQ(readFile(fs::path(paths.app) / "b"), "new b");
    EXPECT_EQ(readFile(fs::path(paths.backup) / "b"), "old b");
    EXPECT_EQ(readFile(fs::path(paths.app) / "only-old"), "stays");

    // An incomplete roll-back says so.
    lines_.clear();
    // The swap has moved the new "b" out of the stage. As a move never replaces a file, this one
    // blocks its way back, and the roll-back must report that it could not finish.
    writeFile(fs::path(paths.stage) / "b", "in the way");
    EXPECT_FALSE(rollback(paths, full, recorder()));
    EXPECT_EQ(lines_.back(), "rollback incomplete");
}

TEST_F(UpdateScratch, TheSwapJournalReadsBackWholeAndNothingElseCountsAsOne)
{
    // The line break would split a line of the journal, and "%41" would come back as "A" if the
    // percent sign were not escaped itself.
    const Paths paths{root_ / "app\nwith %41 odd", root_ / "stage", root_ / "backup"};
    const std::string path = journalPath(paths.backup);
    EXPECT_EQ(path, paths.backup + ".journal");
    JournalFile file(paths, true, recorder());
    // Three entries are out and two are in, so the next move is "100%" going in, as recorded
    // below.
    const Journal moved{{"a b", "new\nline", "100%"}, {"a b", "new\nline"}};
    ASSERT_EQ(file.recordMove(moved, {SwapMove::in, "100%"}), platform::error::success);
    SwapRecord record;
    ASSERT_EQ(readJournal(paths.backup, record), JournalRead::found);
    EXPECT_EQ(record.paths, paths);
    EXPECT_TRUE(record.backupMade);
    EXPECT_EQ(record.phase, SwapPhase::swapping);
    EXPECT_EQ(record.moved.movedOut, moved.movedOut);
    EXPECT_EQ(record.moved.movedIn, moved.movedIn);
    ASSERT_TRUE(record.next);
    EXPECT_EQ(record.next->kind, SwapMove::in);
    EXPECT_EQ(record.next->name, "100%");
    // Entering a phase rewrites the journal without a next move, so the reader must not hand back
    // the one from the earlier record.
    file.enterPhase(SwapPhase::rollingBack, moved);
    ASSERT_EQ(readJournal(paths.backup, record), JournalRead::found);
    EXPECT_EQ(record.phase, SwapPhase::rollingBack);
    EXPECT_FALSE(record.next);
    EXPECT_TRUE(lines_.empty());

    // A kill during a write leaves the temporary file, which the next read removes.
    writeFile(root_ / ".backup.journal.77-1-2.tmp", "half");
    // Taken after the change of phase, so this text says "rolling back" and names no next move;
    // the damaged versions are made from it.
    const std::string whole = readFile(path);
    // Changes the first occurrence only. The text must contain `from`, otherwise find gives npos
    // and replace throws.
    const auto replaced = [&whole](const std::string& from, const std::string& to) {
        std::string text = whole;
        return text.replace(text.find(from), from.size(), to);
    };
    // Each text departs from a journal that reads well. Cut by two bytes, the last line is "en"
    // and the end mark is missing; "in DaTa" shows that the data folder is refused in any case of
    // letters, and "in ../x" that a name must not lead out of its folder.
    const std::pair<const char*, std::string> damaged[] = {
        {"cut short", whole.substr(0, whole.size() - 2)},
        {"no end", whole.substr(0, whole.rfind("end\n"))},
        {"after the end", whole + "in x\n"},
        {"another format", replaced("journal 1", "journal 2")},
        {"unknown phase", replaced("rolling back", "resting")},
        {"the data folder as a name", replaced("in a b", "in DaTa")},
        {"a path as a name", replaced("in a b", "in ../x")},
        {"a broken escape", replaced("100%25", "100%2")},
        {"lines out of order", replaced("out a b\n", "") + "out a b\n"},
        {"empty", ""},
    };
    for (const auto& [what, text] : damaged) {
        writeFile(path, text);
        // Starts at 0 so that a read that fails without setting the code is noticed.
        platform::ErrorCode code = 0;
        EXPECT_EQ(readJournal(paths.backup, record, &code), JournalRead::unreadable) << what;
        EXPECT_EQ(code, platform::error::invalidData) << what;
    }
    EXPECT_FALSE(fs::exists(root_ / ".backup.journal.77-1-2.tmp"));
    writeFile(path, whole);
    // The content is whole again, so the owner alone makes the journal unreadable. Giving a file
    // away needs root rights; without them the test stops here.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(readJournal(paths.backup, record), JournalRead::unreadable) << "another user's";

    // A FIFO, a link or a folder is no journal of ours; a write replaces the first two.
    writeFile(root_ / "own", "the test's own");
    // The link to /dev/zero would never come to an end if a read followed it. The ASSERT inside a
    // lambda leaves only that lambda, which must therefore return void.
    const std::function<void()> others[] = {
        [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
        [&] { fs::create_symlink(root_ / "own", path); },
        [&] { fs::create_symlink("/dev/zero", path); },
    };
    for (const auto& make : others) {
        fs::remove(path);
        make();
        // These count as no journal at all, unlike damaged text or a folder, which are unreadable.
        EXPECT_EQ(readJournal(paths.backup, record), JournalRead::none);
        ASSERT_EQ(file.recordMove({}, {SwapMove::out, "a b"}), platform::error::success);
        // symlink_status does not follow links, so a link to a regular file would fail this check.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
    }
    // The write put a new file in the link's place and did not go through it.
    EXPECT_EQ(readFile(root_ / "own"), "the test's own");
    file.remove();
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    // A folder cannot be replaced by a file, so the write fails. Its message is the only one
    // collected, which also shows that the earlier writes reported nothing.
    fs::create_directory(path);
    EXPECT_EQ(readJournal(paths.backup, record), JournalRead::unreadable) << "a folder";
    EXPECT_NE(file.recordMove({}, {SwapMove::out, "a b"}), platform::error::success);
    EXPECT_EQ(lines_, std::vector<std::string>{"cannot write the swap journal " + path + " (267)"});
}

TEST_F(UpdateScratch, TheMovesOfAnInterruptedSwapAreReadFromTheFolders)
{
    // Entry "a" has an old and a new version, "b" only a new one; each case says
    // which names each folder holds and what the journal recorded.
    struct Case {
        const char* what;
        // Each character is the name of one file in that folder: "ab" means the files "a" and "b".
        const char *app, *stage, *backup;
        Journal recorded;
        std::optional<SwapMove> next;
        // Empty when no series of moves explains what the folders hold. With "b" both in the
        // program folder and in the stage, for example, no move can have led there, since a move
        // leaves one copy.
        std::optional<Journal> expected;
    } cases[] = {
        {"the first move not made", "a", "ab", "", {}, SwapMove{SwapMove::out, "a"}, Journal{}},
        {"the first move made", "", "ab", "a", {}, SwapMove{SwapMove::out, "a"}, Journal{{"a"}, {}}},
        {"a move in made", "a", "b", "a", {{"a"}, {}}, SwapMove{SwapMove::in, "a"}, Journal{{"a"}, {"a"}}},
        {"a new name moved in", "ab", "", "a", {{"a"}, {"a"}}, SwapMove{SwapMove::in, "b"}, Journal{{"a"}, {"a", "b"}}},
        {"half rolled back", "", "ab", "a", {{"a"}, {"a", "b"}}, std::nullopt, Journal{{"a"}, {}}},
        {"wholly rolled back", "a", "ab", "", {{"a"}, {"a", "b"}}, std::nullopt, Journal{}},
        {"the old entry gone", "ab", "", "", {{"a"}, {"a", "b"}}, std::nullopt, std::nullopt},
        {"a new entry gone", "a", "", "a", {{"a"}, {"a", "b"}}, std::nullopt, std::nullopt},
        {"something in the way of the roll-back", "a", "ab", "a", {{"a"}, {"a"}}, std::nullopt, std::nullopt},
        {"something new in the program folder", "ab", "ab", "", {}, SwapMove{SwapMove::in, "b"}, std::nullopt},
    };
    const Paths paths{root_ / "app", root_ / "stage", root_ / "backup"};
    for (const Case& c : cases) {
        for (const auto& [folder, names] :
            {std::pair{paths.app, c.app}, std::pair{paths.stage, c.stage}, std::pair{paths.backup, c.backup}}) {
            fs::remove_all(folder);
            fs::create_directory(folder);
            for (const char* name = names; *name; ++name)
                writeFile(fs::path(folder) / std::string(1, *name), "");
        }
        SwapRecord record;
        record.paths = paths;
        record.moved = c.recorded;
        record.next = c.next;
        // Where the folders and the record differ, the folders decide. In "half rolled back" both
        // new entries are recorded as in, but the stage holds them again and the old "a" is still
        // in the backup, so the answer is "a" out and nothing in.
        const std::optional<Journal> found = movesInPlace(record);
        // Stops on a mismatch, because the comparisons below would otherwise read an empty
        // expected value.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.what;
        if (found) {
            EXPECT_EQ(found->movedOut, c.expected->movedOut) << c.what;
            EXPECT_EQ(found->movedIn, c.expected->movedIn) << c.what;
        }
    }
}

TEST_F(UpdateScratch, DeleteTreeRemovesLinksNotTheirTargets)
{
    fs::create_directories(root_ / "tree" / "sub");
    fs::create_directory(root_ / "elsewhere");
    writeFile(root_ / "elsewhere" / "keep", "k");
    writeFile(root_ / "tree" / "sub" / "readonly", "r");
    // A file without write permission must not stop the deletion.
    fs::permissions(root_ / "tree" / "sub" / "readonly", fs::perms::owner_read);
    // Following this link would delete "keep" in the other folder; only the link itself may go.
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "tree" / "link");
    EXPECT_TRUE(deleteTree(root_ / "tree"));
    EXPECT_FALSE(fs::exists(root_ / "tree"));
    EXPECT_EQ(readFile(root_ / "elsewhere" / "keep"), "k");
    // A tree that is already gone counts as deleted.
    EXPECT_TRUE(deleteTree(root_ / "never-was"));
}

TEST_F(UpdateScratch, HostStartsDirectlyOrThroughTheConsentPrompt)
{
    // Refuses the direct start with elevationRequired, which sends startHost on to startElevated.
    // There an answer of 0 starts the program for real and any other code is the failure.
    class PromptingStarter : public ProgramStarter {
    public:
        explicit PromptingStarter(platform::ErrorCode answer)
            : answer_(answer)
        {
        }
        platform::Process start(const std::string&, const std::vector<std::string>&, const std::string&,
            platform::ErrorCode* errorOut) override
        {
            *errorOut = platform::error::elevationRequired;
            return {};
        }
        platform::Process startElevated(const std::string& executable, const std::vector<std::string>& arguments,
            const std::string& folder, platform::ErrorCode* errorOut) override
        {
            // The qualified call skips the override above, which would only ask for elevation
            // again.
            if (answer_ == 0)
                return ProgramStarter::start(executable, arguments, folder, errorOut);
            *errorOut = answer_;
            return {};
        }

    private:
        platform::ErrorCode answer_;
    };
    const fs::path file = root_ / "start.log";
    setLogPath(file);
    StartResult direct = startHost("/bin/true", "");
    ASSERT_TRUE(direct.process.isOpen());
    PromptingStarter accepts(0), declines(platform::error::cancelled), fails(platform::error::fileNotFound);
    StartResult elevated = startHost("/bin/true", "", accepts);
    ASSERT_TRUE(elevated.process.isOpen());
    StartResult declined = startHost("/bin/true", "", declines);
    StartResult failed = startHost("/bin/true", "", fails);
    StartResult missing = startHost((root_ / "no such host").string(), "");
    EXPECT_FALSE(declined.process.isOpen());
    // Only a cancelled prompt sets `declined`; another error from the elevated start, or a program
    // that is not found, is a plain failure.
    EXPECT_TRUE(declined.declined);
    EXPECT_FALSE(failed.declined);
    EXPECT_FALSE(missing.process.isOpen());
    EXPECT_FALSE(missing.declined);
    setLogPath("");
    std::string content = readFile(file);
    // Each line is looked for on its own with its CR LF, so the order in the log is not checked.
    // 1223 is the cancelled prompt, 2 the file not found.
    for (const std::string& line : {"started /bin/true (pid " + std::to_string(direct.process.id()) + ")",
             "started /bin/true as administrator, as its properties ask (pid " + std::to_string(elevated.process.id())
                 + ")",
             std::string("cannot start /bin/true as administrator (1223)"),
             std::string("cannot start /bin/true as administrator (2)"),
             "cannot start " + (root_ / "no such host").string() + " (2)"})
        EXPECT_NE(content.find(line + "\r\n"), std::string::npos) << line;
    // Only these two have a real process behind them; both are waited for so that no child is left
    // over.
    for (StartResult* r : {&direct, &elevated}) {
        r->process.wait(5000);
        r->process.exitCode();
    }
}

TEST_F(UpdateScratch, WaitForWindowSeesAHostThatEndsAtOnce)
{
    const fs::path file = root_ / "wait.log";
    setLogPath(file);
    StartResult started = startHost("/bin/false", "");
    ASSERT_TRUE(started.process.isOpen());
    // /bin/false ends with code 1 without a sign of life, so the wait must give up on the process
    // ending and not run to its time limit.
    EXPECT_FALSE(waitForWindow(started.process));
    setLogPath("");
    EXPECT_NE(readFile(file).find("the new version ended at once (exit code 1)\r\n"), std::string::npos);
}
