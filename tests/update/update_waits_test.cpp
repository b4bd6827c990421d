// The updater's waits and polls with a clock that runs them at once: the old
// host, the instance poll, leftover processes, the new host's signs of life,
// the start that fails or is declined, and the installer watch.

#include "qx/platform/identity.h"
#include "qx/platform/named_pipe_server.h"
#include "qx/platform/spawn.h"
#include "qx/platform/sync.h"
#include "tests/update/scratch.h"
#include "update/host.h"
#include "update/portable_swap.h"
#include "update/swap_journal.h"
#include "update/update_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <thread>

namespace fs = std::filesystem;
using namespace qx::update;
using namespace qx::update::test;
namespace platform = qx::platform;

namespace {

// Sleeps add up without passing; a wait for a process answers `onWait`
// (by default whether it has already ended).
class FakeClock : public Clock {
public:
    void sleep(int ms) override { slept += ms; }
    bool waitForEnd(const platform::Process& process, int ms) override
    {
        // Noted before the answer, so tests can check which time limits were asked for, in order,
        // even though none of them passes.
        waits.push_back(ms);
        return onWait ? onWait(process, ms) : process.wait(0);
    }

    long long slept = 0;
    std::vector<int> waits;
    std::function<bool(const platform::Process&, int)> onWait;
};

class FakeProbe : public HostProbe {
public:
    bool hostRunning() override
    {
        ++instanceTests;
        // With runningTests = 3 the first three tests find a host and the fourth does not; a
        // negative number makes the host stay for good.
        return runningTests < 0 || instanceTests <= runningTests;
    }
    // True from look number upOnLook on: with 4, three looks fail first. The default of 1 has the
    // host up at once.
    bool hostUp(const platform::Process&) override { return ++looks >= upOnLook; }

    int runningTests = 0; // how many instance tests find a host; negative: all
    int instanceTests = 0;
    int upOnLook = 1;
    int looks = 0;
};

// Starts nothing; answers each start with `onStart` (by default: not found).
class FakeStarter : public ProgramStarter {
public:
    platform::Process start(const std::string& executable, const std::vector<std::string>&, const std::string&,
        platform::ErrorCode* errorOut) override
    {
        // Recorded before onStart runs, so that onStart can tell by the size of the list which
        // start it is answering.
        starts.push_back(executable);
        if (onStart)
            return onStart(errorOut);
        *errorOut = platform::error::fileNotFound;
        return {};
    }
    // Leaves `starts` alone: that list holds direct starts only.
    platform::Process startElevated(
        const std::string&, const std::vector<std::string>&, const std::string&, platform::ErrorCode* errorOut) override
    {
        *errorOut = elevatedAnswer;
        return {};
    }

    std::vector<std::string> starts;
    std::function<platform::Process(platform::ErrorCode*)> onStart;
    platform::ErrorCode elevatedAnswer = platform::error::fileNotFound;
};

platform::Process startProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    platform::Process process = platform::spawn(platform::SpawnRequest(program, arguments));
    // An EXPECT does not leave the function, so after a failed spawn the caller gets a process
    // that is not open, which end() accepts.
    EXPECT_TRUE(process.isOpen()) << program;
    return process;
}

// Ends a child of the test and reaps it.
void end(platform::Process& process)
{
    if (!process.isOpen())
        return;
    // Terminated first, since the wait alone would sit out its 5 s on a child that sleeps for 30.
    process.terminate();
    process.wait(5000);
    process.exitCode();
}

// Runs whole swaps on real folders with a fake clock, probe and starter. Tests with several cases
// call freshFolders before each swap and reset the fakes they count with, because the fixture is
// built only once per test.
class UpdateWaits : public testing::Test {
protected:
    void SetUp() override
    {
        app_ = scratch_.path() / "app";
        stage_ = scratch_.path() / "stage";
        backup_ = scratch_.path() / "backup";
        logFile_ = scratch_.path() / "update.log";
        fs::create_directory(scratch_.path() / "platform");
        ::setenv("QX_PLATFORM_ROOT", (scratch_.path() / "platform").c_str(), 1);
        setLogPath(logFile_);
        freshFolders();
    }
    // Runs before the members are destroyed, so the log path is cleared while the scratch folder
    // still exists.
    void TearDown() override { setLogPath(""); }

