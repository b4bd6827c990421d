#pragma once

// A check's run through the launcher, and what a test puts in the place of one
// of the files the check writes: a FIFO, a link to a file of the test's own on
// a disk with no room left, or a folder.

#include "qx/platform/files.h"
#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"
#include "tests/support/small_disk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace check_outputs {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Outcome {
    int code = -1; // -1: still running at the limit (then killed)
    std::string log; // everything the run wrote to standard error
};

inline Outcome runWithin(
    const qx::testhost::HostFolder& host, const std::vector<std::string>& arguments, std::chrono::seconds limit)
{
    auto options = qx::testhost::StandInHost::launcher("QuilletCapture", host.path(), arguments);
    options.unset.push_back("QX_PREVIEW_FAULT");
    qx::testhost::PluginProcess process(options);
    process.closeInput();
    Outcome outcome;
    outcome.code = process.waitExit(limit).value_or(-1);
    if (outcome.code == -1)
        process.kill(SIGKILL);
    outcome.log = process.fullLog();
    return outcome;
}

inline bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    return condition();
}

// The path itself is a regular file (a link is not followed).
inline bool isPlainFile(const fs::path& path)
{
    return fs::is_regular_file(fs::symlink_status(path));
}

inline std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

struct Obstacle {
    enum Kind { Fifo, LinkOntoAFullDisk, Folder };
    const char* file; // in the check's folder
    Kind kind;
};

// An obstacle put in its file's place before a run, and what it has to be after it.
class Placed {
public:
    Placed(const Obstacle& obstacle, const fs::path& folder, const qx::testhost::TempFolder& scratch)
        : obstacle_(obstacle)
        , path_(folder / obstacle.file)
    {
        switch (obstacle.kind) {
        case Obstacle::Fifo:
            EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
            break;
        case Obstacle::Folder:
            fs::create_directory(path_);
            break;
        case Obstacle::LinkOntoAFullDisk: {
            const fs::path mount = scratch / ("full-" + std::string(obstacle.file));
            fs::create_directories(mount);
            disk_ = std::make_unique<qx::testsupport::SmallDisk>(mount, "64k");
            EXPECT_TRUE(disk_->mounted());
            own_ = mount / "mine.txt";
            qx::testhost::writeFile(own_, ownText);
            EXPECT_TRUE(disk_->fill());
            fs::create_symlink(own_, path_);
            break;
        }
        }
    }

    void expectReplacedOrLeftOut(const std::string& log) const
    {
        if (obstacle_.kind == Obstacle::Folder) {
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(path_))) << path_;
            EXPECT_EQ(occurrences(log, "NOT written " + path_.string() + ": "), 1u) << log;
            return;
        }
        EXPECT_TRUE(isPlainFile(path_)) << path_ << " is still a " << (fs::is_fifo(path_) ? "FIFO" : "link");
        if (obstacle_.kind == Obstacle::LinkOntoAFullDisk) {
            EXPECT_TRUE(isPlainFile(own_));
            EXPECT_EQ(qx::testhost::readFile(own_), ownText);
        }
    }

private:
    static constexpr const char* ownText = "a file of one's own\n";

    Obstacle obstacle_;
    fs::path path_;
    fs::path own_;
    std::unique_ptr<qx::testsupport::SmallDisk> disk_;
};

// No temporary file of a write that did not end is left in the folder.
inline void expectNoTemporaryFiles(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_FALSE(qx::platform::atomicWriteTarget(entry.path().filename().string())) << entry.path();
}

// A check run with obstacles in the places of some of its files.
struct Case {
    const char* name;
    std::vector<std::string> arguments; // the mode flag, the folder's place (empty) and the check's own flags
    std::vector<Obstacle> obstacles;
    std::chrono::seconds limit; // the run must end within it
    std::vector<const char*> pictures; // saved all the same
    std::function<bool(const fs::path& folder)> whole; // the outputs hold what they should; null: not looked at
    // The exit codes it may end with: a check that also measures speed may
    // fail that part on a loaded machine, which has no bearing on its files.
    std::vector<int> codes = {0};
};

// Runs the case: it passes within its limit, every obstacle has been replaced
// by its whole file or left alone, and its pictures are there.
inline void expectTheCheckEndsWithItsOutputsWhole(const qx::testhost::HostFolder& host, const Case& c)
{
    SCOPED_TRACE(c.name);
    const qx::testhost::TempFolder out;
    const fs::path folder = out / "check";
    fs::create_directories(folder);
    std::vector<std::unique_ptr<Placed>> placed;
    for (const Obstacle& obstacle : c.obstacles)
        placed.push_back(std::make_unique<Placed>(obstacle, folder, out));
    std::vector<std::string> arguments = c.arguments;
    for (std::string& argument : arguments)
        if (argument.empty())
            argument = folder;
    const Outcome run = runWithin(host, arguments, c.limit);
    EXPECT_NE(std::find(c.codes.begin(), c.codes.end(), run.code), c.codes.end()) << run.code << "\n" << run.log;
    for (const auto& obstacle : placed)
        obstacle->expectReplacedOrLeftOut(run.log);
    for (const char* picture : c.pictures)
        EXPECT_TRUE(isPlainFile(folder / picture)) << picture << "\n" << run.log;
    if (c.whole) {
        EXPECT_TRUE(c.whole(folder)) << run.log;
    }
    expectNoTemporaryFiles(folder);
}

} // namespace check_outputs
