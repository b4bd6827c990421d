/*
 * Decides what a run does about a swap that an earlier run left unfinished.
 * `resumeInterruptedSwap` refuses to go on when the journal is unreadable or names other paths,
 * and otherwise acts by the recorded phase. While entries were still being moved, `movesInPlace`
 * first checks the record against the folders, as the two can differ. A swap under way is handed
 * back for the caller to finish; the other phases are completed here, and their journal is removed
 * only after the roll-back succeeded or the deletions were tried.
 */
#include "update/interrupted_swap.h"

#include "qx/platform/files.h"

#include <set>
#include <unistd.h>

namespace qx::update {

namespace {

bool exists(const std::string& folder, const std::string& name)
{
    return platform::fileAttributes(entryPath(folder, name)).exists;
}

Resumption stop()
{
    Resumption stopped;
    stopped.proceed = false;
    return stopped;
}

// A run that starts its swap afresh.
Resumption fresh(const Paths& paths)
{
    Resumption resumed;
    // Looked up at the time of the call: the phases that remove the backup folder call this
    // afterwards, so a folder that is gone counts as not there.
    resumed.backupMade = !platform::fileAttributes(paths.backup).exists;
    return resumed;
}

} // namespace

std::optional<Journal> movesInPlace(const SwapRecord& record)
{
    const Paths& paths = record.paths;
    std::vector<std::string> out = record.moved.movedOut, in = record.moved.movedIn;
    // The move in `next` may or may not have happened, so it joins its list and the folders
    // decide. With "a" moved out and its move in as `next`, "a" counts as moved in once the stage
    // lacks it.
    if (record.next)
        (record.next->kind == SwapMove::out ? out : in).push_back(record.next->name);
    Journal now;
    for (const std::string& name : out) {
        if (exists(paths.backup, name))
            now.movedOut.push_back(name);
    }
    for (const std::string& name : in) {
        if (!exists(paths.stage, name))
            now.movedIn.push_back(name);
    }
    const std::set<std::string> wasOut(out.begin(), out.end()), outNow(now.movedOut.begin(), now.movedOut.end()),
        inNow(now.movedIn.begin(), now.movedIn.end());
    // Both lists are needed, since an entry may exist in just one of the two versions.
    std::set<std::string> names = wasOut;
    names.insert(in.begin(), in.end());
    for (const std::string& name : names) {
        const bool newInApp = inNow.count(name) != 0;
        // An old entry that left the backup folder is back in the program
        // folder, which the new one must have left first.
        const bool oldInApp = wasOut.count(name) != 0 && outNow.count(name) == 0;
        // The program folder must hold a name exactly when one version of it belongs there. If "a"
        // was moved both ways but is now in neither backup nor stage, both versions claim the one
        // place and one of them is lost.
        if ((newInApp && oldInApp) || exists(paths.app, name) != (newInApp || oldInApp))
            return std::nullopt;
    }
    return now;
}

Resumption resumeInterruptedSwap(const Paths& paths)
{
    SwapRecord record;
    platform::ErrorCode error = platform::error::success;
    const std::string path = journalPath(paths.backup);
    switch (readJournal(paths.backup, record, &error)) {
    case JournalRead::none:
        return fresh(paths);
    case JournalRead::unreadable:
        // Not a journal this updater wrote whole: what it says of the folders cannot be known, so
        // only the person can tell whether the program folder is whole, and then clear the way.
        log("cannot read the swap journal " + path + " (" + std::to_string(error)
            + "): nothing replaced; remove it "
              "once "
            + paths.app + " holds one whole version (a swap cut short left the rest in " + paths.backup + " and "
            + paths.stage + ")");
        return stop();
    case JournalRead::found:
        break;
    }
    // Acting on such a journal would touch folders this run was not given, so it is left as it is.
    if (record.paths != paths) {
        log("the swap journal " + path + " is of another update (" + record.paths.app + "): nothing replaced");
        return stop();
    }
    const auto manualRepair = [&paths] {
        log("kept " + paths.backup + " and " + paths.stage + " for a manual repair");
        return stop();
    };
    JournalFile file(paths, record.backupMade, log, true);
    // Cleaning and discarding have no moves to check; they get an empty `Journal`, which keeps
    // them out of the mismatch branch below.
    const bool moving = record.phase == SwapPhase::swapping || record.phase == SwapPhase::rollingBack;
    const std::optional<Journal> moved = moving ? movesInPlace(record) : Journal{};
    if (!moved) {
        log("the swap journal " + path + " does not match the folders");
        return manualRepair();
    }
    switch (record.phase) {
    case SwapPhase::swapping: {
        log("finishing an interrupted swap");
        Resumption resumed;
        // The checked moves are passed on instead of `record.moved`, which can lack the one that
        // was under way.
        resumed.moved = *moved;
        resumed.journalOnDisk = true;
        resumed.backupMade = record.backupMade;
        return resumed;
    }
    case SwapPhase::rollingBack:
        log("rolling back an interrupted swap");
        // On failure this returns before `remove`, so the journal is not cleared along with an
        // unfinished roll-back.
        if (!rollback(paths, *moved, log, &file))
            return manualRepair();
        file.remove();
        // Emptied by the roll-back; the swap of this run makes it again.
        if (record.backupMade)
            ::rmdir(paths.backup.c_str());
        return fresh(paths);
    case SwapPhase::cleaning:
        log("finishing an interrupted swap");
        // A failed deletion is only logged and the run goes on; the leftover folder then makes
        // `fresh` set `backupMade` to false.
        if (!deleteTree(paths.backup))
            log("some of the backup was left: " + paths.backup);
        file.remove();
        return fresh(paths);
    case SwapPhase::discarding:
        log("rolling back an interrupted swap");
        deleteTree(paths.stage);
        // A backup folder that was there before the swap is not deleted. The journal goes last, so
        // a run killed during these deletions leaves it for the next one to repeat them.
        if (record.backupMade)
            deleteTree(paths.backup);
        file.remove();
        return fresh(paths);
    }
    // A phase that matches none of the cases ends here, with nothing moved.
    return stop();
}

bool swapJournalLeft(const std::string& backup)
{
    SwapRecord record;
    return readJournal(backup, record) != JournalRead::none;
}

} // namespace qx::update
