// An update killed or stopped midway, run again the way the host runs it:
// whatever step it was killed at, the next run finishes the swap or rolls it
// back, and its journal is only ever read when it is one of ours.

#include "tests/update/updater_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace qx::update::test;

// Interrupts a swap, by a kill or a full disk, and checks what the updater makes of the journal
// and folders left behind. A test lays out two versions, runs the updater with a kill step in its
// environment or terminates it from here, then runs the same update again and compares exit code,
// log lines and folder contents with snapshots. The paths, snapshots and host record are fixture
// state, and the environment passes to later runs, so the kill step must be unset before the
// second run. Loops have to rebuild the folders between rounds.
TEST_F(Updater, AnUpdaterKilledMidSwapLosesNoFileAndTheSameUpdateRunAgainFinishes)
{
    // The new version never shows its window, so the old one is never cleaned away.
    ::setenv("QX_TEST_HOST_MODE", "silent", 1);
    // A round puts 44 entries through the swap: these 40 plus the program, version.txt, lib.so and
    // qml from fillVersion(). The last kill point below is that sum, so the two change together.
    constexpr int entries = 40;
    // Polled from before the updater has made the backup folder: the error_code overloads turn a
    // folder that is missing into a count of 0 instead of an exception.
    const auto entriesIn = [](const fs::path& folder) {
        std::error_code error;
        std::size_t count = 0;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            ++count;
        return count;
    };
    // Killed once the backup folder holds this many entries (all of them: the swap is done).
    for (std::size_t killAt : {std::size_t(0), std::size_t(1), std::size_t(10), std::size_t(25), std::size_t(44)}) {
        // A finished round leaves the new version in app_ and no stage, so both versions are laid
        // out anew.
        emptyFolders();
        fillVersion(app_, "old");
        fillVersion(stage_, "new");
        for (int i = 0; i < entries; ++i) {
            std::string name = "entry" + std::to_string(i);
            writeFile(app_ / name, "old " + name);
            writeFile(stage_ / name, "new " + name);
        }
        fs::create_directory(app_ / "data");
        writeFile(app_ / "data" / "settings.ini", "mine");
        const auto oldFiles = files(app_), newFiles = files(stage_);

        platform::Process updater;
        run(portable(), &updater);
        // The count races with the moves, so the kill may land some entries after killAt. With
        // killAt 0 the loop body is skipped and the updater dies right after its start;
        // hasExited() ends the loop if the updater gives up before it gets that far.
        while (entriesIn(backup_) < killAt && !updater.hasExited())
            std::this_thread::yield();
        updater.terminate();
        updater.wait(5000);
        updater.exitCode();
        // Here the count is exact, as nothing is left to back up: 40 + 4, with the data folder
        // staying in app_.
        if (killAt == 44) {
            EXPECT_EQ(entriesIn(backup_), 44u);
        }
        // A file may be on either side of its move, but the old content must be in app_ or
        // backup_, and the new content in app_ or stage_.
        EXPECT_EQ(lost(oldFiles, app_, backup_), std::vector<std::string>()) << "killed at " << killAt;
        EXPECT_EQ(lost(newFiles, app_, stage_), std::vector<std::string>()) << "killed at " << killAt;

        // The host asks for the same update again, and this time its window comes.
        endHosts();
        ::unsetenv("QX_TEST_HOST_MODE");
        fs::remove(logFile_);
        EXPECT_EQ(run(portable()), 0) << "killed at " << killAt;
        ASSERT_FALSE(logLines().empty());
        EXPECT_EQ(logLines().back(), "done") << "killed at " << killAt;
        // The program entries of the old version all have a counterpart in the stage, so the data
        // folder is the one thing that remains of it.
        auto newWhole = newFiles;
        newWhole["data/settings.ini"] = "mine";
        EXPECT_EQ(differences(newWhole, app_), std::vector<std::string>()) << "killed at " << killAt;
        EXPECT_FALSE(fs::exists(stage_)) << "killed at " << killAt;
        EXPECT_FALSE(fs::exists(backup_)) << "killed at " << killAt;
        EXPECT_FALSE(fs::exists(journal_)) << "killed at " << killAt;
        endHosts();
        ::setenv("QX_TEST_HOST_MODE", "silent", 1);
    }
}

