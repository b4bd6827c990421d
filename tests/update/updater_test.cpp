// QuilletUpdate run the way the host runs it: arguments, the swap, its
// refusals and roll-backs, the installer watch, and its log.

#include "qx/platform/sync.h"
#include "tests/update/updater_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

using namespace qx::update::test;

// Checks a run of the updater from outside: its exit code, its log lines, the hosts that recorded
// a start, and what the folders hold afterwards. The codes are 0 for done, 1 for arguments or
// folders it does not accept, 2 when it cannot mark itself as the one running update, 3 when the
// swap is refused or fails, and 4 when the new version was started and rolled back. After 3 and 4
// the old host is started again. Tests with several rounds reset the folders, log or host record
// themselves, because SetUp() runs once per test.
TEST_F(Updater, BadArgumentsEndWithCodeOneAndTheirLogLines)
{
    EXPECT_EQ(run({}), 1);
    EXPECT_FALSE(fs::exists(logFile_));

    // --portable needs the --backup left out here. The line about process 0 is logged before the
    // arguments are judged, and appears when no --pid is given.
    EXPECT_EQ(run({"--log", logFile_, "--portable", "--app", app_, "--stage", stage_}), 1);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"cannot hold process 0 (87)", "bad arguments"}));

    // In order: options are case-sensitive, so --Portable is unknown; of two --log the last
    // counts, and --watch-setup lacks its --start; --log takes the next word as its value even if
    // it looks like an option, so a file named --portable is written and no mode is left; the two
    // modes exclude each other.
    struct Case {
        std::vector<std::string> arguments;
        // Relative, so the file ends up in root_, the working folder run() gives the updater.
        const char* logName;
    } cases[] = {
        {{"--log", "case.log", "--Portable", "--app", "a", "--stage", "s", "--backup", "b"}, "case.log"},
        {{"--log", "first.log", "--log", "second.log", "--watch-setup"}, "second.log"},
        {{"--log", "--portable"}, "--portable"},
        {{"--portable", "--app", "/x", "--stage", "/y", "--backup", "/z", "--watch-setup", "--log", "w.log"}, "w.log"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.arguments), 1) << c.logName;
        EXPECT_EQ(
            logLines(root_ / c.logName), (std::vector<std::string>{"cannot hold process 0 (87)", "bad arguments"}))
            << c.logName;
    }
    EXPECT_FALSE(fs::exists(root_ / "first.log"));
    // Nothing follows --log, so there is no log to look at and the exit code is the whole check.
    EXPECT_EQ(run({"--portable", "--log"}), 1);
}

// A complete update, made harder by a stage that brings its own data folder and by options given
// twice.
TEST_F(Updater, SwapsInTheNewVersionAndStartsIt)
{
    freshVersions();
    // Differs from the data folder in app_ by letter case alone and must not be moved in. It is
    // added after freshVersions() took newWhole_, which therefore expects no DATA and still the
    // settings.ini that reads mine. The log's 5 entries are the program, version.txt, lib.so, qml
    // and Added.txt.
    fs::create_directory(stage_ / "DATA");
    writeFile(stage_ / "DATA" / "settings.ini", "theirs");

    std::vector<std::string> arguments = portable();
    // The later --app replaces the one from portable(), and its trailing slashes must not show in
    // the log. --pid 0 gives the same first line as no --pid.
    arguments.insert(arguments.end(), {"--app", app_.string() + "//", "--pid", "0"});
    EXPECT_EQ(run(arguments), 0);
    EXPECT_EQ(logLines(),
        (std::vector<std::string>{"cannot hold process 0 (87)", "portable update of " + app_.string(),
            "swapped in 5 entries, backed up 4", startedLine(), "done"}));
    // Needs no count to wait for, since startedLine() above has already waited for one record.
    EXPECT_EQ(hostStarts(), (std::vector<std::string>{"new --background"}));
    // The new version, the entry it lacks, and the data folder that was there.
    EXPECT_EQ(differences(newWhole_, app_), std::vector<std::string>());
    EXPECT_FALSE(fs::exists(stage_));
    EXPECT_FALSE(fs::exists(backup_));
}