    // An old version in the program folder, a new one staged, no backup, no log.
    void freshFolders()
    {
        for (const fs::path& folder : {app_, stage_, backup_})
            fs::remove_all(folder);
        // Without this, lines() would also return the messages of the cases before.
        fs::remove(logFile_);
        fs::create_directories(app_ / "data");
        fs::create_directory(stage_);
        // Sets the owner's rights and no others, whatever the umask left.
        fs::permissions(stage_, fs::perms::owner_all);
        for (const char* name : {"Quillet", "version.txt"}) {
            // The text names version and entry, so one read after a swap shows which copy is in
            // place.
            writeFile(app_ / name, std::string("old ") + name);
            writeFile(stage_ / name, std::string("new ") + name);
        }
        // Must survive each swap and roll-back: the data folder is never moved.
        writeFile(app_ / "data" / "settings.ini", "mine");
    }

    int swap(platform::Process* oldHost)
    {
        // 4242 serves for the messages and is not the id of the process passed in. With a null
        // oldHost there is nothing to wait for, and only the poll of the instance mutex is left.
        return portableSwap(4242, app_, stage_, backup_, oldHost, Services{clock_, probe_, starter_});
    }
    std::vector<std::string> lines() const { return logTexts(logFile_); }
    std::string host() const { return (app_ / "Quillet").string(); }

    ScratchFolder scratch_;
    fs::path app_, stage_, backup_, logFile_;
    FakeClock clock_;
    FakeProbe probe_;
    FakeStarter starter_;
};

} // namespace

TEST_F(UpdateWaits, NothingIsReplacedWhileTheOldHostLives)
{
    // The old host gets 120 s to end. If it does, the mutex is polled for 30 s more; if no process
    // was given, the poll alone lasts 120 s. When the host itself stays, the mutex is not polled
    // at all, hence no sleep in the first case.
    struct Case {
        const char* what;
        bool processGiven;
        bool oldHostEnds;
        int runningTests;
        long long slept;
        std::vector<int> waits;
        std::string line;
    } cases[] = {
        {"old host stays", true, false, 0, 0, {120000}, "Quillet (pid 4242) did not end: nothing replaced"},
        {"mutex held after the old host", true, true, -1, 30000, {120000}, "Quillet still runs: nothing replaced"},
        {"mutex held without a process", false, false, -1, 120000, {}, "Quillet still runs: nothing replaced"},
    };
    for (const Case& c : cases) {
        freshFolders();
        clock_ = {};
        probe_ = {};
        probe_.runningTests = c.runningTests;
        // Answers at once, so that the real /bin/sleep below may go on running while the updater
        // takes it for ended.
        clock_.onWait = [&c](const platform::Process&, int) { return c.oldHostEnds; };
        platform::Process oldHost = c.processGiven ? startProgram("/bin/sleep", {"30"}) : platform::Process();
        EXPECT_EQ(swap(c.processGiven ? &oldHost : nullptr), 2) << c.what;
        end(oldHost);
        EXPECT_EQ(lines(), std::vector<std::string>{c.line}) << c.what;
        EXPECT_EQ(clock_.slept, c.slept) << c.what;
        EXPECT_EQ(clock_.waits, c.waits) << c.what;
        if (c.runningTests < 0) { // tests at 0, 250, ... up to the limit, then once more
            // For 30000 ms that is 120 + 2 = 122 tests: 121 from 0 to 30000 and the last one. For
            // 120000 ms it is 482.
            EXPECT_EQ(probe_.instanceTests, c.slept / 250 + 2) << c.what;
        }
        EXPECT_EQ(readFile(app_ / "version.txt"), "old version.txt") << c.what;
        // A swap that is given up before its first move also throws away the staged version.
        EXPECT_FALSE(fs::exists(stage_)) << c.what;
        EXPECT_FALSE(fs::exists(backup_)) << c.what;
        EXPECT_TRUE(starter_.starts.empty()) << c.what;
    }
}