// Walks the kill step up from 1 until a run gets through unkilled, once with a host that comes up
// and once with one that crashes. A killed run is followed by a plain one, which has to end like
// an uninterrupted update: same exit code, one whole version in app_, and no stage, backup or
// journal left.
TEST_F(Updater, KilledAtAnyStepTheSameUpdateRunAgainLeavesOneWholeVersion)
{
    const std::string finishing = "finishing an interrupted swap", rollingBack = "rolling back an interrupted swap";
    struct Case {
        const char* hostMode;
        int code;
        // Picks the snapshot app_ must equal at the end: newWhole_ if true, oldWhole_ if false.
        bool newVersion;
    } cases[] = {
        {"window", 0, true}, // the new version comes up: kills during the swap and the clean-up
        {"crash", 4, false}, // it ends at once: kills during the roll-back and its clean-up too
    };
    for (const Case& c : cases) {
        ::setenv("QX_TEST_HOST_MODE", c.hostMode, 1);
        // Declared outside the loop because its value at the break, one more than the number of
        // kill points met, is checked afterwards.
        int step = 1;
        for (; step < 100; ++step) {
            freshVersions();
            fs::remove(logFile_);
            ::setenv("QUILLET_TEST_SWAP_KILL_STEP", std::to_string(step).c_str(), 1);
            const int first = run(portable());
            ::unsetenv("QUILLET_TEST_SWAP_KILL_STEP");
            endHosts();
            // 128 + 9 = 137 means that the kill step was reached. With another code the update had
            // fewer steps than this, so the run was a full one: its own code is checked and the
            // walk ends.
            if (first != 128 + SIGKILL) {
                EXPECT_EQ(first, c.code) << c.hostMode << " step " << step;
                break;
            }
            // Looked up before the second run, which removes the journal.
            const bool journalLeft = fs::exists(fs::symlink_status(journal_));
            fs::remove(logFile_);
            EXPECT_EQ(run(portable()), c.code) << c.hostMode << " step " << step;
            const auto lines = logLines();
            // For the version that comes up just the finishing line counts, so a roll-back would
            // give 0 against an expected 1. For the crashing one the kill may fall into the swap
            // or into the roll-back, so either line counts, but the sum must still be 1.
            const auto resumptions = std::count(lines.begin(), lines.end(), finishing)
                + (c.newVersion ? 0 : std::count(lines.begin(), lines.end(), rollingBack));
            EXPECT_EQ(resumptions, journalLeft ? 1 : 0) << c.hostMode << " step " << step;
            if (c.newVersion) {
                ASSERT_FALSE(lines.empty());
                EXPECT_EQ(lines.back(), "done") << "step " << step;
            }
            EXPECT_EQ(differences(c.newVersion ? newWhole_ : oldWhole_, app_), std::vector<std::string>())
                << c.hostMode << " step " << step;
            EXPECT_FALSE(fs::exists(stage_)) << c.hostMode << " step " << step;
            EXPECT_FALSE(fs::exists(backup_)) << c.hostMode << " step " << step;
            EXPECT_FALSE(fs::exists(journal_)) << c.hostMode << " step " << step;
            endHosts();
        }
        // Nine moves each with its journal write before it, and what follows them.
        EXPECT_GT(step, 18) << c.hostMode;
    }
    ::unsetenv("QX_TEST_HOST_MODE");
}