// A rename cannot cross file systems, so the move fails after the old program has gone to the
// backup; the updater moves it back, returns 3 and starts it. The test needs /tmp and /dev/shm to
// be different file systems.
TEST_F(Updater, AFailedMoveRollsBackAndRestartsTheOldVersion)
{
    // A stage on another file system: its first move into the program folder fails at once.
    char pattern[] = "/dev/shm/qx-stage-XXXXXX";
    // Kept in the fixture because the folder lies outside root_: TearDown() removes it if the
    // updater has not. mkdtemp opens it to this user alone, as a stage has to be.
    shmStage_ = ::mkdtemp(pattern);
    fillVersion(app_, "old");
    fillVersion(shmStage_, "new");
    auto arguments = portable();
    // Options are read in order, so this --stage replaces the one from portable().
    arguments.insert(arguments.end(), {"--stage", shmStage_});
    EXPECT_EQ(run(arguments), 3);
    EXPECT_EQ(logLines(),
        (std::vector<std::string>{"cannot hold process 0 (87)", "portable update of " + app_.string(),
            "move failed (17): " + (shmStage_ / "Quillet").string() + " -> " + (app_ / "Quillet").string(),
            "rolled back", startedLine()}));
    EXPECT_EQ(hostStarts(), (std::vector<std::string>{"old --background"}));
    EXPECT_EQ(readFile(app_ / "version.txt"), "old");
    EXPECT_TRUE(fs::exists(app_ / "Quillet"));
    EXPECT_FALSE(fs::exists(shmStage_));
    // One entry had been backed up, so the (now empty) backup folder stays.
    EXPECT_TRUE(fs::is_empty(backup_));
}

// An entry already in the backup folder stops the update before a journal is written or a file
// moved, whether or not its name would collide. Without this, backing up version.txt would put the
// old file over the one that lies there.
TEST_F(Updater, ABackupFolderThatHoldsFilesIsRefused)
{
    // Any entry, or one of a name the swap would move there.
    for (const char* name : {"precious.txt", "version.txt"}) {
        // Also removes the backup folder of the previous round, so the one made below starts
        // empty.
        freshVersions();
        fs::remove(logFile_);
        fs::create_directory(backup_);
        writeFile(backup_ / name, "do not touch");
        EXPECT_EQ(run(portable()), 3) << name;
        EXPECT_EQ(logLines(),
            (std::vector<std::string>{"cannot hold process 0 (87)", "portable update of " + app_.string(),
                "the backup folder " + backup_.string() + " already holds entries: nothing replaced", startedLine()}))
            << name;
        EXPECT_EQ(readFile(backup_ / name), "do not touch") << name;
        EXPECT_EQ(differences(oldWhole_, app_), std::vector<std::string>()) << name;
        EXPECT_FALSE(fs::exists(journal_)) << name;
        endHosts();
    }
}

// A stage its group may write to is not private to this user. The updater returns 3 before it
// creates the backup folder, leaves the stage as it is and starts the old version again.
TEST_F(Updater, AStageOfOthersIsNeverTaken)
{
    fillVersion(app_, "old");
    fillVersion(stage_, "new");
    // With add the owner keeps the rights given in SetUp(); the default would replace the mode by
    // group write alone.
    fs::permissions(stage_, fs::perms::group_write, fs::perm_options::add);
    EXPECT_EQ(run(portable()), 3);
    EXPECT_EQ(hostStarts(1), (std::vector<std::string>{"old --background"}));
    EXPECT_EQ(readFile(app_ / "version.txt"), "old");
    EXPECT_EQ(readFile(stage_ / "version.txt"), "new");
    EXPECT_FALSE(fs::exists(backup_));
}

