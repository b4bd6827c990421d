/*
 * Replaces the entries of a program folder with those of a stage folder by renaming them, and
 * moves them back if the new version does not come up. portableSwap drives the run in a fixed
 * order: wait for the old host, check the stage, end leftover processes, resume an interrupted
 * swap, swap, start, then clean up or roll back. The Journal of moved names links the steps:
 * swapFolders appends a name after each successful rename, and rollback walks the lists backwards.
 * A JournalFile keeps the same state on disk, written before a move and removed last.
 */
#include "update/portable_swap.h"

#include "qx/platform/files.h"
#include "update/host.h"
#include "update/interrupted_swap.h"
#include "update/swap_journal.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::update {

namespace {

constexpr int oldHostWaitMs = 120000;
constexpr int pollMs = 250;
// When a process handle was waited on first, the poll only covers the remaining signs of a host.
// Without one the poll is the whole wait, so it gets the same 120 s as oldHostWaitMs.
constexpr int pollLimitWithProcessMs = 30000;
constexpr int pollLimitWithoutProcessMs = 120000;
constexpr int leftoverGraceMs = 10000;
constexpr int leftoverEndMs = 5000;
constexpr int startedEndMs = 10000;
// Each failed attempt is followed by a sleep of pollMs, so one locked entry holds the swap for
// about 40 * 250 ms = 10 s.
constexpr int moveAttempts = 40;

// An empty result means the path could not be resolved, for example because it does not exist.
// Callers must treat it as no match and not build a prefix from it.
std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// A stage we may take files from: a real folder of ours, not reached through
// a symlink, that nobody else can write to.
bool isTrustedStage(const std::string& stage)
{
    struct stat st { };
    // lstat does not follow a link in the last component, so a stage that is itself a symlink
    // fails the S_ISDIR test below.
    if (::lstat(stage.c_str(), &st) != 0)
        return errno == ENOENT; // an absent stage swaps nothing in
    // 022 masks the write bits of group and others: mode 0755 passes, 0775 leaves 020 and is
    // refused. Comparing with the resolved path also refuses links higher up, relative paths and a
    // trailing slash, so callers must pass the stage in its canonical form.
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 022) == 0 && resolved(stage) == stage;
}

// A backup folder that is new, or there already but empty.
platform::ErrorCode prepareBackup(const std::string& backup)
{
    // Creating first and looking afterwards lets mkdir itself decide whether the folder is new,
    // with no gap between a check and the creation.
    if (::mkdir(backup.c_str(), 0700) == 0)
        return platform::error::success;
    if (errno != EEXIST)
        return platform::lastError();
    struct stat st { };
    if (::lstat(backup.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return platform::error::alreadyExists;
    DIR* dir = ::opendir(backup.c_str());
    if (!dir)
        return platform::lastError();
    // Every entry counts here, "data" included, unlike in listEntries. A backup folder holding
    // just "data" is therefore not empty.
    bool empty = true;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            empty = false;
    }
    ::closedir(dir);
    return empty ? platform::error::success : platform::error::dirNotEmpty;
}

void restartHost(const std::string& app, ProgramStarter& starter)
{
    startHost(hostExecutable(app), app, starter);
}

// The stage and backup go once the old version is whole again; the journal
// stays until they are gone, so that a half-deleted stage is never swapped in.
void discard(const Paths& paths, JournalFile& file, const Journal& journal, bool deleteBackup)
{
    file.enterPhase(SwapPhase::discarding, journal);
    deleteTree(paths.stage);
    if (deleteBackup)
        deleteTree(paths.backup);
    file.remove();
}

// The backup goes once the new version is up.
void clean(const Paths& paths, JournalFile& file, const Journal& journal)
{
    // The phase is on record before the first deletion, because a partly deleted backup can no
    // longer restore the old version.
    file.enterPhase(SwapPhase::cleaning, journal);
    cleanBackup(paths.backup, paths.stage);
    file.remove();
}

// The stage of a refused update goes, unless an interrupted swap may still
// need it.
void dropStage(const Paths& paths)
{
    if (!swapJournalLeft(paths.backup))
        deleteTree(paths.stage);
}

} // namespace

std::string entryPath(const std::string& folder, const std::string& name)
{
    return folder + "/" + name;
}

