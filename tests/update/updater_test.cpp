// QuilletUpdate run the way the host runs it, in scratch folders, with a
// stand-in host that puts up its message window on the test's X server.

#include "qx/platform/process.h"
#include "qx/platform/spawn.h"
#include "qx/platform/sync.h"
#include "tests/update/scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
namespace platform = qx::platform;
using namespace qx::update::test;

namespace {

class Updater : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qx-updater-XXXXXX";
        root_ = ::mkdtemp(pattern);
        app_ = root_ / "app";
        stage_ = root_ / "stage";
        backup_ = root_ / "backup";
        logFile_ = root_ / "update.log";
        record_ = root_ / "hosts.txt";
        fs::create_directory(app_);
        fs::create_directory(stage_);
        fs::permissions(stage_, fs::perms::owner_all);
        fs::create_directory(root_ / "platform");
        ::setenv("QX_PLATFORM_ROOT", (root_ / "platform").c_str(), 1);
        ::setenv("QX_TEST_HOST_RECORD", record_.c_str(), 1);
        ::unsetenv("QX_TEST_HOST_MODE");
    }

    void TearDown() override
    {
        // An updater killed right after starting a host leaves a host that may
        // record itself only now: end the recorded hosts until the folder goes.
        std::error_code removed;
        for (int tries = 0; tries < 50; ++tries) {
            for (platform::ProcessId pid : hostPids()) {
                platform::Process host = platform::Process::open(pid);
                host.terminate();
                host.wait(2000);
            }
            if (fs::remove_all(root_, removed) != static_cast<std::uintmax_t>(-1) && !removed)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        EXPECT_FALSE(removed) << removed.message();
        if (!shmStage_.empty())
            fs::remove_all(shmStage_);
    }

    // An old or new version: the host, its version and some entries. Each
    // version's host file is told apart by bytes after the program.
    static void fillVersion(const fs::path& folder, const std::string& version)
    {
        fs::copy_file(std::getenv("QX_TEST_FAKE_HOST"), folder / "Quillet", fs::copy_options::overwrite_existing);
        std::ofstream(folder / "Quillet", std::ios::binary | std::ios::app) << "\n" << version;
        writeFile(folder / "version.txt", version);
        writeFile(folder / "lib.so", "library " + version);
        fs::create_directories(folder / "qml");
        writeFile(folder / "qml" / "Main.qml", "qml " + version);
    }

    int run(const std::vector<std::string>& arguments, platform::Process* started = nullptr)
    {
        platform::SpawnRequest request(std::string(std::getenv("QUILLET_BIN_DIR")) + "/QuilletUpdate", arguments);
        request.workingFolder = root_;
        request.descriptors = {{2, 2}};
        platform::Process updater = platform::spawn(request);
        EXPECT_TRUE(updater.isOpen());
        if (started) {
            *started = std::move(updater);
            return -1;
        }
        EXPECT_TRUE(updater.wait(200000));
        auto code = updater.exitCode();
        return code ? static_cast<int>(*code) : -1;
    }

    std::vector<std::string> portable() const
    {
        return {"--portable", "--log", logFile_, "--app", app_, "--stage", stage_, "--backup", backup_};
    }

    std::vector<std::string> logLines(const fs::path& file) const { return logTexts(file); }
    std::vector<std::string> logLines() const { return logLines(logFile_); }

    // Each start of a host: "<version> <arguments>". A host the updater
    // started without waiting for it may still be on its way.
    std::vector<std::string> hostStarts(size_t expected = 0) const
    {
        for (int tries = 0; tries < 500 && hostPids().size() < expected; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::vector<std::string> starts;
        std::istringstream lines(readFile(record_));
        for (std::string line; std::getline(lines, line);)
            starts.push_back(line.substr(line.find(' ') + 1));
        return starts;
    }

    std::vector<platform::ProcessId> hostPids() const
    {
        std::vector<platform::ProcessId> pids;
        std::istringstream lines(readFile(record_));
        for (std::string line; std::getline(lines, line);)
            pids.push_back(static_cast<platform::ProcessId>(std::stoul(line)));
        return pids;
    }

    std::string startedLine(size_t expected = 1) const
    {
        hostStarts(expected);
        auto pids = hostPids();
        return "started " + (app_ / "Quillet").string() + " (pid " + (pids.empty() ? "?" : std::to_string(pids.back()))
            + ")";
    }

    // Every file below `folder` by its path there, with its content.
    static std::map<std::string, std::string> files(const fs::path& folder)
    {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file())
                found[fs::relative(entry.path(), folder).string()] = readFile(entry.path());
        }
        return found;
    }

    // The files of `version` that are in neither of the two folders.
    static std::vector<std::string> lost(
        const std::map<std::string, std::string>& version, const fs::path& one, const fs::path& other)
    {
        std::vector<std::string> missing;
        for (const auto& [path, content] : version) {
            if (readFile(one / path) != content && readFile(other / path) != content)
                missing.push_back(path);
        }
        return missing;
    }

    fs::path root_, app_, stage_, backup_, logFile_, record_, shmStage_;
};

} // namespace

