/*
 * Tells whether the host runs and for how long, and gets it started. systemLauncher bundles these
 * as hooks, and outside a test its start runs startHost over the steps from systemStartSteps.
 * startHost tries the user service first, stops there if qx is elevated, and otherwise launches
 * the programs hostCandidates lists until one starts. The result comes back as a StartOutcome.
 */
#include "cli/launcher.h"

#include "cli/command_table.h"
#include "cli/environment.h"
#include "cli/user_service.h"

#include "qx/platform/files.h"
#include "qx/platform/identity.h"
#include "qx/platform/process.h"
#include "qx/platform/spawn.h"
#include "qx/platform/sync.h"

#include <chrono>
#include <unistd.h>

namespace qx::cli {

namespace {

// Now in the process list's unit: 100 ns ticks since 1601-01-01 UTC.
std::uint64_t nowTicks()
{
    auto since1970 = std::chrono::system_clock::now().time_since_epoch();
    // Nanoseconds divided by 100 give ticks since 1970; the constant moves the origin back to
    // 1601.
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since1970).count() / 100)
        + 116444736000000000ULL;
}

StartOutcome outcome(
    StartOutcome::Kind kind, std::string program = {}, platform::ErrorCode error = platform::error::success)
{
    return {kind, std::move(program), error};
}

} // namespace

Launcher systemLauncher(std::string instanceName)
{
    Launcher launcher;
    launcher.isRunning = [name = std::move(instanceName)] { return hostRunning(name); };
    std::string testStart = envValue("QX_TEST_START");
    if (!testStart.empty()) {
        launcher.start = [testStart] {
            // Made as a regular file only: a FIFO there never holds qx up.
            if (platform::appendToRegularFile(testStart, {}) != platform::error::success)
                return outcome(StartOutcome::Kind::NothingFound);
            return outcome(StartOutcome::Kind::Started);
        };
        return launcher;
    }
    launcher.start = [] { return startHost(systemStartSteps()); };
    launcher.hostAge = hostAgeMs;
    return launcher;
}

bool hostRunning(std::string_view mutexName)
{
    platform::ErrorCode error = platform::error::success;
    if (platform::NamedMutex::exists(mutexName, &error))
        return true;
    // A mutex this process is denied access to counts as a running host; any other error counts as
    // not running.
    return error == platform::error::accessDenied;
}

std::optional<std::uint64_t> hostAgeMs()
{
    // Taken before the processes are listed, so one started in between can have a later start
    // time; the loop skips it, as the unsigned subtraction would wrap.
    const std::uint64_t now = nowTicks();
    const std::uint32_t uid = static_cast<std::uint32_t>(::getuid());
    std::optional<std::uint64_t> oldest;
    for (const platform::ProcessInfo& process : platform::listProcesses()) {
        if (process.name != hostProgramName || process.userId != uid || process.startTime == 0
            || process.startTime > now)
            continue;
        // 10000 ticks make a millisecond: 25000000 ticks give 2500.
        std::uint64_t age = (now - process.startTime) / 10000;
        if (!oldest || age > *oldest)
            oldest = age;
    }
    return oldest;
}

StartSteps systemStartSteps()
{
    // The order must match the fields of StartSteps: several hooks share a signature, so a swapped
    // pair would still compile.
    return {
        runUserService, isElevated, userServiceProgram, findAutostartCommand, findHostExecutable, launchHostCommand};
}

// A hook that is unset or finds nothing adds no candidate, so the list may be empty. startHost
// relies on the order in which they are added.
std::vector<HostCandidate> hostCandidates(const StartSteps& steps)
{
    using Source = HostCandidate::Source;
    std::vector<HostCandidate> candidates;
    if (steps.userServiceProgram) {
        if (std::string program = steps.userServiceProgram(); !program.empty())
            candidates.push_back({Source::userService, {program, {}, folderOf(program)}});
    }
    if (steps.findAutostartCommand) {
        if (std::optional<HostCommand> autostart = steps.findAutostartCommand())
            candidates.push_back({Source::autostart, std::move(*autostart)});
    }
    if (steps.findHostExecutable) {
        if (std::string path = steps.findHostExecutable(); !path.empty())
            candidates.push_back({Source::executable, {path, {"--background"}, folderOf(path)}});
    }
    return candidates;
}

StartOutcome startHost(const StartSteps& steps)
{
    using Kind = StartOutcome::Kind;
    // This hook, isElevated and launch are called untested, so they must be set; the three finders
    // may be empty.
    if (steps.runUserService())
        return outcome(Kind::Started);
    // The entry and the program would run with our rights; the service runs with its own.
    if (steps.isElevated())
        return outcome(Kind::Elevated);
    std::optional<StartOutcome> failed;
    for (const HostCandidate& candidate : hostCandidates(steps)) {
        // Listed by hostCandidates but not launched from here: its start was already tried through
        // runUserService.
        if (candidate.source == HostCandidate::Source::userService)
            continue;
        const platform::ErrorCode error = steps.launch(candidate.command);
        if (error == platform::error::success)
            return outcome(Kind::Started);
        // Overwritten by each failure, so when two candidates fail the caller hears of the second.
        failed = outcome(Kind::NotLaunched, candidate.command.program, error);
    }
    return failed.value_or(outcome(Kind::NothingFound));
}

bool runUserService()
{
    std::string systemctl;
    for (const char* candidate : {"/usr/bin/systemctl", "/bin/systemctl"}) {
        if (pathKind(candidate) == PathKind::File) {
            systemctl = candidate;
            break;
        }
    }
    if (systemctl.empty())
        return false;
    platform::Process process = platform::spawn({systemctl, {"--user", "start", "quillet.service"}});
    if (!process.isOpen())
        return false;
    // A systemctl that takes longer than 5 s is ended and counts as failed, which lets startHost
    // go on to its next step.
    if (!process.wait(5000)) {
        process.terminate();
        process.wait(1000);
        process.exitCode();
        return false;
    }
    auto code = process.exitCode();
    return code && *code == 0;
}

bool isElevated()
{
    return platform::isElevated();
}

// With qx in /opt/q/bin, this looks for the host program in /opt/q/bin and then in /opt/q. An
// empty result means neither held it, or qx's own path is unknown.
std::string findHostExecutable()
{
    std::string own = modulePath();
    if (!own.empty()) {
        std::string folder = folderOf(own);
        std::string beside = (folder == "/" ? "" : folder) + "/" + std::string(hostProgramName);
        if (pathKind(beside) == PathKind::File)
            return beside;
        auto slash = folder.rfind('/');
        if (slash != std::string::npos && equalsFolded(std::string_view(folder).substr(slash + 1), "bin")) {
            std::string above = (slash == 0 ? "" : folder.substr(0, slash)) + "/" + std::string(hostProgramName);
            if (pathKind(above) == PathKind::File)
                return above;
        }
    }
    return {};
}

platform::ErrorCode launchHostCommand(const HostCommand& command)
{
    platform::SpawnRequest request(command.program, command.arguments);
    request.workingFolder = command.workingFolder;
    request.detached = true;
    platform::ErrorCode error = platform::error::success;
    if (platform::spawn(request, &error).isOpen())
        return platform::error::success;
    // Never success for a process that did not open, or startHost would report Started.
    return error != platform::error::success ? error : platform::error::genFailure;
}

} // namespace qx::cli
