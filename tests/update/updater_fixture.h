#pragma once

// The updater run as a process the way the host runs it, in scratch folders,
// with a stand-in host that puts up its message window on the test's X server.

#include "qx/platform/process.h"
#include "qx/platform/spawn.h"
#include "tests/update/scratch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace qx::update::test {

namespace fs = std::filesystem;
namespace platform = qx::platform;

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
        journal_ = root_ / "backup.journal";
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

    // An empty program folder and stage (private to this user), no backup, no journal.
    void emptyFolders()
    {
        for (const fs::path& folder : {app_, stage_, backup_, journal_})
            fs::remove_all(folder);
        fs::create_directory(app_);
        fs::create_directory(stage_);
        fs::permissions(stage_, fs::perms::owner_all);
    }

    // An old version with an entry the stage lacks and its data folder, and a
    // new version with an entry the old one lacks; no backup, no journal.
    void freshVersions()
    {
        emptyFolders();
        fillVersion(app_, "old");
        writeFile(app_ / "extra.txt", "kept");
        fs::create_directory(app_ / "data");
        writeFile(app_ / "data" / "settings.ini", "mine");
        fillVersion(stage_, "new");
        writeFile(stage_ / "Added.txt", "added");
        oldWhole_ = files(app_);
        newWhole_ = files(stage_);
        newWhole_["extra.txt"] = "kept";
        newWhole_["data/settings.ini"] = "mine";
    }

    // Ends the hosts started so far and forgets them.
    void endHosts()
    {
        for (platform::ProcessId pid : hostPids()) {
            platform::Process host = platform::Process::open(pid);
            host.terminate();
            host.wait(5000);
        }
        fs::remove(record_);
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

    // The files below `folder` that differ from `expected`, are missing or are extra.
    static std::vector<std::string> differences(
        const std::map<std::string, std::string>& expected, const fs::path& folder)
    {
        const auto found = files(folder);
        std::vector<std::string> paths;
        for (const auto& [path, content] : expected) {
            if (!found.count(path) || found.at(path) != content)
                paths.push_back(path);
        }
        for (const auto& entry : found) {
            if (!expected.count(entry.first))
                paths.push_back(entry.first);
        }
        return paths;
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

    fs::path root_, app_, stage_, backup_, logFile_, record_, journal_, shmStage_;
    std::map<std::string, std::string> oldWhole_, newWhole_;
};

} // namespace qx::update::test
