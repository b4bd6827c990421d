/*
 * Starts the host, waits for it and steps in after an installer run. `startHost` tries a plain
 * start and asks for elevation only when the system demands it; callers tell success by whether
 * the returned process is open. The two waiting functions take their clock, probe and starter from
 * `Services`, and `watchSetup` ends in `startHost` when the probe finds no host.
 */
#include "update/host.h"

#include "qx/platform/sync.h"
#include "update/update_log.h"

namespace qx::update {

std::string instanceName = "Local\\Quillet.Instance";

namespace {

constexpr int windowPollMs = 250;
constexpr int windowLimitMs = 180000;
constexpr int setupSettleMs = 8000;

std::string exitCodeText(platform::Process& process)
{
    // Only a parent reads a process's exit status here.
    auto code = process.exitCode();
    return code ? std::to_string(*code) : std::string("unknown");
}

} // namespace

bool hostRunning()
{
    platform::ErrorCode code = 0;
    return platform::NamedMutex::exists(instanceName, &code) || code == platform::error::accessDenied;
}

StartResult startHost(const std::string& executable, const std::string& workingFolder, ProgramStarter& starter)
{
    StartResult result;
    platform::ErrorCode code = 0;
    result.process = starter.start(executable, {"--background"}, workingFolder, &code);
    if (result.process.isOpen()) {
        log("started " + executable + " (pid " + std::to_string(result.process.id()) + ")");
        return result;
    }
    // Any other error would not be cured by elevation, so the user sees no prompt for it.
    if (code != platform::error::elevationRequired) {
        log("cannot start " + executable + " (" + std::to_string(code) + ")");
        return result;
    }
    result.process = starter.startElevated(executable, {"--background"}, workingFolder, &code);
    if (result.process.isOpen()) {
        log("started " + executable + " as administrator, as its properties ask (pid "
            + std::to_string(result.process.id()) + ")");
        return result;
    }
    log("cannot start " + executable + " as administrator (" + std::to_string(code) + ")");
    // Stays false for other failures, so a process that is not open does not by itself mean a
    // refusal.
    result.declined = code == platform::error::cancelled;
    return result;
}

bool waitForWindow(platform::Process& process, const Services& services)
{
    // Counts the sleeps and not the time spent probing: 180000 / 250 gives at most 720 looks, with
    // none after the last sleep.
    for (int elapsed = 0;;) {
        // Tested before the probe, so a process already seen to have ended is not reported as up.
        if (process.hasExited()) {
            log("the new version ended at once (exit code " + exitCodeText(process) + ")");
            return false;
        }
        if (services.probe.hostUp(process))
            return true;
        services.clock.sleep(windowPollMs);
        elapsed += windowPollMs;
        if (elapsed >= windowLimitMs)
            break;
    }
    log("the new version did not come up in time");
    return false;
}

int watchSetup(platform::Process* installer, const std::string& start, const Services& services)
{
    if (installer && installer->isOpen()) {
        services.clock.waitForEnd(*installer, -1);
        log("Setup ended (exit code " + exitCodeText(*installer) + ")");
    }
    // Also slept when there is no installer to wait for. The look for a host comes afterwards, so
    // one started during these seconds is noticed and not started twice.
    services.clock.sleep(setupSettleMs);
    if (services.probe.hostRunning())
        return 0;
    log("no Quillet runs after Setup: starting the installed one");
    // A failed start shows only in the log; the return value is 0 either way.
    startHost(start, {}, services.starter);
    return 0;
}

} // namespace qx::update
