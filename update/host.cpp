#include "update/host.h"

#include "qx/platform/spawn.h"
#include "qx/platform/sync.h"
#include "qx/platform/window_list.h"
#include "update/update_log.h"

#include <chrono>
#include <thread>

namespace qx::update {

std::string instanceName = "Local\\Quillet.Instance";

namespace {

constexpr int windowPollMs = 250;
constexpr int windowLimitMs = 180000;
constexpr int setupSettleMs = 8000;

void sleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool hasHostWindow(platform::ProcessId id)
{
    for (const auto& window : platform::listTopLevelWindows(true)) {
        if (window.processId == id && window.className == hostWindowClass)
            return true;
    }
    return false;
}

} // namespace

bool hostRunning()
{
    platform::ErrorCode code = 0;
    return platform::NamedMutex::exists(instanceName, &code) || code == platform::error::accessDenied;
}

platform::Process ProgramStarter::start(const std::string& executable, const std::vector<std::string>& arguments,
    const std::string& workingFolder, platform::ErrorCode* errorOut)
{
    platform::SpawnRequest request(executable, arguments);
    request.workingFolder = workingFolder;
    request.detached = true;
    return platform::spawn(request, errorOut);
}

platform::Process ProgramStarter::startElevated(
    const std::string&, const std::vector<std::string>&, const std::string&, platform::ErrorCode* errorOut)
{
    if (errorOut)
        *errorOut = platform::error::notSupported;
    return {};
}

ProgramStarter& systemStarter()
{
    static ProgramStarter starter;
    return starter;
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
    result.declined = code == platform::error::cancelled;
    return result;
}

bool waitForWindow(platform::Process& process)
{
    for (int elapsed = 0;;) {
        if (process.hasExited()) {
            auto code = process.exitCode();
            log("the new version ended at once (exit code " + (code ? std::to_string(*code) : std::string("unknown"))
                + ")");
            return false;
        }
        if (hasHostWindow(process.id()))
            return true;
        sleepMs(windowPollMs);
        elapsed += windowPollMs;
        if (elapsed >= windowLimitMs)
            break;
    }
    log("the new version did not come up in time");
    return false;
}

int watchSetup(platform::Process* installer, const std::string& start)
{
    if (installer && installer->isOpen()) {
        installer->wait(-1);
        // Only a parent reads a process's exit status here.
        auto code = installer->exitCode();
        log("Setup ended (exit code " + (code ? std::to_string(*code) : std::string("unknown")) + ")");
    }
    sleepMs(setupSettleMs);
    if (hostRunning())
        return 0;
    log("no Quillet runs after Setup: starting the installed one");
    startHost(start, {});
    return 0;
}

} // namespace qx::update