bool isDataName(const std::string& name)
{
    // The length test comes first, as std::equal reads as many characters of "data" as the name
    // has. "Data" matches, "data2" does not. The cast is needed because std::tolower is undefined
    // for negative char values.
    return name.size() == 4 && std::equal(name.begin(), name.end(), "data", [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

std::string hostExecutable(const std::string& app)
{
    return app + "/Quillet";
}

// Returns 0 when the new version stays in place, 2 when a host still runs and nothing was moved, 3
// when the swap was refused or failed before the new version was started, and 4 when it was
// started but did not come up. With 3 and 4 the program is started again; with 2 it is still
// running.
int portableSwap(platform::ProcessId processId, const std::string& app, const std::string& stage,
    const std::string& backup, platform::Process* oldHost, const Services& services)
{
    Clock& clock = services.clock;
    const Paths paths{app, stage, backup};
    // The handle is optional: a null or closed one leaves the instance probe as the only sign that
    // the old host has ended.
    const bool holdsOldHost = oldHost && oldHost->isOpen();
    if (holdsOldHost && !clock.waitForEnd(*oldHost, oldHostWaitMs)) {
        log("Quillet (pid " + std::to_string(processId) + ") did not end: nothing replaced");
        dropStage(paths);
        return 2;
    }
    const int pollLimit = holdsOldHost ? pollLimitWithProcessMs : pollLimitWithoutProcessMs;
    // Only the sleeps are counted, so 30000 / 250 allows up to 120 of them. The loop ends either
    // because the host is gone or because time ran out, which is why the probe is asked once more
    // afterwards.
    for (int elapsed = 0; services.probe.hostRunning() && elapsed < pollLimit; elapsed += pollMs)
        clock.sleep(pollMs);
    if (services.probe.hostRunning()) {
        log("Quillet still runs: nothing replaced");
        dropStage(paths);
        return 2;
    }
    if (!isTrustedStage(stage)) {
        // Someone else's stage is neither moved in nor deleted.
        log("refused the stage folder " + stage + ": not a private folder of this user");
        // The old host has ended by now, so from here on every failing return starts the program
        // again.
        restartHost(app, services.starter);
        return 3;
    }
    endProcessesIn(app, clock);

    // What an interrupted run left is finished or undone before anything else is moved.
    Resumption resumed = resumeInterruptedSwap(paths);
    if (!resumed.proceed) {
        restartHost(app, services.starter);
        return 3;
    }
    // These are the moves an earlier run already made. If there are any, swapFolders skips
    // preparing the backup folder and continues with what the stage still holds.
    Journal journal = std::move(resumed.moved);
    JournalFile file(paths, resumed.backupMade, log, resumed.journalOnDisk);
    bool rollbackComplete = true;
    if (!swapFolders(paths, journal, log, -1, &rollbackComplete, &file)) {
        if (rollbackComplete) {
            // A backup folder that was there before is not ours to delete.
            discard(paths, file, journal, journal.movedOut.empty() && file.backupMade());
        } else {
            log("kept " + backup + " and " + stage + " for a manual repair");
        }
        restartHost(app, services.starter);
        return 3;
    }

    StartResult started = startHost(hostExecutable(app), app, services.starter);
    if (started.process.isOpen() && waitForWindow(started.process, services)) {
        clean(paths, file, journal);
        log("done");
        return 0;
    }
    // A declined start is no failure of the new version, so it stays in place and the backup goes,
    // though nothing was seen running.
    if (!started.process.isOpen() && started.declined) {
        clean(paths, file, journal);
        log("the administrator prompt was declined: the new version starts next time");
        return 0;
    }
    if (started.process.isOpen()) {
        started.process.terminate();
        clock.waitForEnd(started.process, startedEndMs);
        started.process.exitCode();
    }
    // The failed version may have left other processes running from the folder; they are ended
    // before its files are moved away.
    endProcessesIn(app, clock);
    if (rollback(paths, journal, log, &file)) {
        discard(paths, file, journal, true);
    } else {
        log("kept " + backup + " and " + stage + " for a manual repair");
    }
    restartHost(app, services.starter);
    return 4;
}

// Both passes list the processes afresh. In the first, the waits run one after another, so three
// processes that ignore the wait can take up to 3 * (10 + 5) = 45 s.
void endProcessesIn(const std::string& folder, Clock& clock)
{
    const std::string root = resolved(folder);
    if (root.empty())
        return;
    // The trailing slash keeps a sibling out: with the root "/opt/app", "/opt/app2/tool" does not
    // match "/opt/app/". The root "/" already ends in one.
    const std::string prefix = root == "/" ? root : root + "/";
    const platform::ProcessId self = platform::currentProcessId();
    const uid_t user = ::getuid();
    for (int pass = 0; pass < 2; ++pass) {
        std::map<platform::ProcessId, platform::Process> kept;
        for (const auto& info : platform::listProcesses()) {
            // The updater must not end itself when it runs from this very folder.
            if (info.id == self || info.userId != user)
                continue;
            std::string path = platform::processImagePath(info.id);
            if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
                continue;
            // The start time goes along with the id because an id can be reused between the
            // listing and the opening.
            platform::Process process = platform::Process::openChecked(info.id, info.startTime);
            if (process.isOpen())
                kept.emplace(info.id, std::move(process));
        }
        if (kept.empty())
            return;
        for (auto& [id, process] : kept) {
            if (pass == 0 && clock.waitForEnd(process, leftoverGraceMs))
                continue;
            log("ending process " + std::to_string(id) + " from the program folder");
            process.terminate();
            clock.waitForEnd(process, leftoverEndMs);
        }
    }
}

bool swapFolders(const Paths& paths, Journal& journal, const LogCallback& log, int moveBudget, bool* rollbackComplete,
    JournalFile* file)
{
    // Set before anything can fail: when the backup folder cannot be prepared, nothing has moved
    // and so nothing is left to undo.
    if (rollbackComplete)
        *rollbackComplete = true;
    // A resumed swap has its backup folder, with what it moved out inside.
    const bool resumed = !journal.movedOut.empty() || !journal.movedIn.empty();
    if (const platform::ErrorCode prepared = resumed ? platform::error::success : prepareBackup(paths.backup);
        prepared != platform::error::success) {
        if (log) {
            // Entries there could be taken for the swap's own and lost with the backup.
            log(prepared == platform::error::dirNotEmpty
                    ? "the backup folder " + paths.backup + " already holds entries: nothing replaced"
                    : "cannot create the backup folder " + paths.backup);
        }
        return false;
    }
    auto move = [&](SwapMove::Kind kind, const std::string& name) {
        const bool out = kind == SwapMove::out;
        const std::string source = entryPath(out ? paths.app : paths.stage, name);
        // With a budget of 2, two moves go through and the third fails here. A negative budget is
        // never counted down, so it never reaches 0.
        if (moveBudget == 0) {
            if (log)
                log("move failed (test): " + source);
            return false;
        }
        if (moveBudget > 0)
            --moveBudget;
        // No move the journal does not know of.
        if (file && file->recordMove(journal, {kind, name}) != platform::error::success)
            return false;
        // The name enters the journal only after the rename succeeded, so a rollback touches
        // completed moves and not the one that failed.
        if (moveWithRetry(source, entryPath(out ? paths.backup : paths.app, name), log) != platform::error::success)
            return false;
        (out ? journal.movedOut : journal.movedIn).push_back(name);
        if (file)
            file->moveMade();
        return true;
    };
    const std::set<std::string> movedOut(journal.movedOut.begin(), journal.movedOut.end());
    bool complete = true;
    for (const std::string& name : listEntries(paths.stage)) {
        // Three cases: an entry in both folders moves out and then in, one found only in the stage
        // just moves in, and one whose old version a resumed swap already moved out is not moved
        // out again. Program entries without a counterpart in the stage stay untouched.
        const bool oldThere = !movedOut.count(name) && platform::fileAttributes(entryPath(paths.app, name)).exists;
        if ((oldThere && !move(SwapMove::out, name)) || !move(SwapMove::in, name)) {
            complete = false;
            break;
        }
    }
    if (complete) {
        if (log)
            log("swapped in " + std::to_string(journal.movedIn.size()) + " entries, backed up "
                + std::to_string(journal.movedOut.size()));
        return true;
    }
    bool back = rollback(paths, journal, log, file);
    if (rollbackComplete)
        *rollbackComplete = back;
    return false;
}

// A folder that cannot be opened gives an empty list, so an absent stage makes a swap of zero
// entries that succeeds.
std::vector<std::string> listEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != ".." && !isDataName(name))
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

platform::ErrorCode moveWithRetry(const std::string& source, const std::string& target, const LogCallback& log)
{
    platform::ErrorCode code = 0;
    for (int attempt = 0; attempt < moveAttempts; ++attempt) {
        code = platform::moveFileNoReplace(source, target, true);
        if (code == platform::error::success)
            return code;
        // Only these three codes can pass with time. Any other error ends the loop at once, since
        // waiting would not change it.
        if (code != platform::error::accessDenied && code != platform::error::sharingViolation
            && code != platform::error::lockViolation)
            break;
        systemClock().sleep(pollMs);
    }
    if (log)
        log("move failed (" + std::to_string(code) + "): " + source + " -> " + target);
    return code;
}

// New entries leave first because they occupy the names the old ones return to. With movedOut {a,
// b} and movedIn {a}, the order is a to the stage, b to the program folder, then a. A failed move
// does not stop the others, and the journal itself is left unchanged.
bool rollback(const Paths& paths, const Journal& journal, const LogCallback& log, JournalFile* file)
{
    if (file)
        file->enterPhase(SwapPhase::rollingBack, journal);
    bool complete = true;
    const auto moveBack = [&](const std::string& source, const std::string& target) {
        if (moveWithRetry(source, target, log) != platform::error::success)
            complete = false;
        else if (file)
            file->moveMade();
    };
    for (auto name = journal.movedIn.rbegin(); name != journal.movedIn.rend(); ++name)
        moveBack(entryPath(paths.app, *name), entryPath(paths.stage, *name));
    for (auto name = journal.movedOut.rbegin(); name != journal.movedOut.rend(); ++name)
        moveBack(entryPath(paths.backup, *name), entryPath(paths.app, *name));
    if (log)
        log(complete ? "rolled back" : "rollback incomplete");
    return complete;
}

bool deleteTree(const std::string& path)
{
    platform::ErrorCode code = platform::removeTree(path);
    return code == platform::error::success || code == platform::error::fileNotFound
        || code == platform::error::pathNotFound;
}

// A backup that cannot be fully deleted is only logged: the new version already counts as
// installed, so the result of the update does not change.
void cleanBackup(const std::string& backup, const std::string& stage)
{
    if (!deleteTree(backup))
        log("some of the backup was left: " + backup);
    deleteTree(stage);
}

} // namespace qx::update
