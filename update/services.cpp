/*
 * Supplies the default time, host detection and program start behind the updater's replaceable
 * interfaces. The three accessors at the end each hand out one shared instance, which Services
 * uses as its defaults, while the virtual methods pass the work on to the platform layer.
 */
#include "update/services.h"

#include "qx/platform/held_objects.h"
#include "qx/platform/identity.h"
#include "qx/platform/spawn.h"
#include "qx/platform/window_list.h"
#include "update/host.h"

#include <chrono>
#include <thread>

namespace qx::update {

void Clock::sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool Clock::waitForEnd(const platform::Process& process, int ms)
{
    return process.wait(ms);
}

bool HostProbe::hostRunning()
{
    return qx::update::hostRunning();
}

bool HostProbe::hostUp(const platform::Process& process)
{
    const platform::ProcessId id = process.id();
    // One sign is enough. The mutex and the pipe are tied to this process id, so another running
    // host does not count, and they need no display; the window list is searched only when both
    // are missing.
    if (platform::processHoldsMutex(id, instanceName)
        || platform::processServesPipe(id, "Quillet.Mcp." + platform::currentUserSid()))
        return true;
    for (const auto& window : platform::listTopLevelWindows(true)) {
        if (window.processId == id && window.className == hostWindowClass)
            return true;
    }
    return false;
}

platform::Process ProgramStarter::start(const std::string& executable, const std::vector<std::string>& arguments,
    const std::string& workingFolder, platform::ErrorCode* errorOut)
{
    platform::SpawnRequest request(executable, arguments);
    request.workingFolder = workingFolder;
    request.detached = true;
    return platform::spawn(request, errorOut);
}

// Reports notSupported, not a cancelled prompt, and returns an empty process.
platform::Process ProgramStarter::startElevated(
    const std::string&, const std::vector<std::string>&, const std::string&, platform::ErrorCode* errorOut)
{
    if (errorOut)
        *errorOut = platform::error::notSupported;
    return {};
}

Clock& systemClock()
{
    // Built on first use, so it is ready even when another static object needs it during start-up.
    static Clock clock;
    return clock;
}

HostProbe& systemProbe()
{
    static HostProbe probe;
    return probe;
}

ProgramStarter& systemStarter()
{
    static ProgramStarter starter;
    return starter;
}

} // namespace qx::update