// In crash mode the host records its start and ends, so a finished swap has to be undone. The
// stage and the emptied backup folder go as well.
TEST_F(Updater, ANewVersionThatEndsAtOnceIsRolledBack)
{
    fillVersion(app_, "old");
    fillVersion(stage_, "new");
    ::setenv("QX_TEST_HOST_MODE", "crash", 1);
    EXPECT_EQ(run(portable()), 4);
    auto lines = logLines();
    // In order: process, folder, swap, first start, end of the new version, roll-back, second
    // start.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "swapped in 4 entries, backed up 4");
    // The 3 is what the host ended with; the updater's own code for this is 4.
    EXPECT_EQ(lines[4], "the new version ended at once (exit code 3)");
    EXPECT_EQ(lines[5], "rolled back");
    // rfind(text, 0) == 0 tests for a prefix, which leaves the pid open.
    EXPECT_EQ(lines[6].rfind("started " + (app_ / "Quillet").string() + " (pid ", 0), 0u);
    // The updater does not wait for the old host it starts last, so the test waits for two
    // records.
    EXPECT_EQ(hostStarts(2), (std::vector<std::string>{"new --background", "old --background"}));
    EXPECT_EQ(readFile(app_ / "version.txt"), "old");
    EXPECT_FALSE(fs::exists(stage_));
    EXPECT_FALSE(fs::exists(backup_));
}

// Runs two watchers side by side, each with its own platform root, so that the mutex made for busy
// stays unknown to quiet. quiet finds no host and starts the installed one; busy finds the mutex
// and starts nothing. Both return 0.
TEST_F(Updater, WatchSetupStartsTheHostOnlyWhenNoneRuns)
{
    fillVersion(app_, "installed");
    platform::Process quiet, busy;
    // A relative start path is taken from the updater's folder and started as an absolute one.
    run({"--watch-setup", "--log", logFile_, "--start", "app/Quillet"}, &quiet);
    {
        // The new root has to be set after quiet has started and before the mutex is created, or
        // quiet would share the mutex, or busy miss it.
        fs::create_directory(root_ / "busy");
        ::setenv("QX_PLATFORM_ROOT", (root_ / "busy").c_str(), 1);
        // The updater takes this mutex for a running host. It is held to the end of the block, by
        // which time busy has exited.
        platform::NamedMutex instance = platform::NamedMutex::create("Local\\Quillet.Instance");
        ASSERT_TRUE(instance.isValid());
        run({"--watch-setup", "--log", root_ / "busy.log", "--start", (app_ / "Quillet").string()}, &busy);
        EXPECT_TRUE(busy.wait(20000));
        EXPECT_EQ(busy.exitCode(), 0u);
    }
    EXPECT_TRUE(quiet.wait(20000));
    EXPECT_EQ(quiet.exitCode(), 0u);
    EXPECT_EQ(logLines(root_ / "busy.log"), (std::vector<std::string>{"cannot hold process 0 (87)"}));
    EXPECT_EQ(logLines(),
        (std::vector<std::string>{
            "cannot hold process 0 (87)", "no Quillet runs after Setup: starting the installed one", startedLine()}));
    // The installed host starts in the updater's own folder.
    EXPECT_EQ(hostStarts(), (std::vector<std::string>{"none --background"}));
}