TEST_F(Updater, BadArgumentsEndWithCodeOneAndTheirLogLines)
{
    EXPECT_EQ(run({}), 1);
    EXPECT_FALSE(fs::exists(logFile_));

    EXPECT_EQ(run({"--log", logFile_, "--portable", "--app", app_, "--stage", stage_}), 1);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"cannot hold process 0 (87)", "bad arguments"}));

    struct Case {
        std::vector<std::string> arguments;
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
    EXPECT_EQ(run({"--portable", "--log"}), 1);
}

TEST_F(Updater, SwapsInTheNewVersionAndStartsIt)
{
    fillVersion(app_, "old");
    writeFile(app_ / "extra.txt", "kept");
    fs::create_directory(app_ / "data");
    writeFile(app_ / "data" / "settings.ini", "mine");
    fillVersion(stage_, "new");
    writeFile(stage_ / "Added.txt", "added");
    fs::create_directory(stage_ / "DATA");
    writeFile(stage_ / "DATA" / "settings.ini", "theirs");

    std::vector<std::string> arguments = portable();
    arguments.insert(arguments.end(), {"--app", app_.string() + "//", "--pid", "0"});
    EXPECT_EQ(run(arguments), 0);
    EXPECT_EQ(logLines(),
        (std::vector<std::string>{"cannot hold process 0 (87)", "portable update of " + app_.string(),
            "swapped in 5 entries, backed up 4", startedLine(), "done"}));
    EXPECT_EQ(hostStarts(), (std::vector<std::string>{"new --background"}));
    EXPECT_EQ(readFile(app_ / "version.txt"), "new");
    EXPECT_EQ(readFile(app_ / "qml" / "Main.qml"), "qml new");
    EXPECT_EQ(readFile(app_ / "Added.txt"), "added");
    EXPECT_EQ(readFile(app_ / "extra.txt"), "kept");
    EXPECT_EQ(readFile(app_ / "data" / "settings.ini"), "mine");
    EXPECT_FALSE(fs::exists(stage_));
    EXPECT_FALSE(fs::exists(backup_));
}