TEST_F(UpdateWaits, AStageAnInterruptedSwapMayStillNeedIsKeptWhenNothingIsReplaced)
{
    // Writes the journal of an earlier swap over the same three folders. It makes the difference
    // to the test above, where the stage is deleted.
    JournalFile interrupted(Paths{app_, stage_, backup_}, true, nullptr);
    ASSERT_EQ(interrupted.recordMove({}, {SwapMove::out, "Quillet"}), platform::error::success);
    probe_.runningTests = -1;
    EXPECT_EQ(swap(nullptr), 2);
    EXPECT_EQ(lines(), std::vector<std::string>{"Quillet still runs: nothing replaced"});
    EXPECT_EQ(readFile(stage_ / "version.txt"), "new version.txt");
    EXPECT_TRUE(fs::exists(journalPath(backup_)));
}

TEST_F(UpdateWaits, AHostThatLeavesDuringThePollIsReplacedAndItsSuccessorAwaited)
{
    // The fourth test finds the mutex free, after three sleeps of 250 ms.
    probe_.runningTests = 3;
    probe_.upOnLook = 4;
    platform::Process started;
    starter_.onStart = [&started](platform::ErrorCode*) {
        // The test keeps the child itself and gives the updater a second handle, opened by id, so
        // it can still end the child after the swap has returned.
        started = startProgram("/bin/sleep", {"30"});
        return platform::Process::open(started.id());
    };
    EXPECT_EQ(swap(nullptr), 0);
    // Ended before the checks, so a failing one leaves no sleeper behind.
    end(started);
    EXPECT_EQ(lines(),
        (std::vector<std::string>{"swapped in 2 entries, backed up 2",
            "started " + host() + " (pid " + std::to_string(started.id()) + ")", "done"}));
    // Three polls of the instance, three sleeps of the host's wait.
    EXPECT_EQ(clock_.slept, 3 * 250 + 3 * 250);
    EXPECT_EQ(starter_.starts, std::vector<std::string>{host()});
    EXPECT_EQ(readFile(app_ / "version.txt"), "new version.txt");
    EXPECT_EQ(readFile(app_ / "data" / "settings.ini"), "mine");
    EXPECT_FALSE(fs::exists(stage_));
    EXPECT_FALSE(fs::exists(backup_));
}

TEST_F(UpdateWaits, TheNewHostIsLookedFor720Times)
{
    // A look comes before each sleep, so success on look n costs n - 1 sleeps: 719 * 250 ms for
    // the last chance. Giving up costs a sleep after each of the 720 looks, 180000 ms in all.
    struct Case {
        int upOnLook;
        bool up;
        long long slept;
    } cases[] = {{1, true, 0}, {720, true, 719 * 250}, {721, false, 720 * 250}};
    for (const Case& c : cases) {
        FakeClock clock;
        FakeProbe probe;
        probe.upOnLook = c.upOnLook;
        platform::Process host = startProgram("/bin/sleep", {"30"});
        EXPECT_EQ(waitForWindow(host, Services{clock, probe, starter_}), c.up) << c.upOnLook;
        end(host);
        EXPECT_EQ(probe.looks, std::min(c.upOnLook, 720)) << c.upOnLook;
        EXPECT_EQ(clock.slept, c.slept) << c.upOnLook;
    }
    // The log runs through all three cases, so this also shows that the two hosts that came up
    // left no message.
    EXPECT_EQ(lines(), std::vector<std::string>{"the new version did not come up in time"});
}

