#pragma once

#include "update/portable_swap.h"
#include "update/swap_journal.h"

#include <optional>

// The next run of a portable update after one that was killed or failed
// midway: the journal it left is read against the folders, and the swap is
// finished or rolled back, whichever keeps one whole version.
namespace qx::update {

// What the swap of this run starts from.
struct Resumption {
    bool proceed = true; // false: nothing may be moved or deleted (the journal is kept)
    Journal moved; // the moves of an interrupted swap that this run finishes
    bool journalOnDisk = false; // that swap's journal, which this run goes on writing
    bool backupMade = false; // the backup folder is not there, or was made by the swap
};

// Where the moves of `record` stand now: a name counts as moved out while the
// backup folder holds it and as moved in while the stage no longer does.
// Empty when an entry is missing or lies where no move of the swap could put
// it, so that neither finishing nor rolling back would give a whole version.
std::optional<Journal> movesInPlace(const SwapRecord& record);

// Reads the journal beside the backup folder, if any, and acts on it; logs
// "finishing an interrupted swap" or "rolling back an interrupted swap".
Resumption resumeInterruptedSwap(const Paths& paths);

// True when a journal is beside the backup folder, readable or not: then the
// program folder may be mixed and the stage must stay.
bool swapJournalLeft(const std::string& backup);

} // namespace qx::update