TEST_F(Updater, AFailedMoveRollsBackAndRestartsTheOldVersion)
{
    // A stage on another file system: its first move into the program folder fails at once.
    char pattern[] = "/dev/shm/qx-stage-XXXXXX";
    shmStage_ = ::mkdtemp(pattern);
    fillVersion(app_, "old");
    fillVersion(shmStage_, "new");
    auto arguments = portable();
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

TEST_F(Updater, ABackupFolderThatHoldsFilesIsRefused)
{
    fillVersion(app_, "old");
    fillVersion(stage_, "new");
    fs::create_directory(backup_);
    writeFile(backup_ / "precious.txt", "do not touch");
    EXPECT_EQ(run(portable()), 3);
    EXPECT_EQ(logLines(),
        (std::vector<std::string>{"cannot hold process 0 (87)", "portable update of " + app_.string(),
            "cannot create the backup folder " + backup_.string(), startedLine()}));
    EXPECT_EQ(readFile(backup_ / "precious.txt"), "do not touch");
    EXPECT_EQ(readFile(app_ / "version.txt"), "old");
}

TEST_F(Updater, AStageOfOthersIsNeverTaken)
{
    fillVersion(app_, "old");
    fillVersion(stage_, "new");
    fs::permissions(stage_, fs::perms::group_write, fs::perm_options::add);
    EXPECT_EQ(run(portable()), 3);
    EXPECT_EQ(hostStarts(1), (std::vector<std::string>{"old --background"}));
    EXPECT_EQ(readFile(app_ / "version.txt"), "old");
    EXPECT_EQ(readFile(stage_ / "version.txt"), "new");
    EXPECT_FALSE(fs::exists(backup_));
}

TEST_F(Updater, ANewVersionThatEndsAtOnceIsRolledBack)
{
    fillVersion(app_, "old");
    fillVersion(stage_, "new");
    ::setenv("QX_TEST_HOST_MODE", "crash", 1);
    EXPECT_EQ(run(portable()), 4);
    auto lines = logLines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[2], "swapped in 4 entries, backed up 4");
    EXPECT_EQ(lines[4], "the new version ended at once (exit code 3)");
    EXPECT_EQ(lines[5], "rolled back");
    EXPECT_EQ(lines[6].rfind("started " + (app_ / "Quillet").string() + " (pid ", 0), 0u);
    EXPECT_EQ(hostStarts(2), (std::vector<std::string>{"new --background", "old --background"}));
    EXPECT_EQ(readFile(app_ / "version.txt"), "old");
    EXPECT_FALSE(fs::exists(stage_));
    EXPECT_FALSE(fs::exists(backup_));
}