TEST_F(UpdateWaits, AFailedOrDeclinedStartOfTheNewVersion)
{
    struct Case {
        const char* what;
        platform::ErrorCode direct, elevated;
        bool obstacle; // a file the roll-back cannot move back over
        int code;
        std::vector<std::string> tail;
        bool foldersKept;
        std::vector<std::string> starts;
    };
    const std::string stageVersion = (stage_ / "version.txt").string();
    // A declined prompt is no failure: the code is 0, the new version stays in place and the
    // backup goes. A failed start rolls back and starts the old version from the same path, hence
    // host() twice. With the obstacle, the new version.txt cannot return to the stage and so
    // blocks the old one in the backup; both folders are then kept.
    const Case cases[] = {
        {"declined", platform::error::elevationRequired, platform::error::cancelled, false, 0,
            {"cannot start " + host() + " as administrator (1223)",
                "the administrator prompt was declined: the new version starts next time"},
            false, {host()}},
        {"failed, rolled back", platform::error::fileNotFound, 0, false, 4,
            {"cannot start " + host() + " (2)", "rolled back", "cannot start " + host() + " (2)"}, false,
            {host(), host()}},
        {"failed, roll-back incomplete", platform::error::fileNotFound, 0, true, 4,
            {"cannot start " + host() + " (2)",
                "move failed (183): " + (app_ / "version.txt").string() + " -> " + stageVersion,
                "move failed (183): " + (backup_ / "version.txt").string() + " -> " + (app_ / "version.txt").string(),
                "rollback incomplete", "kept " + backup_.string() + " and " + stage_.string() + " for a manual repair",
                "cannot start " + host() + " (2)"},
            true, {host(), host()}},
    };
    for (const Case& c : cases) {
        freshFolders();
        starter_ = {};
        starter_.elevatedAnswer = c.elevated;
        starter_.onStart = [&](platform::ErrorCode* errorOut) {
            // The first start is the moment for it: the swap has emptied the stage and the
            // roll-back has not begun. Any earlier, the file would be swapped in.
            if (c.obstacle && starter_.starts.size() == 1)
                writeFile(stageVersion, "in the way");
            *errorOut = c.direct;
            return platform::Process();
        };
        EXPECT_EQ(swap(nullptr), c.code) << c.what;
        std::vector<std::string> expected{"swapped in 2 entries, backed up 2"};
        expected.insert(expected.end(), c.tail.begin(), c.tail.end());
        EXPECT_EQ(lines(), expected) << c.what;
        EXPECT_EQ(starter_.starts, c.starts) << c.what;
        EXPECT_EQ(fs::exists(stage_), c.foldersKept) << c.what;
        EXPECT_EQ(fs::exists(backup_), c.foldersKept) << c.what;
        // Holds for the incomplete roll-back too: one blocked entry does not keep the others from
        // going back.
        EXPECT_EQ(readFile(app_ / "Quillet"), c.code == 0 ? "new Quillet" : "old Quillet") << c.what;
        EXPECT_EQ(readFile(app_ / "data" / "settings.ini"), "mine") << c.what;
    }
}

TEST_F(UpdateWaits, LeftoversOfTheProgramFolderGetTheirGraceThenAreEnded)
{
    // A copy of sleep gives a process whose program lies in the folder; the same program started
    // from /bin must be spared.
    fs::copy_file("/bin/sleep", app_ / "helper");
    // No grace: the wait for a leftover to end by itself answers at once.
    clock_.onWait = [](const platform::Process& process, int ms) { return process.wait(ms == 10000 ? 0 : ms); };
    platform::Process stuck = startProgram(app_ / "helper", {"30"});
    platform::Process outside = startProgram("/bin/sleep", {"30"});
    endProcessesIn(app_, clock_);
    EXPECT_TRUE(stuck.wait(5000));
    EXPECT_FALSE(outside.hasExited());
    // First 10 s for the leftover to end by itself, then 5 s for it to be gone after it was ended.
    EXPECT_EQ(clock_.waits, (std::vector<int>{10000, 5000}));
    EXPECT_EQ(
        lines(), std::vector<std::string>{"ending process " + std::to_string(stuck.id()) + " from the program folder"});

    // A leftover that ends within its grace is left to end.
    platform::Process ending = startProgram(app_ / "helper", {"0.2"});
    // Uses the default clock, because here the time must really pass: the helper needs 0.2 s of
    // its 10 s.
    endProcessesIn(app_);
    EXPECT_TRUE(ending.hasExited());
    // Code 0 shows that it ended by itself and was not terminated.
    EXPECT_EQ(ending.exitCode(), 0u);
    EXPECT_EQ(lines().size(), 1u);
    for (platform::Process* process : {&stuck, &outside})
        end(*process);
}