// A journal belongs to the program folder it names, although its path follows from the backup
// folder. A second installation with the same backup folder is refused with code 3 and gets its
// own host started, and the first update can still be finished afterwards.
TEST_F(Updater, AJournalOfAnotherUpdateIsLeftAloneUntilItsOwnUpdateFinishesIt)
{
    freshVersions();
    ::setenv("QUILLET_TEST_SWAP_KILL_STEP", "5", 1);
    EXPECT_EQ(run(portable()), 128 + SIGKILL);
    ::unsetenv("QUILLET_TEST_SWAP_KILL_STEP");
    const std::string journal = readFile(journal_);
    ASSERT_FALSE(journal.empty());

    // Another installation given the same backup folder.
    const fs::path otherApp = root_ / "other", otherStage = root_ / "other-stage";
    fs::create_directory(otherApp);
    fs::create_directory(otherStage);
    fs::permissions(otherStage, fs::perms::owner_all);
    fillVersion(otherApp, "other");
    fillVersion(otherStage, "other-new");
    const auto otherFiles = files(otherApp), otherStaged = files(otherStage);
    fs::remove(logFile_);
    EXPECT_EQ(run({"--portable", "--log", logFile_, "--app", otherApp, "--stage", otherStage, "--backup", backup_}), 3);
    // On a refusal the updater ends without waiting for the host, so hostStarts(1) waits for its
    // record; hostPids().back() below relies on that.
    ASSERT_EQ(hostStarts(1), std::vector<std::string>{"other --background"});
    EXPECT_EQ(logLines(),
        (std::vector<std::string>{"cannot hold process 0 (87)", "portable update of " + otherApp.string(),
            "the swap journal " + journal_.string() + " is of another update (" + app_.string() + "): nothing replaced",
            "started " + (otherApp / "Quillet").string() + " (pid " + std::to_string(hostPids().back()) + ")"}));
    EXPECT_EQ(files(otherApp), otherFiles);
    EXPECT_EQ(files(otherStage), otherStaged);
    EXPECT_EQ(readFile(journal_), journal);
    endHosts();

    fs::remove(logFile_);
    EXPECT_EQ(run(portable()), 0);
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], "finishing an interrupted swap");
    // Totals of the whole swap, not of this run: the killed run had already moved in at least
    // Added.txt. Five are the program, version.txt, lib.so, qml and Added.txt; the last has no old
    // counterpart, which leaves 4 backed up.
    EXPECT_EQ(lines[3], "swapped in 5 entries, backed up 4");
    EXPECT_EQ(lines[5], "done");
    EXPECT_EQ(differences(newWhole_, app_), std::vector<std::string>());
    EXPECT_FALSE(fs::exists(journal_));
}

// Makes the journal disagree with the folders by deleting a file the swap has moved in. The
// updater neither finishes nor rolls back: it returns 3, leaves app_, stage_ and the journal as
// they are, and starts the host in app_.
TEST_F(Updater, AnInterruptedSwapThatNoLongerMatchesItsFoldersIsKeptForARepair)
{
    freshVersions();
    // Killed once the first entry has moved in, which then goes missing.
    ::setenv("QUILLET_TEST_SWAP_KILL_STEP", "2", 1);
    EXPECT_EQ(run(portable()), 128 + SIGKILL);
    ::unsetenv("QUILLET_TEST_SWAP_KILL_STEP");
    ASSERT_TRUE(fs::exists(app_ / "Added.txt"));
    fs::remove(app_ / "Added.txt");
    // The stage has lost Added.txt by now, so the comparison needs snapshots from this point and
    // not those of freshVersions().
    const auto appFiles = files(app_), stageFiles = files(stage_);
    fs::remove(logFile_);
    EXPECT_EQ(run(portable()), 3);
    EXPECT_EQ(logLines(),
        (std::vector<std::string>{"cannot hold process 0 (87)", "portable update of " + app_.string(),
            "the swap journal " + journal_.string() + " does not match the folders",
            "kept " + backup_.string() + " and " + stage_.string() + " for a manual repair", startedLine()}));
    EXPECT_EQ(differences(appFiles, app_), std::vector<std::string>());
    EXPECT_EQ(differences(stageFiles, stage_), std::vector<std::string>());
    EXPECT_TRUE(fs::exists(journal_));
}

