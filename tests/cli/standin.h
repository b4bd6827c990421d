#pragma once

#include "tests/cli/qx_process.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// The stand-in MCP host as a separate process on the real socket, and the
// scratch user world (runtime folder, settings file) that qx and it share.
namespace qx::test {

std::string standinPath();

class HostWorld {
public:
    HostWorld();
    // The environment qx runs with: the scratch runtime folder and a settings
    // file that lets the command line connect (mcpEnabled).
    QxOptions options(std::map<std::string, std::string> extra = {}) const;
    void setSettings(const std::string& ini) const;
    const ScratchFolder& folder() const { return folder_; }

private:
    ScratchFolder folder_;
};

class StandinHost {
public:
    // `script` is the JSON script; `flags` more options ("--no-pipe", "--busy");
    // `program` a copy of the stand-in to run instead (one named "Quillet").
    StandinHost(const HostWorld& world, const std::string& script, std::vector<std::string> flags = {},
        const std::string& program = standinPath());
    ~StandinHost();
    StandinHost(const StandinHost&) = delete;
    StandinHost& operator=(const StandinHost&) = delete;

    // Every line the host received so far.
    std::vector<std::string> received() const;
    // Waits until at least `count` lines arrived.
    std::vector<std::string> waitReceived(std::size_t count, int timeoutMs = 30000) const;
    void stop();

private:
    std::string log_;
    pid_t pid_ = -1;
};

// qx takes a process of the user named "Quillet" that started seconds ago for a
// host still starting, and waits for it. Tests that run such a process and tests
// that judge how qx waits for a running host hold this lock for their whole run,
// so that neither meets the other, in this run of the suite or one beside it.
class QuilletProcessLock {
public:
    QuilletProcessLock();
    ~QuilletProcessLock();
    QuilletProcessLock(const QuilletProcessLock&) = delete;
    QuilletProcessLock& operator=(const QuilletProcessLock&) = delete;

private:
    int fd_ = -1;
};

// Waits for a file to exist and be non-empty.
bool waitForFile(const std::string& path, int timeoutMs);

} // namespace qx::test