// Opening a FIFO for writing can block until someone reads it, and writing through a link would
// change another file. The updater has to give up the log in these cases, not the update.
TEST_F(Updater, ALogThatIsNoRegularFileLosesItsLinesAndTheUpdateGoesOn)
{
    const fs::path odd = root_ / "odd.log";
    writeFile(root_ / "own.txt", "the test's own");
    // Lives outside the lambda that opens it, so that the FIFO has a reader during the whole run.
    platform::FileHandle reader;
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO nobody reads", [&] { ASSERT_EQ(::mkfifo(odd.c_str(), 0600), 0); }},
        {"a FIFO read by the test",
            [&] {
                ASSERT_EQ(::mkfifo(odd.c_str(), 0600), 0);
                // O_NONBLOCK lets the open return although nobody writes yet, and keeps the read()
                // below from waiting.
                reader = platform::FileHandle(::open(odd.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
                ASSERT_TRUE(reader.isValid());
            }},
        {"a link to a file of ours", [&] { fs::create_symlink(root_ / "own.txt", odd); }},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", odd); }},
    };
    for (const Case& c : cases) {
        freshVersions();
        // Removes a link itself, not its target. freshVersions() does not touch this path, so what
        // the last case made would be in the way.
        fs::remove(odd);
        c.make();
        auto arguments = portable();
        arguments.insert(arguments.end(), {"--log", odd});
        platform::Process updater;
        // Started without waiting so that the limit below applies, a tenth of the one in run().
        run(arguments, &updater);
        // A log that blocked would hold the updater with no host started.
        EXPECT_TRUE(updater.wait(20000)) << c.what;
        EXPECT_EQ(updater.exitCode(), 0u) << c.what;
        EXPECT_EQ(hostStarts(1), std::vector<std::string>{"new --background"}) << c.what;
        EXPECT_EQ(differences(newWhole_, app_), std::vector<std::string>()) << c.what;
        EXPECT_EQ(readFile(root_ / "own.txt"), "the test's own") << c.what;
        if (reader.isValid()) {
            char byte;
            // read() gives 0 when no writer has the FIFO open and -1 when it would block; 1 would
            // mean that a log byte came through.
            EXPECT_LE(::read(reader.get(), &byte, 1), 0) << "a line went into the FIFO";
            // Closed here so that the later cases skip this check.
            reader = {};
        }
        // Matters if the updater did block: it must not work on in the folders of the next case.
        updater.terminate();
        endHosts();
    }
}

// Folder sets the updater turns down with code 1, before it touches a file or starts a host. It
// judges them by where the paths lead, so a link, a .. or a trailing slash does not hide an
// overlap.
TEST_F(Updater, RefusesFoldersThatOverlapOrAreNoInstallation)
{
    struct Case {
        const char* what;
        std::string app, stage, backup;
        const char* problem;
    };
    const std::string app = app_, stage = stage_, backup = backup_;
    fs::create_directory(root_ / "plain");
    // A link holds a path, so it stays valid though app_ is deleted and made again in each round.
    fs::create_directory_symlink(app_, root_ / "link");
    // The stage and backup folders named inside the app do not exist when the updater runs, so
    // those overlaps show from the paths alone. The backup app/qml/../backup leads to app/backup,
    // and root_ as backup holds the app folder.
    const Case cases[] = {
        {"stage is the app", app, app, backup, "the program and stage folders are one folder or one holds the other"},
        {"stage through a link", app, (root_ / "link").string() + "/", backup,
            "the program and stage folders are one folder or one holds the other"},
        {"stage in the app", app, app + "/stage", backup,
            "the program and stage folders are one folder or one holds the other"},
        {"app in the stage", stage + "/../stage/app", stage, backup,
            "the program and stage folders are one folder or one holds the other"},
        {"backup in the app", app, stage, app + "/qml/../backup",
            "the program and backup folders are one folder or one holds the other"},
        {"app in the backup", app, stage, root_.string(),
            "the program and backup folders are one folder or one holds the other"},
        {"stage is the backup", app, stage, stage,
            "the stage and backup folders are one folder or one holds the other"},
        {"root", "/", stage, backup, "the program folder is a root folder"},
        {"no host", (root_ / "plain").string(), stage, backup, "the program folder does not hold Quillet"},
    };
    for (const Case& c : cases) {
        fs::remove_all(app_);
        fs::remove_all(stage_);
        fs::create_directory(app_);
        fs::create_directory(stage_);
        fillVersion(app_, "old");
        fs::create_directory(app_ / "data");
        writeFile(app_ / "data" / "settings.ini", "mine");
        fillVersion(stage_, "new");
        // True just for the app in the stage. That folder gets a Quillet of its own, so that the
        // overlap is the one thing wrong with it.
        if (c.app.rfind(stage, 0) == 0) {
            fs::create_directory(stage_ / "app");
            fillVersion(stage_ / "app", "nested");
        }
        const auto appFiles = files(app_), stageFiles = files(stage_);
        fs::remove(logFile_);
        EXPECT_EQ(run({"--portable", "--log", logFile_, "--app", c.app, "--stage", c.stage, "--backup", c.backup}), 1)
            << c.what;
        // The folders are judged before the line about the portable update, which is therefore
        // missing.
        EXPECT_EQ(logLines(),
            (std::vector<std::string>{"cannot hold process 0 (87)", std::string("bad folders: ") + c.problem}))
            << c.what;
        EXPECT_EQ(files(app_), appFiles) << c.what;
        EXPECT_EQ(files(stage_), stageFiles) << c.what;
        EXPECT_FALSE(fs::exists(backup_)) << c.what;
        EXPECT_TRUE(hostStarts().empty()) << c.what;
    }
}

// Starts two updaters on the same folders; one has to end with 2 while the other does the whole
// update. A sleeping process plays the old host and holds back the swap until both have been
// looked at. Which one wins is open, so the test finds it by index.
TEST_F(Updater, OfTwoUpdatersAtOnceOneRefusesAndTheNewVersionStaysWhole)
{
    for (int round = 0; round < 3; ++round) {
        emptyFolders();
        fillVersion(app_, "old");
        fillVersion(stage_, "new");
        const auto newFiles = files(stage_);
        // The end of the round expects exactly one host start, so the record of the previous round
        // has to go.
        fs::remove(record_);
        for (const char* log : {"updater0.log", "updater1.log"})
            fs::remove(root_ / log);

        // The old host both updaters wait for; the host signals each one's readiness.
        platform::Process oldHost = platform::spawn(platform::SpawnRequest("/bin/sleep", {"60"}));
        ASSERT_TRUE(oldHost.isOpen());
        platform::Process updaters[2];
        platform::NamedEvent ready[2];
        for (int i = 0; i < 2; ++i) {
            const std::string name = "Local\\QuilletTest.Ready" + std::to_string(i);
            // One event for each updater, created before it starts, so that the test can tell
            // which of them signalled.
            ready[i] = platform::NamedEvent::create(name);
            auto arguments = portable();
            arguments.insert(arguments.end(),
                {"--log", (root_ / ("updater" + std::to_string(i) + ".log")).string(), "--pid",
                    std::to_string(oldHost.id()), "--ready", name});
            run(arguments, &updaters[i]);
        }
        // One finds the other and ends; the other waits for the old host.
        int refused = -1;
        // Polls for at least 20 seconds. Had both ended in one pass, refused would be 1 and the
        // check below that the working one still runs would fail.
        for (int tries = 0; tries < 2000 && refused < 0; ++tries) {
            for (int i = 0; i < 2; ++i) {
                if (updaters[i].hasExited())
                    refused = i;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GE(refused, 0) << "round " << round;
        const int working = 1 - refused;
        EXPECT_EQ(updaters[refused].exitCode(), 2u);
        EXPECT_EQ(logLines(root_ / ("updater" + std::to_string(refused) + ".log")),
            std::vector<std::string>{"another update is running: nothing replaced"});
        EXPECT_TRUE(ready[working].wait(10000));
        // The refused process has ended, so its event can no longer be signalled later; wait(0)
        // just looks at it.
        EXPECT_FALSE(ready[refused].wait(0));
        EXPECT_FALSE(updaters[working].hasExited());

        // The working updater has been waiting for this process, and its end lets the swap begin.
        oldHost.terminate();
        EXPECT_TRUE(updaters[working].wait(60000));
        EXPECT_EQ(updaters[working].exitCode(), 0u) << "round " << round;
        oldHost.exitCode();
        const auto lines = logLines(root_ / ("updater" + std::to_string(working) + ".log"));
        ASSERT_FALSE(lines.empty());
        // No line about process 0 comes before this one, as --pid named a process that could be
        // held.
        EXPECT_EQ(lines.front(), "portable update of " + app_.string());
        EXPECT_EQ(lines.back(), "done");
        // There is no data folder or extra file in this test, so app_ must equal the former stage
        // exactly.
        EXPECT_EQ(files(app_), newFiles) << "round " << round;
        EXPECT_EQ(hostStarts(), std::vector<std::string>{"new --background"});
        EXPECT_FALSE(fs::exists(stage_));
        EXPECT_FALSE(fs::exists(backup_));
        for (platform::ProcessId pid : hostPids())
            platform::Process::open(pid).terminate();
    }
}

// With no X server there is no window to find, so the updater must accept another sign that the
// host is up, one for each mode. DISPLAY belongs to the whole test process and is set again at the
// end.
TEST_F(Updater, WithoutADisplayTheNewHostIsUpByItsInstanceMutexOrItsPipe)
{
    // Copied because the pointer from getenv() may not outlive the unsetenv(). If DISPLAY was not
    // set, it ends up as an empty string.
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::unsetenv("DISPLAY");
    for (const char* mode : {"mark", "pipe"}) {
        // The first round leaves no stage and the new version in app_, which fillVersion() then
        // writes over.
        for (const fs::path& folder : {app_, stage_})
            fs::create_directories(folder);
        fillVersion(app_, "old");
        fillVersion(stage_, "new");
        fs::remove(logFile_);
        ::setenv("QX_TEST_HOST_MODE", mode, 1);
        platform::Process updater;
        run(portable(), &updater);
        EXPECT_TRUE(updater.wait(10000)) << mode;
        EXPECT_EQ(updater.exitCode(), 0u) << mode;
        const auto lines = logLines();
        ASSERT_FALSE(lines.empty()) << mode;
        EXPECT_EQ(lines.back(), "done") << mode;
        EXPECT_EQ(readFile(app_ / "version.txt"), "new") << mode;
        // The next round's poll must not find this round's host.
        for (platform::ProcessId pid : hostPids()) {
            platform::Process host = platform::Process::open(pid);
            host.terminate();
            host.wait(5000);
        }
    }
    ::setenv("DISPLAY", display.c_str(), 1);
}

// The same three folders, once relative and once through a linked parent. The log must name app_
// by its resolved path both times.
TEST_F(Updater, FoldersGivenThroughALinkOrRelativelyAreTheSameFolders)
{
    // Links to its own parent, so via/app is app_ again. TearDown() removes the link without
    // following it.
    fs::create_directory_symlink(root_, root_ / "via");
    struct Case {
        const char* what;
        std::string app, stage, backup;
    } cases[] = {
        {"relative", "app", "./stage", "backup"},
        {"through a linked parent", (root_ / "via" / "app").string(), (root_ / "via" / "stage").string(),
            (root_ / "via" / "backup").string()},
    };
    for (const Case& c : cases) {
        fs::remove_all(app_);
        fs::create_directories(stage_);
        fs::create_directory(app_);
        fs::permissions(stage_, fs::perms::owner_all);
        fillVersion(app_, "old");
        fillVersion(stage_, "new");
        fs::remove(logFile_);
        // startedLine() stops waiting at the first record and takes the last pid, so a record from
        // the previous case could give it the wrong one.
        fs::remove(record_);
        EXPECT_EQ(run({"--portable", "--log", logFile_, "--app", c.app, "--stage", c.stage, "--backup", c.backup}), 0)
            << c.what;
        EXPECT_EQ(logLines(),
            (std::vector<std::string>{"cannot hold process 0 (87)", "portable update of " + app_.string(),
                "swapped in 4 entries, backed up 4", startedLine(), "done"}))
            << c.what;
        EXPECT_EQ(readFile(app_ / "version.txt"), "new") << c.what;
        EXPECT_FALSE(fs::exists(stage_)) << c.what;
        EXPECT_FALSE(fs::exists(backup_)) << c.what;
        for (platform::ProcessId pid : hostPids())
            platform::Process::open(pid).terminate();
    }
}

// The mark of a running update lives under the platform root. If it cannot be made, the updater
// returns 2, as it does when another update runs, and starts no host.
TEST_F(Updater, WithoutItsUpdateMarkTheUpdaterReplacesNothing)
{
    fillVersion(app_, "old");
    fillVersion(stage_, "new");
    // A runtime folder others may enter is refused, so no mark can be made there.
    fs::create_directory(root_ / "platform" / "runtime");
    // Mode 0710: the right of the group to enter is enough for the refusal, without read or write.
    fs::permissions(root_ / "platform" / "runtime", fs::perms::owner_all | fs::perms::group_exec);
    const auto appFiles = files(app_), stageFiles = files(stage_);
    EXPECT_EQ(run(portable()), 2);
    // The usual first line about process 0 is missing although no --pid is given: the mark comes
    // before the process is looked at.
    EXPECT_EQ(logLines(), std::vector<std::string>{"cannot mark the update as running (5): nothing replaced"});
    EXPECT_EQ(files(app_), appFiles);
    EXPECT_EQ(files(stage_), stageFiles);
    EXPECT_TRUE(hostStarts().empty());
}
