/*
 * Starts child processes with a controlled set of descriptors, signals and environment. spawn
 * checks the program path, lets prepare fill a SpawnSetup with file actions and attributes, builds
 * the null-terminated arrays and hands it all to posix_spawn. The file actions run in the child in
 * the order they were added, so the sequence in prepare matters. environmentWith builds a list
 * that can serve as the request's environment, and endWithStarter ties the calling process's life
 * to that of its starter.
 */
#include "qx/platform/spawn.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <unistd.h>

extern char** environ;

namespace qx::platform {

namespace {

// Owns what posix_spawn is given, so every early return releases it.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    // Duplicates that prepare makes in this process; the child has its own by the time they are
    // closed here.
    std::vector<int> copies;

    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        for (int fd : copies)
            ::close(fd);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }
};

// The list borrows the strings' storage, so texts must outlive it unchanged; the closing null is
// how posix_spawn finds the end.
std::vector<char*> pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (const auto& text : texts)
        list.push_back(const_cast<char*>(text.c_str()));
    list.push_back(nullptr);
    return list;
}

ErrorCode prepare(const SpawnRequest& request, SpawnSetup& setup)
{
    // Starts at 2 so the copies also stay clear of the standard descriptors. For targets 0 and 5,
    // highest is 5, copies begin at 6, 3 and 4 are closed, 1 and 2 get /dev/null, and closefrom
    // starts at 6.
    int highest = 2;
    for (const auto& [child, ours] : request.descriptors) {
        if (child < 0 || ours < 0)
            return error::invalidParameter;
        highest = std::max(highest, child);
    }
    // Every source is first copied above all targets, so a dup2 never
    // overwrites a source another dup2 still needs; closefrom drops the copies.
    bool given[3] = {false, false, false};
    for (const auto& [child, ours] : request.descriptors) {
        // The copy is close-on-exec, but dup2 in the child makes a target without that flag, so
        // the target survives the exec.
        int copy = ::fcntl(ours, F_DUPFD_CLOEXEC, highest + 1);
        if (copy < 0)
            return lastError();
        setup.copies.push_back(copy);
        if (posix_spawn_file_actions_adddup2(&setup.actions, copy, child) != 0)
            return error::notEnoughMemory;
        if (child <= 2)
            given[child] = true;
    }
    // Descriptors of ours below the highest target that are no target.
    for (int fd = 3; fd < highest; ++fd) {
        bool target = std::any_of(request.descriptors.begin(), request.descriptors.end(),
            [fd](const auto& pair) { return pair.first == fd; });
        if (!target && posix_spawn_file_actions_addclose(&setup.actions, fd) != 0)
            return error::notEnoughMemory;
    }
    for (int standard = 0; standard <= 2; ++standard) {
        if (!given[standard] && posix_spawn_file_actions_addopen(&setup.actions, standard, "/dev/null", O_RDWR, 0) != 0)
            return error::notEnoughMemory;
    }
    if (posix_spawn_file_actions_addclosefrom_np(&setup.actions, highest + 1) != 0)
        return error::notEnoughMemory;
    if (!request.workingFolder.empty()
        && posix_spawn_file_actions_addchdir_np(&setup.actions, request.workingFolder.c_str()) != 0)
        return error::notEnoughMemory;

    // Ignored and blocked signals would otherwise carry over into the new program, so the child
    // begins with an empty mask and default actions.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // A new session brings its own process group, so detached takes precedence. The group 0 set
    // below means the child's own pid and counts only with SETPGROUP.
    if (request.detached)
        flags |= POSIX_SPAWN_SETSID;
    else if (request.newProcessGroup)
        flags |= POSIX_SPAWN_SETPGROUP;
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signalNumber = 1; signalNumber <= SIGRTMAX; ++signalNumber) {
        if (signalNumber != SIGKILL && signalNumber != SIGSTOP)
            sigaddset(&defaults, signalNumber);
    }
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(&setup.attributes, flags);
    return error::success;
}

} // namespace

Process spawn(const SpawnRequest& request, ErrorCode* errorOut)
{
    auto fail = [&](ErrorCode code) {
        if (errorOut)
            *errorOut = code;
        return Process();
    };
    if (request.program.empty() || request.program.front() != '/')
        return fail(error::invalidParameter);

    SpawnSetup setup;
    if (ErrorCode code = prepare(request, setup))
        return fail(code);

    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(request.arguments.size() + 1);
    argumentTexts.push_back(request.program);
    argumentTexts.insert(argumentTexts.end(), request.arguments.begin(), request.arguments.end());
    auto argv = pointers(argumentTexts);
    std::vector<char*> envp;
    if (request.environment)
        envp = pointers(*request.environment);

    pid_t pid = 0;
    int result = ::posix_spawn(&pid, request.program.c_str(), &setup.actions, &setup.attributes, argv.data(),
        request.environment ? envp.data() : environ);
    // posix_spawn returns the error number itself rather than setting errno.
    if (result != 0)
        return fail(fromErrno(result));
    // Our child: its pid stays ours until we reap it.
    return Process::open(static_cast<ProcessId>(pid), errorOut);
}

bool endWithStarter(ProcessId starter)
{
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        return false;
    // A starter that ended before the tie was made left us to another parent.
    return static_cast<ProcessId>(::getppid()) == starter;
}

std::vector<std::string> environmentWith(const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        bool replaced = std::any_of(changes.begin(), changes.end(), [&](const auto& change) {
            // Testing for the '=' keeps a change to PATH from also dropping an entry such as
            // PATHEXT=x.
            return text.size() > change.first.size() && text.starts_with(change.first)
                && text[change.first.size()] == '=';
        });
        if (!replaced)
            entries.emplace_back(text);
    }
    // An empty value yields NAME= and does not remove the variable.
    for (const auto& [name, value] : changes)
        entries.push_back(name + "=" + value);
    return entries;
}

} // namespace qx::platform