TEST_F(Updater, WatchSetupStartsTheHostOnlyWhenNoneRuns)
{
    fillVersion(app_, "installed");
    platform::Process quiet, busy;
    // A relative start path is taken from the updater's folder and started as an absolute one.
    run({"--watch-setup", "--log", logFile_, "--start", "app/Quillet"}, &quiet);
    {
        fs::create_directory(root_ / "busy");
        ::setenv("QX_PLATFORM_ROOT", (root_ / "busy").c_str(), 1);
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

TEST_F(Updater, AnUpdaterKilledMidSwapLosesNoFile)
{
    // The new version never shows its window, so the old one is never cleaned away.
    ::setenv("QX_TEST_HOST_MODE", "silent", 1);
    constexpr int entries = 40;
    const auto entriesIn = [](const fs::path& folder) {
        std::error_code error;
        std::size_t count = 0;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            ++count;
        return count;
    };
    // Killed once the backup folder holds this many entries (all of them: the swap is done).
    for (std::size_t killAt : {std::size_t(0), std::size_t(1), std::size_t(10), std::size_t(25), std::size_t(44)}) {
        fs::remove_all(app_);
        fs::remove_all(stage_);
        fs::remove_all(backup_);
        fs::create_directory(app_);
        fs::create_directory(stage_);
        fs::permissions(stage_, fs::perms::owner_all);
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
        while (entriesIn(backup_) < killAt && !updater.hasExited())
            std::this_thread::yield();
        updater.terminate();
        updater.wait(5000);
        updater.exitCode();
        if (killAt == 44) {
            EXPECT_EQ(entriesIn(backup_), 44u);
        }
        EXPECT_EQ(lost(oldFiles, app_, backup_), std::vector<std::string>()) << "killed at " << killAt;
        EXPECT_EQ(lost(newFiles, app_, stage_), std::vector<std::string>()) << "killed at " << killAt;
        for (platform::ProcessId pid : hostPids()) {
            platform::Process host = platform::Process::open(pid);
            host.terminate();
        }
    }
}

TEST_F(Updater, RefusesFoldersThatOverlapOrAreNoInstallation)
{
    struct Case {
        const char* what;
        std::string app, stage, backup;
        const char* problem;
    };
    const std::string app = app_, stage = stage_, backup = backup_;
    fs::create_directory(root_ / "plain");
    fs::create_directory_symlink(app_, root_ / "link");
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
        if (c.app.rfind(stage, 0) == 0) {
            fs::create_directory(stage_ / "app");
            fillVersion(stage_ / "app", "nested");
        }
        const auto appFiles = files(app_), stageFiles = files(stage_);
        fs::remove(logFile_);
        EXPECT_EQ(run({"--portable", "--log", logFile_, "--app", c.app, "--stage", c.stage, "--backup", c.backup}), 1)
            << c.what;
        EXPECT_EQ(logLines(),
            (std::vector<std::string>{"cannot hold process 0 (87)", std::string("bad folders: ") + c.problem}))
            << c.what;
        EXPECT_EQ(files(app_), appFiles) << c.what;
        EXPECT_EQ(files(stage_), stageFiles) << c.what;
        EXPECT_FALSE(fs::exists(backup_)) << c.what;
        EXPECT_TRUE(hostStarts().empty()) << c.what;
    }
}

TEST_F(Updater, OfTwoUpdatersAtOnceOneRefusesAndTheNewVersionStaysWhole)
{
    for (int round = 0; round < 3; ++round) {
        for (const fs::path& folder : {app_, stage_, backup_})
            fs::remove_all(folder);
        fs::create_directory(app_);
        fs::create_directory(stage_);
        fs::permissions(stage_, fs::perms::owner_all);
        fillVersion(app_, "old");
        fillVersion(stage_, "new");
        const auto newFiles = files(stage_);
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
            ready[i] = platform::NamedEvent::create(name);
            auto arguments = portable();
            arguments.insert(arguments.end(),
                {"--log", (root_ / ("updater" + std::to_string(i) + ".log")).string(), "--pid",
                    std::to_string(oldHost.id()), "--ready", name});
            run(arguments, &updaters[i]);
        }
        // One finds the other and ends; the other waits for the old host.
        int refused = -1;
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
        EXPECT_FALSE(ready[refused].wait(0));
        EXPECT_FALSE(updaters[working].hasExited());

        oldHost.terminate();
        EXPECT_TRUE(updaters[working].wait(60000));
        EXPECT_EQ(updaters[working].exitCode(), 0u) << "round " << round;
        oldHost.exitCode();
        const auto lines = logLines(root_ / ("updater" + std::to_string(working) + ".log"));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "portable update of " + app_.string());
        EXPECT_EQ(lines.back(), "done");
        EXPECT_EQ(files(app_), newFiles) << "round " << round;
        EXPECT_EQ(hostStarts(), std::vector<std::string>{"new --background"});
        EXPECT_FALSE(fs::exists(stage_));
        EXPECT_FALSE(fs::exists(backup_));
        for (platform::ProcessId pid : hostPids())
            platform::Process::open(pid).terminate();
    }
}

TEST_F(Updater, WithoutADisplayTheNewHostIsUpByItsInstanceMutexOrItsPipe)
{
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::unsetenv("DISPLAY");
    for (const char* mode : {"mark", "pipe"}) {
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

TEST_F(Updater, FoldersGivenThroughALinkOrRelativelyAreTheSameFolders)
{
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

TEST_F(Updater, WithoutItsUpdateMarkTheUpdaterReplacesNothing)
{
    fillVersion(app_, "old");
    fillVersion(stage_, "new");
    // A runtime folder others may enter is refused, so no mark can be made there.
    fs::create_directory(root_ / "platform" / "runtime");
    fs::permissions(root_ / "platform" / "runtime", fs::perms::owner_all | fs::perms::group_exec);
    const auto appFiles = files(app_), stageFiles = files(stage_);
    EXPECT_EQ(run(portable()), 2);
    EXPECT_EQ(logLines(), std::vector<std::string>{"cannot mark the update as running (5): nothing replaced"});
    EXPECT_EQ(files(app_), appFiles);
    EXPECT_EQ(files(stage_), stageFiles);
    EXPECT_TRUE(hostStarts().empty());
}