// A FIFO or a link at the journal path gives way to the swap's own journal and the update ends
// with 0. A regular file that does not read as a journal stops the update with 3 and stays until
// it is removed by hand.
TEST_F(Updater, AJournalPathHoldingSomethingElse)
{
    writeFile(root_ / "own.txt", "the test's own");
    struct Case {
        const char* what;
        // Returns void because ASSERT_EQ leaves its function with a plain return. That ends the
        // lambda alone, so the case would still run on after a failed mkfifo.
        std::function<void()> make;
        int code;
    } cases[] = {
        {"a FIFO", [this] { ASSERT_EQ(::mkfifo(journal_.c_str(), 0600), 0); }, 0},
        {"a link to a file of ours", [this] { fs::create_symlink(root_ / "own.txt", journal_); }, 0},
        {"a link to a device", [this] { fs::create_symlink("/dev/zero", journal_); }, 0},
        {"a file that is no journal", [this] { writeFile(journal_, "not a journal\n"); }, 3},
        {"an empty file", [this] { writeFile(journal_, ""); }, 3},
    };
    for (const Case& c : cases) {
        // Also clears the journal path of the previous case; mkfifo and create_symlink fail on a
        // path that exists.
        freshVersions();
        c.make();
        fs::remove(logFile_);
        EXPECT_EQ(run(portable()), c.code) << c.what;
        const auto lines = logLines();
        // An update that goes through logs process, folder, swap, host and done; a refusal logs
        // process, folder, reason and host.
        ASSERT_EQ(lines.size(), c.code == 0 ? 5u : 4u) << c.what;
        if (c.code == 0) {
            // No journal of ours: replaced by the swap's own, which goes once the update is done.
            EXPECT_EQ(lines.back(), "done") << c.what;
            EXPECT_EQ(differences(newWhole_, app_), std::vector<std::string>()) << c.what;
            EXPECT_FALSE(fs::exists(fs::symlink_status(journal_))) << c.what;
        } else {
            // What to remove, and when, so that later updates are not stopped for good.
            EXPECT_EQ(lines[2],
                "cannot read the swap journal " + journal_.string() + " (13): nothing replaced; remove it once "
                    + app_.string() + " holds one whole version (a swap cut short left the rest in " + backup_.string()
                    + " and " + stage_.string() + ")")
                << c.what;
            EXPECT_EQ(differences(oldWhole_, app_), std::vector<std::string>()) << c.what;
            EXPECT_EQ(readFile(stage_ / "version.txt"), "new") << c.what;
            const std::string kept = readFile(journal_);
            EXPECT_TRUE(kept == "not a journal\n" || kept.empty()) << c.what;
            // Done as the line says, the next update goes through.
            endHosts();
            fs::remove(journal_);
            // The refused run left the stage whole, so the same arguments work again.
            EXPECT_EQ(run(portable()), 0) << c.what;
            EXPECT_EQ(differences(newWhole_, app_), std::vector<std::string>()) << c.what;
        }
        // Would have changed if the updater had written its journal through the link.
        EXPECT_EQ(readFile(root_ / "own.txt"), "the test's own") << c.what;
        endHosts();
    }
}

// Runs the swap on a 2 MB tmpfs with no page or one page left, so that a journal write fails.
// Needs the right to mount and is skipped without it. Both times the updater returns 3, with the
// old version whole and started again.
TEST_F(Updater, AFullDiskStopsTheSwapAndTheOldVersionStaysWhole)
{
    const fs::path small = root_ / "small";
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "no tmpfs mount here";
    // Unmounts when the test body ends, also after a failed ASSERT, and so before TearDown()
    // deletes root_, which could not remove a mount point. MNT_DETACH lets this succeed while a
    // host still runs from there.
    struct Unmount {
        const fs::path& folder;
        ~Unmount() { ::umount2(folder.c_str(), MNT_DETACH); }
    } unmount{small};
    // The log and the host record stay outside the small disk, so filling it costs no log line.
    // journal_ has to move along with backup_, whose path plus .journal it is.
    app_ = small / "app";
    stage_ = small / "stage";
    backup_ = small / "backup";
    journal_ = small / "backup.journal";
    // Room for no journal, or for the first one and not its successor.
    for (int freePages : {0, 1}) {
        freshVersions();
        {
            // The inner scope closes the file before it is cut to size below.
            std::ofstream filler(small / "filler", std::ios::binary);
            const std::string page(4096, 'x');
            // The flush makes a full disk show at the page that no longer fits, not later from the
            // stream's buffer.
            while (filler.write(page.data(), page.size()).flush())
                ;
        }
        // Rounds down to whole pages, then frees freePages of them: with freePages 1, a filler of
        // 245 pages (1003520 bytes) shrinks to 244 (999424 bytes).
        fs::resize_file(small / "filler", fs::file_size(small / "filler") / 4096 * 4096 - freePages * 4096);
        fs::remove(logFile_);
        EXPECT_EQ(run(portable()), 3) << freePages;
        const auto lines = logLines();
        ASSERT_EQ(lines.size(), 5u) << freePages;
        EXPECT_EQ(lines[2], "cannot write the swap journal " + journal_.string() + " (112)") << freePages;
        EXPECT_EQ(lines[3], "rolled back") << freePages;
        EXPECT_EQ(differences(oldWhole_, app_), std::vector<std::string>()) << freePages;
        EXPECT_FALSE(fs::exists(journal_)) << freePages;
        EXPECT_EQ(hostStarts(1), std::vector<std::string>{"old --background"}) << freePages;
        // A host still running would keep the space of its deleted program file in use on the
        // small disk in the next round.
        endHosts();
        fs::remove(small / "filler");
    }
}