TEST_F(UpdateWaits, TheInstallerWatchStartsAHostOnlyWhenNoneRuns)
{
    // -1 has each instance test find a host, 0 none.
    for (int runningTests : {-1, 0}) {
        fs::remove(logFile_);
        FakeClock clock;
        FakeProbe probe;
        FakeStarter starter;
        probe.runningTests = runningTests;
        clock.onWait = [](const platform::Process& process, int ms) { return process.wait(ms); };
        platform::Process installer = startProgram("/bin/sh", {"-c", "exit 7"});
        EXPECT_EQ(watchSetup(&installer, "/opt/q/Quillet", Services{clock, probe, starter}), 0);
        // A negative limit: an installer may take as long as it likes.
        EXPECT_EQ(clock.waits, std::vector<int>{-1});
        // The pause after Setup is the same whether or not a host is found.
        EXPECT_EQ(clock.slept, 8000);
        std::vector<std::string> expected{"Setup ended (exit code 7)"};
        if (runningTests == 0)
            expected.insert(expected.end(),
                {"no Quillet runs after Setup: starting the installed one", "cannot start /opt/q/Quillet (2)"});
        EXPECT_EQ(lines(), expected) << runningTests;
        // The fake start fails, yet the watch has returned 0 above and does not try again.
        EXPECT_EQ(starter.starts.size(), runningTests == 0 ? 1u : 0u);
    }
}

TEST_F(UpdateWaits, AHostIsUpByItsInstanceMutexOrItsPipeNeverByAnothersSigns)
{
    const fs::path record = scratch_.path() / "hosts.txt";
    ::setenv("QX_TEST_HOST_RECORD", record.c_str(), 1);
    ::unsetenv("DISPLAY");
    // The child inherits the mode from the environment. QX_TEST_FAKE_HOST must be set to the path
    // of the fake host before the test runs.
    const auto startHostIn = [](const char* mode) {
        ::setenv("QX_TEST_HOST_MODE", mode, 1);
        return startProgram(std::getenv("QX_TEST_FAKE_HOST"), {});
    };
    const auto upWithin = [](platform::Process& host, int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!systemProbe().hostUp(host) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Looks once more after the loop, so a host that comes up just at the deadline still
        // counts.
        return systemProbe().hostUp(host);
    };
    {
        // The mutex and the pipe are held here, by another process than the host.
        platform::NamedMutex instance = platform::NamedMutex::create(instanceName);
        platform::NamedPipeServer pipe;
        ASSERT_EQ(pipe.create("Quillet.Mcp." + platform::currentUserSid()), platform::error::success);
        // Asks only whether someone holds the mutex; hostUp below asks whether the given process
        // does.
        EXPECT_TRUE(systemProbe().hostRunning());
        platform::Process silent = startHostIn("silent");
        // Waits until the host has recorded its pid, so that the check below meets a running host
        // and not one still starting. If it ends early, the loop ends too.
        while (readFile(record).find(std::to_string(silent.id()) + " ") == std::string::npos && !silent.hasExited())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(systemProbe().hostUp(silent));
        end(silent);
    }
    // The block above has released the mutex, so the hosts started next can hold it themselves.
    EXPECT_FALSE(systemProbe().hostRunning());
    // "mark" holds only the mutex and "pipe" only the pipe, so either sign must be enough.
    for (const char* mode : {"mark", "pipe"}) {
        platform::Process host = startHostIn(mode);
        EXPECT_TRUE(upWithin(host, 10000)) << mode;
        end(host);
    }
    ::unsetenv("QX_TEST_HOST_MODE");
}

TEST_F(UpdateWaits, ABackupThatCannotBeRemovedIsReported)
{
    fs::create_directory(backup_);
    writeFile(backup_ / "stuck", "s");
    // An immutable file: even root cannot remove it.
    const auto setImmutable = [](const fs::path& path, bool on) {
        platform::FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        int flags = 0;
        if (!file.isValid() || ::ioctl(file.get(), FS_IOC_GETFLAGS, &flags) != 0)
            return false;
        // Changes this one bit and writes the others back as they were read.
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        return ::ioctl(file.get(), FS_IOC_SETFLAGS, &flags) == 0;
    };
    // Setting the flag needs both a file system that knows it and the right to do so; without
    // either, the test is skipped.
    if (!setImmutable(backup_ / "stuck", true))
        GTEST_SKIP() << "no immutable files here";
    cleanBackup(backup_, stage_);
    // Must be undone before the fixture ends, or the scratch folder could not be removed.
    EXPECT_TRUE(setImmutable(backup_ / "stuck", false));
    EXPECT_EQ(lines(), std::vector<std::string>{"some of the backup was left: " + backup_.string()});
    // What is stuck in the backup does not keep the stage from being removed.
    EXPECT_FALSE(fs::exists(stage_));
}
