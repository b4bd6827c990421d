#pragma once

#include "qx/platform/process.h"
#include "update/services.h"
#include "update/update_log.h"

#include <string>
#include <vector>

// The portable mode: the program folder's entries are swapped for the stage
// folder's, the replaced ones kept in a backup folder until the new version
// is up, and everything moved back when it is not.
namespace qx::update {

struct Paths {
    std::string app;
    std::string stage;
    std::string backup;

    bool operator==(const Paths&) const = default;
};

// Entry names in the order their moves succeeded.
struct Journal {
    std::vector<std::string> movedOut; // app -> backup
    std::vector<std::string> movedIn; // stage -> app
};

// The portable update; returns the exit code 0, 2, 3 or 4.
int portableSwap(platform::ProcessId processId, const std::string& app, const std::string& stage,
    const std::string& backup, platform::Process* oldHost, const Services& services = {});

class JournalFile; // swap_journal.h

// Ends this user's processes whose executable lies inside `folder`: a grace
// wait of 10 s each, then SIGKILL; a second pass ends late-comers at once.
void endProcessesIn(const std::string& folder, Clock& clock = systemClock());

// Swaps every stage entry in. On a failed move it rolls back; `rollbackComplete`
// then tells whether everything moved back. A budget of moves (negative: none)
// lets a test make the move after the last one fail. A `journal` that holds
// moves already is a swap resumed: its entries stay where they are and the
// rest of the stage follows. With a `file`, every move is written to it first.
bool swapFolders(const Paths& paths, Journal& journal, const LogCallback& log, int moveBudget,
    bool* rollbackComplete = nullptr, JournalFile* file = nullptr);

// The names inside `folder` except "data" (any letter case), sorted by bytes.
std::vector<std::string> listEntries(const std::string& folder);

// "data" in any letter case: the entry a swap never moves.
bool isDataName(const std::string& name);

// `folder` + "/" + `name`.
std::string entryPath(const std::string& folder, const std::string& name);

// Renames without replacing, flushed to disk, retried for 10 s while the
// entry is locked or busy. Returns the last error (0 on success).
platform::ErrorCode moveWithRetry(const std::string& source, const std::string& target, const LogCallback& log);

// Moves the journal's entries back, the new ones first; true when all moved.
// With a `file`, the roll-back is written to it before the first move.
bool rollback(const Paths& paths, const Journal& journal, const LogCallback& log, JournalFile* file = nullptr);

// True when `path` is gone (or never was); links are removed, never followed.
bool deleteTree(const std::string& path);

void cleanBackup(const std::string& backup, const std::string& stage);

// The host executable of a program folder.
std::string hostExecutable(const std::string& app);

} // namespace qx::update
