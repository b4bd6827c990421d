#pragma once

#include "qx/platform/errors.h"
#include "update/portable_swap.h"
#include "update/update_log.h"

#include <optional>
#include <string>

// The portable swap's journal on disk: its folders, the moves made so far and
// the one about to be made, rewritten atomically before every move. A run
// killed between any two steps leaves what the next run needs to finish the
// swap or to undo it. It lies beside the backup folder, as
// "<backup folder>.journal", and is removed once the folders hold one whole
// version again.
namespace qx::update {

enum class SwapPhase {
    swapping, // entries are moving in
    rollingBack, // entries are moving back
    cleaning, // the new version is up; the backup is being deleted
    discarding, // the old version is back; the stage and backup are being deleted
};

struct SwapMove {
    enum Kind { out, in } kind; // out: program folder -> backup; in: stage -> program folder
    std::string name;
};

struct SwapRecord {
    Paths paths;
    bool backupMade = false; // the swap created the backup folder
    SwapPhase phase = SwapPhase::swapping;
    Journal moved;
    std::optional<SwapMove> next; // the move about to be made
};

// "<backup>.journal": beside the backup folder, on the program folder's file
// system, in a folder the swap may write to.
std::string journalPath(const std::string& backup);

enum class JournalRead {
    none, // no regular file there: a FIFO, link or device is no journal of ours
    found,
    unreadable, // not whole, not ours, or not a journal
};

// Reads the journal of the swap whose backup folder is `backup`: without
// blocking, a regular file of this user only, size-capped. Stale temporary
// files of an interrupted journal write are removed.
JournalRead readJournal(const std::string& backup, SwapRecord& record, platform::ErrorCode* errorOut = nullptr);

// The journal file of one swap. Every write replaces the whole file (a new
// temporary file, fsync, rename over the old one, fsync of the folder), so a
// kill during a write leaves the previous journal whole.
class JournalFile {
public:
    // `onDisk`: the journal of a resumed swap that is there already.
    JournalFile(Paths paths, bool backupMade, LogCallback log, bool onDisk = false);

    bool backupMade() const { return record_.backupMade; }

    // Before a move of the swap: writes the moves made and the one about to
    // be made. The move must not be made when this fails; the first failure is
    // logged.
    platform::ErrorCode recordMove(const Journal& moved, SwapMove next);

    // Rewrites a journal that is on disk with the phase the swap enters; with
    // none there, nothing needs to be recovered and nothing is written.
    void enterPhase(SwapPhase phase, const Journal& moved);

    // Counts a move between two writes (see `swapStepDone`).
    void moveMade();

    // The folders hold one whole version again: the journal goes.
    void remove();

private:
    platform::ErrorCode write();

    SwapRecord record_;
    std::string path_;
    LogCallback log_;
    bool onDisk_;
    bool reported_ = false;
};

// A step of the swap is done: a journal write, a move or the journal's
// removal. With QUILLET_TEST_SWAP_KILL_STEP=N in the environment the process
// kills itself with SIGKILL after its Nth step, so that tests can interrupt
// the swap at every point.
void swapStepDone();

} // namespace qx::update
